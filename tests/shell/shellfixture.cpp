/*
 * Runs the browser shell inside the test process against a small local web server, with its
 * settings in a temporary folder. Starting goes in a fixed order: server and pages, then the
 * configuration that names the server's address, then the application, which reads it. Stopping
 * takes the application down before the server and goes back to the former working folder.
 * ShellTest wraps the fixture, copies its pointers for the tests and checks the state after exit.
 */
#include "tests/shell/shellfixture.h"

#include "commands/commandids.h"
#include "commands/postedmessage.h"
#include "shell/cbrowserview.h"
#include "shell/cchildframe.h"
#include "shell/engineoptions.h"
#include "shell/shellsettings.h"
#include "tests/shell/testhttpserver.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWebEngineProfile>

namespace {

// Encodes a real image in memory, so the page's picture loads without a file on disk.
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

void addPages(TestHttpServer& server)
{
    server.addPage(
        "/start.html", "<html><head><title>起始页</title></head><body>欢迎</body></html>");
    server.addPage("/opener.html", clickablePage("opener", "window.open('/popup.html');"));
    server.addPage("/opener2.html", clickablePage("opener2", "window.open('/popup2.html');"));
    server.addPage("/popup.html", "<html><head><title>popup</title></head><body>p</body></html>");
    // The window opened from here closes itself 50 ms after its script runs.
    server.addPage("/closer.html", clickablePage("closer", "window.open('/closing.html');"));
    server.addPage("/closing.html",
        "<html><head><title>closing</title></head><body>"
        "<script>setTimeout(function() { window.close(); }, 50);</script></body></html>");
    server.addPage("/popup2.html", "<html><head><title>popup2</title></head><body>p</body></html>");
    // The title tells whether scripts ran: it stays static without them and becomes scripted with
    // them.
    server.addPage("/content.html",
        "<html><head><title>static</title></head><body>"
        "<img src='/pic.png'>"
        "<script>document.title = 'scripted';</script>"
        "<object data='/object.pdf' type='application/pdf' width='40' height='40'></object>"
        "<embed src='/applet.jar' width='40' height='40'>"
        "</body></html>");
    server.addPage("/pic.png", tinyPng(), "image/png");
    server.addPage("/object.pdf", "%PDF-1.1", "application/pdf");
    server.addPage("/applet.jar", "PK", "application/java-archive");
    server.addPage("/notes.bin", "chapter notes", "application/octet-stream");
    // An update description without this build's flag.
    server.addPage(
        "/software/update.xml", "<update><flag>penvar.exe2.0.0.0</flag></update>", "text/xml");
}

} // namespace

void LocalOnly::interceptRequest(QWebEngineUrlRequestInfo& info)
{
    const QUrl url = info.requestUrl();
    // The host is compared as text, so even localhost is blocked. Schemes other than http and
    // https pass.
    if ((url.scheme() == "http" || url.scheme() == "https") && url.host() != "127.0.0.1")
        info.block(true);
}

bool FakePanel::onCommand(int id)
{
    // Returning false leaves an unclaimed command to the shell; claimed ones are recorded in the
    // order they arrive.
    if (!claimed.contains(id))
        return false;
    commands.append(id);
    return true;
}

bool FakePanel::onUpdateCommand(int id, bool& enabled, bool& checked)
{
    if (!claimed.contains(id))
        return false;
    enabled = true;
    checked = true;
    return true;
}

QByteArray clickablePage(const QByteArray& title, const QByteArray& onClick)
{
    // The handler is placed in a double-quoted attribute, so it may contain single quotes but no
    // double ones. The title gains its ending in the second animation frame, when the page has had
    // a chance to be drawn.
    return "<html><head><title>" + title
        + "</title></head><body style='margin:0'>"
          "<div style='position:fixed;left:0;top:0;right:0;bottom:0' onclick=\""
        + onClick
        + "\">click</div><script>requestAnimationFrame(function() {"
          " requestAnimationFrame(function() { document.title += ' ready'; }); });"
          "</script></body></html>";
}

bool clickInto(CbrowserView* view)
{
    // Waits for the ending that clickablePage() adds, since a click sent before the page is drawn
    // could be lost. True means the click was sent, not that it had an effect.
    if (!QTest::qWaitFor([view] { return view->title().endsWith(" ready"); }, loadTimeout))
        return false;
    // A web view takes its input through an inner widget, which it names as its focus proxy.
    QWidget* target = view->focusProxy();
    if (!target)
        return false;
    const QPoint inside(30, 30);
    QTest::mouseMove(target, inside);
    QTest::mouseClick(target, Qt::LeftButton, {}, inside);
    return true;
}

void whenModal(std::function<void(QWidget*)> act)
{
    // Call this before opening the dialog: a modal dialog blocks its caller but runs its own event
    // loop, in which this timer still fires.
    auto* poll = new QTimer;
    poll->setInterval(20);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        // Stopped before act runs, because act may itself run an event loop and would be called
        // again. The timer is inside its own signal here, so its deletion is deferred.
        poll->stop();
        poll->deleteLater();
        act(modal);
    });
    poll->start();
}

ShellFixture::ShellFixture() = default;

