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
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QToolButton>

class DownloadTest : public ShellTest {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void downloadAsksWhereToKeepTheFile();
};

void DownloadTest::initTestCase()
{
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
    QTimer poll;
    poll.setInterval(20);
    connect(&poll, &QTimer::timeout, this, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        asked = true;
        poll.stop();
        dialog->selectFile(target);
        static_cast<QDialog*>(dialog)->accept();
    });
    poll.start();
    QTRY_VERIFY(activeView());
    activeView()->setUrl(QUrl(server->url("/notes.bin")));
    QTRY_VERIFY_WITH_TIMEOUT(asked, loadTimeout);
    const auto content = [target] {
        QFile saved(target);
        return saved.open(QIODevice::ReadOnly) ? saved.readAll() : QByteArray();
    };
    QTRY_COMPARE_WITH_TIMEOUT(content(), QByteArray("chapter notes"), loadTimeout);
}

QTEST_MAIN(DownloadTest)
#include "test_downloads.moc"
