// Downloads from the browser windows.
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
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

// QTest runs the slots in the order declared here, and both tests share the one program started in
// initTestCase().
class DownloadTest : public ShellTest {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void downloadAsksWhereToKeepTheFile();
    void recreatingAWindowWithAnEmbeddedObjectUnderLoad();
};

void DownloadTest::initTestCase()
{
    // When this fails, QTest runs none of the test functions.
    QVERIFY(startProgram());
}

void DownloadTest::cleanupTestCase()
{
    stopProgram();
}

void DownloadTest::downloadAsksWhereToKeepTheFile()
{
    const QString target = home.filePath("saved/notes.bin");
    QVERIFY(QDir(home.path()).mkpath("saved"));
    bool asked = false;
    // The dialog is modal and may hold up whoever opened it, so a timer looks for it from the
    // event loop.
    QTimer poll;
    poll.setInterval(20);
    connect(&poll, &QTimer::timeout, this, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        asked = true;
        poll.stop();
        dialog->selectFile(target);
        // accept() is protected in QFileDialog but public in QDialog; the call is virtual, so the
        // file dialog's own version still runs.
        static_cast<QDialog*>(dialog)->accept();
    });
    poll.start();
    QTRY_VERIFY(activeView());
    activeView()->setUrl(QUrl(server->url("/notes.bin")));
    QTRY_VERIFY_WITH_TIMEOUT(asked, loadTimeout);
    // Opens the file afresh on each try, because the download goes on after the dialog closes. A
    // file that is not there yet gives empty bytes, which just means trying again.
    const auto content = [target] {
        QFile saved(target);
        return saved.open(QIODevice::ReadOnly) ? saved.readAll() : QByteArray();
    };
    QTRY_COMPARE_WITH_TIMEOUT(content(), QByteArray("chapter notes"), loadTimeout);
}

// The embedded applet of "/content.html" asks for a download while its window is being
// re-created: the request outlives its page, and is dropped without a question. The machine is
// kept busy meanwhile, which is when the page used to be gone first.
void DownloadTest::recreatingAWindowWithAnEmbeddedObjectUnderLoad()
{
    std::atomic<bool> busy { true };
    std::vector<std::thread> spinners;
    // hardware_concurrency() may return 0 when the number is unknown; two threads are started even
    // then.
    for (unsigned i = 0; i < std::max(2U, std::thread::hardware_concurrency()); ++i)
        spinners.emplace_back([&busy] {
            while (busy.load(std::memory_order_relaxed)) { }
        });
    // A failed QVERIFY returns from the test at once, and destroying a thread that is still
    // joinable ends the whole process. The guard therefore joins them on every way out. The flag
    // has to be cleared first, or join() would wait forever.
    const auto stopLoad = qScopeGuard([&] {
        busy = false;
        for (std::thread& thread : spinners)
            thread.join();
    });

    bool asked = false;
    QTimer poll;
    poll.setInterval(20);
    connect(&poll, &QTimer::timeout, this, [&asked] {
        if (auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget())) {
            asked = true;
            // Closes an unexpected dialog so that the test goes on and fails on the flag, instead
            // of hanging.
            dialog->reject();
        }
    });
    poll.start();

    const QString address = server->url("/content.html");
    QVERIFY(load(activeView(), address));
    for (int round = 0; round < 6; ++round) {
        // Becomes null when the view is destroyed, so the wait below proves that the old window is
        // really gone, not merely that another one is active.
        QPointer<CbrowserView> old = activeView();
        // Images on and off again: each switch re-creates the window on the same address.
        QVERIFY(frame->runCommand(ID_BLOCK_IMAGES));
        QTRY_VERIFY_WITH_TIMEOUT(!old, loadTimeout);
        QTRY_VERIFY(activeView());
        QTRY_COMPARE_WITH_TIMEOUT(activeView()->url(), QUrl(address), loadTimeout);
    }
    // Without a request for the applet, a missing question would prove nothing.
    QTRY_VERIFY_WITH_TIMEOUT(server->requestCount("/applet.jar") > 0, loadTimeout);
    // Nothing signals that a dialog did not come, so a late one gets half a second to show up
    // while the timer is still polling.
    QTest::qWait(500);
    QVERIFY(!asked);
    // A view left behind by any of the six rounds would raise this count.
    QCOMPARE(CbrowserView::openViews().size(), size_t(2));
}

QTEST_MAIN(DownloadTest)
#include "test_downloads.moc"
