/*
 * Holds the open story in memory and passes its writes to a StorySaver, whose results may arrive
 * later. A chapter text stays in m_pendingTexts, where reads look first, until absorb sees that
 * very text written; m_textsInFlight marks the keys already handed over. Steps that switch or
 * clear the story, or save it whole, call settle first, so that late results cannot touch the new
 * state. Those results wait in m_finished for collect.
 */
#include "panel/core/storysession.h"

#include <cstdio>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include "framework/folder.h"

using Status = SessionResult::Status;
using Subject = SessionResult::Subject;
using Kept = SessionResult::Kept;

namespace {

// A file nobody may write, one this user may not write, one on read-only media, or one in a
// folder where its journal cannot be made.
bool MayOnlyBeRead(const std::string& path)
{
    struct stat info;
    // A file that cannot be examined counts as writable, which leaves the error to the attempt to
    // open it.
    if (::stat(path.c_str(), &info) != 0)
        return false;
    // The mode bits are tested apart from access, because the superuser passes access even on a
    // file with mode 0444.
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0 || ::access(path.c_str(), W_OK) != 0)
        return true;
    struct statvfs disk;
    if (::statvfs(path.c_str(), &disk) == 0 && (disk.f_flag & ST_RDONLY) != 0)
        return true;
    return ::access(Tovask::Folder::Of(path).c_str(), W_OK) != 0;
}

} // namespace

StorySession::StorySession(bool backgroundSaves)
    : m_pStory(std::make_unique<CStory>())
    , m_saver(backgroundSaves)
{
}

StorySession::~StorySession()
{
    // The notice goes first, so that the wait below does not call into an owner that is being
    // destroyed. Texts still pending are not submitted here; close does that.
    m_saver.setNotify(nullptr);
    m_saver.waitAll();
}

bool StorySession::hasContent() const
{
    return !data().title.empty() || data().partCount > 0 || !m_pendingTexts.empty();
}

// Takes the fault and message from the story's last error, so call it right after the step that
// failed. The story may be a candidate that was not taken over.
SessionResult StorySession::fromStory(
    Status status, Subject subject, Kept kept, const CStory& story) const
{
    SessionResult result;
    result.status = status;
    result.subject = subject;
    result.kept = kept;
    result.file = story.Path();
    result.fault = story.LastError().fault;
    result.reason = story.LastError().message;
    return result;
}

SessionResult StorySession::fromDone(const StorySaver::Done& done) const
{
    SessionResult result;
    result.file = done.path;
    result.subject = done.kind == StorySaver::Done::Text ? Subject::ChapterText : Subject::Story;
    result.whole = done.kind == StorySaver::Done::Whole && done.ok;
    result.historyKept = done.historyKept;
    result.historyReason = done.historyReason;
    if (done.ok)
        return result;
    result.status = Status::Failed;
    result.fault = done.error.fault;
    result.reason = done.error.message;
    // A failed checkpoint sets no kept value: it runs only after a write was committed, so nothing
    // depends on memory alone.
    if (done.kind == StorySaver::Done::Block)
        result.kept = Kept::StoryInMemory;
    else if (done.kind == StorySaver::Done::Text)
        result.kept = Kept::TextInMemory;
    return result;
}

std::vector<SessionResult> StorySession::absorb()
{
    std::vector<SessionResult> results;
    for (const StorySaver::Done& done : m_saver.takeDone()) {
        if (done.kind == StorySaver::Done::Text) {
            // The key leaves the set after a failed write too; otherwise submitPendingTexts would
            // skip that text from then on.
            m_textsInFlight.erase(done.key);
            const auto pending = m_pendingTexts.find(done.key);
            // A text typed again meanwhile is still to be written.
            if (done.ok && pending != m_pendingTexts.end() && pending->second == done.text)
                m_pendingTexts.erase(pending);
        } else if (done.kind == StorySaver::Done::Block && !done.ok) {
            // saveSoon cleared the flag when it handed the block over, so a failed write has to
            // set it again.
            m_changed = true;
        }
        results.push_back(fromDone(done));
    }
    return results;
}

// Waits before absorbing, so that no result of an earlier save is left to be mistaken for one of
// the next step. The results are kept for collect, not dropped.
void StorySession::settle()
{
    m_saver.waitAll();
    for (SessionResult& result : absorb())
        m_finished.push_back(std::move(result));
}

void StorySession::finishSaves()
{
    // Results are absorbed before the writer forgets the file.
    settle();
    m_saver.releaseFile();
}

std::vector<SessionResult> StorySession::collect()
{
    // Does not wait: it takes what has ended so far, placed after the results settle kept earlier.
    for (SessionResult& result : absorb())
        m_finished.push_back(std::move(result));
    std::vector<SessionResult> finished;
    finished.swap(m_finished);
    return finished;
}

// Returns the first failure among the results, or success with the current path. It uses up
// everything absorbed, so save calls settle beforehand to keep older results for collect.
SessionResult StorySession::finishSubmitted()
{
    m_saver.waitAll();
    SessionResult outcome;
    outcome.file = path();
    for (const SessionResult& result : absorb()) {
        if (result.failed() && outcome.ok())
            outcome = result;
    }
    return outcome;
}

