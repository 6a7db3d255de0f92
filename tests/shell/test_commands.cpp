// Command routing: the writing panel first, the composite view, disabled commands, the posted
// messages.
#include "commands/commandids.h"
#include "commands/postedmessage.h"
#include "shell/browsetoolbar.h"
#include "shell/cbrowserview.h"
#include "shell/ccancelfulldialog.h"
#include "shell/cchildframe.h"
#include "shell/cdiaprogras.h"
#include "shell/ctitlestatic.h"
#include "shell/diaaddscj.h"
#include "tests/shell/shellfixture.h"
#include "tests/shell/testhttpserver.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

// Uses the fixture's fake panel and composite view, so that a case can see who received a command.
// Commands are run through the frame, and a case that activates another window puts the browser
// window back at its end.
class CommandRoutingTest : public ShellTest {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void eventViewIsCreatedOnceAndRefreshedByMessage();
    void commandsGoToTheWritingPanelFirst();
    void unhandledCommandsAreDisabled();
    void browserCommandsOverTheCompositeView();
    void progressMessagesDriveTheProgressWindow();
};

void CommandRoutingTest::initTestCase()
{
    QVERIFY(startProgram());
}

void CommandRoutingTest::cleanupTestCase()
{
    stopProgram();
}

// Made once, on first use, but hidden: a program without a story shows no empty window until
// the story or the user asks for the view (the posted refresh).
void CommandRoutingTest::eventViewIsCreatedOnceAndRefreshedByMessage()
{
    QMdiSubWindow* browser = frame->activeChild();
    const int before = frame->mdiArea()->subWindowList().size();
    QWidget* first = frame->GetEventView();
    QVERIFY(first);
    QCOMPARE(first, fx.composite.data());
    QCOMPARE(frame->GetEventView(), first);
    // Two calls to GetEventView, but just one new window.
    QCOMPARE(frame->mdiArea()->subWindowList().size(), before + 1);
    // The frame's own accessor, unlike the helper of the same name in ShellTest, leaves the window
    // hidden.
    QMdiSubWindow* child = frame->compositeChild();
    QVERIFY(child && child->isHidden());
    QCOMPARE(child->windowTitle(), QStringLiteral("综合视图"));
    QCOMPARE(frame->activeChild(), browser);

    // Browser commands ask for it and act on the browser window; it stays out of sight, also
    // when made again after it was closed.
    for (int round = 0; round < 2; ++round) {
        for (int id : { ID_GO_BACK, ID_GO_FORWARD, ID_REFRESH, ID_STOP })
            QVERIFY(frame->runCommand(id));
        // Leaves time for a late show or activation, which would otherwise slip past the next two
        // checks.
        QTest::qWait(100);
        QVERIFY(frame->compositeChild() && frame->compositeChild()->isHidden());
        QCOMPARE(frame->activeChild(), browser);
        if (round == 0) {
            // The pointer clears itself once the window is deleted, which may happen after close()
            // returns. The second round then starts without a composite window and shows that
            // making it again keeps it hidden.
            QPointer<QMdiSubWindow> closing = frame->compositeChild();
            closing->close();
            QTRY_VERIFY(!closing);
        }
    }

    postMessage(frame, UM_COMPOSITE_REFRESH);
    QTRY_VERIFY(frame->activeChild() && frame->activeChild()->widget() == fx.composite.data());
    QVERIFY(frame->compositeChild()->isVisible());
    frame->mdiArea()->setActiveSubWindow(browser);
}

void CommandRoutingTest::commandsGoToTheWritingPanelFirst()
{
    panel->claimed = { ID_GO_BACK, ID_SETUP_COMPOSITE, ID_BLOCK_IMAGES };
    panel->commands.clear();
    // Compared again after the wait below: a command the panel took must open no browser window.
    const size_t views = CbrowserView::openViews().size();
    QVERIFY(frame->runCommand(ID_BLOCK_IMAGES));
    QVERIFY(frame->runCommand(ID_SETUP_COMPOSITE));
    QCOMPARE(panel->commands, (QList<int> { ID_BLOCK_IMAGES, ID_SETUP_COMPOSITE }));
    // The panel consumed the command, so the browser window's own setting is untouched.
    QVERIFY(!activeView()->settings().blockImages);
    QTest::qWait(100);
    QCOMPARE(CbrowserView::openViews().size(), views);

    frame->updateCommands();
    QVERIFY(frame->commandAction(ID_SETUP_COMPOSITE)->isEnabled());
    // The check mark comes from the panel while it claims the id. Once claimed is empty, the
    // browser window's setting decides again, and that is still false.
    QVERIFY(frame->commandAction(ID_BLOCK_IMAGES)->isChecked());
    panel->claimed.clear();
    frame->updateCommands();
    QVERIFY(!frame->commandAction(ID_BLOCK_IMAGES)->isChecked());
}

