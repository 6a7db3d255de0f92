// The address box and its history, driven as a person does: a click on the box, then keys to
// the widget that has the focus (or to the open drop-down list), never to the box's inner line
// edit, which a person cannot reach directly.
#include "commands/commandids.h"
#include "commands/postedmessage.h"
#include "shell/addressbox.h"
#include "shell/browsetoolbar.h"
#include "shell/cbrowserview.h"
#include "shell/ccancelfulldialog.h"
#include "shell/cchildframe.h"
#include "shell/cdiaprogras.h"
#include "shell/ctitlestatic.h"
#include "shell/diaaddscj.h"
#include "tests/shell/shellfixture.h"
#include "tests/shell/testhttpserver.h"

#include <QAbstractItemView>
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
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

namespace {

// Where the window system delivers a key: the open pop-up list, or the widget with the focus.
QWidget* keyTarget()
{
    if (QWidget* popup = QApplication::activePopupWidget())
        return popup->focusWidget() ? popup->focusWidget() : popup;
    return QApplication::focusWidget();
}

void press(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    QWidget* target = keyTarget();
    QVERIFY(target);
    QTest::keyClick(target, Qt::Key(key), modifiers);
}

void type(const QString& text)
{
    QWidget* target = keyTarget();
    QVERIFY(target);
    QTest::keyClicks(target, text);
}

void focusByClick(QWidget* window, AddressBox* box)
{
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window));
    QLineEdit* visible = box->lineEdit();
    QTest::mouseClick(visible, Qt::LeftButton, {}, visible->rect().center());
    QTRY_VERIFY(box->hasFocus());
    // The box keeps the focus itself; its line edit is no widget a key goes to.
    QCOMPARE(QApplication::focusWidget(), box);
    press(Qt::Key_A, Qt::ControlModifier);
}

} // namespace

class AddressBoxTest : public ShellTest {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void addressHistoryKeepsOrderAndLimit();
    void enterWithOnlySpacesDoesNothing();
    void addressBeingTypedSurvivesAPageLoad();
    void firstEnterNavigatesOnceToTheTypedAddress_data();
    void firstEnterNavigatesOnceToTheTypedAddress();
    void firstPickFromTheListNavigatesOnce();
    void enterOnAnEntryOfTheOpenListNavigatesOnce();
    void leavingTheBoxNeverNavigates();
    void closingAPageShowsTheAddressOfTheWindowNowActive();

private:
    AddressBox* box() const { return frame->toolBar()->addressBox(); }
    // Clicks into the box, as a person does before typing, and selects what it holds.
    void clickIntoTheBox() { focusByClick(frame, box()); }
};

void AddressBoxTest::initTestCase()
{
    QVERIFY(startProgram());
}

void AddressBoxTest::cleanupTestCase()
{
    stopProgram();
}

// Each case starts with an empty history, also when the cases run one after another.
void AddressBoxTest::init()
{
    box()->clear();
}

void AddressBoxTest::addressHistoryKeepsOrderAndLimit()
{
    for (int i = 0; i < 66; ++i)
        frame->AddToHistory(QStringLiteral("http://site%1.test/").arg(i));
    QStringList history = frame->history();
    QCOMPARE(history.size(), 65);
    QCOMPARE(history.first(), QStringLiteral("http://site65.test/"));
    QVERIFY(!history.contains(QStringLiteral("http://site0.test/")));
    frame->AddToHistory(QStringLiteral("  http://site30.test/  "));
    frame->AddToHistory(QStringLiteral("   "));
    QCOMPARE(frame->history(), history);
}

