#pragma once

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "panel/core/sessionresult.h"
#include "panel/core/storyexport.h"
#include "panel/core/storysaver.h"
#include "story/story.h"

// The story the writing side has open: its CStory (file, header, block), the chapter texts that
// are not in the file yet, and whether the block changed since it was last saved or loaded.
// It saves, opens, replaces, exports and closes, and says why when one of them fails. Texts
// are GBK, paths UTF-8.
//
// With background saves, saveSoon and storeChapterText hand their writes to a worker thread
// (the block as a snapshot), so the caller never waits for the disk; collect reports what the
// worker finished. Every other operation first waits for the worker, so that only one thread
// uses the file at a time.
class StorySession {
public:
    using AskFileName = CStory::AskFileName;

    explicit StorySession(bool backgroundSaves = false);
    // Waits for the saves that run.
    ~StorySession();
    StorySession(const StorySession&) = delete;
    StorySession& operator=(const StorySession&) = delete;

    // The open story. Its block is the caller's to change (then markChanged); to read or write
    // its file directly while background saves run, call finishSaves first.
    CStory& story() { return *m_pStory; }
    const CStory& story() const { return *m_pStory; }
    StoryData& data() { return m_pStory->Data(); }
    const StoryData& data() const { return m_pStory->Data(); }
    const std::string& path() const { return m_pStory->Path(); }
    // Opened from a file that the user may only read (or on read-only media): the next save
    // asks for another file.
    bool readOnly() const { return m_readOnly; }

    // The block was changed in memory; the next save writes it.
    void markChanged() { m_changed = true; }
    // Something is not in the file yet: a changed block or a chapter text kept in memory.
    bool dirty() const { return m_changed || !m_pendingTexts.empty(); }
    bool hasPendingTexts() const { return !m_pendingTexts.empty(); }
    // There is something to lose: a title, parts or a text kept in memory.
    bool hasContent() const;

    // The text of a chapter: one kept in memory, else the stored one (empty when none).
    // Failed (fault Damaged) when the stored record cannot be read.
    SessionResult chapterText(int part, int chapter, std::string& text);
    // Marks the chapter as having text and writes the text under its key (Saving when the
    // worker does it). Until it is written, and when the story has no file yet or the write
    // fails, the text is kept in memory and the next save writes it.
    SessionResult storeChapterText(int part, int chapter, const std::string& text);

    // Saves the block, asking for a file through ask when the story has none (or may only be
    // read), then writes the chapter texts kept in memory; returns when all that is done.
    SessionResult save(const AskFileName& ask);
    // Saves the story, with every chapter text, to another file chosen through ask (a story
    // whose own file cannot take it: a full disk); the session works on that file from then on.
    // The file it came from is only read.
    SessionResult saveElsewhere(const AskFileName& ask);
    // The same, but on the worker thread when the story has a file it may write: Saving, and
    // collect tells how it ended. Without background saves, save.
    SessionResult saveSoon(const AskFileName& ask);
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
    // Waits for the saves that run, then saves what is not in the file yet (nothing when the
    // story has not changed) and closes the file, which leaves it plain without its journal.
    SessionResult close(const AskFileName& ask);

    // A worker save runs or waits (its checkpoint included).
    bool saving() const { return m_saver.busy(); }
    // Waits until the worker has finished every save and checkpoint; collect has them. Then
    // the caller may read and write the file through story() itself: the worker's next write
    // starts from the file as it is by then.
    void finishSaves();
    // Called on the worker thread when something has finished; collect, on the caller's thread,
    // takes it.
    void setSaveNotify(StorySaver::Notify notify) { m_saver.setNotify(std::move(notify)); }
    // What makes the file whole after a commit (by default nothing: a save flushes itself).
    void setMakeWhole(StorySaver::MakeWhole makeWhole)
    {
        m_saver.setMakeWhole(std::move(makeWhole));
    }
    // What the worker finished since the last call, in order: a block or a text written (Ok),
    // the file whole again (Ok and whole), or a failure (Failed, with the reason and what was
    // kept). Texts written leave memory; a block that failed leaves the story changed.
    std::vector<SessionResult> collect();

private:
    SessionResult fromStory(SessionResult::Status status, SessionResult::Subject subject,
        SessionResult::Kept kept, const CStory& story) const;
    SessionResult fromDone(const StorySaver::Done& done) const;
    // Applies what the worker finished and returns it as results.
    std::vector<SessionResult> absorb();
    // Waits for the worker; what it finished is kept for collect.
    void settle();
    SessionResult saveAsNew(const AskFileName& ask);
    void submitPendingTexts();
    // The stored texts of the chapters with text that are not kept in memory.
    void readAllTexts(std::map<std::string, std::string>& texts);
    // Runs what was submitted to its end; the first failure, else Ok.
    SessionResult finishSubmitted();

    std::unique_ptr<CStory> m_pStory;
    StorySaver m_saver;
    // Chapter texts not in the file yet (no file, a failed write, a write still running), by
    // chapter key.
    std::map<std::string, std::string> m_pendingTexts;
    // Keys whose text the worker has been given and not finished yet.
    std::set<std::string> m_textsInFlight;
    std::vector<SessionResult> m_finished;
    bool m_changed = false;
    bool m_readOnly = false;
};
