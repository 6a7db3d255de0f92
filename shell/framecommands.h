#pragma once

#include <QHash>
#include <QList>
#include <QObject>

#include <functional>

class QAction;
class QMenu;
class QWidget;

// The main frame's commands as Qt actions: their texts, tooltips, icons and accelerators, and the
// pop-up menus of the menu resource built from them. Every menu item and toolbar button runs
// through one of these actions; triggering one hands its command id to run.
class FrameCommands : public QObject {
    Q_OBJECT

public:
    FrameCommands(QWidget* owner, std::function<void(int)> run);

    // The action of a command id, made (disabled) on first use.
    QAction* action(int id);
    // The pop-ups of the menu resource, by position (POPUP_MAIN_MENU ... POPUP_WRITING_MENU).
    QMenu* popupMenu(int position) const;

    // A menu item made elsewhere (a favourite) takes part in the command updates under id until
    // it is forgotten.
    void addItem(int id, QAction* item);
    void forgetItem(int id, QAction* item);

    // Sets every action's enabled and checked state from update(id, enabled, checked).
    void updateAll(const std::function<void(int, bool&, bool&)>& update);

private:
    void buildActions();
    void buildMenus();

    QWidget* m_pOwner;
    std::function<void(int)> m_run;
    QHash<int, QAction*> m_actions;
    QList<QMenu*> m_popupMenus;
};
