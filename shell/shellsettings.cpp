#include "shell/shellsettings.h"

#include "framework/tovask.h"
#include "shell/startaddress.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QSettings>

namespace {

QString configValue(const char* key)
{
    return QString::fromStdString(Tovask::ConfigHolder::Instance().Get(key)).trimmed();
}

} // namespace

QString ShellSettings::startAddress()
{
    const QString configured = configValue("/config/browser/start");
    if (!configured.isEmpty())
        return configured;
    return QString::fromLatin1(StartAddress::builtIn());
}

QString ShellSettings::vendorHost()
{
    const QString configured = configValue("/config/update/host");
    return configured.isEmpty() ? defaultVendorHost() : configured;
}

int ShellSettings::vendorPort()
{
    bool ok = false;
    const int port = configValue("/config/update/port").toInt(&ok);
    if (!ok || port <= 0 || port > 65535)
        return 80;
    return port;
}

int ShellSettings::updateCheckDelayMs()
{
    bool ok = false;
    const int delay = configValue("/config/update/delay").toInt(&ok);
    if (!ok || delay < 0 || delay > 600000)
        return 8000;
    return delay;
}

QString ShellSettings::homePage()
{
    const int port = vendorPort();
    const QString portText = port == 80 ? QString() : QStringLiteral(":%1").arg(port);
    return QStringLiteral("http://") + vendorHost() + portText + QStringLiteral("/");
}

QString ShellSettings::defaultVendorHost()
{
    return QStringLiteral("www.velmora.cn");
}

QByteArray ShellSettings::defaultConfigText()
{
    // One key and its value per line; the configuration has no comments.
    return QByteArrayLiteral("/config/system/log true\n") + "/config/update/host "
        + defaultVendorHost().toUtf8() + "\n" + "/config/update/port 80\n";
}

bool ShellSettings::writeDefaultConfig(const QString& path, QString& error)
{
    if (QFileInfo::exists(path))
        return true;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(defaultConfigText()) < 0 || !file.commit()) {
        error = QStringLiteral("无法写入设置文件“%1”：%2")
                    .arg(QFileInfo(path).absoluteFilePath(), file.errorString());
        return false;
    }
    return true;
}

void ShellSettings::keepSettingsIn(const QString& folder)
{
    QSettings::setDefaultFormat(QSettings::IniFormat);
    for (const QSettings::Format format : { QSettings::IniFormat, QSettings::NativeFormat }) {
        QSettings::setPath(format, QSettings::UserScope, folder);
        // The system-wide fallback would be shared by every user folder as well.
        QSettings::setPath(format, QSettings::SystemScope, folder + QStringLiteral("/system"));
    }
}
