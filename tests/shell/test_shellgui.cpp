// The shell driven through its real widgets and the real browser engine, against pages served on
// 127.0.0.1 by the test itself.
#include "commands/commandids.h"
#include "commands/postedmessage.h"
#include "framework/tovask.h"
#include "shell/browsetoolbar.h"
#include "shell/cbrowserapp.h"
#include "shell/cbrowserview.h"
#include "shell/ccancelfulldialog.h"
#include "shell/cchildframe.h"
#include "shell/cdiaprogras.h"
#include "shell/cmainframe.h"
#include "shell/ctitlestatic.h"
#include "shell/diaaddscj.h"
#include "tests/shell/testhttpserver.h"

#include <QAction>
#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QMdiArea>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>

#include <functional>

namespace {

// Runs the whole program once against a local HTTP server, with all tests sharing its frame,
// windows and panel. initTestCase serves the pages, writes the configuration that points the
// program at them and passes in a fake writing panel and an event view. The tests depend on their
// declared order: the update message has to be answered first, the start-up check needs untouched
// windows, and the test that asks the program to quit comes last. Modal dialogs are answered by
// whenModal, which is armed before the step that opens them.
constexpr int loadTimeout = 20000;

// Keeps every page on this machine.
class LocalOnly : public QWebEngineUrlRequestInterceptor {
public:
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        const QUrl url = info.requestUrl();
        if ((url.scheme() == "http" || url.scheme() == "https") && url.host() != "127.0.0.1")
            info.block(true);
    }
};

// Plays the writing panel, both as a widget and as the handler that is offered commands first. It
// handles only the ids a test puts into claimed, so with an empty set the commands go on to the
// rest of the program.
class FakePanel : public QWidget, public CommandHandler {
public:
    QSet<int> claimed;
    QList<int> commands;
    int closing = 0;

    // Returning false passes the command on; returning true ends its way here, and the id is
    // recorded in the order of arrival.
    bool onCommand(int id) override
    {
        if (!claimed.contains(id))
            return false;
        commands.append(id);
        return true;
    }
    // Reports a claimed command as checked, which lets a test tell the panel's answer from the
    // browser's. For other ids the two flags stay untouched.
    bool onUpdateCommand(int id, bool& enabled, bool& checked) override
    {
        if (!claimed.contains(id))
            return false;
        enabled = true;
        checked = true;
        return true;
    }
    // Counts the calls over the whole run, so a test can also see that no earlier step announced a
    // close.
    void aboutToClose() override { ++closing; }
};

// Runs act on the next modal window that shows up (a dialog or a message box).
void whenModal(std::function<void(QWidget*)> act)
{
    // A modal dialog blocks the code that opens it, but its own event loop still runs timers. This
    // one looks every 20 ms and so can act from inside that loop. It keeps looking until a modal
    // window appears.
    auto* poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        // The timer is stopped before act runs, because act may open another dialog whose event
        // loop would otherwise fire this timer again. It is deleted later since its own signal is
        // still being delivered.
        poll->stop();
        poll->deleteLater();
        act(modal);
    });
    poll->start();
}

// Encodes a 4 by 4 red picture as PNG in memory. The buffer writes straight into bytes, so no file
// is needed.
QByteArray tinyPng()
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// Leaves out the program's hidden view by comparing pointers, not by asking for visibility. The
// result is a list of its own, so a caller may close windows while walking through it.
QList<CbrowserView*> visibleViews(CbrowserApp* app)
{
    QList<CbrowserView*> views;
    for (CbrowserView* view : CbrowserView::openViews()) {
        if (view != app->hiddenView())
            views.append(view);
    }
    return views;
}

} // namespace

class ShellGuiTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void updateCheckTellsAboutANewVersion();
    void startUpEndsWithOneHiddenAndOneVisibleBrowserWindow();
    void maximizeButtonRestoresTheFrame();
    void fileNewAlwaysMakesABrowserWindow();
    void eventViewIsCreatedOnceAndRefreshedByMessage();
    void commandsGoToTheWritingPanelFirst();
    void unhandledCommandsAreDisabled();
    void pageOpensAWindowWhenAllowed();
    void popupThatClosesItselfClosesItsWindow();
    void forbiddenPopupIsNotLoadedAtAll();
    void blockingSwitchRecreatesTheWindow_data();
    void blockingSwitchRecreatesTheWindow();
    void fullScreenRestoresThePopupPermission_data();
    void fullScreenRestoresThePopupPermission();
    void fullScreenOverTheCompositeViewChangesNoBrowserSetting();
    void escapeLeavesFullScreen_data();
    void escapeLeavesFullScreen();
    void browserCommandsOverTheCompositeView();
    void addressHistoryKeepsOrderAndLimit();
    void enterWithOnlySpacesDoesNothing();
    void addressBeingTypedSurvivesAPageLoad();
    void favouritesAddOverwriteAndOpen();
    void unstorableFavouriteNameIsRefused_data();
    void unstorableFavouriteNameIsRefused();
    void unwritableFavouritesFileSaysSo();
    void sixtyFifthFavouriteIsListedButCannotBeChosen();
    void progressMessagesDriveTheProgressWindow();
    void panelButtonNeedsRoomAndWindowButtonsStayRight();
    void draggingTheTitleMovesTheWindow();
    void arrangingWindowsKeepsTheHiddenOneHidden();
    void closingTheLastVisibleWindowOpensTheStartPage();
    void downloadAsksWhereToKeepTheFile();
    void closeButtonLetsThePanelSaveFirst();

