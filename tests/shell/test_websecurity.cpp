// What a page may do to the user's machine: read local files, open windows, start downloads,
// close itself. Driven through the real browser engine against pages served on 127.0.0.1.
#include "framework/config.h"
#include "resources/commandids.h"
#include "shell/cbrowserapp.h"
#include "shell/cbrowserview.h"
#include "shell/cchildframe.h"
#include "shell/cmainframe.h"
#include "tests/shell/testhttpserver.h"

#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QMdiArea>
#include <QMessageBox>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWebEngineProfile>
#include <QWebEngineUrlRequestInterceptor>

namespace {

constexpr int loadTimeout = 20000;

class LocalOnly : public QWebEngineUrlRequestInterceptor {
public:
    void interceptRequest(QWebEngineUrlRequestInfo& info) override
    {
        const QUrl url = info.requestUrl();
        if ((url.scheme() == "http" || url.scheme() == "https") && url.host() != "127.0.0.1")
            info.block(true);
    }
};

// A page that is one big target: a click anywhere runs onClick. Its title ends in " ready" once
// it has been drawn, so that a click reaches it.
QByteArray clickPage(const QByteArray& title, const QByteArray& onClick)
{
    return "<html><head><title>" + title
        + "</title></head><body style='margin:0'>"
          "<div style='position:fixed;left:0;top:0;right:0;bottom:0' onclick=\""
        + onClick
        + "\">click</div><script>requestAnimationFrame(function() {"
          " requestAnimationFrame(function() { document.title += ' ready'; }); });"
          "</script></body></html>";
}

void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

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

class WebSecurityTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void localPageCannotReadANeighbouringFile();
    void popupsNeedAClickAndGetOneWindowPerClick();
    void windowOpenedByAPageKeepsThePopupSwitch();
    void downloadsNeedAClickAndStayInTheFolder();
    void selfClosingStartPageEndsOnTheProgramsOwn();

private:
    CbrowserView* activeView() const { return frame->activeBrowserView(); }
    bool load(CbrowserView* view, const QString& url);
    void click(CbrowserView* view);

    QTemporaryDir home;
    QString previousFolder;
    TestHttpServer* server = nullptr;
    LocalOnly localOnly;
    CbrowserApp* app = nullptr;
    CMainFrame* frame = nullptr;
};

void WebSecurityTest::initTestCase()
{
    QWebEngineProfile::defaultProfile()->setUrlRequestInterceptor(&localOnly);
    server = new TestHttpServer(this);
    QVERIFY(server->isListening());
    server->addPage("/start.html", "<html><head><title>start</title></head><body>s</body></html>");
    server->addPage("/popup.html", "<html><head><title>popup</title></head><body>p</body></html>");
    server->addPage("/flood.html",
        "<html><head><title>flood</title></head><body><script>"
        "for (var i = 0; i < 200; ++i) window.open('/popup.html?' + i);"
        "</script></body></html>");
    server->addPage("/clickopen.html",
        clickPage("clickopen", "for (var i = 0; i < 5; ++i) window.open('/popup.html?c' + i);"));
    server->addPage("/selfclose.html",
        "<html><head><title>selfclose</title></head><body><script>window.close();</script>"
        "</body></html>");
    server->addPage("/named.bin", "secret", "application/octet-stream",
        "Content-Disposition: attachment; filename=\"../.bash_login\"\r\n");
    server->addPage("/autodownload.html",
        "<html><head><title>auto</title></head><body><script>"
        "location.href = '/named.bin';"
        "</script></body></html>");
    server->addPage("/clickdownload.html",
        clickPage("clickdownload",
            "location.href = '/named.bin?1';"
            "setTimeout(function() { location.href = '/named.bin?2'; }, 300);"
            "setTimeout(function() { location.href = '/named.bin?3'; }, 600);"));

    QFile config(home.filePath("config.txt"));
    QVERIFY(config.open(QIODevice::WriteOnly));
    config.write("/config/browser/start " + server->url("/start.html").toLatin1() + "\n");
    config.write("/config/update/host 127.0.0.1\n");
    config.close();
    previousFolder = QDir::currentPath();
    QDir::setCurrent(home.path());

    app = new CbrowserApp;
    CbrowserApp::Options options;
    options.startUpdateCheck = false;
    QVERIFY(app->InitInstance(options));
    frame = app->mainFrame();
    QVERIFY(frame);
    QTRY_VERIFY(activeView());
}

void WebSecurityTest::cleanupTestCase()
{
    app->ExitInstance();
    QCoreApplication::processEvents();
    delete app;
    QDir::setCurrent(previousFolder);
}

// Every case starts from one visible window that shows the start page.
void WebSecurityTest::init()
{
    QTRY_VERIFY(!visibleViews(app).isEmpty());
    while (visibleViews(app).size() > 1) {
        QPointer<CChildFrame> child = visibleViews(app).last()->childFrame();
        child->close();
        QTRY_VERIFY(!child);
    }
    QTRY_VERIFY(activeView());
    QVERIFY(load(activeView(), server->url("/start.html")));
}

bool WebSecurityTest::load(CbrowserView* view, const QString& url)
{
    QSignalSpy finished(view, &QWebEngineView::loadFinished);
    view->setUrl(QUrl(url));
    return finished.wait(loadTimeout) && view->url() == QUrl(url);
}

void WebSecurityTest::click(CbrowserView* view)
{
    QTRY_VERIFY_WITH_TIMEOUT(view->title().endsWith(" ready"), loadTimeout);
    QWidget* target = view->focusProxy();
    QVERIFY(target);
    const QPoint inside(30, 30);
    QTest::mouseMove(target, inside);
    QTest::mouseClick(target, Qt::LeftButton, {}, inside);
}