SessionResult StorySession::chapterText(int part, int chapter, std::string& text)
{
    // The indexes are not checked; both must lie within the block.
    const std::string key = data().parts[part].chapters[chapter].key.str();
    const auto pending = m_pendingTexts.find(key);
    if (pending != m_pendingTexts.end()) {
        text = pending->second;
        return SessionResult();
    }
    // The worker's transaction and this read must not wait for each other.
    m_saver.waitWritten();
    StoryResult<std::string> read = m_pStory->ReadChapterText(key);
    // A failed read hands back an empty text, so the caller must look at the result to tell it
    // from an empty chapter.
    text = read.ok() ? std::move(read).value() : std::string();
    if (read.ok())
        return SessionResult();
    return fromStory(Status::Failed, Subject::ChapterText, Kept::Nothing, *m_pStory);
}

SessionResult StorySession::storeChapterText(int part, int chapter, const std::string& text)
{
    StoryChapter& record = data().parts[part].chapters[chapter];
    // The flag is part of the block, not of the text, so setting it leaves the block to be saved
    // as well.
    if (record.hasText != 1) {
        record.hasText = 1;
        m_changed = true;
    }
    const std::string key = record.key.str();
    // Kept before it is submitted, so that reads see it at once and a failed write loses nothing.
    m_pendingTexts[key] = text;
    // Without a writable file the text waits here until a save has found one.
    if (path().empty() || m_readOnly) {
        SessionResult result;
        result.status = Status::NoFile;
        result.subject = Subject::ChapterText;
        result.kept = Kept::TextInMemory;
        return result;
    }
    m_textsInFlight.insert(key);
    m_saver.saveText(path(), key, text);
    if (m_saver.background()) {
        SessionResult result;
        result.status = Status::Saving;
        result.subject = Subject::ChapterText;
        return result;
    }
    // Without a worker the write has already ended, and absorb takes the text out of
    // m_pendingTexts if it succeeded.
    SessionResult result = finishSubmitted();
    result.subject = Subject::ChapterText;
    return result;
}

void StorySession::submitPendingTexts()
{
    for (const auto& [key, text] : m_pendingTexts) {
        // The insert fails for a key already handed over, which avoids writing it twice. The loop
        // stays valid because entries are erased in absorb, not by saveText.
        if (m_textsInFlight.insert(key).second)
            m_saver.saveText(path(), key, text);
    }
}

SessionResult StorySession::saveAsNew(const AskFileName& ask)
{
    const bool hadTitle = !data().title.empty();
    bool cancelled = false;
    const AskFileName asking
        = [&ask, &cancelled](const std::string& suggested, std::string& chosen) {
              // The saver reports just -1, so this flag is what tells a declined file name from a
              // failed write. It stays false when no name is asked for.
              cancelled = !ask || !ask(suggested, chosen) || chosen.empty();
              return !cancelled;
          };
    // A story that may only be read goes to another file, chosen now, with every chapter text.
    std::string target = m_readOnly ? std::string() : path();
    std::map<std::string, std::string> texts;
    if (m_readOnly)
        readAllTexts(texts);
    StoryError error;
    if (m_saver.saveNow(data(), target, asking, error) != 0) {
        SessionResult result;
        result.kept = Kept::StoryInMemory;
        if (cancelled) {
            result.status = Status::Cancelled;
        } else if (!hadTitle && target.empty() && path().empty()) {
            result.status = Status::NoFile;
        } else {
            result.status = Status::Failed;
            result.file = target.empty() ? path() : target;
            result.fault = error.fault;
            result.reason = error.message;
        }
        return result;
    }
    // The session moves to the new file only once the block is in it; after a failure, path and
    // read-only state are as before.
    m_pStory->SetPath(target);
    m_readOnly = false;
    m_changed = false;
    // What was typed wins over what the old file held.
    texts.merge(m_pendingTexts);
    // merge would keep the file's copy of a key found in both maps, but readAllTexts left out
    // every pending key, so there is none. The swap makes all texts pending, and save then writes
    // them to the new file.
    m_pendingTexts.swap(texts);
    return SessionResult();
}

void StorySession::readAllTexts(std::map<std::string, std::string>& texts)
{
    for (int p = 0; p < data().partCount; ++p) {
        for (int c = 0; c < data().parts[p].chapterCount; ++c) {
            const StoryChapter& chapter = data().parts[p].chapters[c];
            // A pending text is newer than the stored one and must not be read over it.
            if (chapter.hasText != 1 || m_pendingTexts.count(chapter.key.str()) > 0)
                continue;
            std::string text;
            if (m_pStory->LoadChapterText(chapter.key.str(), text) == 0)
                texts[chapter.key.str()] = std::move(text);
        }
    }
}

SessionResult StorySession::save(const AskFileName& ask)
{
    settle();
    // The block goes first because this step settles which file the texts belong to. If it fails,
    // no text is submitted and all stay pending.
    SessionResult saved = saveAsNew(ask);
    if (!saved.ok())
        return saved;
    submitPendingTexts();
    SessionResult texts = finishSubmitted();
    texts.file = path();
    return texts;
}

