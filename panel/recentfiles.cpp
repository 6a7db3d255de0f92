/*
 * Keeps the list of recent story files in the settings, one numbered key per entry with the newest
 * first. Changes read the whole list, edit it in memory and write it back through store.
 */
#include "panel/recentfiles.h"

#include "commands/programsettings.h"

#include <QDir>

namespace {

const char* const kGroup = "Recent File List";

QString entryKey(int index)
{
    // Keys count from 1: index 0 is File1 and index 3 is File4.
    return QStringLiteral("File%1").arg(index + 1);
}

} // namespace

QStringList RecentFiles::list()
{
    ProgramSettings settings;
    settings.beginGroup(QString::fromLatin1(kGroup));
    QStringList paths;
    for (int i = 0; i < kEntries; ++i) {
        const QString path = settings.value(entryKey(i)).toString();
        // Blank entries are skipped, so a gap in the stored keys closes up at the next store.
        if (!path.isEmpty())
            paths << path;
    }
    return paths;
}

void RecentFiles::add(const QString& path)
{
    // add and remove normalise the path alike, so "a/../b.db" and "b.db" match as one entry.
    const QString absolute = QDir::cleanPath(QDir::current().absoluteFilePath(path));
    QStringList paths = list();
    paths.removeAll(absolute);
    paths.prepend(absolute);
    store(paths.mid(0, kEntries));
}

void RecentFiles::remove(const QString& path)
{
    QStringList paths = list();
    paths.removeAll(QDir::cleanPath(QDir::current().absoluteFilePath(path)));
    store(paths);
}

void RecentFiles::store(const QStringList& paths)
{
    ProgramSettings settings;
    settings.beginGroup(QString::fromLatin1(kGroup));
    for (int i = 0; i < kEntries; ++i) {
        // Keys beyond the list are removed; otherwise a shortened list would keep its old last
        // entry.
        if (i < paths.size())
            settings.setValue(entryKey(i), paths[i]);
        else
            settings.remove(entryKey(i));
    }
}