private:
    // Null when the active child is no browser window, for example while the composite view is in
    // front.
    CbrowserView* activeView() const { return frame->activeBrowserView(); }
    bool load(CbrowserView* view, const QString& url);
    CbrowserView* openFreshWindow();
    QMdiSubWindow* compositeChild();
    void closeChild(QMdiSubWindow* child);

    // The working folder during the run; it is deleted with its contents when the test object goes
    // away.
    QTemporaryDir home;
    QString previousFolder;
    TestHttpServer* server = nullptr;
    // The profile does not take ownership of the interceptor, so it is a member here and lives as
    // long as the test object.
    LocalOnly localOnly;
    CbrowserApp* app = nullptr;
    CMainFrame* frame = nullptr;
    // Set by the frameCreated callback, so it is null until the main frame has been made.
    FakePanel* panel = nullptr;
    // Null until the event view factory has run, and null again if the widget is destroyed.
    QPointer<QWidget> composite;
};

void ShellGuiTest::initTestCase()
{
    // Installed before the program starts, so that the very first page is already filtered.
    QWebEngineProfile::defaultProfile()->setUrlRequestInterceptor(&localOnly);
    server = new TestHttpServer(this);
    QVERIFY(server->isListening());
    server->addPage(
        "/start.html", "<html><head><title>起始页</title></head><body>欢迎</body></html>");
    server->addPage("/opener.html",
        "<html><head><title>opener</title></head><body>"
        "<script>window.open('/popup.html');</script></body></html>");
    server->addPage("/opener2.html",
        "<html><head><title>opener2</title></head><body>"
        "<script>window.open('/popup2.html');</script></body></html>");
    server->addPage("/popup.html", "<html><head><title>popup</title></head><body>p</body></html>");
    server->addPage("/closer.html",
        "<html><head><title>closer</title></head><body>"
        "<script>window.open('/closing.html');</script></body></html>");
    server->addPage("/closing.html",
        "<html><head><title>closing</title></head><body>"
        "<script>setTimeout(function() { window.close(); }, 50);</script></body></html>");
    server->addPage(
        "/popup2.html", "<html><head><title>popup2</title></head><body>p</body></html>");
    // Each kind of content leaves its own trace: the picture, the object and the applet as
    // requests to the server, and the script by changing the title from "static" to "scripted".
    server->addPage("/content.html",
        "<html><head><title>static</title></head><body>"
        "<img src='/pic.png'>"
        "<script>document.title = 'scripted';</script>"
        "<object data='/object.pdf' type='application/pdf' width='40' height='40'></object>"
        "<embed src='/applet.jar' width='40' height='40'>"
        "</body></html>");
    server->addPage("/pic.png", tinyPng(), "image/png");
    server->addPage("/object.pdf", "%PDF-1.1", "application/pdf");
    server->addPage("/applet.jar", "PK", "application/java-archive");
    server->addPage("/notes.bin", "chapter notes", "application/octet-stream");

    // The start page and the update host both lead to the test's server; the tests on start-up and
    // on the update message rely on these values.
    QFile config(home.filePath("config.txt"));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write("/config/browser/start " + server->url("/start.html").toLatin1() + "\n");
    config.write("/config/update/host 127.0.0.1\n");
    config.write("/config/update/port " + QByteArray::number(server->serverPort()) + "\n");
    // An update description without this build's flag.
    server->addPage(
        "/software/update.xml", "<update><flag>penvar.exe2.0.0.0</flag></update>", "text/xml");
    // Closing writes out what is still buffered, which must be done before the program starts.
    config.close();
    // The favourites file is opened by the bare name scj.txt, so the working folder decides where
    // it lies. The former folder is kept for cleanupTestCase.
    previousFolder = QDir::currentPath();
    QDir::setCurrent(home.path());

    app = new CbrowserApp;
    CbrowserApp::Options options;
    // Without a delay the update check begins at once, so its message box belongs to the first
    // test.
    options.updateCheckDelay = std::chrono::milliseconds(0);
    // The same object is passed twice, once as the panel's widget and once as its command handler.
    options.frameCreated = [this](CMainFrame& created) {
        panel = new FakePanel;
        created.setWritingPanel(panel, panel);
        // The factory keeps what it made in composite, so that a test can compare it with what the
        // frame returns.
        created.setEventViewFactory([this] {
            composite = new QWidget;
            return composite.data();
        });
    };
    QVERIFY(app->InitInstance(options));
    frame = app->mainFrame();
    QVERIFY(frame);
}

void ShellGuiTest::cleanupTestCase()
{
    // The program is shut down before it is deleted, and the checks in between need it still
    // alive.
    app->ExitInstance();
    // Closing every window on the way out opens no new one.
    QCoreApplication::processEvents();
    QVERIFY(CbrowserView::openViews().empty());
    // After ExitInstance a request for a new browser window must be refused.
    QVERIFY(!app->OpenBrowserWindow());
    delete app;
    // Done after the program is gone, and before the temporary folder is removed with the test
    // object.
    QDir::setCurrent(previousFolder);
}

bool ShellGuiTest::load(CbrowserView* view, const QString& url)
{
    // The spy is connected before the address is set, so an early signal is not missed.
    QSignalSpy finished(view, &QWebEngineView::loadFinished);
    view->setUrl(QUrl(url));
    // Waits up to 20000 ms for the signal. The address must then match exactly, so a page that
    // redirects elsewhere gives false.
    return finished.wait(loadTimeout) && view->url() == QUrl(url);
}

// Relies on ID_FILE_NEW making the new window the active one. The new view has an empty address
// until the caller loads a page.
CbrowserView* ShellGuiTest::openFreshWindow()
{
    frame->runCommand(ID_FILE_NEW);
    return activeView();
}

// GetEventView creates the composite view on first use and brings it to the front. A caller that
// wants to return to its browser window must therefore fetch activeChild before calling this.
QMdiSubWindow* ShellGuiTest::compositeChild()
{
    QWidget* view = frame->GetEventView();
    return view ? qobject_cast<QMdiSubWindow*>(view->parentWidget()) : nullptr;
}

// Closes a child and waits until another one has become the active child.
void ShellGuiTest::closeChild(QMdiSubWindow* child)
{
    // The child may be deleted only after close has returned. The guarded pointer turns null at
    // that moment, and the wait ends there.
    QPointer<QMdiSubWindow> closing = child;
    child->close();
    QTRY_VERIFY(!closing);
    QTRY_VERIFY(frame->activeChild() && frame->activeChild()->isVisible());
}

