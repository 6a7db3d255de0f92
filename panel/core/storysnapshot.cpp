/*
 * Reads an open story into memory in three steps: the block as JSON text, the texts of the
 * chapters flagged as having one, then the cards and outlines. A read that fails throws, so a
 * caller gets a complete snapshot or none.
 */
#include "panel/core/storysnapshot.h"

#include <vector>

#include "panel/core/storynotes.h"
#include "panel/core/syncrefusal.h"
#include "story/story.h"
#include "story/storyjson.h"

StorySnapshot StorySnapshot::Take(CStory& story)
{
    StorySnapshot snapshot;
    snapshot.storyJson = StoryJson::Dump(story.Data()).dump();
    const StoryData& data = story.Data();
    for (int i = 0; i < data.partCount; ++i) {
        for (int j = 0; j < data.parts[i].chapterCount; ++j) {
            const StoryChapter& chapter = data.parts[i].chapters[j];
            if (chapter.hasText != 1)
                continue;
            const std::string key = chapter.key.str();
            const StoryResult<std::string> text = story.ReadChapterText(key);
            if (!text.ok())
                throw SyncRefusal { text.error().message };
            // A flagged chapter whose stored text is empty gets no entry, so a sync sees it as a
            // chapter without text.
            if (!text.value().empty())
                snapshot.Add(key, text.value());
        }
    }
    std::vector<StoryNotes::Record> records;
    if (StoryNotes(story.Path()).All(records) != 0)
        throw SyncRefusal { "无法读取卡片和大纲 " + StoryNotes::PathOf(story.Path()) };
    for (const StoryNotes::Record& record : records)
        snapshot.AddNote(record.key, record.value);
    return snapshot;
}
