// 同步 in the writing panel, against a WebDAV remote that rclone serves on 127.0.0.1; the other
// machine is a second user folder that syncs through the core, as the command does.
#include "panelfixture.h"

#include "framework/config.h"
#include "panel/cdiahistory.h"
#include "panel/core/chapterhistory.h"
#include "panel/core/storysync.h"
#include "panel/gbktext.h"
#include "panel/syncactions.h"
#include "panel/syncconflictsdialog.h"
#include "panel/syncremotedialog.h"
#include "story/gbkcodec.h"
#include "tests/common/timelimits.h"
#include "tests/common/webdavserver.h"

#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QProgressDialog>
#include <QSignalSpy>
#include <QTableWidget>

#include <filesystem>

namespace {

namespace fs = std::filesystem;

// Chapter texts leave the core as GBK bytes, so the tests encode what they expect and compare byte
// for byte. Text that GBK cannot hold gives an empty string here, not an exception.
std::string gbk(const QString& text)
{
    return GbkText::encode(text).value_or(std::string());
}

// The panel plays one machine, with 山河.db and the home folder; syncOther(), otherText() and
// setOtherText() play the other, with other.db and other-home. The two share no file and meet
// through the remote alone.
class SyncPanelTest : public PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        // main() sets VELMORA_HOME for the whole run, so its value is kept here and put back in
        // TearDown. Otherwise later tests would go on using this test's folder.
        m_savedHome = qgetenv("VELMORA_HOME");
        qputenv("VELMORA_HOME", file(QStringLiteral("home")).toLocal8Bit());
        // The folder the server is to serve has to exist before the server starts.
        ASSERT_TRUE(QDir().mkpath(file(QStringLiteral("served"))));
        m_server = std::make_unique<WebdavServer>(file(QStringLiteral("served")).toStdString());
        if (!m_server->ok())
            GTEST_SKIP() << "rclone serve webdav did not start";
        // An rclone connection string: the backend and its options stand in the remote itself, so
        // no configured remote is needed. The url is quoted because it contains colons, and 小说
        // after the last colon is the path on the server.
        remote = ":webdav,url=\"" + m_server->url() + "\",vendor=other:小说";
        createSmallStory(file(QStringLiteral("山河.db")));
        sync = panelparts::find<SyncActions>(panel, "sync");
    }
    void TearDown() override
    {
        // The configuration is one object for the whole process, so a switch that a test turned on
        // would still be on for the next one.
        Tovask::ConfigHolder::Instance().Set("/config/sync/auto", "false");
        PanelTest::TearDown();
        // Put back after the base has torn down, so that whatever the panel writes until then
        // still goes to the test's own home.
        qputenv("VELMORA_HOME", m_savedHome);
    }

    // Replaces the whole text of the chapter, since everything is selected before the typing.
    // SaveAll() may leave the save running; a test that reads the file itself calls finishSaves()
    // first.
    void writeChapter(int part, int chapter, const QString& text)
    {
        select(chapterItem(part, chapter));
        editorOf(panel)->selectAll();
        typeText(editorOf(panel), text);
        panel->SaveAll();
    }
    // The other machine gets its story through the sync, so the same key finds the same chapter in
    // other.db.
    std::string key(int part, int chapter) const
    {
        return panel->data().parts[part].chapters[chapter].key.str();
    }

    // 同步 chosen in the writing menu, as a person picks it.
    void chooseSync()
    {
        QAction* action = nullptr;
        for (QMenu* menu : panel->findChildren<QMenu*>())
            if (!action)
                action = menu->findChild<QAction*>(QStringLiteral("syncNow"));
        ASSERT_NE(action, nullptr) << "no 同步 in the writing menu";
        action->trigger();
    }
    // Answers the remote dialog by typing the remote.
    void answerRemote(const std::string& answer)
    {
        // The handler has to be queued before the action that opens the dialog. If another kind of
        // dialog comes up, the cast to a reference throws and the test fails.
        prompts->dialogs.push_back([answer](QDialog& dialog) {
            auto& asked = dynamic_cast<SyncRemoteDialog&>(dialog);
            asked.remoteEdit()->clear();
            typeText(asked.remoteEdit(), QString::fromStdString(answer));
            asked.accept();
            // Hands back the dialog's own result, not a fixed Accepted, so the panel acts on what
            // the dialog made of the typed remote.
            return asked.result();
        });
    }
    // Waits for the sync that is running to end; its code.
    int waitForSync(QSignalSpy& spy)
    {
        // QSignalSpy::wait() returns true only for a signal that comes after it is called, so one
        // that has already arrived is looked for first. The limit is twice kLongWaitSeconds, in
        // milliseconds; running out of it gives -1.
        if (spy.isEmpty() && !spy.wait(kLongWaitSeconds * 2000))
            return -1;
        // Taking the signal out leaves the spy ready for the next sync of the same test.
        return spy.takeFirst().at(0).toInt();
    }
    // The first sync from the menu: asks for the remote, sends the story.
    void sendFirst()
    {
        answerRemote(remote);
        // The spy is in place before the sync starts, so its end cannot be missed.
        QSignalSpy spy(sync, &SyncActions::finished);
        chooseSync();
        ASSERT_EQ(waitForSync(spy), int(StorySync::InStep))
            << (prompts->messages.empty() ? "" : prompts->messages.back().toStdString());
    }

    // The other machine: its own user folder and copy of the story.
    StorySync::Report syncOther()
    {
        // Runs in the calling thread and returns when the sync is over. The first call in a test
        // finds no other.db and fetches the story; later calls sync the copy that is there.
        StorySync::Options options;
        options.storyPath = file(QStringLiteral("other.db")).toStdString();
        options.remote = remote;
        options.userFolder = file(QStringLiteral("other-home")).toStdString();
        // The name under which this machine's text appears in the panel's list of conflicts.
        options.machine = "笔记本";
        fs::create_directories(options.userFolder);
        return StorySync::Run(options);
    }
    std::string otherText(const std::string& chapterKey)
    {
        CStory story;
        // EXPECT, because gtest's ASSERT macros return without a value and cannot be used in a
        // function that returns one.
        EXPECT_EQ(story.LoadStory(file(QStringLiteral("other.db")).toStdString()), 0);
        std::string text;
        story.LoadChapterText(chapterKey, text);
        story.CloseFile();
        return text;
    }
    void setOtherText(const std::string& chapterKey, const std::string& text)
    {
        // The edit is saved and the file closed before this returns, so a following syncOther()
        // starts from the new text.
        CStory story;
        ASSERT_EQ(story.LoadStory(file(QStringLiteral("other.db")).toStdString()), 0);
        ASSERT_EQ(ChapterHistory::SaveChapterText(story, chapterKey, text), 0);
        ASSERT_EQ(story.CloseFile(), 0);
    }

    std::unique_ptr<WebdavServer> m_server;
    QByteArray m_savedHome;
    std::string remote;
    // Belongs to the panel; stays null when SetUp skips the test.
    SyncActions* sync = nullptr;
};