void ShellGuiTest::updateCheckTellsAboutANewVersion()
{
    QString shown;
    // Armed before events are processed again. The handler writes to shown by reference, which
    // stays valid because the test waits below until it is filled.
    whenModal([&shown](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        shown = box->text();
        box->accept();
    });
    QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), loadTimeout);
    // The served description carries a flag that is not this build's, so a message is due. Its
    // address is built with the configured update host.
    QCOMPARE(shown, QStringLiteral("有新的版本，请到官网http://127.0.0.1/下载"));
    // One start leads to exactly one request for the update description.
    QCOMPARE(server->requestCount("/software/update.xml"), 1);
}

void ShellGuiTest::startUpEndsWithOneHiddenAndOneVisibleBrowserWindow()
{
    const std::vector<CbrowserView*> views = CbrowserView::openViews();
    // One hidden and one visible window, in the order of their creation. The test must run before
    // any other opens or closes a window.
    QCOMPARE(views.size(), size_t(2));
    QCOMPARE(app->hiddenView(), views[0]);
    QVERIFY(views[0]->childFrame()->isHidden());
    QVERIFY(views[1]->childFrame()->isVisible());
    QCOMPARE(activeView(), views[1]);
    QTRY_COMPARE_WITH_TIMEOUT(views[1]->url(), QUrl(server->url("/start.html")), loadTimeout);
    // Maximizing may come after the address has been set, so it has a wait of its own.
    QTRY_VERIFY_WITH_TIMEOUT(views[1]->childFrame()->isMaximized(), 5000);
    QTRY_COMPARE_WITH_TIMEOUT(
        views[1]->childFrame()->windowTitle(), QStringLiteral("起始页"), loadTimeout);
    // The hidden view has not been sent to the start page or anywhere else.
    QVERIFY(views[0]->url().isEmpty());
    QTRY_VERIFY(frame->isZoomed());
    QVERIFY(frame->toolBar()->maximizeShowsRestore());
    // Zoomed means filling the available part of the screen, which leaves out areas such as a task
    // bar.
    QCOMPARE(frame->geometry(), frame->screen()->availableGeometry());
}

void ShellGuiTest::maximizeButtonRestoresTheFrame()
{
    // Read while the frame is still zoomed: it is the size and place the frame will return to, 800
    // by 600 at first.
    const QRect before = frame->restoreRectangle();
    QCOMPARE(before.size(), QSize(800, 600));
    frame->toolBar()->button(ID_WINDOW_MAXIMIZE_BUTTON)->click();
    QVERIFY(!frame->isZoomed());
    QVERIFY(!frame->toolBar()->maximizeShowsRestore());
    QCOMPARE(frame->geometry(), before);
    // Both flags start with the opposite of the expected values, so the check passes only if
    // updateCommand writes both.
    bool enabled = false;
    bool checked = true;
    QVERIFY(frame->updateCommand(ID_WINDOW_MAXIMIZE_BUTTON, enabled, checked));
    QVERIFY(enabled && !checked);

    // Restored, the frame has a thin sizing border on every side; zoomed, none.
    const QPoint corner(frame->width() - 1, frame->height() - 1);
    // A corner belongs to two edges at once, the middle of a side to one and the centre of the
    // frame to none.
    QCOMPARE(frame->sizingEdgesAt(corner), Qt::RightEdge | Qt::BottomEdge);
    QCOMPARE(frame->sizingEdgesAt(QPoint(1, frame->height() / 2)), Qt::Edges(Qt::LeftEdge));
    QCOMPARE(frame->sizingEdgesAt(QPoint(frame->width() / 2, 1)), Qt::Edges(Qt::TopEdge));
    QCOMPARE(frame->sizingEdgesAt(frame->rect().center()), Qt::Edges());
    // The border pushes the tool bar down while the frame is restored; zoomed, the bar starts at 0
    // again.
    QVERIFY(frame->toolBar()->geometry().top() > 0);
    // Zooms the frame again through the command instead of the button. The later test on dragging
    // the title expects to find it zoomed.
    frame->runCommand(ID_WINDOW_MAXIMIZE_BUTTON);
    QVERIFY(frame->isZoomed());
    QCOMPARE(frame->sizingEdgesAt(corner), Qt::Edges());
    QCOMPARE(frame->toolBar()->geometry().top(), 0);
}

void ShellGuiTest::fileNewAlwaysMakesABrowserWindow()
{
    // Two counts are kept because the MDI area lists every child window, while openViews covers
    // the browser views alone. A new browser window must raise both by one.
    const int before = frame->mdiArea()->subWindowList().size();
    const size_t views = CbrowserView::openViews().size();
    QVERIFY(frame->runCommand(ID_FILE_NEW));
    QCOMPARE(frame->mdiArea()->subWindowList().size(), before + 1);
    QCOMPARE(CbrowserView::openViews().size(), views + 1);
    QVERIFY(qobject_cast<CChildFrame*>(frame->activeChild()));
    // A window made this way stays empty; it does not go to the start page.
    QVERIFY(activeView()->url().isEmpty());
    closeChild(frame->activeChild());
    QCOMPARE(CbrowserView::openViews().size(), views);
}

// The count before + 1 holds only if no earlier test has asked for the event view, so this test
// has to stay ahead of those that use compositeChild.
void ShellGuiTest::eventViewIsCreatedOnceAndRefreshedByMessage()
{
    QMdiSubWindow* browser = frame->activeChild();
    const int before = frame->mdiArea()->subWindowList().size();
    QWidget* first = frame->GetEventView();
    QVERIFY(first);
    QCOMPARE(first, composite.data());
    // A second request must return the same widget and add no second window.
    QCOMPARE(frame->GetEventView(), first);
    QCOMPARE(frame->mdiArea()->subWindowList().size(), before + 1);
    QCOMPARE(frame->activeChild()->widget(), first);

    frame->mdiArea()->setActiveSubWindow(browser);
    // The message is posted and handled later by the event loop, so the activation is polled.
    postMessage(frame, UM_COMPOSITE_REFRESH);
    QTRY_COMPARE(frame->activeChild()->widget(), first);
    frame->mdiArea()->setActiveSubWindow(browser);
}

