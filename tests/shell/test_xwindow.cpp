// The real window under a window manager, driven with real X events (xdotool) as a person drives
// it: a click on the address box, typed keys, Enter; a double click on the title. Runs on a display
// of its own (Xvfb and openbox) and skips when they are not installed.
#include "commands/commandids.h"
#include "shell/addressbox.h"
#include "shell/browsetoolbar.h"
#include "shell/cbrowserview.h"
#include "shell/cchildframe.h"
#include "shell/ctitlestatic.h"
#include "tests/common/xvfbdisplay.h"
#include "tests/shell/shellfixture.h"
#include "tests/shell/testhttpserver.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QLineEdit>
#include <QMdiSubWindow>
#include <QProcess>
#include <QTest>

#include <cstdio>

namespace {

// One xdotool run; the program's own events wait in the X connection meanwhile.
bool xdotool(const QStringList& arguments)
{
    QProcess run;
    run.start(QStringLiteral("xdotool"), arguments);
    if (!run.waitForFinished(20000) || run.exitCode() != 0) {
        qWarning() << "xdotool" << arguments << run.readAllStandardError();
        return false;
    }
    return true;
}

// Moves the pointer to the middle of a visible widget and clicks there.
bool clickOn(QWidget* widget, int repeat = 1)
{
    const QPoint at = widget->mapToGlobal(widget->rect().center());
    // The X server takes the events in order; "--sync" would wait for ever for a pointer that is
    // there already.
    return xdotool({ "mousemove", QString::number(at.x()), QString::number(at.y()), "click",
        "--repeat", QString::number(repeat), "--delay", "80", "1" });
}

} // namespace

class RealWindowTest : public ShellTest {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void typedAddressAndEnterGoThereOnce_data();
    void typedAddressAndEnterGoThereOnce();
    void enterOnAnEntryOfTheListGoesThereOnce();
    void leavingTheBoxGoesNowhere();
    void doubleClickOnTheTitleMaximizesAndRestores();

private:
    AddressBox* box() const { return frame->toolBar()->addressBox(); }
    bool typeInto(const QString& text);
};

void RealWindowTest::initTestCase()
{
    QVERIFY(startProgram());
    QVERIFY(QTest::qWaitForWindowExposed(frame));
}

void RealWindowTest::cleanupTestCase()
{
    stopProgram();
}

// Clicks into the address box, selects what it holds and types text.
bool RealWindowTest::typeInto(const QString& text)
{
    if (!clickOn(box()->lineEdit()))
        return false;
    if (!QTest::qWaitFor([this] { return box()->hasFocus(); }, 5000))
        return false;
    return xdotool({ "key", "ctrl+a" }) && xdotool({ "type", "--delay", "5", text })
        && QTest::qWaitFor([this, text] { return box()->currentText() == text; }, 5000);
}

void RealWindowTest::typedAddressAndEnterGoThereOnce_data()
{
    QTest::addColumn<QString>("key");
    QTest::newRow("Return") << QStringLiteral("Return");
    QTest::newRow("keypad Enter") << QStringLiteral("KP_Enter");
}

void RealWindowTest::typedAddressAndEnterGoThereOnce()
{
    QFETCH(QString, key);
    box()->clear();
    CbrowserView* view = activeView();
    QVERIFY(load(view, server->url("/start.html")));
    const QString address = server->url("/popup.html");
    QVERIFY(typeInto(address));
    server->clearRequests();
    QVERIFY(xdotool({ "key", key }));
    QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("popup"), loadTimeout);
    QTest::qWait(500);
    QCOMPARE(server->requestCount("/popup.html"), 1);
    QCOMPARE(activeView(), view);
    QCOMPARE(frame->history(), QStringList { address });
}

void RealWindowTest::enterOnAnEntryOfTheListGoesThereOnce()
{
    CbrowserView* view = activeView();
    frame->AddToHistory(server->url("/popup.html"));
    frame->AddToHistory(server->url("/popup2.html"));
    QVERIFY(clickOn(box()->lineEdit()));
    QTRY_VERIFY(box()->hasFocus());
    QVERIFY(xdotool({ "key", "alt+Down" }));
    QTRY_VERIFY(box()->view()->isVisible());
    QVERIFY(xdotool({ "key", "Home", "Down" }));
    QTRY_COMPARE(box()->view()->currentIndex().row(), 1);
    server->clearRequests();
    QVERIFY(xdotool({ "key", "Return" }));
    QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("popup"), loadTimeout);
    // Leaving the box afterwards is no second choice.
    QVERIFY(clickOn(view));
    QTest::qWait(800);
    QCOMPARE(server->requestCount("/popup.html"), 1);
    QCOMPARE(server->requestCount("/popup2.html"), 0);
}

void RealWindowTest::leavingTheBoxGoesNowhere()
{
    CbrowserView* view = activeView();
    QVERIFY(load(view, server->url("/start.html")));
    frame->AddToHistory(server->url("/start.html"));
    frame->AddToHistory(server->url("/popup.html"));
    // Text that matches an entry, which the box reports as a choice when the focus leaves it.
    QVERIFY(typeInto(server->url("/popup.html")));
    server->clearRequests();
    QVERIFY(xdotool({ "key", "Tab" }));
    QTRY_VERIFY(!box()->hasFocus());
    QVERIFY(typeInto(server->url("/popup.html")));
    QVERIFY(clickOn(view));
    QTRY_VERIFY(!box()->hasFocus());
    QTest::qWait(800);
    QCOMPARE(server->requestCount("/popup.html"), 0);
    QCOMPARE(view->url(), QUrl(server->url("/start.html")));
}

void RealWindowTest::doubleClickOnTheTitleMaximizesAndRestores()
{
    QVERIFY(frame->isZoomed());
    QVERIFY(clickOn(frame->toolBar()->titleText(), 2));
    QTRY_VERIFY(!frame->isZoomed());
    QTRY_COMPARE(frame->size(), QSize(800, 600));
    QTest::qWait(QApplication::doubleClickInterval() + 100);
    QVERIFY(clickOn(frame->toolBar()->titleText(), 2));
    QTRY_VERIFY(frame->isZoomed());
    QTRY_VERIFY(frame->width() > 800);
}

int main(int argc, char** argv)
{
    XvfbDisplay display;
    if (!display.start()) {
        std::printf("SKIP: no real window here: %s\n", display.why().c_str());
        return XvfbDisplay::skipCode;
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QApplication application(argc, argv);
    RealWindowTest test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_xwindow.moc"