TEST_F(SyncPanelTest, SyncFromTheMenuSendsTheStoryOnAWorkerAndReopensIt)
{
    writeChapter(0, 1, QStringLiteral("林风出城。"));
    answerRemote(remote);
    QSignalSpy spy(sync, &SyncActions::finished);
    chooseSync();
    // While the worker runs the panel takes no input and says what goes on.
    if (spy.isEmpty()) {
        // Looked at only while the sync has not ended: a quick worker may be done already, and
        // then there is no progress dialog left to find.
        EXPECT_FALSE(panel->isEnabled());
        auto* progress = panel->findChild<QProgressDialog*>(QStringLiteral("syncProgress"));
        ASSERT_NE(progress, nullptr);
        EXPECT_TRUE(progress->isVisible());
        EXPECT_TRUE(progress->labelText().startsWith(QStringLiteral("正在同步")));
    }
    ASSERT_EQ(waitForSync(spy), int(StorySync::InStep));
    ASSERT_FALSE(prompts->messages.empty());
    EXPECT_TRUE(prompts->messages.back().startsWith(QStringLiteral("同步完成")))
        << prompts->messages.back().toStdString();
    EXPECT_TRUE(panel->isEnabled());
    EXPECT_EQ(panel->selectedChapter(), 1) << "the chapter selected before is selected again";
    EXPECT_EQ(editorOf(panel)->toPlainText(), QStringLiteral("林风出城。"));

    const StorySync::Report fetched = syncOther();
    ASSERT_EQ(fetched.code, StorySync::InStep) << fetched.reason;
    EXPECT_EQ(otherText(key(0, 1)), gbk(QStringLiteral("林风出城。")));

    // The story is open for writing again, and the remote is remembered: no question. What the
    // other machine added (a chapter's first text) is in the story the panel shows afterwards.
    setOtherText(key(1, 2), gbk(QStringLiteral("笔记本的新章。")));
    ASSERT_EQ(syncOther().code, StorySync::InStep);
    // Each side has now changed a different chapter since they last agreed, so the sync can take
    // both edits without a conflict.
    writeChapter(0, 2, QStringLiteral("夜雨。"));
    chooseSync();
    ASSERT_EQ(waitForSync(spy), int(StorySync::InStep));
    EXPECT_TRUE(prompts->dialogs.empty());
    EXPECT_EQ(panel->data().parts[1].chapters[2].hasText, 1);
    select(chapterItem(1, 2));
    EXPECT_EQ(editorOf(panel)->toPlainText(), QStringLiteral("笔记本的新章。"));
    // The other machine has to sync once more before 夜雨。 can be in its copy.
    ASSERT_EQ(syncOther().code, StorySync::InStep);
    EXPECT_EQ(otherText(key(0, 2)), gbk(QStringLiteral("夜雨。")));
}