void WebSecurityTest::localPageCannotReadANeighbouringFile()
{
    QTemporaryDir pages;
    writeFile(pages.filePath("secret.txt"), "the user's secret");
    writeFile(pages.filePath("page.html"),
        "<html><head><title>waiting</title></head><body><script>"
        "var request = new XMLHttpRequest();"
        "request.onload = function() { document.title = 'read:' + request.responseText; };"
        "request.onerror = function() { document.title = 'refused'; };"
        "try { request.open('GET', 'secret.txt'); request.send(); }"
        "catch (e) { document.title = 'refused'; }"
        "</script></body></html>");
    CbrowserView* view = activeView();
    QVERIFY(load(view, QUrl::fromLocalFile(pages.filePath("page.html")).toString()));
    QTRY_VERIFY_WITH_TIMEOUT(view->title() != "waiting", loadTimeout);
    QCOMPARE(view->title(), QStringLiteral("refused"));

    // The program's own start page needs nothing beside it.
    QVERIFY(load(view, CbrowserView::ownStartPage().toString()));
    QCOMPARE(view->title(), QStringLiteral("Velmora写作助手"));
}

void WebSecurityTest::popupsNeedAClickAndGetOneWindowPerClick()
{
    CbrowserView* opener = activeView();
    QVERIFY(opener->allowsNewWindows());
    const size_t views = CbrowserView::openViews().size();
    server->clearRequests();
    QVERIFY(load(opener, server->url("/flood.html")));
    QTest::qWait(1000);
    QCOMPARE(CbrowserView::openViews().size(), views);

    QVERIFY(load(opener, server->url("/clickopen.html")));
    click(opener);
    QTRY_COMPARE_WITH_TIMEOUT(CbrowserView::openViews().size(), views + 1, loadTimeout);
    QTest::qWait(1000);
    QCOMPARE(CbrowserView::openViews().size(), views + 1);
    QVERIFY(
        !server->requests().contains("/popup.html") || server->requestCount("/popup.html") == 1);
}

void WebSecurityTest::windowOpenedByAPageKeepsThePopupSwitch()
{
    CbrowserView* opener = activeView();
    QVERIFY(load(opener, server->url("/clickopen.html")));
    const size_t views = CbrowserView::openViews().size();
    click(opener);
    QTRY_COMPARE_WITH_TIMEOUT(CbrowserView::openViews().size(), views + 1, loadTimeout);
    CbrowserView* popup = CbrowserView::openViews().back();
    QVERIFY(popup->allowsNewWindows());

    // Forbidden in the opener: a click opens nothing.
    QMdiSubWindow* openerChild = opener->childFrame();
    frame->mdiArea()->setActiveSubWindow(openerChild);
    QTRY_COMPARE(activeView(), opener);
    frame->runCommand(ID_FORBID_NEW_WINDOWS);
    click(opener);
    QTest::qWait(1000);
    QCOMPARE(CbrowserView::openViews().size(), views + 1);
    frame->runCommand(ID_ALLOW_NEW_WINDOWS);
}

void WebSecurityTest::downloadsNeedAClickAndStayInTheFolder()
{
    QStringList offered;
    QTimer poll;
    poll.setInterval(20);
    connect(&poll, &QTimer::timeout, this, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        offered.append(dialog->selectedFiles().value(0));
        dialog->reject();
    });
    poll.start();
    QTemporaryDir downloads;
    const QString folder = downloads.path();
    QWebEngineProfile::defaultProfile()->setDownloadPath(folder);

    CbrowserView* view = activeView();
    QVERIFY(load(view, server->url("/autodownload.html")));
    QTRY_VERIFY_WITH_TIMEOUT(server->requestCount("/named.bin") > 0, loadTimeout);
    QTest::qWait(1000);
    QCOMPARE(offered, QStringList());

    QVERIFY(load(view, server->url("/clickdownload.html")));
    server->clearRequests();
    click(view);
    QTRY_COMPARE_WITH_TIMEOUT(offered.size(), 1, loadTimeout);
    QTRY_VERIFY_WITH_TIMEOUT(server->requestCount("/named.bin") >= 3, loadTimeout);
    QTest::qWait(1000);
    QCOMPARE(offered, QStringList { QDir(folder).filePath("bash_login") });
    QVERIFY(QDir(folder).isEmpty());
    QVERIFY(!QFile::exists(QDir(folder).filePath("../.bash_login")));
}

void WebSecurityTest::selfClosingStartPageEndsOnTheProgramsOwn()
{
    Tovask::Config& config = Tovask::ConfigHolder::Instance();
    const std::string configured = config.Get("/config/browser/start");
    config.Set("/config/browser/start", server->url("/selfclose.html").toStdString());
    server->clearRequests();
    activeView()->childFrame()->close();
    QTRY_VERIFY_WITH_TIMEOUT(!visibleViews(app).isEmpty()
            && visibleViews(app).first()->url() == CbrowserView::ownStartPage(),
        loadTimeout * 2);
    config.Set("/config/browser/start", configured);
    // The first opening and three more.
    QCOMPARE(server->requestCount("/selfclose.html"), 1 + CbrowserView::selfClosingReopenLimit);
    QTRY_VERIFY(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()));
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    QVERIFY(box->text().contains(QStringLiteral("程序自带的起始页")));
    box->accept();
    QTest::qWait(500);
    QCOMPARE(visibleViews(app).size(), 1);
    QCOMPARE(visibleViews(app).first()->url(), CbrowserView::ownStartPage());
}

QTEST_MAIN(WebSecurityTest)
#include "test_websecurity.moc"
