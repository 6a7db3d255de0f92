#pragma once

#include <QObject>

class CommandHandler;
class QMenu;
class QToolButton;
class SyncActions;
class VersionActions;

// The writing menu that the button 其他 pops up: the main frame's when the panel is docked
// there, else one of the panel's own whose items run the commands on the panel. Either way the
// version, book and editor commands and 同步 are added to it.
class PanelMenu : public QObject {
    Q_OBJECT

public:
    PanelMenu(
        CommandHandler& commands, VersionActions& versions, SyncActions& sync, QToolButton* button);

    // menu nullptr: the panel's own.
    void setMenu(QMenu* menu);
    void popUp();

private:
    QMenu* buildOwnMenu(CommandHandler& commands);

    VersionActions& m_versions;
    SyncActions& m_sync;
    QToolButton* m_pButton;
    QMenu* m_pOwnMenu;
    QMenu* m_pMenu;
};
