/*
 * Runs a story's sync on a worker thread and brings its outcome back to the panel. start() checks
 * that a sync is possible, closes the story unless the window is closing, and starts the worker;
 * progress and the final report return as queued calls on the GUI thread. finish() then reopens
 * the story, restores the selection, shows the result and emits finished(), which waitForSync()
 * waits for. The mode chosen at the start decides how much the user is told and whether the story
 * is opened again.
 */
#include "panel/syncactions.h"

#include "panel/core/storybackup.h"
#include "panel/core/syncremotes.h"
#include "panel/cstorydiabar.h"
#include "panel/panelprompts.h"
#include "panel/storytree.h"
#include "panel/syncconflictsdialog.h"
#include "panel/syncremotedialog.h"
#include "panel/versionactions.h"

#include <QEventLoop>
#include <QFileInfo>
#include <QMenu>
#include <QProgressDialog>
#include <QStringList>
#include <QThread>

namespace {

QString utf8(const std::string& text)
{
    return QString::fromStdString(text);
}

// The sync's own words for a step ("发送 1a2b…", "取来 …"), as the progress window shows them.
QString stepText(const std::string& what)
{
    return QStringLiteral("正在同步：%1…").arg(utf8(what));
}

} // namespace

SyncActions::SyncActions(CStoryDiaBar& panel, VersionActions& versions)
    : QObject(&panel)
    , m_panel(panel)
    , m_versions(versions)
{
    setObjectName(QStringLiteral("sync"));
}

// The panel goes before the worker ends only when the program quits during a sync: the sync
// still ends (or is cut short with its process) before anything it uses goes away.
SyncActions::~SyncActions()
{
    if (m_pWorker)
        m_pWorker->wait();
}

void SyncActions::addToMenu(QMenu* menu)
{
    menu->addSeparator();
    QAction* sync = menu->addAction(QStringLiteral("同步"));
    sync->setObjectName(QStringLiteral("syncNow"));
    connect(sync, &QAction::triggered, this, &SyncActions::syncNow);
    QAction* remote = menu->addAction(QStringLiteral("同步远程…"));
    remote->setObjectName(QStringLiteral("syncRemote"));
    connect(remote, &QAction::triggered, this, [this] { chooseRemote(); });
}

void SyncActions::syncNow()
{
    start(Mode::Asked);
}

bool SyncActions::chooseRemote()
{
    const std::string path = m_panel.story().Path();
    // The remote is remembered by the story's path, so an unsaved story has nothing to file it
    // under.
    if (path.empty()) {
        m_panel.prompts().message(&m_panel, QStringLiteral("请先保存作品，再设置同步"));
        return false;
    }
    SyncRemotes remotes(StoryBackup::UserFolder());
    SyncRemoteDialog dialog(QFileInfo(utf8(path)).fileName(), utf8(remotes.Of(path)), &m_panel);
    // An accepted dialog with an empty remote counts as no choice and leaves the remembered one
    // alone.
    if (m_panel.prompts().execDialog(dialog) != QDialog::Accepted || dialog.remote().isEmpty())
        return false;
    std::string error;
    if (!remotes.Remember(path, dialog.remote().toStdString(), error)) {
        m_panel.prompts().message(
            &m_panel, QStringLiteral("无法记住同步远程：%1").arg(utf8(error)));
        return false;
    }
    return true;
}

void SyncActions::storyOpened()
{
    // finish() opens the story again after a sync; without m_reopening, an opening reported from
    // there could set off the next sync, and so on without end.
    if (m_reopening || busy() || !SyncRemotes::Automatic())
        return;
    // After the opening has ended: the story is shown first.
    QMetaObject::invokeMethod(
        this, [this] { start(Mode::Automatic); }, Qt::QueuedConnection);
}

void SyncActions::waitForSync()
{
    if (!busy())
        return;
    // finish() arrives as a queued call on this same thread, so it can only run once the loop
    // does, and its signal cannot be missed.
    QEventLoop loop;
    connect(this, &SyncActions::finished, &loop, &QEventLoop::quit);
    loop.exec();
}

