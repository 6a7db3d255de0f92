// The update check against the test's server, as the running program shows it.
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

// Starts the program with its update check switched on and verifies the message box that announces
// a new version. The test's own server answers the check, so the address in the message carries
// that server's port. The box is modal, so a handler is set up first to read and close it, and the
// test then waits for the text it captured.
class UpdateMessageTest : public ShellTest {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void updateCheckTellsAboutANewVersion();
};

void UpdateMessageTest::initTestCase()
{
    ShellFixture::Options options;
    options.updateCheck = true;
    // The message may come before the start page is shown.
    options.settle = false;
    QVERIFY(startProgram(options));
}

void UpdateMessageTest::cleanupTestCase()
{
    stopProgram();
}

void UpdateMessageTest::updateCheckTellsAboutANewVersion()
{
    QString shown;
    // A failed check in here leaves only the lambda, not the test; the text then stays empty and
    // the wait below fails too.
    whenModal([&shown](QWidget* modal) {
        auto* box = qobject_cast<QMessageBox*>(modal);
        QVERIFY(box);
        shown = box->text();
        box->accept();
    });
    QTRY_VERIFY_WITH_TIMEOUT(!shown.isEmpty(), loadTimeout);
    // The configured port is part of the address.
    QCOMPARE(shown,
        QStringLiteral("有新的版本，请到官网http://127.0.0.1:%1/下载").arg(server->serverPort()));
    // Exactly one request shows that the server was really asked, and asked once.
    QCOMPARE(server->requestCount("/software/update.xml"), 1);
}

QTEST_MAIN(UpdateMessageTest)
#include "test_update.moc"
