// The frame's window: toolbar layout, dragging, arranging and closing the MDI children.
#include "commands/commandids.h"
#include "commands/postedmessage.h"
#include "commands/programsettings.h"
#include "shell/browsetoolbar.h"
#include "shell/cbrowserview.h"
#include "shell/ccancelfulldialog.h"
#include "shell/cchildframe.h"
#include "shell/cdiaprogras.h"
#include "shell/ctitlestatic.h"
#include "shell/diaaddscj.h"
#include "shell/framesizing.h"
#include "tests/shell/shellfixture.h"
#include "tests/shell/testhttpserver.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>

// The tests share one running program and its frame. ID_WINDOW_MAXIMIZE_BUTTON is a toggle, so a
// test that needs a certain state asks isZoomed() before sending it or checks the result
// afterwards.
class FrameWindowTest : public ShellTest {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void panelButtonNeedsRoomAndWindowButtonsStayRight();
    void draggingTheTitleMovesTheWindow();
    void arrangingWindowsKeepsTheHiddenOneHidden();
    void closingTheLastVisibleWindowOpensTheStartPage();
    void panelAndWindowAreaShareTheHeight_data();
    void panelAndWindowAreaShareTheHeight();
    void windowStateIsKeptInTheUserFolder();
    void maximizedWindowComesBackMaximized_data();
    void maximizedWindowComesBackMaximized();
    void doubleClickOnTheTitleWhenTheSystemMovesTheWindow();
    void arrangedWindowsStayInsideTheArea_data();
    void arrangedWindowsStayInsideTheArea();
    void windowsPastTheFrameCanBeScrolledTo();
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
    // A toolbar by itself, without a frame. Each command gets the same dummy action, since only
    // the layout is looked at.
    BrowseToolBar bar([&dummy](int) { return &dummy; });
    for (int width : { 700, 1600 }) {
        bar.resize(width, 32);
        bar.show();
        QCoreApplication::processEvents();
        const QRect last = bar.button(ID_HELP_DOCUMENT)->geometry();
        // The panel button needs free space of six button widths to the right of the last button;
        // with a button 24 pixels wide that would be 144 pixels.
        const bool room = width - (last.x() + last.width()) >= 6 * last.width();
        QCOMPARE(bar.panelButton()->isVisible(), room);
        // Ties the rule to the two widths: 700 must be too narrow and 1600 wide enough, so both
        // outcomes are really tested.
        QCOMPARE(room, width == 1600);
        const QRect close = bar.button(ID_WINDOW_CLOSE_BUTTON)->geometry();
        // The right edge of the close button may be at most four pixels from the bar's end, at 696
        // or beyond for a width of 700.
        QVERIFY(close.x() + close.width() >= width - 4);
        QVERIFY(bar.button(ID_WINDOW_MINIMIZE_BUTTON)->geometry().x()
            < bar.button(ID_WINDOW_MAXIMIZE_BUTTON)->geometry().x());
    }
}