void CommandRoutingTest::unhandledCommandsAreDisabled()
{
    frame->updateCommands();
    // These stay disabled only while the fake panel claims nothing, so a case that fills claimed
    // has to empty it again.
    for (int id : { ID_SETUP_COMPOSITE, ID_REFRESH_COMPOSITE, ID_COUNT_CHAPTER, ID_EXPORT_STORY,
             ID_FILE_SAVE })
        QVERIFY2(!frame->commandAction(id)->isEnabled(), qPrintable(QString::number(id)));
    QVERIFY(!frame->runCommand(ID_FILE_SAVE));
    for (int id :
        { ID_GO_BACK, ID_BLOCK_SCRIPTS, ID_FULL_SCREEN, ID_APP_ABOUT, ID_WINDOW_CLOSE_BUTTON })
        QVERIFY2(frame->commandAction(id)->isEnabled(), qPrintable(QString::number(id)));

    // The composite view is no browser window: the browser's own switches are off there.
    QMdiSubWindow* browser = frame->activeChild();
    frame->mdiArea()->setActiveSubWindow(compositeChild());
    frame->updateCommands();
    QVERIFY(!frame->commandAction(ID_BLOCK_IMAGES)->isEnabled());
    frame->mdiArea()->setActiveSubWindow(browser);
}

void CommandRoutingTest::browserCommandsOverTheCompositeView()
{
    // Taken before the call to compositeChild(), which changes the active child when it first
    // shows the composite window.
    QMdiSubWindow* browser = frame->activeChild();
    QMdiSubWindow* compositeWindow = compositeChild();
    frame->mdiArea()->setActiveSubWindow(compositeWindow);
    const size_t views = CbrowserView::openViews().size();
    // The command counts as handled although no browser window is active; it neither changes the
    // active window nor opens a new one.
    QVERIFY(frame->runCommand(ID_GO_BACK));
    QCOMPARE(frame->activeChild(), compositeWindow);
    QCOMPARE(CbrowserView::openViews().size(), views);

    // Navigating commands open a new browser window instead.
    QVERIFY(frame->runCommand(ID_HOME_PAGE));
    QCOMPARE(CbrowserView::openViews().size(), views + 1);
    QVERIFY(activeView());
    // The home page is on the vendor's server, which the configuration points at the test's.
    QCOMPARE(activeView()->url(), QUrl(server->url("/")));
    // The newest entry comes first, so this shows that going home was recorded.
    QCOMPARE(frame->history().first(), server->url("/"));
    QVERIFY(closeChild(activeView()->childFrame()));
    frame->mdiArea()->setActiveSubWindow(browser);
}

void CommandRoutingTest::progressMessagesDriveTheProgressWindow()
{
    CDiaProgras* progress = frame->progressWindow();
    QVERIFY(!progress->isVisible());
    // One window goes through all five steps in this order: 0 shows it, 20 moves it on, 150 is cut
    // to 100 but keeps it open, 90 moves it back, and exactly 100 fills and hides it. Only the
    // value sent decides on hiding, not the position reached.
    const struct {
        int percent;
        bool visible;
        int position;
    } steps[] = { { 0, true, 0 }, { 20, true, 20 }, { 150, true, 100 }, { 90, true, 90 },
        { 100, false, 100 } };
    for (const auto& step : steps) {
        postMessage(frame, UM_PROGRESS, step.percent);
        // The message is queued; processing events delivers it before the window is looked at.
        QCoreApplication::processEvents();
        QCOMPARE(progress->isVisible(), step.visible);
        QCOMPARE(progress->position(), step.position);
    }
}

// The class is declared in this source file, so its moc output has to be included after it.
QTEST_MAIN(CommandRoutingTest)
#include "test_commands.moc"