void ShellGuiTest::commandsGoToTheWritingPanelFirst()
{
    // ID_BLOCK_IMAGES is a command that the browser would handle too, which makes it a real test
    // of who is asked first.
    panel->claimed = { ID_GO_BACK, ID_SETUP_COMPOSITE, ID_BLOCK_IMAGES };
    panel->commands.clear();
    const size_t views = CbrowserView::openViews().size();
    QVERIFY(frame->runCommand(ID_BLOCK_IMAGES));
    QVERIFY(frame->runCommand(ID_SETUP_COMPOSITE));
    QCOMPARE(panel->commands, (QList<int> { ID_BLOCK_IMAGES, ID_SETUP_COMPOSITE }));
    QVERIFY(!activeView()->settings().blockImages);
    // The browser's own handling would replace the window, possibly a little later. The wait gives
    // that time to show before the views are counted.
    QTest::qWait(100);
    QCOMPARE(CbrowserView::openViews().size(), views);

    frame->updateCommands();
    QVERIFY(frame->commandAction(ID_SETUP_COMPOSITE)->isEnabled());
    // The check mark can only come from the panel, as the active view does not block images.
    QVERIFY(frame->commandAction(ID_BLOCK_IMAGES)->isChecked());
    // The panel is shared with the later tests, which need it to claim nothing.
    panel->claimed.clear();
    frame->updateCommands();
    QVERIFY(!frame->commandAction(ID_BLOCK_IMAGES)->isChecked());
}

