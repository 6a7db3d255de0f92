#include "panel/core/storycontroller.h"

#include "panel/core/unsavedwork.h"

#include <ctime>

using Status = SessionResult::Status;
using Subject = SessionResult::Subject;

namespace {

std::string timeOfDay()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char text[16];
    std::strftime(text, sizeof text, "%H:%M:%S", &local);
    return text;
}

} // namespace

StoryController::StoryController(Host& host, bool backgroundSaves)
    : m_host(host)
    , m_session(backgroundSaves)
{
}

StorySession::AskFileName StoryController::askFileName()
{
    return [this](const std::string& suggested, std::string& path) {
        hideProgressForDialog();
        return m_host.askSavePath(suggested, path) && !path.empty();
    };
}

bool StoryController::save(bool wait)
{
    const StorySession::AskFileName ask = askFileName();
    if (m_session.dirty())
        m_host.changesNoted();
    return showSaved(wait ? m_session.save(ask) : m_session.saveSoon(ask));
}

void StoryController::saveAll()
{
    showProgress(0);
    m_host.commitText();
    showProgress(20);
    save();
    showProgress(90);
    showProgress(100);
}

bool StoryController::maySaveChanges() const
{
    return !m_session.path().empty() && !m_session.readOnly();
}

bool StoryController::saveChanges(bool blockChanged)
{
    if (blockChanged)
        return save();
    if (!m_session.dirty())
        m_host.allSaved();
    return true;
}

void StoryController::collect()
{
    for (const SessionResult& result : m_session.collect()) {
        showSaveState(result);
        report(result);
    }
}

void StoryController::storeChapterText(int part, int chapter, const std::string& text)
{
    report(m_session.storeChapterText(part, chapter, text));
    m_host.changesNoted();
}

bool StoryController::showSaved(const SessionResult& result)
{
    showSaveState(result);
    m_host.showReadOnly(m_session.readOnly());
    // The block reached the file also when only chapter texts kept in memory failed after it.
    const bool blockSaved
        = result.ok() || (result.failed() && result.subject == Subject::ChapterText);
    if (blockSaved && !m_session.path().empty())
        m_host.fileRemembered(m_session.path());
    report(result);
    return result.ok() || result.status == Status::Saving;
}

void StoryController::showSaveState(const SessionResult& result)
{
    switch (result.status) {
    case Status::Saving:
        m_host.showSaveStatus("正在保存…");
        return;
    case Status::Failed:
        if (result.subject != Subject::Export)
            m_host.showSaveStatus("保存失败 " + timeOfDay());
        return;
    case Status::Ok:
        if (!m_session.dirty())
            m_host.allSaved();
        break;
    default:
        return;
    }
    if (result.subject == Subject::Export)
        return;
    // After a commit the story is safe in the journal; the file alone holds it once whole.
    if (result.whole || !m_session.saving())
        m_host.showSaveStatus("已保存 " + timeOfDay() + "，文件已完整");
    else
        m_host.showSaveStatus("已保存 " + timeOfDay() + "，正在写入文件…");
}

void StoryController::report(const SessionResult& result)
{
    if (result.failed() || result.status == Status::Missing || result.status == Status::NotAStory)
        m_host.message(result.message());
    if (!result.historyKept)
        m_host.message(result.historyMessage());
}

bool StoryController::saveBeforeReplacing()
{
    m_host.commitText();
    if (save(true)) {
        m_host.storyClosing();
        return true;
    }
    if (!m_session.hasContent())
        return true;
    hideProgressForDialog();
    return m_host.confirm("当前作品没有保存到文件，继续将失去未保存的内容。仍要继续吗？");
}

void StoryController::startNew(const StoryData& block)
{
    m_session.clear();
    m_host.showReadOnly(m_session.readOnly());
    m_session.replaceBlock(block);
    m_host.showStory();
    save(true);
    m_host.storyOpened();
    m_host.finishReplacing();
}

bool StoryController::open(const std::string& path)
{
    showProgress(0);
    if (!saveBeforeReplacing()) {
        showProgress(100);
        return false;
    }
    showProgress(50);
    const bool opened = load(path);
    showProgress(100);
    return opened;
}

void StoryController::openWithDialog()
{
    showProgress(0);
    if (!saveBeforeReplacing()) {
        showProgress(100);
        return;
    }
    hideProgressForDialog();
    const std::string path = m_host.askOpenPath();
    if (path.empty())
        return;
    showProgress(50);
    load(path);
    showProgress(100);
}

void StoryController::showProgress(int percent)
{
    // After a dialog hid it, the next step starts the progress window again; an end it
    // never saw is not announced.
    if (!m_progressShown && percent != 0) {
        if (percent >= 100)
            return;
        m_host.progress(0);
    }
    m_progressShown = percent < 100;
    m_host.progress(percent);
}

void StoryController::hideProgressForDialog()
{
    // The progress window stays on top: it would cover the file dialog or the question.
    if (m_progressShown)
        showProgress(100);
}

bool StoryController::load(const std::string& path)
{
    // The current story stays open unless the new one loads.
    const SessionResult result = m_session.open(path);
    if (result.status == Status::Missing) {
        m_host.fileForgotten(path);
        report(result);
        return false;
    }
    if (!result.ok()) {
        showProgress(100);
        report(result);
        return false;
    }
    m_host.fileRemembered(path);
    m_host.storyOpened();
    // What the save line said was about the story before; nothing of this one was saved yet.
    m_host.showSaveStatus("");
    m_host.showReadOnly(m_session.readOnly());
    m_host.showStory();
    showProgress(90);
    m_host.finishReplacing();
    showProgress(95);
    return true;
}

void StoryController::exportChapters()
{
    // What is in the editor belongs in the export; a text that cannot be stored stops it.
    if (!m_host.commitText())
        return;
    if (m_session.path().empty()) {
        m_host.message("作品还没有保存到文件，请先保存作品再输出章节");
        return;
    }
    const std::string folder = m_host.askExportFolder();
    if (folder.empty())
        return; // cancelled
    report(m_session.exportChapters(folder, [this](int percent) { m_host.progress(percent); }));
}

void StoryController::close()
{
    m_host.commitText();
    if (m_session.dirty())
        m_host.changesNoted();
    const SessionResult closed = m_session.close(askFileName());
    // The window goes: what is not on disk is saved elsewhere or kept as a recovery copy.
    if (closed.failed() && m_session.dirty()) {
        UnsavedWork::Rescue(m_session, closed, m_host, askFileName());
        return;
    }
    if (showSaved(closed))
        m_host.storyClosing();
}
