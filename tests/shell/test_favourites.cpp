// Favourites: adding, overwriting, opening, and the names and files that cannot be stored.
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
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

// The tests share one running program and one "scj.txt" in the working folder, so each puts that
// file into the state it needs before it runs a command.
class FavouritesMenuTest : public ShellTest {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void favouritesAddOverwriteAndOpen();
    void unstorableFavouriteNameIsRefused_data();
    void unstorableFavouriteNameIsRefused();
    void unwritableFavouritesFileSaysSo();
    void sixtyFifthFavouriteIsListedButCannotBeChosen();
    void scriptFavouritesAreGreyedAndNeverRun();
};

void FavouritesMenuTest::initTestCase()
{
    QVERIFY(startProgram());
}

void FavouritesMenuTest::cleanupTestCase()
{
    stopProgram();
}

void FavouritesMenuTest::favouritesAddOverwriteAndOpen()
{
    QFile::remove("scj.txt");
    QFile existing("scj.txt");
    QVERIFY(existing.open(QIODevice::WriteOnly));
    existing.write("old\r\r\nhttp://old.test/\r\r\n");
    existing.close();

    CbrowserView* view = activeView();
    QVERIFY(load(view, server->url("/start.html")));
    // Names the new favourite; when the address is already a favourite, answers the question.
    const auto addWithName = [this](const QString& name, QMessageBox::StandardButton answer) {
        // The handler has to be in place before the command runs, because the command does not
        // come back until its dialogs are answered; the callers read the file straight afterwards.
        // A failed QVERIFY in here leaves only the handler.
        whenModal([name, answer](QWidget* modal) {
            auto* dialog = qobject_cast<DiaAddScj*>(modal);
            QVERIFY(dialog);
            QCOMPARE(dialog->name(), QStringLiteral("起始页"));
            dialog->nameEdit()->setText(name);
            if (answer != QMessageBox::NoButton) {
                // Set up before accept(), since accepting the name is what brings up the question.
                whenModal([answer](QWidget* next) {
                    auto* box = qobject_cast<QMessageBox*>(next);
                    QVERIFY(box);
                    QCOMPARE(box->text(), QStringLiteral("网址已经收藏，覆盖吗？"));
                    box->button(answer)->click();
                });
            }
            dialog->accept();
        });
        frame->runCommand(ID_ADD_FAVOURITE);
    };
    const auto readAll = [] {
        QFile file("scj.txt");
        file.open(QIODevice::ReadOnly);
        return file.readAll();
    };

    // The address is not in the file yet, so no question is expected and none is prepared for.
    addWithName(QStringLiteral("第一个"), QMessageBox::NoButton);
    const QByteArray afterAdd = readAll();
    QVERIFY(afterAdd.startsWith("old\r\r\nhttp://old.test/\r\r\n"));
    QVERIFY(afterAdd.endsWith(server->url("/start.html").toLatin1() + "\r\r\n"));

    // Same address, other name: refusing to overwrite must leave the file byte for byte as it was.
    addWithName(QStringLiteral("第二个"), QMessageBox::Cancel);
    QCOMPARE(readAll(), afterAdd);

    // Overwriting renames the entry in its place. The menu below still has two items, with the new
    // name second.
    addWithName(QStringLiteral("改名"), QMessageBox::Ok);
    frame->runCommand(ID_OPEN_FAVOURITES);
    QMenu* menu = frame->popupMenu(POPUP_FAVOURITES);
    QTRY_VERIFY(menu->isVisible());
    QCOMPARE(menu->actions().size(), 2);
    QCOMPARE(menu->actions()[1]->text(), QStringLiteral("改名"));
    menu->hide();

    // Moves to another page first, so that opening the favourite is a real change of address.
    QVERIFY(load(view, server->url("/popup.html")));
    // Starts listening before the command, so the end of the load cannot be missed.
    QSignalSpy finished(view, &QWebEngineView::loadFinished);
    // Commands count from the first favourite, so this is the second entry, the start page.
    frame->runCommand(ID_FAVOURITE_FIRST + 1);
    QVERIFY(finished.wait(loadTimeout));
    QCOMPARE(view->url(), QUrl(server->url("/start.html")));
    QCOMPARE(frame->history().first(), server->url("/start.html"));
}

// QTest runs the test once for each row. The message column may hold just a part of the text, as
// it does for the emoji row.
void FavouritesMenuTest::unstorableFavouriteNameIsRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("message");
    // An empty name would end the list when the file is read back; GBK holds no emoji.
    QTest::newRow("empty") << QStringLiteral("   ") << QStringLiteral("收藏名称不能为空。");
    QTest::newRow("emoji") << QStringLiteral("书签😀") << QStringLiteral("表情符号");
}