void ShellGuiTest::unhandledCommandsAreDisabled()
{
    frame->updateCommands();
    for (int id : { ID_SETUP_COMPOSITE, ID_REFRESH_COMPOSITE, ID_COUNT_CHAPTER, ID_EXPORT_STORY,
             ID_FILE_SAVE })
        QVERIFY2(!frame->commandAction(id)->isEnabled(), qPrintable(QString::number(id)));
    // A command that nobody handles gives false, in line with its disabled action.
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

void ShellGuiTest::pageOpensAWindowWhenAllowed()
{
    CbrowserView* opener = activeView();
    QVERIFY(opener->allowsNewWindows());
    QVERIFY(opener->childFrame()->isMaximized());
    const size_t views = CbrowserView::openViews().size();
    // Forgets the requests of earlier tests.
    server->clearRequests();
    QVERIFY(load(opener, server->url("/opener.html")));
    // This page calls window.open while it loads, so no click is needed. The count rises once the
    // new view exists; its address follows later and is polled on its own.
    QTRY_COMPARE_WITH_TIMEOUT(CbrowserView::openViews().size(), views + 1, loadTimeout);
    CbrowserView* popup = activeView();
    QVERIFY(popup != opener);
    QTRY_COMPARE_WITH_TIMEOUT(popup->url(), QUrl(server->url("/popup.html")), loadTimeout);
    QVERIFY(popup->childFrame()->isMaximized());
    QVERIFY(popup->allowsNewWindows());
    closeChild(popup->childFrame());
    QCOMPARE(CbrowserView::openViews().size(), views);
}

void ShellGuiTest::popupThatClosesItselfClosesItsWindow()
{
    CbrowserView* opener = activeView();
    const size_t views = CbrowserView::openViews().size();
    QVERIFY(load(opener, server->url("/closer.html")));
    // The count equals views both before the pop-up opens and after it has closed. The request for
    // closing.html proves that the pop-up was there, and its script closes it after 50 ms.
    QTRY_VERIFY_WITH_TIMEOUT(server->requestCount("/closing.html") > 0, loadTimeout);
    QTRY_COMPARE_WITH_TIMEOUT(CbrowserView::openViews().size(), views, loadTimeout);
    QTRY_COMPARE(activeView(), opener);
}

void ShellGuiTest::forbiddenPopupIsNotLoadedAtAll()
{
    CbrowserView* opener = activeView();
    frame->runCommand(ID_FORBID_NEW_WINDOWS);
    QVERIFY(!opener->allowsNewWindows());
    bool enabled = false;
    bool checked = false;
    // The command that forbids new windows shows itself as checked while it is in force.
    frame->updateCommand(ID_FORBID_NEW_WINDOWS, enabled, checked);
    QVERIFY(enabled && checked);

    const size_t views = CbrowserView::openViews().size();
    server->clearRequests();
    QVERIFY(load(opener, server->url("/opener2.html")));
    // An absent window gives no signal to wait for, so a fixed 800 ms stands between the load and
    // the checks.
    QTest::qWait(800);
    QCOMPARE(CbrowserView::openViews().size(), views);
    QCOMPARE(server->requestCount("/popup2.html"), 0);
    QVERIFY(app->hiddenView()->url().isEmpty());
    QCOMPARE(activeView(), opener);
    // The opener is shared, and later tests start from a view that allows new windows.
    frame->runCommand(ID_ALLOW_NEW_WINDOWS);
    QVERIFY(opener->allowsNewWindows());
}

// In each row exactly one of image, script, object and applet is false: the content the command
// must stop. ID_BLOCK_JAVA stops applet.jar but not the script, and ID_BLOCK_ACTIVEX stops
// object.pdf alone.
void ShellGuiTest::blockingSwitchRecreatesTheWindow_data()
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

void ShellGuiTest::blockingSwitchRecreatesTheWindow()
{
    QFETCH(int, command);
    QFETCH(bool, maximized);
    QFETCH(bool, image);
    QFETCH(bool, script);
    QFETCH(bool, object);
    QFETCH(bool, applet);

    CbrowserView* old = openFreshWindow();
    const QString address = server->url("/content.html");
    QVERIFY(load(old, address));
    // Shows that the page's script ran before the switch was used, so a missing title change later
    // is due to the switch.
    QTRY_COMPARE(old->title(), QStringLiteral("scripted"));
    // An unusual rectangle, which a new window would hardly take by itself; finding it again shows
    // that it was carried over.
    const QRect place(12, 24, 420, 300);
    if (maximized) {
        old->childFrame()->showMaximized();
    } else {
        old->childFrame()->showNormal();
        old->childFrame()->setGeometry(place);
    }
    frame->mdiArea()->setActiveSubWindow(old->childFrame());
    // Watches the frame being destroyed. The view count alone would not show a replacement, since
    // one window goes and one comes.
    QPointer<CChildFrame> oldFrame = old->childFrame();
    const size_t views = CbrowserView::openViews().size();
    // From here on the counts are those of the re-created window's load.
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
    const auto scripted = [fresh] { return fresh->title() == QStringLiteral("scripted"); };
    if (image)
        QTRY_VERIFY_WITH_TIMEOUT(requested("/pic.png"), loadTimeout);
    if (script)
        QTRY_VERIFY_WITH_TIMEOUT(scripted(), loadTimeout);
    if (object)
        QTRY_VERIFY_WITH_TIMEOUT(requested("/object.pdf"), loadTimeout);
    if (applet)
        QTRY_VERIFY_WITH_TIMEOUT(requested("/applet.jar"), loadTimeout);
    // The wanted content has arrived by now; the extra 500 ms let blocked content turn up if the
    // block does not work.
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
    // The variables are still true from the first call, so a false checked shows that the state of
    // the newly active window was read.
    frame->updateCommand(command, enabled, checked);
    QVERIFY(!checked);
    QCOMPARE(other->settings().allowNewWindows, true);
    closeChild(other->childFrame());
    closeChild(fresh->childFrame());
    // Suppose views was 3 with the old window included. The replacement keeps it at 3, the other
    // window makes 4, and the two closings leave 2.
    QCOMPARE(CbrowserView::openViews().size(), views - 1);
}

void ShellGuiTest::fullScreenRestoresThePopupPermission_data()
{
    QTest::addColumn<bool>("allowed");
    QTest::newRow("allowed") << true;
    QTest::newRow("forbidden") << false;
}

void ShellGuiTest::fullScreenRestoresThePopupPermission()
{
    QFETCH(bool, allowed);
    CbrowserView* view = activeView();
    QVERIFY(view);
    view->setAllowNewWindows(allowed);
    QVERIFY(frame->runCommand(ID_FULL_SCREEN));
    QVERIFY(frame->isFullScreenMode());
    // New windows are forbidden in full screen in either row; the rows differ in what is given
    // back afterwards.
    QVERIFY(!view->allowsNewWindows());
    // Suspended means taken away for the time of full screen. A view that already forbade new
    // windows has lost nothing, so the flag is false for it.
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
    // Needed after the "forbidden" row, because the view is used again by the tests that follow.
    view->setAllowNewWindows(true);
}

void ShellGuiTest::fullScreenOverTheCompositeViewChangesNoBrowserSetting()
{
    // Fetched before compositeChild, which may change the active child.
    QMdiSubWindow* browser = frame->activeChild();
    CbrowserView* view = activeView();
    frame->mdiArea()->setActiveSubWindow(compositeChild());
    QVERIFY(!frame->activeBrowserView());
    frame->runCommand(ID_FULL_SCREEN);
    QVERIFY(frame->isFullScreenMode());
    QVERIFY(!frame->arePopupsSuspended());
    QVERIFY(view->allowsNewWindows());
    // The same command enters and leaves full screen.
    frame->runCommand(ID_FULL_SCREEN);
    QVERIFY(!frame->isFullScreenMode());
    QVERIFY(view->allowsNewWindows());
    frame->mdiArea()->setActiveSubWindow(browser);
}

void ShellGuiTest::escapeLeavesFullScreen_data()
{
    QTest::addColumn<bool>("onReturnWindow");
    QTest::newRow("page") << false;
    QTest::newRow("return window") << true;
}

void ShellGuiTest::escapeLeavesFullScreen()
{
    QFETCH(bool, onReturnWindow);
    CbrowserView* view = activeView();
    frame->runCommand(ID_FULL_SCREEN);
    QVERIFY(frame->isFullScreenMode());
    // The page's keyboard input arrives at the view's focus proxy, not at the view. The return
    // window is the other place that may hold the focus, and Escape has to work from both.
    QWidget* target
        = onReturnWindow ? static_cast<QWidget*>(frame->cancelFullWindow()) : view->focusProxy();
    QVERIFY(target);
    QTest::keyClick(target, Qt::Key_Escape);
    QTRY_VERIFY(!frame->isFullScreenMode());
    QVERIFY(frame->toolBar()->isVisible());
    QVERIFY(!frame->cancelFullWindow()->isVisible());
    QVERIFY(view->allowsNewWindows());
}

void ShellGuiTest::browserCommandsOverTheCompositeView()
{
    QMdiSubWindow* browser = frame->activeChild();
    QMdiSubWindow* compositeWindow = compositeChild();
    frame->mdiArea()->setActiveSubWindow(compositeWindow);
    const size_t views = CbrowserView::openViews().size();
    // Going back counts as handled although there is no page to go back from: it opens no window
    // and leaves the composite view in front.
    QVERIFY(frame->runCommand(ID_GO_BACK));
    QCOMPARE(frame->activeChild(), compositeWindow);
    QCOMPARE(CbrowserView::openViews().size(), views);

    // Navigating commands open a new browser window instead.
    QVERIFY(frame->runCommand(ID_HOME_PAGE));
    QCOMPARE(CbrowserView::openViews().size(), views + 1);
    QVERIFY(activeView());
    // The home page is on the vendor's server, which the configuration points at the test's.
    QCOMPARE(activeView()->url(), QUrl(server->url("/")));
    QCOMPARE(frame->history().first(), server->url("/"));
    closeChild(activeView()->childFrame());
    frame->mdiArea()->setActiveSubWindow(browser);
}

void ShellGuiTest::addressHistoryKeepsOrderAndLimit()
{
    // 66 addresses, from site0 to site65, go into a list that holds 65. The newest comes first and
    // the oldest drops out, so site65 leads and site0 is gone.
    for (int i = 0; i < 66; ++i)
        frame->AddToHistory(QStringLiteral("http://site%1.test/").arg(i));
    QStringList history = frame->history();
    QCOMPARE(history.size(), 65);
    QCOMPARE(history.first(), QStringLiteral("http://site65.test/"));
    QVERIFY(!history.contains(QStringLiteral("http://site0.test/")));
    // The spaces are cut off first, so this is an address already in the list; it is neither added
    // again nor moved to the front. The blank entry after it is ignored.
    frame->AddToHistory(QStringLiteral("  http://site30.test/  "));
    frame->AddToHistory(QStringLiteral("   "));
    QCOMPARE(frame->history(), history);
}

void ShellGuiTest::enterWithOnlySpacesDoesNothing()
{
    CbrowserView* view = activeView();
    QVERIFY(load(view, server->url("/start.html")));
    const QStringList history = frame->history();
    QLineEdit* edit = frame->toolBar()->addressBox()->lineEdit();
    edit->setText(QStringLiteral("    "));
    QTest::keyClick(edit, Qt::Key_Return);
    // Gives an unwanted navigation time to start before the address is compared.
    QTest::qWait(200);
    QCOMPARE(view->url(), QUrl(server->url("/start.html")));
    QCOMPARE(frame->history(), history);

    // The surrounding spaces must be gone both from the address that is opened and from the one in
    // the history.
    edit->setText(QStringLiteral("  ") + server->url("/popup.html") + QStringLiteral(" "));
    QSignalSpy finished(view, &QWebEngineView::loadFinished);
    QTest::keyClick(edit, Qt::Key_Return);
    QVERIFY(finished.wait(loadTimeout));
    QCOMPARE(view->url(), QUrl(server->url("/popup.html")));
    QCOMPARE(frame->history().first(), server->url("/popup.html"));

    // Picking an older entry goes there and leaves the list as it is.
    frame->AddToHistory(server->url("/start.html"));
    const QStringList before = frame->history();
    QComboBox* box = frame->toolBar()->addressBox();
    const int index = box->findText(server->url("/popup.html"));
    // The address just added is at index 0, so the one entered before it is at 1.
    QCOMPARE(index, 1);
    QVERIFY(load(view, server->url("/start.html")));
    box->setCurrentIndex(index);
    // Setting the index from code does not emit activated, which stands for a choice by the user,
    // so the test emits it.
    emit box->activated(index);
    QTRY_COMPARE_WITH_TIMEOUT(view->url(), QUrl(server->url("/popup.html")), loadTimeout);
    QCOMPARE(frame->history(), before);
}

void ShellGuiTest::addressBeingTypedSurvivesAPageLoad()
{
    CbrowserView* view = activeView();
    QLineEdit* edit = frame->toolBar()->addressBox()->lineEdit();
    frame->activateWindow();
    edit->setFocus();
    // The typed text is kept while the field is being edited, so the field must really have the
    // focus before the page loads.
    QTRY_VERIFY(edit->hasFocus());
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("half typed"));
    QVERIFY(load(view, server->url("/start.html")));
    QCOMPARE(edit->text(), QStringLiteral("half typed"));

    // Once sent, the typed text gives way to the page's address, shown from its beginning.
    edit->clear();
    QTest::keyClicks(edit, QStringLiteral("  ") + server->url("/popup.html"));
    QSignalSpy finished(view, &QWebEngineView::loadFinished);
    QTest::keyClick(edit, Qt::Key_Return);
    QVERIFY(finished.wait(loadTimeout));
    QCOMPARE(edit->text(), server->url("/popup.html"));
    // With the cursor at 0 a long address shows its beginning and not its end.
    QCOMPARE(edit->cursorPosition(), 0);
}

