#pragma once

#include <QString>
#include <QStringList>

// The most recently used story files (4 entries), kept in the application's settings.
class RecentFiles {
public:
    static constexpr int kEntries = 4;

    static QStringList list();
    // Moves path to the front; the oldest entry drops off.
    static void add(const QString& path);
    static void remove(const QString& path);

private:
    static void store(const QStringList& paths);
};
