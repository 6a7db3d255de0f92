#pragma once

#include "commands/commandids.h"

#include <QAction>
#include <QMenu>
#include <QString>

#include <functional>

// Fills the "写作菜单" pop-up with the writing commands, in their order and with their texts.
// actionFor gives the action that runs a command id (the frame's command action, or one the
// panel makes for itself when it stands alone); it is handed the item's text.
inline void fillWritingMenu(
    QMenu* menu, const std::function<QAction*(int id, const QString& text)>& actionFor)
{
    struct Item {
        int id; // 0: a separator
        const char* text;
    };
    static constexpr Item items[] = {
        { ID_SETUP_COMPOSITE, "设置综合视图" },
        { ID_REFRESH_COMPOSITE, "刷新综合视图" },
        { 0, nullptr },
        { ID_COUNT_CHAPTER, "统计当前章字数" },
        { 0, nullptr },
        { ID_EXPORT_STORY, "导出作品" },
    };
    for (const Item& item : items) {
        if (item.id == 0)
            menu->addSeparator();
        else
            menu->addAction(actionFor(item.id, QString::fromUtf8(item.text)));
    }
}
