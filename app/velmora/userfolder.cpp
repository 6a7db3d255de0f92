#include "app/velmora/userfolder.h"

#include "app/userfolder/userfolderpath.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Favourites, logs and the configuration are nobody else's business: a new folder is the user's
// alone. The default folder is closed as well when an earlier run left it readable for others; a
// folder the user named in $VELMORA_HOME keeps the permissions the user gave it.
bool makePrivate(const QString& folder, bool closeExisting)
{
    const QByteArray name = QFile::encodeName(folder);
    if (::mkdir(name.constData(), 0700) == 0)
        return true;
    if (errno != EEXIST)
        return false;
    struct stat info;
    if (::stat(name.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return false;
    if (!closeExisting || info.st_uid != ::geteuid() || (info.st_mode & 077) == 0)
        return true;
    return ::chmod(name.constData(), 0700) == 0;
}

} // namespace

QString UserFolder::path()
{
    return QString::fromLocal8Bit(UserFolderPath::get());
}

bool UserFolder::enter(QString& error)
{
    const QString folder = path();
    const QString parent = QFileInfo(folder).absolutePath();
    const bool chosen = !qEnvironmentVariableIsEmpty("VELMORA_HOME");
    if (!QDir().mkpath(parent) || !makePrivate(folder, !chosen)) {
        error = QStringLiteral("无法创建用户文件夹：%1").arg(folder);
        return false;
    }
    if (!QDir::setCurrent(folder)) {
        error = QStringLiteral("无法进入用户文件夹：%1").arg(folder);
        return false;
    }
    return true;
}
