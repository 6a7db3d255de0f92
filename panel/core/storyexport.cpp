#include "panel/core/storyexport.h"

#include <algorithm>
#include <cstdio>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

#include "panel/core/portablefilename.h"
#include "story/gbkcodec.h"
#include "story/story.h"

namespace {

// The mode a plain new file gets under the process's umask (mkstemp makes its file 0600).
mode_t NewFileMode()
{
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Writes bytes to path through a temporary file in the same folder and a rename, so that the
// file is either the old one or complete. False when the folder cannot take the file.
bool WriteWhole(const std::string& path, const std::string& bytes)
{
    std::string temp = path + ".XXXXXX";
    const int fd = mkstemp(temp.data());
    if (fd < 0)
        return false;
    fchmod(fd, NewFileMode());
    std::size_t written = 0;
    while (written < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + written, bytes.size() - written);
        if (n <= 0)
            break;
        written += static_cast<std::size_t>(n);
    }
    const bool ok = close(fd) == 0 && written == bytes.size();
    if (!ok || std::rename(temp.c_str(), path.c_str()) != 0) {
        unlink(temp.c_str());
        return false;
    }
    return true;
}

} // namespace

std::string StoryExport::NormaliseFolder(std::string folder)
{
    std::replace(folder.begin(), folder.end(), '\\', '/');
    if (folder.empty() || folder.back() != '/')
        folder += '/';
    return folder;
}

std::string StoryExport::ChapterFilePath(
    std::string_view folder, int partNumber, std::string_view chapterNameGbk)
{
    std::string name = "第" + std::to_string(partNumber) + "部" + GbkCodec::toUtf8(chapterNameGbk);
    std::replace(name.begin(), name.end(), ' ', '_');
    return std::string(folder) + PortableFileName::Of(name, ".txt");
}

StoryExport::TextSource StoryExport::StoredTexts(CStory& story)
{
    // A chapter whose record cannot be read, or is missing although the chapter is marked as
    // having text, gets no file.
    return [&story](std::string_view key, std::string& text) {
        StoryResult<std::string> read = story.ReadChapterText(key);
        text = read.ok() ? std::move(read).value() : std::string();
        return read.ok();
    };
}

int StoryExport::ExportChapters(
    CStory& story, std::string folder, const Progress& progress, std::vector<std::string>* damaged)
{
    const Result result = Export(story.Data(), std::move(folder), StoredTexts(story), progress);
    if (damaged)
        *damaged = result.unreadable;
    return result.written;
}

StoryExport::Result StoryExport::Export(
    const StoryData& data, std::string folder, const TextSource& texts, const Progress& progress)
{
    auto report = [&progress](int percent) {
        if (progress)
            progress(std::clamp(percent, 0, 100));
    };
    report(0);
    folder = NormaliseFolder(std::move(folder));
    Result result;
    std::string text;
    std::set<std::string> usedPaths;
    for (int i = 0; i < data.partCount; ++i) {
        const StoryPart& part = data.parts[i];
        for (int j = 0; j < part.chapterCount; ++j) {
            const StoryChapter& chapter = part.chapters[j];
            if (chapter.hasText != 1)
                continue;
            // One chapter's text in memory at a time.
            text.clear();
            const std::string path = PortableFileName::Unused(
                ChapterFilePath(folder, i + 1, chapter.name.view()), ".txt", usedPaths);
            const std::string name
                = "第" + std::to_string(i + 1) + "部" + GbkCodec::toUtf8(chapter.name.view());
            if (!texts(chapter.key.view(), text)) {
                result.failed.push_back(name);
                result.unreadable.push_back(name);
                continue;
            }
            if (WriteWhole(path, text))
                ++result.written;
            else
                result.failed.push_back(name);
        }
        report(i * 100 / data.partCount);
    }
    report(100);
    return result;
}
