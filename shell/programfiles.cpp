#include "shell/programfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

QString ProgramFiles::path(const QString& name)
{
    return pathFrom(QCoreApplication::applicationDirPath(), name);
}

QString ProgramFiles::pathFrom(const QString& programFolder, const QString& name)
{
    const QDir folder(programFolder);
    const QString besideProgram = folder.filePath(name);
    if (QFileInfo::exists(besideProgram))
        return besideProgram;
    // The install rules put the data folder at this path from the programs' folder.
    const QString installed
        = QDir::cleanPath(folder.filePath(QStringLiteral(VELMORA_DATA_FROM_PROGRAMS "/") + name));
    if (QFileInfo::exists(installed))
        return installed;
    return besideProgram;
}
