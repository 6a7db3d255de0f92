#include "shell/shellsettings.h"

#include "framework/tovask.h"
#include "shell/startaddress.h"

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
