// The address box and its history.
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

class AddressBoxTest : public ShellTest {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void addressHistoryKeepsOrderAndLimit();
    void enterWithOnlySpacesDoesNothing();
    void addressBeingTypedSurvivesAPageLoad();
    void firstEnterNavigatesOnceToTheTypedAddress();
    void firstPickFromTheListNavigatesOnce();
    void leavingTheBoxNeverNavigates();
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
    frame->toolBar()->addressBox()->clear();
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
    QLineEdit* edit = frame->toolBar()->addressBox()->lineEdit();
    edit->setText(QStringLiteral("    "));
    QTest::keyClick(edit, Qt::Key_Return);
    QTest::qWait(200);
    QCOMPARE(view->url(), QUrl(server->url("/start.html")));
    QCOMPARE(frame->history(), history);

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
    QCOMPARE(index, 1);
    QVERIFY(load(view, server->url("/start.html")));
    box->showPopup();
    QAbstractItemView* list = box->view();
    QTRY_VERIFY(list->isVisible());
    const QRect item = list->visualRect(list->model()->index(index, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, item.center());
    QTRY_COMPARE_WITH_TIMEOUT(view->url(), QUrl(server->url("/popup.html")), loadTimeout);
    QCOMPARE(frame->history(), before);
}

void AddressBoxTest::addressBeingTypedSurvivesAPageLoad()
{
    CbrowserView* view = activeView();
    QLineEdit* edit = frame->toolBar()->addressBox()->lineEdit();
    frame->activateWindow();
    edit->setFocus();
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
    QCOMPARE(edit->cursorPosition(), 0);
}

// The next three run as the first action of a fresh frame (ctest gives each case its own
// program): no composite window exists yet, and the start page is shown.
void AddressBoxTest::firstEnterNavigatesOnceToTheTypedAddress()
{
    CbrowserView* view = activeView();
    QLineEdit* edit = frame->toolBar()->addressBox()->lineEdit();
    frame->activateWindow();
    edit->setFocus();
    edit->clear();
    QTest::keyClicks(edit, server->url("/popup.html"));
    server->clearRequests();
    QTest::keyClick(edit, Qt::Key_Return);
    QTRY_COMPARE_WITH_TIMEOUT(view->url(), QUrl(server->url("/popup.html")), loadTimeout);
    QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("popup"), loadTimeout);
    QTest::qWait(500);
    QCOMPARE(view->url(), QUrl(server->url("/popup.html")));
    QCOMPARE(server->requestCount("/popup.html"), 1);
    QCOMPARE(frame->history(), QStringList { server->url("/popup.html") });
}

void AddressBoxTest::firstPickFromTheListNavigatesOnce()
{
    CbrowserView* view = activeView();
    frame->AddToHistory(server->url("/popup.html"));
    QComboBox* box = frame->toolBar()->addressBox();
    server->clearRequests();
    box->showPopup();
    QAbstractItemView* list = box->view();
    QTRY_VERIFY(list->isVisible());
    const QRect item = list->visualRect(list->model()->index(0, 0));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, item.center());
    QTRY_COMPARE_WITH_TIMEOUT(view->title(), QStringLiteral("popup"), loadTimeout);
    QTest::qWait(500);
    QCOMPARE(server->requestCount("/popup.html"), 1);
}

void AddressBoxTest::leavingTheBoxNeverNavigates()
{
    CbrowserView* view = activeView();
    const QUrl shown = view->url();
    // The box's current entry stays the first one added; the typed text matches another one.
    frame->AddToHistory(server->url("/start.html"));
    frame->AddToHistory(server->url("/popup.html"));
    QLineEdit* edit = frame->toolBar()->addressBox()->lineEdit();
    frame->activateWindow();
    edit->setFocus();
    QTRY_VERIFY(edit->hasFocus());
    edit->clear();
    // The text matches a history entry, which is what made the box report a choice.
    QTest::keyClicks(edit, server->url("/popup.html"));
    server->clearRequests();
    view->setFocus();
    QTRY_VERIFY(!edit->hasFocus());
    QTest::qWait(800);
    QCOMPARE(server->requestCount("/popup.html"), 0);
    QCOMPARE(view->url(), shown);
}

QTEST_MAIN(AddressBoxTest)
#include "test_address.moc"