void AddressBoxTest::enterWithOnlySpacesDoesNothing()
{
    CbrowserView* view = activeView();
    QVERIFY(load(view, server->url("/start.html")));
    const QStringList history = frame->history();
    clickIntoTheBox();
    type(QStringLiteral("    "));
    server->clearRequests();
    press(Qt::Key_Return);
    QTest::qWait(200);
    QCOMPARE(view->url(), QUrl(server->url("/start.html")));
    QCOMPARE(frame->history(), history);
    // (The page's icon may still be on its way; no page is asked for again.)
    QCOMPARE(server->requestCount("/start.html"), 0);
    // Consumed: no new line in the box, nothing for the window's accelerators.
    QCOMPARE(box()->currentText(), QStringLiteral("    "));

    clickIntoTheBox();
    type(QStringLiteral("  ") + server->url("/popup.html") + QStringLiteral(" "));
    QSignalSpy finished(view, &QWebEngineView::loadFinished);
    press(Qt::Key_Return);
    QVERIFY(finished.wait(loadTimeout));
    QCOMPARE(view->url(), QUrl(server->url("/popup.html")));
    QCOMPARE(frame->history().first(), server->url("/popup.html"));

    // Picking an older entry goes there and leaves the list as it is.
    frame->AddToHistory(server->url("/start.html"));
    const QStringList before = frame->history();
    const int index = box()->findText(server->url("/popup.html"));
    QCOMPARE(index, 1);
    QVERIFY(load(view, server->url("/start.html")));
    box()->showPopup();
    QAbstractItemView* list = box()->view();
    QTRY_VERIFY(list->isVisible());
    const QRect item = list->visualRect(list->model()->index(index, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, item.center());
    QTRY_COMPARE_WITH_TIMEOUT(view->url(), QUrl(server->url("/popup.html")), loadTimeout);
    QCOMPARE(frame->history(), before);
}

void AddressBoxTest::addressBeingTypedSurvivesAPageLoad()
{
    CbrowserView* view = activeView();
    clickIntoTheBox();
    type(QStringLiteral("half typed"));
    QVERIFY(load(view, server->url("/start.html")));
    QCOMPARE(box()->currentText(), QStringLiteral("half typed"));

    // Once sent, the typed text gives way to the page's address, shown from its beginning.
    press(Qt::Key_A, Qt::ControlModifier);
    type(QStringLiteral("  ") + server->url("/popup.html"));
    QSignalSpy finished(view, &QWebEngineView::loadFinished);
    press(Qt::Key_Return);
    QVERIFY(finished.wait(loadTimeout));
    QCOMPARE(box()->currentText(), server->url("/popup.html"));
    QCOMPARE(box()->lineEdit()->cursorPosition(), 0);
}

void AddressBoxTest::firstEnterNavigatesOnceToTheTypedAddress_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::newRow("Return") << int(Qt::Key_Return) << Qt::KeyboardModifiers();
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter)
                                  << Qt::KeyboardModifiers(Qt::KeypadModifier);
}

// The first rows run as the first action of a fresh frame (ctest gives each case its own
// program): no composite window exists yet, and the start page is shown.
void AddressBoxTest::firstEnterNavigatesOnceToTheTypedAddress()
{
    QFETCH(int, key);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    box()->clear();
    CbrowserView* view = activeView();
    QVERIFY(load(view, server->url("/start.html")));
    const QString address = server->url("/popup.html");
    clickIntoTheBox();
    type(address);
    server->clearRequests();
    press(key, modifiers);
    QTRY_COMPARE_WITH_TIMEOUT(view->url(), QUrl(address), loadTimeout);
    QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("popup"), loadTimeout);
    QTest::qWait(500);
    QCOMPARE(view->url(), QUrl(address));
    QCOMPARE(activeView(), view);
    QCOMPARE(server->requestCount("/popup.html"), 1);
    QCOMPARE(frame->history(), QStringList { address });
}

void AddressBoxTest::firstPickFromTheListNavigatesOnce()
{
    CbrowserView* view = activeView();
    frame->AddToHistory(server->url("/popup.html"));
    server->clearRequests();
    box()->showPopup();
    QAbstractItemView* list = box()->view();
    QTRY_VERIFY(list->isVisible());
    const QRect item = list->visualRect(list->model()->index(0, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, item.center());
    QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("popup"), loadTimeout);
    QTest::qWait(500);
    QCOMPARE(server->requestCount("/popup.html"), 1);
}

