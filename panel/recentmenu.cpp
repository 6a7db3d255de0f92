/*
 * Rebuilds its items from RecentFiles each time it is about to show and emits openRequested with
 * the path chosen.
 */
#include "panel/recentmenu.h"

#include "panel/recentfiles.h"

RecentMenu::RecentMenu(QWidget* parent)
    : QMenu(parent)
{
    setObjectName(QStringLiteral("recent"));
    connect(this, &QMenu::aboutToShow, this, &RecentMenu::fill);
}

void RecentMenu::fill()
{
    clear();
    const QStringList paths = RecentFiles::list();
    if (paths.isEmpty()) {
        // A disabled line keeps an empty list from popping up as a blank menu.
        addAction(QStringLiteral("（没有最近打开的作品）"))->setEnabled(false);
        return;
    }
    int number = 1;
    for (const QString& path : paths) {
        const QString caption = QStringLiteral("&%1 %2").arg(number++).arg(path);
        // path is captured by copy, because the list it comes from is gone when the item is
        // clicked.
        connect(addAction(caption), &QAction::triggered, this,
            [this, path] { emit openRequested(path); });
    }
}
