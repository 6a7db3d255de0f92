#pragma once

#include <map>
#include <memory>
#include <string>

#include "panel/core/sessionresult.h"
#include "panel/core/storyexport.h"
#include "story/story.h"

// The story the writing side has open: its CStory (file, header, block), the chapter texts that
// could not be written yet, and whether the block changed since it was last saved or loaded.
// It saves, opens, replaces, exports and closes, and says why when one of them fails. Texts
// are GBK, paths UTF-8.
class StorySession {
public:
    using AskFileName = CStory::AskFileName;

    StorySession();
    ~StorySession();
    StorySession(const StorySession&) = delete;
    StorySession& operator=(const StorySession&) = delete;

    CStory& story() { return *m_pStory; }
    const CStory& story() const { return *m_pStory; }
    StoryData& data() { return m_pStory->Data(); }
    const StoryData& data() const { return m_pStory->Data(); }
    const std::string& path() const { return m_pStory->Path(); }

    // The block was changed in memory; the next save writes it.
    void markChanged() { m_changed = true; }
    // Something is not in the file yet: a changed block or a chapter text kept in memory.
    bool dirty() const { return m_changed || !m_pendingTexts.empty(); }
    bool hasPendingTexts() const { return !m_pendingTexts.empty(); }
    // There is something to lose: a title, parts or a text kept in memory.
    bool hasContent() const;

    // The text of a chapter: one kept in memory, else the stored one (empty when none).
    // Failed when the stored record cannot be read.
    SessionResult chapterText(int part, int chapter, std::string& text);
    // Marks the chapter as having text and writes the text under its key. When that fails, or
    // the story has no file yet, the text is kept in memory and the next save writes it.
    SessionResult storeChapterText(int part, int chapter, const std::string& text);

    // Saves the block, asking for a file through ask when the story has none, then writes the
    // chapter texts kept in memory.
    SessionResult save(const AskFileName& ask);
    // Replaces the story with the one in the file at path; the current one stays unless that
    // one loads. Nothing of the current story is saved here.
    SessionResult open(const std::string& path);
    // An empty story without a file.
    void clear();
    // The block of a new story, in one piece; the story keeps no file.
    void replaceBlock(const StoryData& block);
    // Writes the texts kept in memory, then every chapter with text to its file under folder.
    SessionResult exportChapters(
        const std::string& folder, const StoryExport::Progress& progress = nullptr);
    // Saves what is not in the file yet; nothing when the story has not changed.
    SessionResult close(const AskFileName& ask);

private:
    SessionResult fromStory(SessionResult::Status status, SessionResult::Subject subject,
        SessionResult::Kept kept, const CStory& story) const;
    SessionResult writePendingTexts();

    std::unique_ptr<CStory> m_pStory;
    // Chapter texts that could not be written yet (no file, a failed write), by chapter key.
    std::map<std::string, std::string> m_pendingTexts;
    bool m_changed = false;
};
