// Full screen and the way back.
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

// Takes one running program into full screen and back by command, by the return button and by
// Escape, and compares the frame and the active browser view on both sides. The program is started
// once for the whole class, so the tests share its frame and windows. Each test therefore leaves
// the normal screen mode, the active child and the pop-up permission as the next one expects them.
class FullScreenTest : public ShellTest {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void fullScreenRestoresThePopupPermission_data();
    void fullScreenRestoresThePopupPermission();
    void fullScreenOverTheCompositeViewChangesNoBrowserSetting();
    void escapeLeavesFullScreen_data();
    void escapeLeavesFullScreen();
};

void FullScreenTest::initTestCase()
{
    QVERIFY(startProgram());
}

void FullScreenTest::cleanupTestCase()
{
    stopProgram();
}

void FullScreenTest::fullScreenRestoresThePopupPermission_data()
{
    QTest::addColumn<bool>("allowed");
    QTest::newRow("allowed") << true;
    QTest::newRow("forbidden") << false;
}

void FullScreenTest::fullScreenRestoresThePopupPermission()
{
    QFETCH(bool, allowed);
    CbrowserView* view = activeView();
    QVERIFY(view);
    view->setAllowNewWindows(allowed);
    QVERIFY(frame->runCommand(ID_FULL_SCREEN));
    QVERIFY(frame->isFullScreenMode());
    // Full screen forbids new windows in both rows, whatever the view allowed before.
    QVERIFY(!view->allowsNewWindows());
    // The flag is set only when full screen itself took the permission away. With allowed = false
    // there is nothing to give back, so it stays false and the view still forbids new windows
    // after the return.
    QCOMPARE(frame->arePopupsSuspended(), allowed);
    QVERIFY(frame->toolBar()->isHidden());
    QVERIFY(frame->cancelFullWindow()->isVisible());
    QVERIFY(frame->activeChild()->isMaximized());
    QVERIFY(frame->activeChild()->windowFlags() & Qt::FramelessWindowHint);

    frame->cancelFullWindow()->returnButton()->click();
    QVERIFY(!(frame->activeChild()->windowFlags() & Qt::FramelessWindowHint));
    QVERIFY(!frame->isFullScreenMode());
    QVERIFY(!frame->cancelFullWindow()->isVisible());
    QVERIFY(frame->toolBar()->isVisible());
    QCOMPARE(view->allowsNewWindows(), allowed);
    QVERIFY(!frame->arePopupsSuspended());
    // The "forbidden" row would otherwise leave the shared view forbidding new windows, which the
    // following tests expect to be allowed.
    view->setAllowNewWindows(true);
}

void FullScreenTest::fullScreenOverTheCompositeViewChangesNoBrowserSetting()
{
    QMdiSubWindow* browser = frame->activeChild();
    CbrowserView* view = activeView();
    frame->mdiArea()->setActiveSubWindow(compositeChild());
    // With the composite view in front there is no active browser view, so full screen has no
    // permission to suspend.
    QVERIFY(!frame->activeBrowserView());
    frame->runCommand(ID_FULL_SCREEN);
    QVERIFY(frame->isFullScreenMode());
    QVERIFY(!frame->arePopupsSuspended());
    QVERIFY(view->allowsNewWindows());
    frame->runCommand(ID_FULL_SCREEN);
    QVERIFY(!frame->isFullScreenMode());
    QVERIFY(view->allowsNewWindows());
    frame->mdiArea()->setActiveSubWindow(browser);
}

void FullScreenTest::escapeLeavesFullScreen_data()
{
    QTest::addColumn<bool>("onReturnWindow");
    QTest::newRow("page") << false;
    QTest::newRow("return window") << true;
}

void FullScreenTest::escapeLeavesFullScreen()
{
    QFETCH(bool, onReturnWindow);
    CbrowserView* view = activeView();
    frame->runCommand(ID_FULL_SCREEN);
    QVERIFY(frame->isFullScreenMode());
    // A web view takes its keyboard input through its focus proxy, so the key for the page goes
    // there.
    QWidget* target
        = onReturnWindow ? static_cast<QWidget*>(frame->cancelFullWindow()) : view->focusProxy();
    QVERIFY(target);
    QTest::keyClick(target, Qt::Key_Escape);
    // The key may take effect only after keyClick has returned, so the mode is polled instead of
    // read once.
    QTRY_VERIFY(!frame->isFullScreenMode());
    QVERIFY(frame->toolBar()->isVisible());
    QVERIFY(!frame->cancelFullWindow()->isVisible());
    QVERIFY(view->allowsNewWindows());
}

QTEST_MAIN(FullScreenTest)
#include "test_fullscreen.moc"
