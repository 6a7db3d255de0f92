/*
 * Loads word lists into one vector and runs a built WordCheck over the stored chapter texts of a
 * story. Both steps stop at the first failure and keep what they had gathered until then in the
 * output vector, so a caller must go by the returned bool.
 */
#include "panel/core/storywordcheck.h"

#include <fstream>
#include <sstream>

#include "story/story.h"

std::string StoryWordCheck::UserList(const std::string& userFolder)
{
    return userFolder + "/words.txt";
}

bool StoryWordCheck::ReadLists(
    const std::vector<std::string>& paths, std::vector<std::string>& words, std::string& error)
{
    for (const std::string& path : paths) {
        std::ifstream in(path, std::ios::binary);
        if (!in) {
            error = "无法读取词表 " + path;
            return false;
        }
        std::ostringstream bytes;
        bytes << in.rdbuf();
        int skipped = 0;
        // The parser's message doesn't say which list failed, so the path is put in front of it.
        if (!WordCheck::ParseList(bytes.str(), words, skipped, error)) {
            error = path + ": " + error;
            return false;
        }
    }
    return true;
}

bool StoryWordCheck::Check(CStory& story, const WordCheck& check, int part, int chapter,
    std::vector<Hit>& hits, std::string& error)
{
    hits.clear();
    const StoryData& data = story.Data();
    for (int i = 0; i < data.partCount; ++i) {
        for (int j = 0; j < data.parts[i].chapterCount; ++j) {
            const StoryChapter& item = data.parts[i].chapters[j];
            // With part >= 0 both indices must match; a pair that names no chapter gives no hits
            // and still returns true.
            if ((part >= 0 && (i != part || j != chapter)) || item.hasText != 1)
                continue;
            const StoryResult<std::string> text = story.ReadChapterText(item.key.view());
            if (!text.ok()) {
                error = text.error().message;
                return false;
            }
            for (const WordCheck::Hit& where : check.find(text.value()))
                hits.push_back({ i, j, where });
        }
    }
    return true;
}
