// What a page may do to the user's machine: read local files, open windows, start downloads,
// close itself.
#include "commands/commandids.h"
#include "framework/config.h"
#include "shell/cbrowserview.h"
#include "shell/cchildframe.h"
#include "tests/shell/shellfixture.h"
#include "tests/shell/testhttpserver.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QWebEngineProfile>

namespace {

void writeFile(const QString& path, const QByteArray& content)
{
    // The file is flushed and closed when this object goes, so a page may be loaded right after
    // the call. A failed QVERIFY leaves only this helper; the calling test runs on with the
    // failure recorded.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(content);
}

} // namespace

// Qt Test runs the slots in the order declared here, against one program started once. The last
// test changes the configured start page and does not put it back.
class WebSecurityTest : public ShellTest {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void localPageCannotReadANeighbouringFile();
    void popupsNeedAClickAndGetOneWindowPerClick();
    void windowOpenedByAPageKeepsThePopupSwitch();
    void downloadsNeedAClickAndStayInTheFolder();
    void selfClosingStartPageEndsOnTheProgramsOwn();
};

void WebSecurityTest::initTestCase()
{
    QVERIFY(startProgram());
    // Tries 200 windows while loading, with no click behind any of them.
    server->addPage("/flood.html",
        "<html><head><title>flood</title></head><body><script>"
        "for (var i = 0; i < 200; ++i) window.open('/popup.html?' + i);"
        "</script></body></html>");
    // A single click asks for five windows here; the tests expect one.
    server->addPage("/clickopen.html",
        clickablePage(
            "clickopen", "for (var i = 0; i < 5; ++i) window.open('/popup.html?c' + i);"));
    server->addPage("/selfclose.html",
        "<html><head><title>selfclose</title></head><body><script>window.close();</script>"
        "</body></html>");
    // The suggested name tries both to climb out of the download folder and to be a hidden file.
    server->addPage("/named.bin", "secret", "application/octet-stream",
        "Content-Disposition: attachment; filename=\"../.bash_login\"\r\n");
    server->addPage("/autodownload.html",
        "<html><head><title>auto</title></head><body><script>"
        "location.href = '/named.bin';"
        "</script></body></html>");
    // One click leads to three downloads, at once and after 300 and 600 ms. The differing queries
    // keep them apart as addresses, while the server counts them under one path.
    server->addPage("/clickdownload.html",
        clickablePage("clickdownload",
            "location.href = '/named.bin?1';"
            "setTimeout(function() { location.href = '/named.bin?2'; }, 300);"
            "setTimeout(function() { location.href = '/named.bin?3'; }, 600);"));
}

void WebSecurityTest::cleanupTestCase()
{
    stopProgram();
}

void WebSecurityTest::localPageCannotReadANeighbouringFile()
{
    QTemporaryDir pages;
    writeFile(pages.filePath("secret.txt"), "the user's secret");
    // The title carries the outcome out of the page: it stays "waiting" until the request ends,
    // then holds the text that was read or "refused". The catch covers a request that is refused
    // by an exception and not by an error event.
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
    // The total includes views that are not visible, so the tests compare it with an earlier count
    // and not with a fixed number.
    const size_t views = CbrowserView::openViews().size();
    QVERIFY(load(opener, server->url("/flood.html")));
    // That nothing opens cannot be waited for, so the page simply gets a second in which a window
    // could appear.
    QTest::qWait(1000);
    QCOMPARE(CbrowserView::openViews().size(), views);

    // The click part runs in a window of its own: the flooded page may still be busy.
    CbrowserView* clicked = openFreshWindow();
    QVERIFY(clicked && clicked != opener);
    QVERIFY(clicked->allowsNewWindows());
    const size_t before = CbrowserView::openViews().size();
    QVERIFY(load(clicked, server->url("/clickopen.html")));
    QVERIFY(clickInto(clicked));
    // First the one permitted window has to come; the second after it gives the other four
    // requests time to show up if they were let through.
    QTRY_COMPARE_WITH_TIMEOUT(CbrowserView::openViews().size(), before + 1, loadTimeout);
    QTest::qWait(1000);
    QCOMPARE(CbrowserView::openViews().size(), before + 1);
}