void FavouritesMenuTest::unstorableFavouriteNameIsRefused()
{
    QFETCH(QString, name);
    QFETCH(QString, message);
    QFile::remove("scj.txt");
    QString shown;
    // The second handler is set up after accept() has returned, so the test counts on the message
    // opening only later, once the name dialog is done.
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
    // A refusal must not even leave an empty file behind.
    QVERIFY(!QFile::exists("scj.txt"));
}

void FavouritesMenuTest::unwritableFavouritesFileSaysSo()
{
    QFile::remove("scj.txt");
    // A folder in the file's place: it can be neither read nor replaced.
    QVERIFY(QDir().mkdir("scj.txt"));
    QString shown;
    whenModal([&shown](QWidget* modal) {
        // The name offered by the dialog is taken unchanged, so the file is the only thing that
        // can go wrong.
        qobject_cast<DiaAddScj*>(modal)->accept();
        whenModal([&shown](QWidget* box) {
            shown = qobject_cast<QMessageBox*>(box)->text();
            qobject_cast<QMessageBox*>(box)->accept();
        });
    });
    frame->runCommand(ID_ADD_FAVOURITE);
    QVERIFY(shown.contains(QStringLiteral("scj.txt")));
    // rmdir() succeeds only on an empty folder, so this also shows that nothing was written into
    // it. It clears the way for the next test, which needs a file of that name.
    QVERIFY(QDir().rmdir("scj.txt"));
}

void FavouritesMenuTest::sixtyFifthFavouriteIsListedButCannotBeChosen()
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
    // Index 63 is the sixty-fourth entry, the last that can be chosen.
    QVERIFY(items[63]->isEnabled());
    QVERIFY(!items[64]->isEnabled());
    QCOMPARE(items[64]->text(), QStringLiteral("name64"));
    menu->hide();

    // Without favourites the menu still opens, saying so.
    QFile::remove("scj.txt");
    // The same menu object is filled anew each time it opens. The actions fetched above belong to
    // the earlier filling and are not used again.
    frame->runCommand(ID_OPEN_FAVOURITES);
    QCOMPARE(menu->actions().size(), 1);
    QVERIFY(!menu->actions().first()->isEnabled());
    QTRY_VERIFY(menu->isVisible());
    menu->hide();
}

void FavouritesMenuTest::scriptFavouritesAreGreyedAndNeverRun()
{
    QFile file("scj.txt");
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The script would change the page title to "ran", which is how the check on the title below
    // would notice it.
    file.write("news\r\r\njavascript:document.title='ran'\r\r\nsite\r\r\nhttp://site.test/\r\r\n");
    file.close();
    CbrowserView* view = activeView();
    QVERIFY(load(view, server->url("/start.html")));
    frame->runCommand(ID_OPEN_FAVOURITES);
    QMenu* menu = frame->popupMenu(POPUP_FAVOURITES);
    const QList<QAction*> items = menu->actions();
    QCOMPARE(items.size(), 2);
    QVERIFY(!items[0]->isEnabled());
    // A remark in full-width brackets follows the name; its wording is left open.
    QVERIFY(items[0]->text().startsWith(QStringLiteral("news（")));
    QVERIFY(items[1]->isEnabled());
    menu->hide();
    // Greying only stops a click in the menu. The command can still be sent directly, so it has to
    // refuse by itself.
    frame->runCommand(ID_FAVOURITE_FIRST);
    // There is no signal for a script that did not run, so it is given time to show an effect.
    QTest::qWait(300);
    QCOMPARE(view->title(), QStringLiteral("起始页"));

    // Adding the page of a data: address is refused before anything is asked.
    QVERIFY(load(view, "data:text/html,<title>inline</title>"));
    QString said;
    // The first modal window must already be the message. Were the name dialog to open instead,
    // the cast would give null and the check would fail.
    whenModal([&said](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        said = box->text();
        box->accept();
    });
    frame->runCommand(ID_ADD_FAVOURITE);
    QTRY_VERIFY(!said.isEmpty());
    QVERIFY(said.contains("data:"));
    QFile after("scj.txt");
    QVERIFY(after.open(QIODevice::ReadOnly));
    // The file written at the start is still there, so this looks for an added entry, not for a
    // missing file.
    QVERIFY(!after.readAll().contains("data:"));
}

QTEST_MAIN(FavouritesMenuTest)
#include "test_favourites.moc"
