// Start-up, the window buttons and the way out.
#include "commands/commandids.h"
#include "commands/postedmessage.h"
#include "shell/browsetoolbar.h"
#include "shell/cbrowserview.h"
#include "shell/ccancelfulldialog.h"
#include "shell/cchildframe.h"
#include "shell/cdiaprogras.h"
#include "shell/ctitlestatic.h"
#include "shell/diaaddscj.h"
#include "shell/qttranslations.h"
#include "tests/shell/shellfixture.h"
#include "tests/shell/testhttpserver.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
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

// Starts the shell program once and checks its windows, its title bar buttons, its closing
// sequence and the language of Qt's own dialogs. Qt Test runs the slots in the order they are
// declared, and they share one running program, so each inherits the state the one before left.
// Start-up ends with the frame zoomed, which the maximize test needs at its start and brings back
// at its end. Most checks on page loading poll with a timeout, because the browser view loads
// asynchronously.
class StartUpTest : public ShellTest {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void startUpEndsWithOneHiddenAndOneVisibleBrowserWindow();
    void maximizeButtonRestoresTheFrame();
    void fileNewAlwaysMakesABrowserWindow();
    void closeButtonLetsThePanelSaveFirst();
    void qtsOwnDialogTextsAreChinese();
};

void StartUpTest::initTestCase()
{
    QVERIFY(startProgram());
}

void StartUpTest::cleanupTestCase()
{
    stopProgram();
}

void StartUpTest::startUpEndsWithOneHiddenAndOneVisibleBrowserWindow()
{
    // This is a snapshot taken right after start-up: the hidden view is expected first and the
    // visible one second, and the checks below rely on that order.
    const std::vector<CbrowserView*> views = CbrowserView::openViews();
    QCOMPARE(views.size(), size_t(2));
    QCOMPARE(app->hiddenView(), views[0]);
    QVERIFY(views[0]->childFrame()->isHidden());
    QVERIFY(views[1]->childFrame()->isVisible());
    QCOMPARE(activeView(), views[1]);
    QTRY_COMPARE_WITH_TIMEOUT(views[1]->url(), QUrl(server->url("/start.html")), loadTimeout);
    QTRY_VERIFY_WITH_TIMEOUT(views[1]->childFrame()->isMaximized(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(
        views[1]->childFrame()->windowTitle(), QStringLiteral("起始页"), loadTimeout);
    // Checked only after the visible view has reached the start page, so the hidden one has had
    // that long to show that it was given no address.
    QVERIFY(views[0]->url().isEmpty());
    QTRY_VERIFY(frame->isZoomed());
    QVERIFY(frame->toolBar()->maximizeShowsRestore());
    QCOMPARE(frame->geometry(), frame->screen()->availableGeometry());
}

void StartUpTest::maximizeButtonRestoresTheFrame()
{
    // Read while the frame is still zoomed: this is the rectangle it must return to, compared with
    // the real geometry after the click.
    const QRect before = frame->restoreRectangle();
    QCOMPARE(before.size(), QSize(800, 600));
    frame->toolBar()->button(ID_WINDOW_MAXIMIZE_BUTTON)->click();
    QVERIFY(!frame->isZoomed());
    QVERIFY(!frame->toolBar()->maximizeShowsRestore());
    QCOMPARE(frame->geometry(), before);
    // Both flags start opposite to the expected result, so an update that left them untouched
    // would fail.
    bool enabled = false;
    bool checked = true;
    QVERIFY(frame->updateCommand(ID_WINDOW_MAXIMIZE_BUTTON, enabled, checked));
    QVERIFY(enabled && !checked);

    // Restored, the frame has a thin sizing border on every side; zoomed, none.
    const QPoint corner(frame->width() - 1, frame->height() - 1);
    // Coordinates count from 0, so in the 800 by 600 frame the corner is (799, 599), the last
    // pixel inside. It touches two borders and must report both edges.
    QCOMPARE(frame->sizingEdgesAt(corner), Qt::RightEdge | Qt::BottomEdge);
    QCOMPARE(frame->sizingEdgesAt(QPoint(1, frame->height() / 2)), Qt::Edges(Qt::LeftEdge));
    QCOMPARE(frame->sizingEdgesAt(QPoint(frame->width() / 2, 1)), Qt::Edges(Qt::TopEdge));
    QCOMPARE(frame->sizingEdgesAt(frame->rect().center()), Qt::Edges());
    QVERIFY(frame->toolBar()->geometry().top() > 0);
    // The same toggle, this time by command id instead of a click. It also leaves the frame zoomed
    // again.
    frame->runCommand(ID_WINDOW_MAXIMIZE_BUTTON);
    QVERIFY(frame->isZoomed());
    QCOMPARE(frame->sizingEdgesAt(corner), Qt::Edges());
    QCOMPARE(frame->toolBar()->geometry().top(), 0);
}

void StartUpTest::fileNewAlwaysMakesABrowserWindow()
{
    // Counts are compared with their values beforehand, so the test doesn't depend on how many
    // windows are already open.
    const int before = frame->mdiArea()->subWindowList().size();
    const size_t views = CbrowserView::openViews().size();
    QVERIFY(frame->runCommand(ID_FILE_NEW));
    QCOMPARE(frame->mdiArea()->subWindowList().size(), before + 1);
    QCOMPARE(CbrowserView::openViews().size(), views + 1);
    QVERIFY(qobject_cast<CChildFrame*>(frame->activeChild()));
    QVERIFY(activeView()->url().isEmpty());
    QVERIFY(closeChild(frame->activeChild()));
    QCOMPARE(CbrowserView::openViews().size(), views);
}

void StartUpTest::closeButtonLetsThePanelSaveFirst()
{
    QSignalSpy quitting(frame, &CMainFrame::quitRequested);
    // The save is what closing waits for, and the window says so meanwhile.
    QString saying;
    // The title is read from inside the panel's closing step, since the text is only meant to be
    // there while the save runs.
    panel->whileClosing = [this, &saying] { saying = frame->toolBar()->titleText()->text(); };
    frame->toolBar()->button(ID_WINDOW_CLOSE_BUTTON)->click();
    QCOMPARE(panel->closing, 1);
    QCOMPARE(quitting.size(), 1);
    QCOMPARE(saying, QStringLiteral("正在保存…"));
    // The callback refers to a local variable, so it must not outlive this function.
    panel->whileClosing = nullptr;
}

void StartUpTest::qtsOwnDialogTextsAreChinese()
{
    QVERIFY(QtTranslations::install() >= 1);
    QDialogButtonBox buttons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    QCOMPARE(buttons.button(QDialogButtonBox::Ok)->text(), QStringLiteral("确定"));
    QCOMPARE(buttons.button(QDialogButtonBox::Cancel)->text(), QStringLiteral("取消"));
    QFileDialog dialog(frame);
    // Qt's own dialog is built from widgets, so its labels can be found and its translated texts
    // read.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    QVERIFY(!dialog.findChildren<QLabel*>().isEmpty());
    QCOMPARE(dialog.labelText(QFileDialog::FileType), QStringLiteral("文件类型："));
}

QTEST_MAIN(StartUpTest)
#include "test_startup.moc"