void WebSecurityTest::windowOpenedByAPageKeepsThePopupSwitch()
{
    CbrowserView* opener = activeView();
    QVERIFY(load(opener, server->url("/clickopen.html")));
    const size_t views = CbrowserView::openViews().size();
    QVERIFY(clickInto(opener));
    QTRY_COMPARE_WITH_TIMEOUT(CbrowserView::openViews().size(), views + 1, loadTimeout);
    // The newest view is the last in the list, so this is the window the click has just opened.
    CbrowserView* popup = CbrowserView::openViews().back();
    QVERIFY(popup->allowsNewWindows());

    // Forbidden in the opener: a click opens nothing.
    frame->mdiArea()->setActiveSubWindow(opener->childFrame());
    QTRY_COMPARE(activeView(), opener);
    frame->runCommand(ID_FORBID_NEW_WINDOWS);
    QVERIFY(clickInto(opener));
    QTest::qWait(1000);
    QCOMPARE(CbrowserView::openViews().size(), views + 1);
}

void WebSecurityTest::downloadsNeedAClickAndStayInTheFolder()
{
    QStringList offered;
    QTimer poll;
    poll.setInterval(20);
    // The file dialog is modal and would wait for a user. The timer still fires while it is open,
    // notes the proposed path and rejects the dialog, so each dialog adds one entry to the list.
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
    // The request shows that the page did try to download. Only after that does an empty list mean
    // that the attempt was stopped without a dialog.
    QTRY_VERIFY_WITH_TIMEOUT(server->requestCount("/named.bin") > 0, loadTimeout);
    QTest::qWait(1000);
    QCOMPARE(offered, QStringList());

    QVERIFY(load(view, server->url("/clickdownload.html")));
    // Drops the request left by the first page, so that the count of three below is made up of the
    // click's downloads alone.
    server->clearRequests();
    QVERIFY(clickInto(view));
    QTRY_COMPARE_WITH_TIMEOUT(offered.size(), 1, loadTimeout);
    // All three requests have to reach the server before the single dialog proves anything: the
    // second and third had their chance to ask as well.
    QTRY_VERIFY_WITH_TIMEOUT(server->requestCount("/named.bin") >= 3, loadTimeout);
    QTest::qWait(1000);
    // "../.bash_login" has become "bash_login" inside the folder: the step upwards and the leading
    // dot are both gone.
    QCOMPARE(offered, QStringList { QDir(folder).filePath("bash_login") });
    // The dialog was rejected, so not even the permitted download may leave a file behind.
    QVERIFY(QDir(folder).isEmpty());
    QVERIFY(!QFile::exists(QDir(folder).filePath("../.bash_login")));
}

void WebSecurityTest::selfClosingStartPageEndsOnTheProgramsOwn()
{
    Tovask::ConfigHolder::Instance().Set(
        "/config/browser/start", server->url("/selfclose.html").toStdString());
    server->clearRequests();
    // Closing the window makes the program open the start page again, now the one that closes
    // itself. Each such closing leads to another opening until the limit is reached.
    activeView()->childFrame()->close();
    // Doubled time-out, because several openings and closings come before the program's own page.
    QTRY_VERIFY_WITH_TIMEOUT(
        !visibleViews().isEmpty() && visibleViews().first()->url() == CbrowserView::ownStartPage(),
        loadTimeout * 2);
    // The first opening and three more.
    QCOMPARE(server->requestCount("/selfclose.html"), 1 + CbrowserView::selfClosingReopenLimit);
    QTRY_VERIFY(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()));
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    QVERIFY(box->text().contains(QStringLiteral("程序自带的起始页")));
    box->accept();
    // Half a second in which one more window would show up if the reopening had not stopped.
    QTest::qWait(500);
    QCOMPARE(visibleViews().size(), 1);
    QCOMPARE(visibleViews().first()->url(), CbrowserView::ownStartPage());
}

QTEST_MAIN(WebSecurityTest)
#include "test_websecurity.moc"
