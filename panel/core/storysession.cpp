#include "panel/core/storysession.h"

#include <cstdio>

using Status = SessionResult::Status;
using Subject = SessionResult::Subject;
using Kept = SessionResult::Kept;

StorySession::StorySession()
    : m_pStory(std::make_unique<CStory>())
{
}

StorySession::~StorySession() = default;

bool StorySession::hasContent() const
{
    return !data().title.empty() || data().partCount > 0 || !m_pendingTexts.empty();
}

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

SessionResult StorySession::chapterText(int part, int chapter, std::string& text)
{
    const std::string key = data().parts[part].chapters[chapter].key.str();
    const auto pending = m_pendingTexts.find(key);
    if (pending != m_pendingTexts.end()) {
        text = pending->second;
        return SessionResult();
    }
    if (m_pStory->LoadChapterText(key, text) == 0
        || m_pStory->LastError().fault == StoryError::None)
        return SessionResult();
    return fromStory(Status::Failed, Subject::ChapterText, Kept::Nothing, *m_pStory);
}

SessionResult StorySession::storeChapterText(int part, int chapter, const std::string& text)
{
    StoryChapter& record = data().parts[part].chapters[chapter];
    if (record.hasText != 1) {
        record.hasText = 1;
        m_changed = true;
    }
    const std::string key = record.key.str();
    if (m_pStory->SaveChapterText(key, text) == 0) {
        m_pendingTexts.erase(key);
        return SessionResult();
    }
    m_pendingTexts[key] = text;
    if (path().empty()) {
        SessionResult result;
        result.status = Status::NoFile;
        result.subject = Subject::ChapterText;
        result.kept = Kept::TextInMemory;
        return result;
    }
    return fromStory(Status::Failed, Subject::ChapterText, Kept::TextInMemory, *m_pStory);
}

SessionResult StorySession::writePendingTexts()
{
    for (auto it = m_pendingTexts.begin(); it != m_pendingTexts.end();) {
        if (m_pStory->SaveChapterText(it->first, it->second) != 0)
            return fromStory(Status::Failed, Subject::ChapterText, Kept::TextInMemory, *m_pStory);
        it = m_pendingTexts.erase(it);
    }
    return SessionResult();
}

SessionResult StorySession::save(const AskFileName& ask)
{
    const bool hadTitle = !data().title.empty();
    bool cancelled = false;
    const AskFileName asking
        = [&ask, &cancelled](const std::string& suggested, std::string& chosen) {
              cancelled = !ask || !ask(suggested, chosen) || chosen.empty();
              return !cancelled;
          };
    if (m_pStory->SaveStory(asking) != 0) {
        SessionResult result;
        if (cancelled) {
            result.status = Status::Cancelled;
        } else if (!hadTitle && path().empty()) {
            result.status = Status::NoFile;
        } else {
            result = fromStory(Status::Failed, Subject::Story, Kept::StoryInMemory, *m_pStory);
        }
        result.kept = Kept::StoryInMemory;
        return result;
    }
    m_changed = false;
    SessionResult texts = writePendingTexts();
    texts.file = path();
    return texts;
}

SessionResult StorySession::open(const std::string& path)
{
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
    auto candidate = std::make_unique<CStory>();
    if (candidate->LoadStory(path) != 0) {
        result = fromStory(Status::NotAStory, Subject::Story, Kept::CurrentStory, *candidate);
        result.file = path;
        return result;
    }
    m_pStory = std::move(candidate);
    m_pendingTexts.clear();
    m_changed = false;
    return result;
}

void StorySession::clear()
{
    m_pStory->Clear();
    m_pendingTexts.clear();
    m_changed = false;
}

void StorySession::replaceBlock(const StoryData& block)
{
    data() = block;
    m_changed = true;
}

SessionResult StorySession::exportChapters(
    const std::string& folder, const StoryExport::Progress& progress)
{
    // What is kept in memory belongs in the export; a failure here leaves those texts out.
    writePendingTexts();
    SessionResult result;
    result.subject = Subject::Export;
    result.file = folder;
    for (int p = 0; p < data().partCount; ++p) {
        for (int c = 0; c < data().parts[p].chapterCount; ++c)
            result.expected += data().parts[p].chapters[c].hasText == 1 ? 1 : 0;
    }
    result.written = StoryExport::ExportChapters(*m_pStory, folder, progress);
    if (result.written < result.expected)
        result.status = Status::Failed;
    return result;
}

SessionResult StorySession::close(const AskFileName& ask)
{
    if (!dirty())
        return SessionResult();
    return save(ask);
}
