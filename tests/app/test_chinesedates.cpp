// The open dialog's date column, as the window shows it: in Chinese even when the user's locale
// is English. A program of its own, since Qt reads the locale once per process.
#include "app/velmora/chinesedates.h"

#include <QApplication>
#include <QDateTime>
#include <QEventLoop>
#include <QFile>
#include <QFileSystemModel>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

int main(int argc, char** argv)
{
    qputenv("LC_ALL", "en_US.UTF-8");
    ChineseDates::apply();
    QApplication application(argc, argv);

    QTemporaryDir folder;
    const QString story = folder.filePath(QStringLiteral("故事.db"));
    QFile file(story);
    if (!file.open(QIODevice::WriteOnly))
        return 1;
    file.setFileTime(
        QDateTime(QDate(2026, 12, 18), QTime(17, 42)), QFileDevice::FileModificationTime);
    file.close();

    QFileSystemModel model;
    model.setRootPath(folder.path());
    QEventLoop wait;
    QObject::connect(&model, &QFileSystemModel::directoryLoaded, &wait, &QEventLoop::quit);
    QTimer::singleShot(10000, &wait, &QEventLoop::quit);
    wait.exec();
    const QString shown = model.data(model.index(story, 3)).toString();
    if (!shown.startsWith(QStringLiteral("2026/12/18"))) {
        std::fprintf(stderr, "FAIL: the date column shows \"%s\"\n", qPrintable(shown));
        return 1;
    }
    // The user's numbers stay theirs.
    if (qgetenv("LANG") != "en_US.UTF-8") {
        std::fprintf(stderr, "FAIL: the user's other categories were not kept\n");
        return 1;
    }
    std::printf("the date column shows %s\n", qPrintable(shown));
    return 0;
}