TEST_F(SyncPanelTest, AConflictListsTheChapterAndOpensItsHistoryWithTheOtherText)
{
    writeChapter(0, 0, QStringLiteral("开头。"));
    sendFirst();
    // Gives both machines the same starting text, 开头。, from which each then departs.
    ASSERT_EQ(syncOther().code, StorySync::InStep);
    setOtherText(key(0, 0), gbk(QStringLiteral("笔记本上的开头。")));
    ASSERT_EQ(syncOther().code, StorySync::InStep);
    // Written after the other machine has sent its edit and before the panel has fetched it, so
    // the same chapter differs on both sides.
    writeChapter(0, 0, QStringLiteral("台式机上的开头。"));

    QStringList listed;
    std::vector<std::string> versions;
    // Two handlers are queued in the order their dialogs open: the click on the history button in
    // this one brings up the history dialog, which the second handler answers.
    prompts->dialogs.push_back([&](QDialog& dialog) {
        auto& conflicts = dynamic_cast<SyncConflictsDialog&>(dialog);
        for (int i = 0; i < conflicts.list()->count(); ++i)
            listed << conflicts.list()->item(i)->text();
        auto* history = conflicts.findChild<QPushButton*>(QStringLiteral("history"));
        EXPECT_TRUE(history && history->isEnabled());
        if (history)
            QTest::mouseClick(history, Qt::LeftButton);
        conflicts.reject();
        return int(QDialog::Rejected);
    });
    prompts->dialogs.push_back([&](QDialog& dialog) {
        auto& history = dynamic_cast<CDiaHistory&>(dialog);
        for (int row = 0; row < history.table()->rowCount(); ++row)
            versions.push_back(history.table()->item(row, 0)->text().toStdString());
        history.reject();
        return int(QDialog::Rejected);
    });
    QSignalSpy spy(sync, &SyncActions::finished);
    chooseSync();
    ASSERT_EQ(waitForSync(spy), int(StorySync::Conflicts));

    ASSERT_EQ(listed.size(), 1);
    EXPECT_TRUE(listed[0].contains(GbkText::decodeField(panel->data().parts[0].chapters[0].key)))
        << listed[0].toStdString();
    EXPECT_TRUE(listed[0].contains(QStringLiteral("笔记本")));
    EXPECT_FALSE(versions.empty()) << "the history dialog of the chapter was shown";
    EXPECT_EQ(panel->selectedChapter(), 0);
    // The local text stays in the editor; the other machine's text does not replace it.
    EXPECT_EQ(editorOf(panel)->toPlainText(), QStringLiteral("台式机上的开头。"));

    // The other machine's text is a version of that chapter.
    ChapterHistory history(panel->story().Path());
    std::vector<ChapterHistory::Version> kept;
    ASSERT_EQ(history.List(key(0, 0), kept), 0);
    bool found = false;
    // Looks through all versions, so the test does not depend on where in the list the other text
    // was put.
    for (const ChapterHistory::Version& version : kept)
        found = found || version.text == gbk(QStringLiteral("笔记本上的开头。"));
    EXPECT_TRUE(found);
}

