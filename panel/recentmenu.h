#pragma once

#include <QMenu>

// The list under the button 打开: the story files opened last (RecentFiles), read each time it
// opens, numbered for the keyboard.
class RecentMenu : public QMenu {
    Q_OBJECT

public:
    explicit RecentMenu(QWidget* parent);

signals:
    void openRequested(const QString& path);

private:
    void fill();
};
