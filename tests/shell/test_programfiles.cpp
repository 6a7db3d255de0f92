#include "shell/programfiles.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

namespace {

void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
}

// The layouts of a build (files beside the program) and of an install (<prefix>/bin and
// <prefix>/share/velmora).
TEST(ProgramFiles, BesideTheProgramThenTheInstalledDataFolder)
{
    QTemporaryDir prefix;
    const QString bin = prefix.filePath("bin");
    QDir().mkpath(bin);
    const QString installed = prefix.filePath("share/velmora/help.txt");

    EXPECT_EQ(ProgramFiles::pathFrom(bin, "help.txt"), bin + "/help.txt"); // neither: as before
    touch(installed);
    EXPECT_EQ(ProgramFiles::pathFrom(bin, "help.txt"), installed);
    touch(bin + "/help.txt");
    EXPECT_EQ(ProgramFiles::pathFrom(bin, "help.txt"), bin + "/help.txt");
    EXPECT_EQ(ProgramFiles::pathFrom(bin, "start.html"), bin + "/start.html");
}

} // namespace
