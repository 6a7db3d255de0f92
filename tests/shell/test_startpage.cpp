// A start page that cannot be reached: the program shows its own start page instead.
#include "shell/cbrowserview.h"
#include "shell/cchildframe.h"
#include "shell/shellsettings.h"
#include "shell/startpagefallback.h"
#include "tests/shell/shellfixture.h"
#include "tests/shell/testhttpserver.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QWebEnginePage>

namespace {

// An address on this machine where nothing listens: the connection is refused.
QString refusingAddress()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1/start.html").arg(port);
}

QString pageText(CbrowserView* view)
{
    QString text;
    bool done = false;
    view->page()->toPlainText([&](const QString& plain) {
        text = plain;
        done = true;
    });
    if (!QTest::qWaitFor([&done] { return done; }, loadTimeout))
        return QString();
    return text;
}

} // namespace

class StartPageTest : public ShellTest {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void unreachableStartPageShowsTheProgramsOwn();
    void theConfiguredPageStaysTheStartPage();
    void theEnginesOwnPagesAreChinese();

private:
    QString configured;
};

void StartPageTest::initTestCase()
{
    configured = refusingAddress();
    ShellFixture::Options options;
    options.startPage = configured;
    options.settle = false;
    QVERIFY(startProgram(options));
}

void StartPageTest::cleanupTestCase()
{
    stopProgram();
}

void StartPageTest::unreachableStartPageShowsTheProgramsOwn()
{
    QTRY_VERIFY(activeView());
    CbrowserView* view = activeView();
    QTRY_COMPARE_WITH_TIMEOUT(view->url(), StartPageFallback::localStartPage(), loadTimeout);
    QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("Velmora写作助手"), loadTimeout);
    const QString text = pageText(view);
    QVERIFY2(text.contains(QStringLiteral("设定的起始页打不开")), qPrintable(text));
    QVERIFY(text.contains(QStringLiteral("/config/browser/start")));
}

void StartPageTest::theConfiguredPageStaysTheStartPage()
{
    QTRY_COMPARE_WITH_TIMEOUT(
        activeView()->url(), StartPageFallback::localStartPage(), loadTimeout);
    QCOMPARE(ShellSettings::startAddress(), configured);
    // A fresh window tries the configured page again, and falls back again.
    QPointer<CbrowserView> first = activeView();
    first->childFrame()->close();
    QTRY_VERIFY(!first);
    QTRY_VERIFY(activeView());
    QTRY_COMPARE_WITH_TIMEOUT(
        activeView()->url(), StartPageFallback::localStartPage(), loadTimeout);

    // Going elsewhere is the user's choice: a failure there is shown as it is.
    CbrowserView* view = activeView();
    QVERIFY(load(view, server->url("/popup.html")));
    view->setUrl(QUrl(refusingAddress()));
    QTest::qWait(1500);
    QVERIFY(view->url() != StartPageFallback::localStartPage());
}

// A page the engine makes itself (here: a refused connection) speaks the program's language.
void StartPageTest::theEnginesOwnPagesAreChinese()
{
    QTRY_COMPARE_WITH_TIMEOUT(
        activeView()->url(), StartPageFallback::localStartPage(), loadTimeout);
    CbrowserView* view = activeView();
    QSignalSpy finished(view, &QWebEngineView::loadFinished);
    view->setUrl(QUrl(refusingAddress()));
    QVERIFY(finished.wait(loadTimeout));
    QString text;
    QVERIFY(QTest::qWaitFor(
        [&] {
            text = pageText(view);
            return !text.trimmed().isEmpty();
        },
        loadTimeout));
    QVERIFY2(text.contains(QStringLiteral("无法访问此网站")), qPrintable(text));
    QVERIFY2(!text.contains(QStringLiteral("This site")), qPrintable(text));
}

QTEST_MAIN(StartPageTest)
#include "test_startpage.moc"
