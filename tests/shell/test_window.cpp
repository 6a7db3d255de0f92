// The frame's window: toolbar layout, dragging, arranging and closing the MDI children.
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

#include <algorithm>

class FrameWindowTest : public ShellTest {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void panelButtonNeedsRoomAndWindowButtonsStayRight();
    void draggingTheTitleMovesTheWindow();
    void arrangingWindowsKeepsTheHiddenOneHidden();
    void closingTheLastVisibleWindowOpensTheStartPage();
};

void FrameWindowTest::initTestCase()
{
    QVERIFY(startProgram());
}

void FrameWindowTest::cleanupTestCase()
{
    stopProgram();
}

void FrameWindowTest::panelButtonNeedsRoomAndWindowButtonsStayRight()
{
    QAction dummy;
    BrowseToolBar bar([&dummy](int) { return &dummy; });
    for (int width : { 700, 1600 }) {
        bar.resize(width, 32);
        bar.show();
        QCoreApplication::processEvents();
        const QRect last = bar.button(ID_HELP_DOCUMENT)->geometry();
        const bool room = width - (last.x() + last.width()) >= 6 * last.width();
        QCOMPARE(bar.panelButton()->isVisible(), room);
        QCOMPARE(room, width == 1600);
        const QRect close = bar.button(ID_WINDOW_CLOSE_BUTTON)->geometry();
        QVERIFY(close.x() + close.width() >= width - 4);
        QVERIFY(bar.button(ID_WINDOW_MINIMIZE_BUTTON)->geometry().x()
            < bar.button(ID_WINDOW_MAXIMIZE_BUTTON)->geometry().x());
    }
}

void FrameWindowTest::draggingTheTitleMovesTheWindow()
{
    frame->runCommand(ID_WINDOW_MAXIMIZE_BUTTON);
    QVERIFY(!frame->isZoomed());
    const QPoint before = frame->pos();
    QWidget* title = frame->toolBar()->titleText();
    const QPoint grab(10, 5);
    const QPoint globalGrab = title->mapToGlobal(grab);
    QMouseEvent press(
        QEvent::MouseButtonPress, grab, globalGrab, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(title, &press);
    QMouseEvent move(QEvent::MouseMove, grab + QPoint(30, 20), globalGrab + QPoint(30, 20),
        Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(title, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, grab + QPoint(30, 20),
        globalGrab + QPoint(30, 20), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(title, &release);
    QTRY_COMPARE(frame->pos(), before + QPoint(30, 20));
    frame->move(before);

    // A double click on the title maximizes, as the window button does.
    QTest::mouseDClick(title, Qt::LeftButton, Qt::NoModifier, grab);
    QVERIFY(frame->isZoomed());
}

void FrameWindowTest::arrangingWindowsKeepsTheHiddenOneHidden()
{
    for (int id : { ID_WINDOW_CASCADE, ID_WINDOW_TILE_HORZ, ID_WINDOW_TILE_VERT }) {
        QVERIFY(frame->runCommand(id));
        QCoreApplication::processEvents();
        QVERIFY(app->hiddenView()->childFrame()->isHidden());
    }
    QTRY_VERIFY(!frame->activeChild()->isMaximized());
}

void FrameWindowTest::closingTheLastVisibleWindowOpensTheStartPage()
{
    QList<QPointer<CbrowserView>> closed;
    for (CbrowserView* view : visibleViews()) {
        closed.append(view);
        view->childFrame()->close();
    }
    QTRY_VERIFY(
        std::all_of(closed.cbegin(), closed.cend(), [](const auto& view) { return !view; }));
    QTRY_COMPARE_WITH_TIMEOUT(visibleViews().size(), 1, 5000);
    CbrowserView* fresh = visibleViews().first();
    QTRY_COMPARE_WITH_TIMEOUT(fresh->url(), QUrl(server->url("/start.html")), loadTimeout);
    QVERIFY(!fresh->childFrame()->isMaximized());
    QCOMPARE(CbrowserView::openViews().size(), size_t(2));
}

QTEST_MAIN(FrameWindowTest)
#include "test_window.moc"
