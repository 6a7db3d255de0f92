#include "commands/programsettings.h"
#include "shell/shellsettings.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

QByteArray readAll(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

} // namespace

TEST(DefaultConfig, NamesEveryKeyTheProgramReadsAsKeyValuePairs)
{
    const QList<QByteArray> words = ShellSettings::defaultConfigText().simplified().split(' ');
    ASSERT_EQ(words.size(), 6);
    EXPECT_EQ(words[0], "/config/system/log");
    EXPECT_EQ(words[1], "true");
    EXPECT_EQ(words[2], "/config/update/host");
    EXPECT_EQ(words[3], ShellSettings::defaultVendorHost().toUtf8());
    EXPECT_EQ(words[4], "/config/update/port");
    EXPECT_EQ(words[5], "80");
}

TEST(DefaultConfig, IsWrittenOnlyWhereNoneExists)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString path = folder.filePath("config.txt");
    QString error;
    ASSERT_TRUE(ShellSettings::writeDefaultConfig(path, error)) << error.toStdString();
    EXPECT_EQ(readAll(path), ShellSettings::defaultConfigText());

    QFile own(path);
    ASSERT_TRUE(own.open(QIODevice::WriteOnly | QIODevice::Truncate));
    own.write("/config/update/port 8080\n");
    own.close();
    EXPECT_TRUE(ShellSettings::writeDefaultConfig(path, error));
    EXPECT_EQ(readAll(path), QByteArray("/config/update/port 8080\n"));
}

TEST(DefaultConfig, UnwritablePlaceIsReported)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // A plain file where the folder should be cannot be written into, not even by root.
    QFile blocker(folder.filePath("home"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    QString error;
    EXPECT_FALSE(ShellSettings::writeDefaultConfig(folder.filePath("home/config.txt"), error));
    EXPECT_TRUE(error.contains("config.txt")) << error.toStdString();
}

TEST(ShellSettingsTest, EverySettingIsAnIniFileInTheUserFolder)
{
    QTemporaryDir home;
    ShellSettings::keepSettingsIn(home.path());
    QCoreApplication::setOrganizationName(QStringLiteral("velmora"));
    QCoreApplication::setApplicationName(QStringLiteral("velmora"));
    // The program's own (recent files, window state) sit in the folder itself, and Qt's dialogs',
    // which Qt keeps in its native format: on this platform a file of the same INI syntax.
    const ProgramSettings own;
    EXPECT_EQ(own.format(), QSettings::IniFormat);
    EXPECT_EQ(own.fileName(), home.filePath("velmora.ini"));
    const QSettings dialogs(QSettings::UserScope, QStringLiteral("QtProject"));
    for (const QSettings* settings : { static_cast<const QSettings*>(&own), &dialogs })
        EXPECT_TRUE(settings->fileName().startsWith(home.path() + "/"))
            << settings->fileName().toStdString();
}

// An earlier version's settings, in a folder named after the organisation, are moved over once
// and the emptied folder goes; settings already in their place are never overwritten.
TEST(ShellSettingsTest, EarlierSettingsAreMovedIntoTheProgramsFileOnce)
{
    QTemporaryDir home;
    const QString oldFolder = home.filePath(QStringLiteral("应用程序向导生成的本地应用程序"));
    ASSERT_TRUE(QDir().mkpath(oldFolder));
    QSettings(oldFolder + "/velmora.ini", QSettings::IniFormat)
        .setValue("Recent File List/File1", "/stories/old.db");

    ShellSettings::keepSettingsIn(home.path());
    EXPECT_EQ(ProgramSettings().value("Recent File List/File1").toString(), "/stories/old.db");
    EXPECT_FALSE(QFileInfo::exists(oldFolder));

    ASSERT_TRUE(QDir().mkpath(oldFolder));
    QSettings(oldFolder + "/velmora.ini", QSettings::IniFormat)
        .setValue("Recent File List/File1", "/stories/older.db");
    ShellSettings::keepSettingsIn(home.path());
    EXPECT_EQ(ProgramSettings().value("Recent File List/File1").toString(), "/stories/old.db");
    EXPECT_TRUE(QFileInfo::exists(oldFolder + "/velmora.ini"));
}