void ShellGuiTest::favouritesAddOverwriteAndOpen()
{
    QFile::remove("scj.txt");
    QFile existing("scj.txt");
    QVERIFY(existing.open(QIODevice::WriteOnly));
    // An entry is a name and an address, each ended by \r\r\n. The program has to write new
    // entries in the same form and leave this one as it is, byte for byte.
    existing.write("old\r\r\nhttp://old.test/\r\r\n");
    existing.close();

    CbrowserView* view = activeView();
    QVERIFY(load(view, server->url("/start.html")));
    // Names the new favourite; when the address is already a favourite, answers the question.
    const auto addWithName = [this](const QString& name, QMessageBox::StandardButton answer) {
        whenModal([name, answer](QWidget* modal) {
            auto* dialog = qobject_cast<DiaAddScj*>(modal);
            QVERIFY(dialog);
            // The dialog suggests the page's title as the name.
            QCOMPARE(dialog->name(), QStringLiteral("起始页"));
            dialog->nameEdit()->setText(name);
            if (answer != QMessageBox::NoButton) {
                // The question may open while accept is still running, so its handler has to be
                // armed first. NoButton means that no question is expected.
                whenModal([answer](QWidget* next) {
                    auto* box = qobject_cast<QMessageBox*>(next);
                    QVERIFY(box);
                    QCOMPARE(box->text(), QStringLiteral("网址已经收藏，覆盖吗？"));
                    box->button(answer)->click();
                });
            }
            dialog->accept();
        });
        // Returns after the dialogs have been answered, so the file can be read directly
        // afterwards.
        frame->runCommand(ID_ADD_FAVOURITE);
    };
    const auto readAll = [] {
        QFile file("scj.txt");
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    };

    addWithName(QStringLiteral("第一个"), QMessageBox::NoButton);
    const QByteArray afterAdd = readAll();
    QVERIFY(afterAdd.startsWith("old\r\r\nhttp://old.test/\r\r\n"));
    QVERIFY(afterAdd.endsWith(server->url("/start.html").toLatin1() + "\r\r\n"));

    // The address is already stored, so the question comes up. Cancel must leave the file
    // unchanged to the last byte.
    addWithName(QStringLiteral("第二个"), QMessageBox::Cancel);
    QCOMPARE(readAll(), afterAdd);

    // Ok renames the stored entry instead of adding one: the menu then has two items, the old one
    // and this.
    addWithName(QStringLiteral("改名"), QMessageBox::Ok);
    frame->runCommand(ID_OPEN_FAVOURITES);
    QMenu* menu = frame->popupMenu(POPUP_FAVOURITES);
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(menu->actions().size(), 2);
    QCOMPARE(menu->actions()[1]->text(), QStringLiteral("改名"));
    menu->hide();

    // Moves away first, so that coming back to start.html can only be the favourite's doing.
    QVERIFY(load(view, server->url("/popup.html")));
    QSignalSpy finished(view, &QWebEngineView::loadFinished);
    // Favourites are numbered from 0, so this is the second one, the renamed start page.
    frame->runCommand(ID_FAVOURITE_FIRST + 1);
    QVERIFY(finished.wait(loadTimeout));
    QCOMPARE(view->url(), QUrl(server->url("/start.html")));
    QCOMPARE(frame->history().first(), server->url("/start.html"));
}