void SyncActions::windowClosing()
{
    if (SyncRemotes::Automatic())
        start(Mode::Closing);
}

void SyncActions::start(Mode mode)
{
    if (busy())
        return;
    // Only a sync the user asked for explains why it cannot start; the automatic and closing ones
    // give up silently in the checks that follow.
    const bool asked = mode == Mode::Asked;
    if (m_panel.longStepRunning()) {
        if (asked)
            m_panel.prompts().message(
                &m_panel, QStringLiteral("正在进行其他操作，请等它完成后再同步"));
        return;
    }
    const std::string path = m_panel.story().Path();
    if (path.empty() || m_panel.session().readOnly()) {
        if (asked)
            m_panel.prompts().message(&m_panel,
                path.empty() ? QStringLiteral("请先保存作品，再同步")
                             : QStringLiteral("这个作品只能阅读，不能同步"));
        return;
    }
    const std::string userFolder = StoryBackup::UserFolder();
    // Without a remembered remote, only an asked sync offers the dialog. A successful choice is
    // stored, which is why the remote is read again for the options below.
    if (SyncRemotes(userFolder).Of(path).empty() && (!asked || !chooseRemote()))
        return;

    StorySync::Options options;
    options.storyPath = path;
    options.remote = SyncRemotes(userFolder).Of(path);
    options.userFolder = userFolder;
    options.machine = SyncRemotes::Machine();
    // Called during the sync on the worker, so the text is queued to the GUI thread, where widgets
    // may be touched. Calls posted from the worker arrive in order, before its finish(); a later
    // one would bring the progress window back.
    options.progress = [this](const std::string& what) {
        QMetaObject::invokeMethod(
            this, [this, text = stepText(what)] { showProgress(text); }, Qt::QueuedConnection);
    };

    // The sync writes the file itself: what the panel holds goes there first, and the file is
    // closed until the sync has ended.
    if (mode != Mode::Closing) {
        // Noted before the story closes, so that finish() can select the same place after
        // reopening.
        m_part = m_panel.selectedPart();
        m_chapter = m_panel.selectedChapter();
        m_panel.controller().close();
        // A typed text that could not be stored (the user was told) would be gone after it.
        if (m_panel.session().dirty() || m_panel.textDirty()) {
            m_panel.prompts().message(
                &m_panel, QStringLiteral("作品没能保存到文件，没有同步（原因见上一条消息）"));
            return;
        }
    }
    m_mode = mode;
    // Nothing may be typed into the panel while its file is closed and being synced.
    m_panel.setEnabled(false);
    showProgress(QStringLiteral("正在同步…"));

    // options is captured by copy, because start() normally returns while the worker still runs.
    m_pWorker = QThread::create([this, options] {
        const StorySync::Report report = StorySync::Run(options);
        QMetaObject::invokeMethod(
            this, [this, report] { finish(report); }, Qt::QueuedConnection);
    });
    m_pWorker->setObjectName(QStringLiteral("syncWorker"));
    // The thread object deletes itself through the event loop after it has finished; finish() only
    // lets go of the pointer.
    connect(m_pWorker, &QThread::finished, m_pWorker, &QObject::deleteLater);
    m_pWorker->start();
    // A closing window must not go away before the sync ends, so this mode returns only after
    // finish().
    if (mode == Mode::Closing)
        waitForSync();
}

void SyncActions::showProgress(const QString& text)
{
    // Made with the first text and reused for later ones. The range 0 to 0 shows a busy bar, as
    // the number of steps is not known, and there is no cancel button.
    if (!m_pProgress) {
        m_pProgress = new QProgressDialog(&m_panel);
        m_pProgress->setObjectName(QStringLiteral("syncProgress"));
        m_pProgress->setWindowTitle(QStringLiteral("同步"));
        m_pProgress->setAccessibleName(QStringLiteral("同步进度"));
        m_pProgress->setCancelButton(nullptr);
        m_pProgress->setRange(0, 0);
        m_pProgress->setMinimumDuration(0);
        m_pProgress->setWindowModality(Qt::WindowModal);
    }
    m_pProgress->setLabelText(text);
    m_pProgress->show();
}

