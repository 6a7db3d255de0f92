// Pages that open windows, and the blocking switches that re-create a window.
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
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

// Lets served pages open windows from script and uses the blocking commands that replace a browser
// window by a new one, then counts open views and server requests to see what really happened. The
// request counts show what was fetched, the view counts what was opened or closed. One program
// serves the whole class, so each test closes the windows it added or leaves the count as it found
// it, and gives the opener its permission back.
class PopupWindowTest : public ShellTest {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void pageOpensAWindowWhenAllowed();
    void popupThatClosesItselfClosesItsWindow();
    void forbiddenPopupIsNotLoadedAtAll();
    void blockingSwitchRecreatesTheWindow_data();
    void blockingSwitchRecreatesTheWindow();
};

void PopupWindowTest::initTestCase()
{
    QVERIFY(startProgram());
}

void PopupWindowTest::cleanupTestCase()
{
    stopProgram();
}

void PopupWindowTest::pageOpensAWindowWhenAllowed()
{
    CbrowserView* opener = activeView();
    QVERIFY(opener->allowsNewWindows());
    QVERIFY(opener->childFrame()->isMaximized());
    const size_t views = CbrowserView::openViews().size();
    server->clearRequests();
    QVERIFY(load(opener, server->url("/opener.html")));
    QVERIFY(clickInto(opener));
    QTRY_COMPARE_WITH_TIMEOUT(CbrowserView::openViews().size(), views + 1, loadTimeout);
    CbrowserView* popup = activeView();
    QVERIFY(popup != opener);
    // The new view is counted before its page has arrived, so its address is polled separately.
    QTRY_COMPARE_WITH_TIMEOUT(popup->url(), QUrl(server->url("/popup.html")), loadTimeout);
    QVERIFY(popup->childFrame()->isMaximized());
    QVERIFY(popup->allowsNewWindows());
    QVERIFY(closeChild(popup->childFrame()));
    QCOMPARE(CbrowserView::openViews().size(), views);
}

void PopupWindowTest::popupThatClosesItselfClosesItsWindow()
{
    CbrowserView* opener = activeView();
    const size_t views = CbrowserView::openViews().size();
    QVERIFY(load(opener, server->url("/closer.html")));
    QVERIFY(clickInto(opener));
    // The view count already equals views before the pop-up opens. Waiting for the pop-up's page
    // to be requested first keeps the next check from passing too early.
    QTRY_VERIFY_WITH_TIMEOUT(server->requestCount("/closing.html") > 0, loadTimeout);
    QTRY_COMPARE_WITH_TIMEOUT(CbrowserView::openViews().size(), views, loadTimeout);
    QTRY_COMPARE(activeView(), opener);
}

void PopupWindowTest::forbiddenPopupIsNotLoadedAtAll()
{
    CbrowserView* opener = activeView();
    frame->runCommand(ID_FORBID_NEW_WINDOWS);
    QVERIFY(!opener->allowsNewWindows());
    bool enabled = false;
    bool checked = false;
    frame->updateCommand(ID_FORBID_NEW_WINDOWS, enabled, checked);
    QVERIFY(enabled && checked);

    const size_t views = CbrowserView::openViews().size();
    server->clearRequests();
    QVERIFY(load(opener, server->url("/opener2.html")));
    QVERIFY(clickInto(opener));
    // Something that must not happen cannot be awaited, so the test gives a pop-up 800 ms to
    // appear before it checks that none did.
    QTest::qWait(800);
    QCOMPARE(CbrowserView::openViews().size(), views);
    QCOMPARE(server->requestCount("/popup2.html"), 0);
    // The refused address must not end up in the hidden view either.
    QVERIFY(app->hiddenView()->url().isEmpty());
    QCOMPARE(activeView(), opener);
    frame->runCommand(ID_ALLOW_NEW_WINDOWS);
    QVERIFY(opener->allowsNewWindows());
}

