/*
 * Reads the shell's values from the framework's settings, converting them to Qt types, and
 * prepares the files they live in. The home page is put together from host and port, and a first
 * configuration from the default host. keepSettingsIn() redirects QSettings and then brings an
 * older file over.
 */
#include "shell/shellsettings.h"

#include "commands/programsettings.h"
#include "framework/settings.h"
#include "shell/startaddress.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>

QString ShellSettings::startAddress()
{
    const QString configured = QString::fromStdString(Settings::browserStart.Value());
    if (!configured.isEmpty())
        return configured;
    return QString::fromLatin1(StartAddress::builtIn());
}

QString ShellSettings::vendorHost()
{
    return QString::fromStdString(Settings::updateHost.Value());
}

int ShellSettings::vendorPort()
{
    return static_cast<int>(Settings::updatePort.Value());
}

int ShellSettings::updateCheckDelayMs()
{
    return static_cast<int>(Settings::updateDelay.Value());
}

QString ShellSettings::homePage()
{
    const int port = vendorPort();
    const QString portText = port == 80 ? QString() : QStringLiteral(":%1").arg(port);
    return QStringLiteral("http://") + vendorHost() + portText + QStringLiteral("/");
}

QString ShellSettings::defaultVendorHost()
{
    return QString::fromStdString(Settings::updateHost.Default());
}

QByteArray ShellSettings::defaultConfigText()
{
    // One key and its value per line; the configuration has no comments.
    return QByteArrayLiteral("/config/system/log true\n") + "/config/update/host "
        + defaultVendorHost().toUtf8() + "\n" + "/config/update/port 80\n";
}

bool ShellSettings::writeDefaultConfig(const QString& path, QString& error)
{
    // An existing file is never overwritten, whatever it holds.
    if (QFileInfo::exists(path))
        return true;
    QSaveFile file(path);
    // QSaveFile writes to a temporary file that takes the real name only on commit(), so a failure
    // at any of the three steps leaves no half-written configuration.
    if (!file.open(QIODevice::WriteOnly) || file.write(defaultConfigText()) < 0 || !file.commit()) {
        error = QStringLiteral("无法写入设置文件“%1”：%2")
                    .arg(QFileInfo(path).absoluteFilePath(), file.errorString());
        return false;
    }
    return true;
}

void ShellSettings::keepSettingsIn(const QString& folder)
{
    // Applies to QSettings objects made without a format. Paths set here do not reach objects that
    // exist already, so this belongs before the first of them.
    QSettings::setDefaultFormat(QSettings::IniFormat);
    for (const QSettings::Format format : { QSettings::IniFormat, QSettings::NativeFormat }) {
        QSettings::setPath(format, QSettings::UserScope, folder);
        // The system-wide fallback would be shared by every user folder as well.
        QSettings::setPath(format, QSettings::SystemScope, folder + QStringLiteral("/system"));
    }
    // Comes before the move, which asks ProgramSettings for the path to move to.
    ProgramSettings::keepIn(folder);
    moveOldSettings(folder);
}

void ShellSettings::moveOldSettings(const QString& folder)
{
    // Earlier versions kept the program's settings in a folder named after the organisation.
    const QString oldFolder = QStringLiteral("应用程序向导生成的本地应用程序");
    const QString oldFile
        = folder + QStringLiteral("/") + oldFolder + QStringLiteral("/velmora.ini");
    // A current file wins over the old one, which then stays where it is, and its folder with it.
    if (QFileInfo::exists(oldFile) && !QFileInfo::exists(ProgramSettings::path()))
        QFile::rename(oldFile, ProgramSettings::path());
    // Removes nothing but an empty folder.
    QDir(folder).rmdir(oldFolder);
}