ShellFixture::~ShellFixture()
{
    stop();
}

bool ShellFixture::start(const Options& options)
{
    // As the program starts it: the engine's language is fixed when it starts.
    EngineOptions::useChinese();
    QWebEngineProfile::defaultProfile()->setUrlRequestInterceptor(&localOnly);
    server = new TestHttpServer;
    addPages(*server);
    if (!server->isListening())
        return false;

    QFile config(home.filePath("config.txt"));
    if (!config.open(QIODevice::WriteOnly))
        return false;
    const QString startPage
        = options.startPage.isEmpty() ? server->url("/start.html") : options.startPage;
    config.write("/config/browser/start " + startPage.toUtf8() + "\n");
    config.write("/config/update/host 127.0.0.1\n");
    config.write("/config/update/port " + QByteArray::number(server->serverPort()) + "\n");
    config.close();
    previousFolder = QDir::currentPath();
    QDir::setCurrent(home.path());
    ShellSettings::keepSettingsIn(home.path());

    app = new CbrowserApp;
    CbrowserApp::Options appOptions;
    appOptions.startUpdateCheck = options.updateCheck;
    appOptions.updateCheckDelay = std::chrono::milliseconds(0);
    // Runs while the application is starting, before the frame member is set, so it works on the
    // frame it is given. A writingSide function replaces the fake panel and the composite view
    // altogether.
    appOptions.frameCreated = [this, writingSide = options.writingSide](CMainFrame& created) {
        if (writingSide) {
            writingSide(created);
            return;
        }
        panel = new FakePanel;
        created.setWritingPanel(panel, panel);
        created.setEventViewFactory([this] {
            composite = new QWidget;
            return composite.data();
        });
    };
    if (!app->InitInstance(appOptions))
        return false;
    frame = app->mainFrame();
    if (!frame)
        return false;
    if (!options.settle)
        return true;
    // Waits for the title of the built-in start page, so a caller with a differently titled page
    // has to turn settle off or start() times out and returns false.
    const auto settled = [this] {
        CbrowserView* view = activeView();
        return frame->isZoomed() && view && view->childFrame()->isMaximized()
            && view->title() == QStringLiteral("起始页");
    };
    return QTest::qWaitFor(settled, loadTimeout);
}

void ShellFixture::stop()
{
    if (!app)
        return;
    // Events posted during the exit are handled while the application object still exists.
    app->ExitInstance();
    QCoreApplication::processEvents();
    delete app;
    app = nullptr;
    frame = nullptr;
    delete server;
    server = nullptr;
    QDir::setCurrent(previousFolder);
}

QList<CbrowserView*> ShellFixture::visibleViews() const
{
    QList<CbrowserView*> views;
    for (CbrowserView* view : CbrowserView::openViews()) {
        if (view != app->hiddenView())
            views.append(view);
    }
    return views;
}

bool ShellFixture::load(CbrowserView* view, const QString& url)
{
    // The spy is set up before the load begins, so the signal cannot be missed. The address is
    // compared afterwards, so a redirect gives false.
    QSignalSpy finished(view, &QWebEngineView::loadFinished);
    view->setUrl(QUrl(url));
    return finished.wait(loadTimeout) && view->url() == QUrl(url);
}

CbrowserView* ShellFixture::openFreshWindow()
{
    frame->runCommand(ID_FILE_NEW);
    return activeView();
}

QMdiSubWindow* ShellFixture::compositeChild()
{
    QMdiSubWindow* child = frame->compositeChild();
    if (child && child->isVisible())
        return child;
    // Shown, and made the active child, as when the story or the user asks for it.
    postMessage(frame, UM_COMPOSITE_REFRESH);
    // Delivers the posted message at once instead of waiting for the event loop.
    QCoreApplication::sendPostedEvents(frame);
    return frame->compositeChild();
}

bool ShellFixture::closeChild(QMdiSubWindow* child)
{
    // The pointer turns null when the child is really deleted, which may be later than close().
    // Another visible child must then become active, so closing the last one without a replacement
    // gives false.
    QPointer<QMdiSubWindow> closing = child;
    child->close();
    if (!QTest::qWaitFor([&closing] { return !closing; }, 5000))
        return false;
    return QTest::qWaitFor(
        [this] { return frame->activeChild() && frame->activeChild()->isVisible(); }, 5000);
}

bool ShellTest::startProgram(const ShellFixture::Options& options)
{
    const bool started = fx.start(options);
    // Copied even when the start failed, so the members show how far it got.
    server = fx.server;
    app = fx.app;
    frame = fx.frame;
    panel = fx.panel;
    return started;
}

void ShellTest::stopProgram()
{
    if (!app)
        return;
    // Exits here, ahead of fx.stop(), so that the checks below can still ask the application: no
    // view is left and no new window opens. fx.stop() calls ExitInstance() once more, so it must
    // bear a second call.
    app->ExitInstance();
    QCoreApplication::processEvents();
    QVERIFY(CbrowserView::openViews().empty());
    QVERIFY(!app->OpenBrowserWindow());
    fx.stop();
    app = nullptr;
    frame = nullptr;
}