TEST_F(SyncPanelTest, ARefusedRemoteShowsTheReasonAndChangesNothing)
{
    writeChapter(0, 0, QStringLiteral("只在本机。"));
    const WebdavServer::ClosedPort closed;
    // Same form as the working remote with another port, so it is the connection that fails and
    // not the reading of the remote.
    const std::string unreachable = ":webdav,url=\"http://127.0.0.1:"
        + std::to_string(closed.port()) + "\",vendor=other:小说";
    answerRemote(unreachable);
    QSignalSpy spy(sync, &SyncActions::finished);
    chooseSync();
    ASSERT_EQ(waitForSync(spy), int(StorySync::Refused));
    ASSERT_FALSE(prompts->messages.empty());
    const QString shown = prompts->messages.back();
    EXPECT_TRUE(shown.contains(QStringLiteral("无法连接到远程"))) << shown.toStdString();
    EXPECT_TRUE(shown.contains(QStringLiteral("本地什么也没有改"))) << shown.toStdString();
    // No sync came before in this test, so an empty folder shows that nothing was sent.
    EXPECT_TRUE(fs::is_empty(file(QStringLiteral("served")).toStdString()));

    // The story is as it was and open for writing.
    EXPECT_TRUE(panel->isEnabled());
    EXPECT_EQ(editorOf(panel)->toPlainText(), QStringLiteral("只在本机。"));
    writeChapter(0, 1, QStringLiteral("还能写。"));
    panel->session().finishSaves();
    CStory reread;
    // Read-only, since the panel still has this file open.
    ASSERT_EQ(reread.LoadStory(panel->story().Path(), CStory::OpenMode::ReadOnly), 0);
    std::string text;
    reread.LoadChapterText(key(0, 0), text);
    EXPECT_EQ(text, gbk(QStringLiteral("只在本机。")));
    reread.LoadChapterText(key(0, 1), text);
    EXPECT_EQ(text, gbk(QStringLiteral("还能写。")));
}

TEST_F(SyncPanelTest, WithAutoSyncOpeningAndClosingTheWindowSync)
{
    // Also makes the panel remember the remote: the automatic syncs below have no queued answer
    // for the remote dialog.
    sendFirst();
    ASSERT_EQ(syncOther().code, StorySync::InStep);
    setOtherText(key(1, 0), gbk(QStringLiteral("笔记本写的。")));
    ASSERT_EQ(syncOther().code, StorySync::InStep);

    // Turned on after the preparations, so the first sync the spy sees is the one that opening
    // starts.
    Tovask::ConfigHolder::Instance().Set("/config/sync/auto", "true");
    QSignalSpy spy(sync, &SyncActions::finished);
    ASSERT_TRUE(panel->openStory(file(QStringLiteral("山河.db"))));
    flush();
    ASSERT_EQ(waitForSync(spy), int(StorySync::InStep));
    // Contains the fetched sentence as well, because writeChapter() replaces the whole text.
    writeChapter(1, 0, QStringLiteral("笔记本写的。台式机续写。"));
    EXPECT_TRUE(prompts->messages.empty() || !prompts->messages.back().contains("无法同步"));

    panel->aboutToClose();
    // The opening sync's signal was taken out above, so the one counted here is the closing
    // sync's. Nothing waits for it: it must have come by the time aboutToClose() returns.
    ASSERT_EQ(spy.size(), 1) << "the closing sync ends before the window goes";
    EXPECT_EQ(spy.takeFirst().at(0).toInt(), int(StorySync::InStep));
    ASSERT_EQ(syncOther().code, StorySync::InStep);
    EXPECT_EQ(otherText(key(1, 0)), gbk(QStringLiteral("笔记本写的。台式机续写。")));
}

} // namespace