void ShellGuiTest::unstorableFavouriteNameIsRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    // An empty name would end the list when the file is read back; GBK holds no emoji.
    QTest::newRow("empty") << QStringLiteral("   ") << QStringLiteral("收藏名称不能为空。");
    QTest::newRow("emoji") << QStringLiteral("书签😀") << QStringLiteral("表情符号");
}

void ShellGuiTest::unstorableFavouriteNameIsRefused()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    QFile::remove("scj.txt");
    QString shown;
    // The outer handler fills in and accepts the name dialog, then arms the inner one for the
    // message box that follows.
    whenModal([&shown, name](QWidget* modal) {
        qobject_cast<DiaAddScj*>(modal)->nameEdit()->setText(name);
        qobject_cast<DiaAddScj*>(modal)->accept();
        whenModal([&shown](QWidget* box) {
            shown = qobject_cast<QMessageBox*>(box)->text();
            qobject_cast<QMessageBox*>(box)->accept();
        });
    });
    frame->runCommand(ID_ADD_FAVOURITE);
    QVERIFY2(shown.contains(message), qPrintable(shown));
    // A refused name must not leave even an empty file behind.
    QVERIFY(!QFile::exists("scj.txt"));
}

void ShellGuiTest::unwritableFavouritesFileSaysSo()
{
    QFile::remove("scj.txt");
    // A folder in the file's place: it can be neither read nor replaced.
    QVERIFY(QDir().mkdir("scj.txt"));
    QString shown;
    whenModal([&shown](QWidget* modal) {
        qobject_cast<DiaAddScj*>(modal)->accept();
        whenModal([&shown](QWidget* box) {
            shown = qobject_cast<QMessageBox*>(box)->text();
            qobject_cast<QMessageBox*>(box)->accept();
        });
    });
    frame->runCommand(ID_ADD_FAVOURITE);
    // The message has to name the file that could not be written.
    QVERIFY(shown.contains(QStringLiteral("scj.txt")));
    // The folder has to go, or the next test could not create its file under this name.
    QVERIFY(QDir().rmdir("scj.txt"));
}

void ShellGuiTest::sixtyFifthFavouriteIsListedButCannotBeChosen()
{
    QFile file("scj.txt");
    QVERIFY(file.open(QIODevice::WriteOnly));
    for (int i = 0; i < 65; ++i)
        file.write(QStringLiteral("name%1\r\r\nhttp://f%1.test/\r\r\n").arg(i).toLatin1());
    file.close();
    frame->runCommand(ID_OPEN_FAVOURITES);
    QMenu* menu = frame->popupMenu(POPUP_FAVOURITES);
    const QList<QAction*> items = menu->actions();
    QCOMPARE(items.size(), 65);
    // Index 63 is the sixty-fourth item and the last that can be chosen; index 64 is shown but
    // disabled.
    QVERIFY(items[63]->isEnabled());
    QVERIFY(!items[64]->isEnabled());
    QCOMPARE(items[64]->text(), QStringLiteral("name64"));
    menu->hide();

    // Without favourites the menu still opens, saying so.
    QFile::remove("scj.txt");
    frame->runCommand(ID_OPEN_FAVOURITES);
    // The menu object stays the same and is filled anew at each opening, so its actions are read
    // again here.
    QCOMPARE(menu->actions().size(), 1);
    QVERIFY(!menu->actions().first()->isEnabled());
    QTRY_VERIFY(menu->isVisible());
    menu->hide();
}

void ShellGuiTest::progressMessagesDriveTheProgressWindow()
{
    CDiaProgras* progress = frame->progressWindow();
    QVERIFY(!progress->isVisible());
    // Each step gives the percentage sent, whether the window is then visible, and its position.
    // 150 is cut to 100 but leaves the window open; only 100 itself closes it. The position may
    // also fall, as from 100 to 90.
    const struct {
        int percent;
        bool visible;
        int position;
    } steps[] = { { 0, true, 0 }, { 20, true, 20 }, { 150, true, 100 }, { 90, true, 90 },
        { 100, false, 100 } };
    for (const auto& step : steps) {
        postMessage(frame, UM_PROGRESS, step.percent);
        // Delivers the posted message, so that every step is checked before the next one is sent.
        QCoreApplication::processEvents();
        QCOMPARE(progress->isVisible(), step.visible);
        QCOMPARE(progress->position(), step.position);
    }
}