// The last four columns say which content must still arrive with the switch on. Each row turns off
// exactly one of them; the "java" row also covers a maximized window, the others one with a set
// position and size.
void PopupWindowTest::blockingSwitchRecreatesTheWindow_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<bool>("maximized");
    QTest::addColumn<bool>("image");
    QTest::addColumn<bool>("script");
    QTest::addColumn<bool>("object");
    QTest::addColumn<bool>("applet");
    QTest::newRow("images") << ID_BLOCK_IMAGES << false << false << true << true << true;
    QTest::newRow("scripts") << ID_BLOCK_SCRIPTS << false << true << false << true << true;
    QTest::newRow("java") << ID_BLOCK_JAVA << true << true << true << true << false;
    QTest::newRow("activex") << ID_BLOCK_ACTIVEX << false << true << true << false << true;
}

void PopupWindowTest::blockingSwitchRecreatesTheWindow()
{
    QFETCH(int, command);
    QFETCH(bool, maximized);
    QFETCH(bool, image);
    QFETCH(bool, script);
    QFETCH(bool, object);
    QFETCH(bool, applet);

    // The switch is tried on a window of the test's own, so the window the other tests use keeps
    // its settings.
    CbrowserView* old = openFreshWindow();
    const QString address = server->url("/content.html");
    QVERIFY(load(old, address));
    QTRY_COMPARE(old->title(), QStringLiteral("scripted"));
    const QRect place(12, 24, 420, 300);
    if (maximized) {
        old->childFrame()->showMaximized();
    } else {
        old->childFrame()->showNormal();
        old->childFrame()->setGeometry(place);
    }
    frame->mdiArea()->setActiveSubWindow(old->childFrame());
    // The pointer turns null when the old frame is destroyed, which proves that the window was
    // replaced and not just reloaded.
    QPointer<CChildFrame> oldFrame = old->childFrame();
    const size_t views = CbrowserView::openViews().size();
    // Cleared after the old window has loaded the page, so that the counts below belong to the new
    // window.
    server->clearRequests();

    QVERIFY(frame->runCommand(command));
    QTRY_VERIFY(!oldFrame);
    QTRY_COMPARE(CbrowserView::openViews().size(), views);
    CbrowserView* fresh = activeView();
    QVERIFY(fresh);
    QTRY_COMPARE_WITH_TIMEOUT(fresh->url(), QUrl(address), loadTimeout);
    QTRY_VERIFY_WITH_TIMEOUT(server->requestCount("/content.html") >= 1, loadTimeout);
    if (maximized)
        QVERIFY(fresh->childFrame()->isMaximized());
    else
        QCOMPARE(fresh->childFrame()->geometry(), place);

    // Wait for what must arrive, then a little longer for what must not.
    const auto requested = [this](const char* path) { return server->requestCount(path) > 0; };
    // A changed title is the sign that the page's script ran.
    const auto scripted = [fresh] { return fresh->title() == QStringLiteral("scripted"); };
    if (image)
        QTRY_VERIFY_WITH_TIMEOUT(requested("/pic.png"), loadTimeout);
    if (script)
        QTRY_VERIFY_WITH_TIMEOUT(scripted(), loadTimeout);
    if (object)
        QTRY_VERIFY_WITH_TIMEOUT(requested("/object.pdf"), loadTimeout);
    if (applet)
        QTRY_VERIFY_WITH_TIMEOUT(requested("/applet.jar"), loadTimeout);
    QTest::qWait(500);
    QCOMPARE(requested("/pic.png"), image);
    QCOMPARE(scripted(), script);
    QCOMPARE(requested("/object.pdf"), object);
    QCOMPARE(requested("/applet.jar"), applet);

    bool enabled = false;
    bool checked = false;
    frame->updateCommand(command, enabled, checked);
    QVERIFY(enabled && checked);
    // Only the re-created window carries the switch.
    CbrowserView* other = openFreshWindow();
    // Both variables still hold true from the call above, so checked can be false here only if
    // updateCommand wrote it.
    frame->updateCommand(command, enabled, checked);
    QVERIFY(!checked);
    QCOMPARE(other->settings().allowNewWindows, true);
    QVERIFY(closeChild(other->childFrame()));
    QVERIFY(closeChild(fresh->childFrame()));
    // The count in views includes the old window, which the re-created one replaced. If it was 3,
    // the second fresh window makes 4 and the two closings leave 2, which is views - 1.
    QCOMPARE(CbrowserView::openViews().size(), views - 1);
}

QTEST_MAIN(PopupWindowTest)
#include "test_popups.moc"