// The list opened from the keyboard, an entry chosen with the arrow keys, and Enter: one visit.
void AddressBoxTest::enterOnAnEntryOfTheOpenListNavigatesOnce()
{
    CbrowserView* view = activeView();
    frame->AddToHistory(server->url("/popup.html"));
    frame->AddToHistory(server->url("/popup2.html"));
    const QStringList history = frame->history();
    clickIntoTheBox();
    press(Qt::Key_Down, Qt::AltModifier);
    QTRY_VERIFY(box()->view()->isVisible());
    QVERIFY(QApplication::activePopupWidget());
    press(Qt::Key_Home);
    press(Qt::Key_Down);
    QCOMPARE(box()->view()->currentIndex().row(), 1);
    server->clearRequests();
    press(Qt::Key_Return);
    QTRY_VERIFY(!box()->view()->isVisible());
    QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("popup"), loadTimeout);
    // Enter and the focus going elsewhere afterwards add nothing.
    view->setFocus();
    QTest::qWait(500);
    QCOMPARE(server->requestCount("/popup.html"), 1);
    QCOMPARE(server->requestCount("/popup2.html"), 0);
    QCOMPARE(frame->history(), history);
}

void AddressBoxTest::leavingTheBoxNeverNavigates()
{
    CbrowserView* view = activeView();
    const QUrl shown = view->url();
    // The box's current entry stays the first one added; the typed text matches another one.
    frame->AddToHistory(server->url("/start.html"));
    frame->AddToHistory(server->url("/popup.html"));
    clickIntoTheBox();
    // The text matches a history entry, which is what made the box report a choice.
    type(server->url("/popup.html"));
    server->clearRequests();
    press(Qt::Key_Tab);
    QTRY_VERIFY(!box()->hasFocus());
    QTest::qWait(300);
    clickIntoTheBox();
    type(server->url("/popup.html"));
    QTest::mouseClick(view->focusProxy(), Qt::LeftButton, {}, QPoint(20, 20));
    QTRY_VERIFY(!box()->hasFocus());
    QTest::qWait(800);
    QCOMPARE(server->requestCount("/popup.html"), 0);
    QCOMPARE(view->url(), shown);
}

// A tiled browser window closed with "关闭当前网页": the address box follows the window that is
// active now, and holds nothing when that is the composite view.
void AddressBoxTest::closingAPageShowsTheAddressOfTheWindowNowActive()
{
    CbrowserView* first = activeView();
    QVERIFY(load(first, server->url("/start.html")));
    postMessage(frame, UM_COMPOSITE_REFRESH);
    QTRY_VERIFY(compositeChild() && compositeChild()->isVisible());
    QCOMPARE(box()->currentText(), QString());
    CbrowserView* second = openFreshWindow();
    QVERIFY(load(second, server->url("/popup.html")));
    QCOMPARE(box()->currentText(), server->url("/popup.html"));
    frame->runCommand(ID_WINDOW_TILE_HORZ);

    // The composite view comes after the closed window, so it takes over.
    frame->mdiArea()->setActiveSubWindow(first->childFrame());
    QCOMPARE(box()->currentText(), server->url("/start.html"));
    QPointer<QMdiSubWindow> closing = first->childFrame();
    frame->runCommand(ID_CLOSE_PAGE);
    QTRY_VERIFY(!closing);
    QTRY_VERIFY(frame->activeChild());
    QCOMPARE(frame->activeChild(), compositeChild());
    QCOMPARE(box()->currentText(), QString());

    frame->mdiArea()->setActiveSubWindow(second->childFrame());
    QCOMPARE(box()->currentText(), server->url("/popup.html"));
    closing = second->childFrame();
    frame->runCommand(ID_CLOSE_PAGE);
    QTRY_VERIFY(!closing);
    // Closing the last visible browser window opens a fresh one on the start page.
    QTRY_VERIFY(activeView() && activeView()->title() == QStringLiteral("起始页"));
    QTRY_COMPARE(box()->currentText(), server->url("/start.html"));
}

QTEST_MAIN(AddressBoxTest)
#include "test_address.moc"
