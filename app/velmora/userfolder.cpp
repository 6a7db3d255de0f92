#include "app/velmora/userfolder.h"

#include <QDir>

QString UserFolder::path()
{
    const QString explicitHome = qEnvironmentVariable("VELMORA_HOME");
    if (!explicitHome.isEmpty())
        return explicitHome;
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty())
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    return dataHome + QStringLiteral("/velmora");
}

bool UserFolder::enter(QString& error)
{
    const QString folder = path();
    if (!QDir().mkpath(folder)) {
        error = QStringLiteral("无法创建用户文件夹：%1").arg(folder);
        return false;
    }
    if (!QDir::setCurrent(folder)) {
        error = QStringLiteral("无法进入用户文件夹：%1").arg(folder);
        return false;
    }
    return true;
}