void SyncActions::finish(const StorySync::Report& report)
{
    // The report is posted from inside the worker's function, so the thread may still be running
    // its last lines. Its deletion is queued only after it has finished, so the pointer is still
    // valid here.
    m_pWorker->wait();
    m_pWorker = nullptr;
    if (m_pProgress) {
        m_pProgress->hide();
        m_pProgress->deleteLater();
        m_pProgress = nullptr;
    }
    m_panel.setEnabled(true);
    if (m_mode != Mode::Closing) {
        m_reopening = true;
        // Saving first would put the block from before the sync over the merged one.
        const bool opened = m_panel.controller().reopen();
        m_reopening = false;
        // When the story cannot be reopened there is nothing to select, but the result is still
        // shown.
        if (opened)
            m_panel.tree()->selectChapter(m_part, m_chapter);
    }
    showResult(report);
    // Emitted last, so that whoever waits in waitForSync() goes on only after the result has been
    // shown.
    emit finished(report.code);
}

void SyncActions::showResult(const StorySync::Report& report)
{
    PanelPrompts& prompts = m_panel.prompts();
    // A refusal is reported in every mode; a sync without conflicts is reported only when the user
    // asked for it.
    if (report.code == StorySync::Refused) {
        prompts.message(
            &m_panel, QStringLiteral("无法同步：%1（本地什么也没有改）").arg(utf8(report.reason)));
        return;
    }
    if (report.code == StorySync::InStep) {
        if (m_mode != Mode::Asked)
            return;
        QStringList lines;
        for (const std::string& line : report.done)
            lines << utf8(line);
        prompts.message(&m_panel, QStringLiteral("同步完成。\n%1").arg(lines.join('\n')));
        return;
    }
    // In this mode the story is not reopened, so the conflicts come as a plain message without the
    // way to a chapter's history.
    if (m_mode == Mode::Closing) {
        QStringList lines;
        for (const std::string& line : report.conflicts)
            lines << utf8(line);
        prompts.message(&m_panel,
            QStringLiteral("同步完成，但两边都改了：\n%1\n另一台电脑的章节文字在各章的历史里。")
                .arg(lines.join('\n')));
        return;
    }
    // The chapters whose other text is in their history lead the list, in the same order.
    std::vector<SyncConflictsDialog::Row> rows;
    for (std::size_t i = 0; i < report.conflicts.size(); ++i) {
        SyncConflictsDialog::Row row;
        row.text = utf8(report.conflicts[i]);
        // With 3 conflicts and 2 conflict chapters, rows 0 and 1 are looked up and row 2 keeps its
        // default position, as does a row whose chapter is not found.
        if (i < report.conflictChapters.size())
            findChapter(report.conflictChapters[i], row.part, row.chapter);
        rows.push_back(row);
    }
    SyncConflictsDialog dialog(rows, &m_panel);
    connect(&dialog, &SyncConflictsDialog::historyRequested, this, &SyncActions::openHistory);
    prompts.execDialog(dialog);
}

void SyncActions::openHistory(int part, int chapter)
{
    m_panel.tree()->selectChapter(part, chapter);
    // selectChapter() falls back to the part when the chapter is not there, so the history opens
    // only if the wanted chapter really became the selected one.
    if (m_panel.selectedPart() == part && m_panel.selectedChapter() == chapter)
        m_versions.showHistory();
}

bool SyncActions::findChapter(const std::string& key, int& part, int& chapter) const
{
    // Searches by key, since a chapter's position may differ after the merge. When no chapter
    // matches, part and chapter keep the caller's values.
    const StoryData& data = m_panel.data();
    for (int p = 0; p < data.partCount; ++p)
        for (int c = 0; c < data.parts[p].chapterCount; ++c)
            if (data.parts[p].chapters[c].key.str() == key) {
                part = p;
                chapter = c;
                return true;
            }
    return false;
}