void ShellGuiTest::panelButtonNeedsRoomAndWindowButtonsStayRight()
{
    // One action serves every button, as only the layout matters here. It is declared before the
    // bar and so outlives it.
    QAction dummy;
    BrowseToolBar bar([&dummy](int) { return &dummy; });
    for (int width : { 700, 1600 }) {
        bar.resize(width, 32);
        bar.show();
        QCoreApplication::processEvents();
        const QRect last = bar.button(ID_HELP_DOCUMENT)->geometry();
        // The panel button needs at least six button widths free to the right of the help button.
        // With buttons 30 wide, for instance, that would be 180.
        const bool room = width - (last.x() + last.width()) >= 6 * last.width();
        QCOMPARE(bar.panelButton()->isVisible(), room);
        // Makes sure that the two widths cover both cases: no room at 700, room at 1600.
        QCOMPARE(room, width == 1600);
        const QRect close = bar.button(ID_WINDOW_CLOSE_BUTTON)->geometry();
        // The close button must end within 4 pixels of the right edge, so at 1596 or beyond for a
        // width of 1600.
        QVERIFY(close.x() + close.width() >= width - 4);
        QVERIFY(bar.button(ID_WINDOW_MINIMIZE_BUTTON)->geometry().x()
            < bar.button(ID_WINDOW_MAXIMIZE_BUTTON)->geometry().x());
    }
}

void ShellGuiTest::draggingTheTitleMovesTheWindow()
{
    frame->runCommand(ID_WINDOW_MAXIMIZE_BUTTON);
    QVERIFY(!frame->isZoomed());
    const QPoint before = frame->pos();
    QWidget* title = frame->toolBar()->titleText();
    const QPoint grab(10, 5);
    // Worked out before the drag, because the title's place on the screen changes as soon as the
    // window moves.
    const QPoint globalGrab = title->mapToGlobal(grab);
    QMouseEvent press(
        QEvent::MouseButtonPress, grab, globalGrab, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(title, &press);
    // In a move event no button has changed, but the left one is still held down, which is what
    // makes it a drag.
    QMouseEvent move(QEvent::MouseMove, grab + QPoint(30, 20), globalGrab + QPoint(30, 20),
        Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(title, &move);
    QMouseEvent release(QEvent::MouseButtonRelease, grab + QPoint(30, 20),
        globalGrab + QPoint(30, 20), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(title, &release);
    // The window may reach its new place a little later, so the position is polled.
    QTRY_COMPARE(frame->pos(), before + QPoint(30, 20));
    frame->move(before);

    // A double click on the title maximizes, as the window button does.
    QTest::mouseDClick(title, Qt::LeftButton, Qt::NoModifier, grab);
    QVERIFY(frame->isZoomed());
}

void ShellGuiTest::arrangingWindowsKeepsTheHiddenOneHidden()
{
    // Arranging could show every child window again, so the hidden one is checked after each of
    // the three commands.
    for (int id : { ID_WINDOW_CASCADE, ID_WINDOW_TILE_HORZ, ID_WINDOW_TILE_VERT }) {
        QVERIFY(frame->runCommand(id));
        QCoreApplication::processEvents();
        QVERIFY(app->hiddenView()->childFrame()->isHidden());
    }
    // Cascading and tiling need windows of normal size, so the active child must have left its
    // maximized state.
    QTRY_VERIFY(!frame->activeChild()->isMaximized());
}

void ShellGuiTest::closingTheLastVisibleWindowOpensTheStartPage()
{
    for (CbrowserView* view : visibleViews(app))
        view->childFrame()->close();
    QTRY_COMPARE_WITH_TIMEOUT(visibleViews(app).size(), 1, 5000);
    CbrowserView* fresh = visibleViews(app).first();
    QTRY_COMPARE_WITH_TIMEOUT(fresh->url(), QUrl(server->url("/start.html")), loadTimeout);
    // Unlike the first window at start-up, this one opens at normal size.
    QVERIFY(!fresh->childFrame()->isMaximized());
    // The hidden view and the new one.
    QCOMPARE(CbrowserView::openViews().size(), size_t(2));
}

void ShellGuiTest::downloadAsksWhereToKeepTheFile()
{
    const QString target = home.filePath("saved/notes.bin");
    // Creates the folder before the download is to be stored in it.
    QVERIFY(QDir(home.path()).mkpath("saved"));
    bool asked = false;
    QTimer poll;
    poll.setInterval(20);
    // Waits for a file dialog in particular and passes over other modal windows. The timer is
    // local, so it cannot outlast the variables it refers to.
    connect(&poll, &QTimer::timeout, this, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        asked = true;
        poll.stop();
        dialog->selectFile(target);
        // accept is protected in QFileDialog but public in QDialog. The call is virtual, so the
        // file dialog's own version still runs.
        static_cast<QDialog*>(dialog)->accept();
    });
    poll.start();
    QTRY_VERIFY(activeView());
    activeView()->setUrl(QUrl(server->url("/notes.bin")));
    QTRY_VERIFY_WITH_TIMEOUT(asked, loadTimeout);
    // Gives an empty array while the file cannot be opened yet, so the comparison below can be
    // repeated until the whole text is there.
    const auto content = [target] {
        QFile saved(target);
        return saved.open(QIODevice::ReadOnly) ? saved.readAll() : QByteArray();
    };
    QTRY_COMPARE_WITH_TIMEOUT(content(), QByteArray("chapter notes"), loadTimeout);
}

void ShellGuiTest::closeButtonLetsThePanelSaveFirst()
{
    QSignalSpy quitting(frame, &CMainFrame::quitRequested);
    // The panel must be told exactly once and the request to quit sent exactly once. The test
    // stops at the request; the real shutdown is left to cleanupTestCase.
    frame->toolBar()->button(ID_WINDOW_CLOSE_BUTTON)->click();
    QCOMPARE(panel->closing, 1);
    QCOMPARE(quitting.size(), 1);
}

QTEST_MAIN(ShellGuiTest)
#include "test_shellgui.moc"