void FrameWindowTest::draggingTheTitleMovesTheWindow()
{
    // A maximized frame is restored first, since the drag is checked by the change of the window's
    // position.
    frame->runCommand(ID_WINDOW_MAXIMIZE_BUTTON);
    QVERIFY(!frame->isZoomed());
    const QPoint before = frame->pos();
    QWidget* title = frame->toolBar()->titleText();
    const QPoint grab(10, 5);
    // Taken once, before anything moves. The title travels with the frame, so mapping the point
    // again during the drag would give a different screen position.
    const QPoint globalGrab = title->mapToGlobal(grab);
    QMouseEvent press(
        QEvent::MouseButtonPress, grab, globalGrab, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(title, &press);
    // A move event names no button of its own; the left one appears only among the buttons held
    // down.
    QMouseEvent move(QEvent::MouseMove, grab + QPoint(30, 20), globalGrab + QPoint(30, 20),
        Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(title, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, grab + QPoint(30, 20),
        globalGrab + QPoint(30, 20), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(title, &release);
    QTRY_COMPARE(frame->pos(), before + QPoint(30, 20));
    // Puts the frame back, so that the drag leaves no trace for what follows.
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
        // The program keeps a view that is never meant to be seen; each of the three arrangements
        // has to pass over its window.
        QVERIFY(app->hiddenView()->childFrame()->isHidden());
    }
    QTRY_VERIFY(!frame->activeChild()->isMaximized());
}

void FrameWindowTest::closingTheLastVisibleWindowOpensTheStartPage()
{
    // A QPointer turns null when its view is deleted, so the wait below sees the views really go
    // and not merely disappear from the screen.
    QList<QPointer<CbrowserView>> closed;
    for (CbrowserView* view : visibleViews()) {
        closed.append(view);
        view->childFrame()->close();
    }
    QTRY_VERIFY(
        std::all_of(closed.cbegin(), closed.cend(), [](const auto& view) { return !view; }));
    // Nothing in the test opens a window: the one that appears is the program's own response to
    // the last one closing.
    QTRY_COMPARE_WITH_TIMEOUT(visibleViews().size(), 1, 5000);
    CbrowserView* fresh = visibleViews().first();
    QTRY_COMPARE_WITH_TIMEOUT(fresh->url(), QUrl(server->url("/start.html")), loadTimeout);
    QVERIFY(!fresh->childFrame()->isMaximized());
    // The new view and the hidden one; a larger number would mean that a closed view was still
    // listed.
    QCOMPARE(CbrowserView::openViews().size(), size_t(2));
}

void FrameWindowTest::panelAndWindowAreaShareTheHeight_data()
{
    QTest::addColumn<QSize>("panelSize");
    QTest::addColumn<bool>("zoomed");
    // The real panel asks for more than an 800 x 600 window has.
    QTest::newRow("large panel, 800 x 600") << QSize(900, 500) << false;
    QTest::newRow("small panel, 800 x 600") << QSize(300, 90) << false;
    QTest::newRow("large panel, zoomed") << QSize(900, 500) << true;
}

void FrameWindowTest::panelAndWindowAreaShareTheHeight()
{
    QFETCH(QSize, panelSize);
    QFETCH(bool, zoomed);
    // Toggles only if the frame is not yet in the state the row asks for.
    if (frame->isZoomed() != zoomed)
        frame->runCommand(ID_WINDOW_MAXIMIZE_BUTTON);
    if (!zoomed)
        QCOMPARE(frame->size(), QSize(800, 600));
    // A minimum size makes the panel as demanding as the row wants, whatever its own contents
    // need.
    panel->setMinimumSize(panelSize);
    frame->setPanelVisible(true);
    QDockWidget* dock = frame->writingDock();
    QTRY_VERIFY(dock->isVisible());
    // The dock can be visible before the layout has settled its height, so the sizes are read a
    // little later.
    QTest::qWait(100);
    // Both stay usable: the window area keeps room for a page, the panel for its controls, and
    // what does not fit into the panel's part can be scrolled to.
    QVERIFY2(
        frame->mdiArea()->height() >= 150, qPrintable(QString::number(frame->mdiArea()->height())));
    QVERIFY(dock->height() >= 120);
    auto* scroller = qobject_cast<QScrollArea*>(dock->widget());
    QVERIFY(scroller);
    // The panel sits in a scroll area inside the dock. This lets the dock be lower than the
    // panel's minimum height without squeezing the panel.
    QCOMPARE(scroller->widget(), frame->writingPanel());
    // From top to bottom: window area, dock, end of the frame, with no overlap.
    QVERIFY(frame->mdiArea()->geometry().bottom() < dock->geometry().top());
    QVERIFY(dock->geometry().bottom() < frame->height());
    // The panel takes no more than it asks for.
    QWidget* shown = frame->writingPanel();
    // The larger of size hint and minimum, with 60 pixels of slack in the check. For the 300 x 90
    // panel, if its hint is no taller than 90, the dock must end up between 120 and 150 pixels
    // high.
    const int asked = shown->sizeHint().expandedTo(shown->minimumSize()).height();
    QVERIFY2(dock->height() <= asked + 60, qPrintable(QString::number(dock->height())));
    // Hidden again, so that the next row starts without a panel.
    frame->setPanelVisible(false);
    QTRY_VERIFY(!dock->isVisible());
}

void FrameWindowTest::windowStateIsKeptInTheUserFolder()
{
    frame->runCommand(ID_WINDOW_MAXIMIZE_BUTTON);
    QVERIFY(!frame->isZoomed());
    // Deliberately not the 800 x 600 of a restored frame, so that a default size cannot pass for
    // the saved one.
    const QRect place(QPoint(20, 30), QSize(820, 610));
    frame->setGeometry(place);
    frame->setPanelVisible(true);
    QTRY_VERIFY(frame->writingDock()->isVisible());
    frame->resizeDocks({ frame->writingDock() }, { 200 }, Qt::Vertical);
    // The height has to be reached before the exit below, which stores the panel height that is
    // compared with 200 afterwards.
    QTRY_COMPARE(frame->writingDock()->height(), 200);
    // Closing asks the panel to save and keeps the window's state; nothing is shared with other
    // user folders.
    frame->runCommand(ID_APP_EXIT);
    const QString file = ProgramSettings::path();
    QVERIFY2(file.startsWith(home.path() + "/"), qPrintable(file));
    QVERIFY(QFile::exists(file));
    const QSettings saved(file, QSettings::IniFormat);
    QCOMPARE(saved.value("frame/geometry").toRect(), place);
    QCOMPARE(saved.value("frame/zoomed").toBool(), false);
    QCOMPARE(saved.value("frame/panelHeight").toInt(), 200);

    // The next run comes back there, restored, and the panel at that height.
    QMainWindow next;
    FrameSizing sizing(next);
    // The initial placement comes first and the saved state replaces it. In the other order the
    // default position would overwrite the restored one.
    sizing.placeInitially();
    // The return value tells the caller whether to zoom the window once it is shown; this one was
    // saved restored.
    QVERIFY(!sizing.restoreState(saved));
    QCOMPARE(next.geometry(), place);
    QCOMPARE(sizing.restoreRectangle(), place);
}

// There are two kinds of large window: one that FrameSizing resized itself, and one in the window
// system's maximized state. Both have to survive a restart.
void FrameWindowTest::maximizedWindowComesBackMaximized_data()
{
    QTest::addColumn<bool>("bySystem");
    QTest::newRow("zoomed by the frame") << false;
    QTest::newRow("maximized by the window system") << true;
}

// Either way the next run starts maximized, and restoring goes back to the rectangle the window
// had before it was maximized.
void FrameWindowTest::maximizedWindowComesBackMaximized()
{
    QFETCH(bool, bySystem);
    const QRect place(QPoint(20, 30), QSize(820, 610));
    QSettings settings(home.filePath(QStringLiteral("frame.ini")), QSettings::IniFormat);
    {
        QMainWindow window;
        FrameSizing sizing(window);
        window.setGeometry(place);
        window.show();
        if (bySystem)
            window.showMaximized();
        else
            sizing.toggleZoom();
        // Maximizing may take effect later, so both the state and the changed geometry are
        // awaited. Saving earlier would store the small rectangle for the trivial reason that the
        // window still had it.
        QTRY_VERIFY(sizing.isZoomed());
        QTRY_VERIFY(window.geometry() != place);
        sizing.saveState(settings);
    }
    // What is stored is the rectangle to go back to, not the large one the window had when it was
    // saved.
    QCOMPARE(settings.value("frame/geometry").toRect(), place);

    QMainWindow next;
    FrameSizing sizing(next);
    sizing.placeInitially();
    const bool startZoomed = sizing.restoreState(settings);
    // True only for the frame's own zoom, which the caller has to repeat after show(). A window
    // maximized by the system gets that state back from restoreState() and needs no second step.
    QCOMPARE(startZoomed, !bySystem);
    next.show();
    if (startZoomed)
        sizing.toggleZoom(); // as the frame does once its event loop runs
    QTRY_VERIFY(sizing.isZoomed());
    // The frame's own zoom does not set Qt's maximized state, so isMaximized() tells the two kinds
    // apart while isZoomed() covers both.
    QCOMPARE(next.isMaximized(), bySystem);
    QTRY_VERIFY(next.geometry() != place);
    // The window's restore button (and a double-click on the title) restores it.
    sizing.toggleZoom();
    QTRY_VERIFY(!sizing.isZoomed());
    QTRY_COMPARE(next.geometry(), place);
}

void FrameWindowTest::doubleClickOnTheTitleWhenTheSystemMovesTheWindow()
{
    if (!frame->isZoomed())
        frame->runCommand(ID_WINDOW_MAXIMIZE_BUTTON);
    QVERIFY(frame->isZoomed());
    CTitleStatic* title = frame->toolBar()->titleText();
    // A window manager takes the press for its move: the title sees two presses and no
    // double-click event.
    const QPoint at(10, 5);
    const QPoint global = title->mapToGlobal(at);
    // Two quick presses at the same spot, each with its release. The title has to recognise the
    // double click from these alone.
    for (int i = 0; i < 2; ++i) {
        QMouseEvent press(
            QEvent::MouseButtonPress, at, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(title, &press);
        QMouseEvent release(
            QEvent::MouseButtonRelease, at, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(title, &release);
    }
    QVERIFY(!frame->isZoomed());
    // With the double-click event as well, one double click is still one toggle.
    QTest::qWait(QApplication::doubleClickInterval() + 50);
    // If the presses and the double-click event each caused a toggle, the two would cancel out and
    // the frame would still be restored.
    QTest::mouseDClick(title, Qt::LeftButton, Qt::NoModifier, at);
    QVERIFY(frame->isZoomed());
}

// Twelve cascaded windows test whether the steps stay inside the area once there are too many for
// a single short diagonal.
void FrameWindowTest::arrangedWindowsStayInsideTheArea_data()
{
    QTest::addColumn<int>("command");
    QTest::addColumn<int>("windows");
    QTest::newRow("cascade 3") << ID_WINDOW_CASCADE << 3;
    QTest::newRow("cascade 12") << ID_WINDOW_CASCADE << 12;
    QTest::newRow("tile one above another") << ID_WINDOW_TILE_HORZ << 3;
    QTest::newRow("tile side by side") << ID_WINDOW_TILE_VERT << 3;
}

void FrameWindowTest::arrangedWindowsStayInsideTheArea()
{
    QFETCH(int, command);
    QFETCH(int, windows);
    if (frame->isZoomed())
        frame->runCommand(ID_WINDOW_MAXIMIZE_BUTTON);
    // Only adds windows, so the row's number is a minimum: any that are already open are arranged
    // and checked too.
    while (visibleViews().size() < windows)
        openFreshWindow();
    QVERIFY(frame->runCommand(command));
    QCoreApplication::processEvents();
    // Child windows are placed in the coordinates of the viewport, so its own rectangle is the
    // right one to compare with.
    const QRect area = frame->mdiArea()->viewport()->rect();
    for (CbrowserView* view : visibleViews()) {
        const QRect placed = view->childFrame()->geometry();
        // The whole rectangle has to fit, not just the caption; the message gives position and
        // size against the area.
        QVERIFY2(area.contains(placed),
            qPrintable(QStringLiteral("%1,%2 %3x%4 outside %5x%6")
                           .arg(placed.x())
                           .arg(placed.y())
                           .arg(placed.width())
                           .arg(placed.height())
                           .arg(area.width())
                           .arg(area.height())));
    }
    // The active window is in front, its caption in sight.
    QVERIFY(frame->activeChild()->isVisible());
}

// Tiled in the large frame, then the frame restored to 800 x 600: the windows that now reach
// past the area are still in reach through its scroll bars.
void FrameWindowTest::windowsPastTheFrameCanBeScrolledTo()
{
    // The test's screen is no larger than 800 x 600: the frame is made as large as a zoomed one
    // on a real screen.
    if (frame->isZoomed())
        frame->runCommand(ID_WINDOW_MAXIMIZE_BUTTON);
    QTRY_COMPARE(frame->size(), QSize(800, 600));
    frame->resize(1600, 1000);
    QTRY_COMPARE(frame->size(), QSize(1600, 1000));
    while (visibleViews().size() < 3)
        openFreshWindow();
    // Tiled while the frame is wide: three windows side by side in about 1600 pixels get some 533
    // each, so the last one starts near 1066, well past the 800 the frame has later.
    QVERIFY(frame->runCommand(ID_WINDOW_TILE_VERT));
    QCoreApplication::processEvents();
    frame->resize(800, 600);
    QTRY_COMPARE(frame->size(), QSize(800, 600));
    QCoreApplication::processEvents();

    QMdiArea* area = frame->mdiArea();
    QMdiSubWindow* farthest = nullptr;
    // Looks for the window that reaches furthest to the right; if that one can be scrolled into
    // view, the others can be as well.
    for (CbrowserView* view : visibleViews()) {
        if (!farthest || view->childFrame()->geometry().right() > farthest->geometry().right())
            farthest = view->childFrame();
    }
    // The precondition of the test: if shrinking the frame had moved the windows back inside,
    // there would be nothing to scroll to.
    QVERIFY(farthest->geometry().right() > area->viewport()->width());
    QScrollBar* across = area->horizontalScrollBar();
    QTRY_VERIFY(across->isVisible());
    // Scrolling moves the child windows within the viewport, so their geometry changes and the
    // same right edge can be measured again below.
    across->setValue(across->maximum());
    QCoreApplication::processEvents();
    QVERIFY2(farthest->geometry().right() <= area->viewport()->width(),
        qPrintable(QStringLiteral("%1 > %2")
                       .arg(farthest->geometry().right())
                       .arg(area->viewport()->width())));
}

QTEST_MAIN(FrameWindowTest)
#include "test_window.moc"