SessionResult StorySession::saveElsewhere(const AskFileName& ask)
{
    settle();
    // As for a story that may only be read: the save asks for a file and copies every text.
    const bool readOnly = m_readOnly;
    m_readOnly = true;
    SessionResult result = save(ask);
    // saveAsNew clears m_readOnly once the block is in the new file. Still true means the session
    // never moved, so the old value returns; false after a failure means only later steps failed,
    // and the session stays with the new file.
    if (!result.ok() && m_readOnly)
        m_readOnly = readOnly;
    return result;
}

SessionResult StorySession::saveSoon(const AskFileName& ask)
{
    // Only a worker with a writable file can save later; otherwise this is a full save that may
    // ask for a name.
    if (!m_saver.background() || path().empty() || m_readOnly)
        return save(ask);
    // Cleared at submission, not at the end, so that an edit made while the worker writes marks
    // the story as changed again.
    m_changed = false;
    // The worker gets a copy, which later edits cannot reach.
    m_saver.saveBlock(path(), std::make_unique<StoryData>(data()));
    submitPendingTexts();
    SessionResult result;
    result.status = Status::Saving;
    result.file = path();
    return result;
}

SessionResult StorySession::open(const std::string& path)
{
    settle();
    SessionResult result;
    result.file = path;
    result.kept = Kept::CurrentStory;
    // The file must exist and be readable before the database is asked to open it.
    if (std::FILE* file = std::fopen(path.c_str(), "rb")) {
        std::fclose(file);
    } else {
        result.status = Status::Missing;
        return result;
    }
    // Loaded into a separate object, so that a file that turns out to be no story leaves the
    // current one untouched.
    auto candidate = std::make_unique<CStory>();
    // A file this user may not write opens without a journal, and nothing writes to it.
    const bool mayOnlyBeRead = MayOnlyBeRead(path);
    const CStory::OpenMode mode
        = mayOnlyBeRead ? CStory::OpenMode::ReadOnly : CStory::OpenMode::ReadWrite;
    if (candidate->LoadStory(path, mode) != 0) {
        result = fromStory(Status::NotAStory, Subject::Story, Kept::CurrentStory, *candidate);
        result.file = path;
        return result;
    }
    m_pStory = std::move(candidate);
    // Texts that could not be written are dropped here, so save first. Chapter keys repeat between
    // stories, and a leftover would land in the wrong chapter.
    m_pendingTexts.clear();
    m_textsInFlight.clear();
    m_changed = false;
    m_readOnly = mayOnlyBeRead || m_pStory->IsReadOnly();
    return result;
}

void StorySession::clear()
{
    // A result arriving after the clearing could mark the empty story as changed.
    settle();
    m_pStory->Clear();
    m_pendingTexts.clear();
    m_textsInFlight.clear();
    m_changed = false;
    m_readOnly = false;
}

// Replaces the block alone; pending texts and the file stay as they are.
void StorySession::replaceBlock(const StoryData& block)
{
    data() = block;
    m_changed = true;
}

SessionResult StorySession::exportChapters(
    const std::string& folder, const StoryExport::Progress& progress)
{
    // What is kept in memory belongs in the export; a failure here leaves those texts out.
    settle();
    if (!path().empty() && !m_readOnly) {
        submitPendingTexts();
        // The outcome is not needed: a text that failed to store is still pending, and the source
        // below looks there first.
        finishSubmitted();
    }
    SessionResult result;
    result.subject = Subject::Export;
    result.file = folder;
    // The texts as the session holds them: one kept in memory, else the stored one.
    const StoryExport::TextSource texts = [this](std::string_view key, std::string& text) {
        const auto pending = m_pendingTexts.find(std::string(key));
        if (pending != m_pendingTexts.end()) {
            text = pending->second;
            return true;
        }
        // A chapter marked as having text that was never stored exports as an empty file.
        StoryResult<std::string> read = m_pStory->ReadChapterText(key);
        text = read.ok() ? std::move(read).value() : std::string();
        // False reports a chapter that could not be read, as distinct from one that is empty.
        return read.ok();
    };
    StoryExport::Result exported = StoryExport::Export(data(), folder, texts, progress);
    result.written = exported.written;
    result.notWritten = std::move(exported.failed);
    result.unreadable = std::move(exported.unreadable);
    // With 5 files written and 2 failed, 7 were expected. Unreadable chapters are passed on
    // separately and do not by themselves make the export fail.
    result.expected = result.written + static_cast<int>(result.notWritten.size());
    if (!result.notWritten.empty())
        result.status = Status::Failed;
    return result;
}

SessionResult StorySession::close(const AskFileName& ask)
{
    settle();
    SessionResult result;
    // An unchanged story is not written. The file is closed below even when this save failed, and
    // the save's failure is then the one reported.
    if (dirty())
        result = save(ask);
    // The file is left plain, its journal gone; a checkpoint that fails here is reported too.
    if (!path().empty() && m_pStory->CloseFile() != 0 && !result.failed())
        result = fromStory(Status::Failed, Subject::Story, Kept::Nothing, *m_pStory);
    return result;
}
