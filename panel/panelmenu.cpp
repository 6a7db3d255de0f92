/*
 * Builds the panel's own writing menu once and pops up either that one or a menu supplied through
 * setMenu. Items of the own menu send their command id to the CommandHandler, which must therefore
 * outlive the menu.
 */
#include "panel/panelmenu.h"

#include "commands/commandhandler.h"
#include "commands/writingmenu.h"
#include "panel/syncactions.h"
#include "panel/versionactions.h"

#include <QMenu>
#include <QToolButton>

// buildOwnMenu uses m_versions, m_sync and m_pButton, so these members must stay declared before
// m_pOwnMenu.
PanelMenu::PanelMenu(
    CommandHandler& commands, VersionActions& versions, SyncActions& sync, QToolButton* button)
    : QObject(button)
    , m_versions(versions)
    , m_sync(sync)
    , m_pButton(button)
    , m_pOwnMenu(buildOwnMenu(commands))
    , m_pMenu(m_pOwnMenu)
{
    connect(button, &QToolButton::clicked, this, &PanelMenu::popUp);
}

QMenu* PanelMenu::buildOwnMenu(CommandHandler& commands)
{
    auto* menu = new QMenu(QStringLiteral("写作菜单"), m_pButton->parentWidget());
    fillWritingMenu(menu, [&commands, menu](int id, const QString& text) {
        auto* action = new QAction(text, menu);
        connect(action, &QAction::triggered, menu, [&commands, id] { commands.onCommand(id); });
        return action;
    });
    m_versions.addToMenu(menu);
    m_sync.addToMenu(menu);
    return menu;
}

void PanelMenu::setMenu(QMenu* menu)
{
    // The own menu received the extra commands in buildOwnMenu, so only a foreign menu gets them
    // here.
    m_pMenu = menu ? menu : m_pOwnMenu;
    // The version, book and editor commands act on the panel directly, from any menu.
    if (menu && menu != m_pOwnMenu) {
        m_versions.addToMenu(menu);
        m_sync.addToMenu(menu);
    }
}

void PanelMenu::popUp()
{
    m_pMenu->popup(m_pButton->mapToGlobal(m_pButton->rect().bottomLeft()));
}
