/*
 * Holds one action per command id and builds the frame's menus from them. The constructor first
 * fills the actions from the table of texts and icons, then puts them into the menus; action()
 * creates whatever id is asked for first. A triggered action only reports its id to the run
 * callback given by the owner, and updateAll asks another callback for the state of each id. As a
 * menu and any other place that asks for an id get the same action, one update reaches them all.
 * Items made elsewhere, such as favourites, join through addItem and leave through forgetItem.
 */
#include "shell/framecommands.h"

#include "commands/commandids.h"
#include "commands/writingmenu.h"

#include <QAction>
#include <QKeySequence>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <QStyle>
#include <QWidget>
#include <QtMath>

#include <cmath>

namespace {

// One row per command. SP_CustomBase stands for "no standard icon", and checkable decides whether
// updateAll passes the checked state on.
struct CommandText {
    int id;
    const char* menuText;
    const char* toolTip;
    QStyle::StandardPixmap icon;
    bool checkable;
};

// Menu texts, tooltips and icons of the frame's commands (the writing menu's come with it).
const CommandText commandTexts[] = {
    { ID_MAIN_MENU, "主菜单", "主菜单", QStyle::SP_FileDialogListView, false },
    { ID_GO_BACK, "后退", "后退", QStyle::SP_ArrowBack, false },
    { ID_GO_FORWARD, "前进", "前进", QStyle::SP_ArrowForward, false },
    { ID_NEW_WINDOW_NAVIGATE, "开新窗口并导航", "开新窗口并导航", QStyle::SP_FileDialogNewFolder,
        false },
    { ID_REFRESH, "刷新", "刷新", QStyle::SP_BrowserReload, false },
    { ID_STOP, "停止", "停止", QStyle::SP_BrowserStop, false },
    { ID_HOME_PAGE, "官网主页", "主页", QStyle::SP_DirHomeIcon, false },
    { ID_OPEN_FAVOURITES, "打开收藏夹", "打开收藏夹", QStyle::SP_DirOpenIcon, false },
    { ID_ADD_FAVOURITE, "加入收藏夹", "加入收藏夹", QStyle::SP_DialogSaveButton, false },
    { ID_EDIT_FAVOURITES, "编辑收藏夹", "编辑收藏夹", QStyle::SP_CustomBase, false },
    { ID_FORBID_NEW_WINDOWS, "禁止衍生新窗口", "禁止衍生新窗口", QStyle::SP_CustomBase, true },
    { ID_ALLOW_NEW_WINDOWS, "允许衍生新窗口", "允许衍生新窗口", QStyle::SP_CustomBase, true },
    { ID_BLOCK_IMAGES, "屏蔽图片", "屏蔽图片", QStyle::SP_CustomBase, true },
    { ID_BLOCK_SCRIPTS, "屏蔽脚本", "屏蔽脚本", QStyle::SP_CustomBase, true },
    { ID_BLOCK_JAVA, "屏蔽Java ", "屏蔽Java", QStyle::SP_CustomBase, true },
    { ID_BLOCK_ACTIVEX, "屏蔽活动对象", "屏蔽活动对象", QStyle::SP_CustomBase, true },
    { ID_FULL_SCREEN, "全屏显示", "全屏显示", QStyle::SP_TitleBarMaxButton, false },
    { ID_WINDOW_CASCADE, "层叠窗口", "层叠窗口", QStyle::SP_FileDialogDetailedView, false },
    { ID_WINDOW_TILE_HORZ, "平铺窗口（垂直）", "平铺窗口（垂直）", QStyle::SP_CustomBase, false },
    { ID_WINDOW_TILE_VERT, "平铺窗口（水平）", "平铺窗口（水平）", QStyle::SP_CustomBase, false },
    { ID_HELP_DOCUMENT, "帮助及免责声明", "帮助文档", QStyle::SP_DialogHelpButton, false },
    { ID_APP_ABOUT, "关于 Velmora写作助手...", "关于", QStyle::SP_CustomBase, false },
    { ID_APP_EXIT, "退出(&X)", "退出", QStyle::SP_CustomBase, false },
    { ID_CLOSE_PAGE, "关闭当前网页", "关闭当前网页", QStyle::SP_DialogCloseButton, false },
    { ID_SHOW_WRITING_PANEL, "显示写作面板", "写作面板", QStyle::SP_CustomBase, true },
    { ID_WINDOW_CLOSE_BUTTON, "X", "关闭", QStyle::SP_TitleBarCloseButton, false },
    { ID_WINDOW_MAXIMIZE_BUTTON, "口", "最大化", QStyle::SP_TitleBarMaxButton, false },
    { ID_WINDOW_MINIMIZE_BUTTON, "_", "最小化", QStyle::SP_TitleBarMinButton, false },
    { ID_FILE_NEW, "新建浏览窗口", "新建浏览窗口", QStyle::SP_CustomBase, false },
    { ID_FILE_OPEN, "打开文件", "打开文件", QStyle::SP_CustomBase, false },
    { ID_FILE_SAVE, "保存", "保存", QStyle::SP_CustomBase, false },
    { ID_FILE_PRINT, "打印", "打印", QStyle::SP_CustomBase, false },
};

// Ten corners 36 degrees apart, alternating between the outer and inner radius. The start at -90
// degrees points up because y grows downwards: with centre (16, 17) and radii 14 and 6, the first
// corner is (16, 3) and the second about (19.5, 12.1).
QPolygonF starShape(const QPointF& centre, qreal outer, qreal inner)
{
    QPolygonF star;
    for (int i = 0; i < 10; ++i) {
        const qreal radius = i % 2 ? inner : outer;
        const qreal angle = qDegreesToRadians(-90.0 + 36.0 * i);
        star << centre + QPointF(radius * std::cos(angle), radius * std::sin(angle));
    }
    return star;
}

// Pictures for the buttons the style has nothing recognisable for (home, favourites, help),
// drawn at twice the button size. A null icon for every other command.
QIcon drawnIcon(int id)
{
    // This list and the switch below must name the same ids. An id let through without a case
    // would get a fully transparent picture, which is not a null icon and so would hide the
    // style's icon in buildActions.
    if (id != ID_HOME_PAGE && id != ID_OPEN_FAVOURITES && id != ID_ADD_FAVOURITE
        && id != ID_HELP_DOCUMENT)
        return QIcon();
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor outline(60, 60, 90);
    painter.setPen(QPen(outline, 1.5));
    switch (id) {
    case ID_HOME_PAGE:
        painter.setBrush(QColor(200, 70, 60));
        // The roof, whose lower edge at y = 16 is the top of the wall drawn next.
        painter.drawPolygon(QPolygonF({ QPointF(2, 16), QPointF(16, 3), QPointF(30, 16) }));
        painter.setBrush(QColor(240, 230, 200));
        painter.drawRect(QRectF(7, 16, 18, 13));
        painter.setBrush(QColor(120, 80, 50));
        // The door is centred on x = 16 and ends at y = 29, level with the bottom of the wall (16
        // + 13).
        painter.drawRect(QRectF(13.5, 20, 5, 9));
        break;
    case ID_OPEN_FAVOURITES:
        painter.setBrush(QColor(250, 200, 40));
        painter.drawPolygon(starShape(QPointF(16, 17), 14, 6));
        break;
    case ID_ADD_FAVOURITE:
        painter.setBrush(QColor(250, 200, 40));
        // Smaller than the plain star and moved up and left, which leaves the lower right corner
        // to the green plus centred on (24, 24).
        painter.drawPolygon(starShape(QPointF(13, 15), 12, 5));
        painter.setPen(QPen(QColor(30, 140, 50), 4));
        painter.drawLine(QPointF(24, 18), QPointF(24, 30));
        painter.drawLine(QPointF(18, 24), QPointF(30, 24));
        break;
    case ID_HELP_DOCUMENT: {
        painter.setBrush(QColor(50, 110, 200));
        painter.drawEllipse(QRectF(2, 2, 28, 28));
        QFont font;
        // Set in pixels, not points, so that the mark fits the 28-pixel circle whatever the
        // screen's resolution.
        font.setPixelSize(22);
        font.setBold(true);
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRectF(2, 2, 28, 28), Qt::AlignCenter, QStringLiteral("?"));
        break;
    }
    default:
        break;
    }
    // The painter has to let go of the pixmap before the icon takes its copy.
    painter.end();
    return QIcon(pixmap);
}

} // namespace

// Actions come before menus so that the table's texts and icons are in place first; the writing
// menu then sets its own texts on the actions it asks for.
FrameCommands::FrameCommands(QWidget* owner, std::function<void(int)> run)
    : QObject(owner)
    , m_pOwner(owner)
    , m_run(std::move(run))
{
    buildActions();
    buildMenus();
}

void FrameCommands::buildActions()
{
    for (const CommandText& text : commandTexts) {
        QAction* command = action(text.id);
        command->setText(QString::fromUtf8(text.menuText));
        command->setToolTip(QString::fromUtf8(text.toolTip));
        command->setStatusTip(QString::fromUtf8(text.toolTip));
        command->setCheckable(text.checkable);
        // A drawn picture wins over the style's icon; a command with neither stays text only.
        const QIcon drawn = drawnIcon(text.id);
        if (!drawn.isNull())
            command->setIcon(drawn);
        else if (text.icon != QStyle::SP_CustomBase)
            command->setIcon(m_pOwner->style()->standardIcon(text.icon));
        // The icons are meant for buttons; menus show the text alone.
        command->setIconVisibleInMenu(false);
    }
    // The toolbar button shows its own caption; the menu item says what it does.
    action(ID_SHOW_WRITING_PANEL)->setIconText(QStringLiteral("写作面板"));
    const QList<QPair<int, QList<QKeySequence>>> accelerators = {
        { ID_FILE_NEW, { QKeySequence(Qt::CTRL | Qt::Key_N) } },
        { ID_FILE_OPEN, { QKeySequence(Qt::CTRL | Qt::Key_O) } },
        { ID_FILE_SAVE, { QKeySequence(Qt::CTRL | Qt::Key_S) } },
        { ID_FILE_PRINT, { QKeySequence(Qt::CTRL | Qt::Key_P) } },
    };
    for (const auto& [id, keys] : accelerators) {
        QAction* command = action(id);
        command->setShortcuts(keys);
        command->setShortcutContext(Qt::WindowShortcut);
        // A shortcut works only while its action belongs to a widget. The main menu does not hold
        // these four, so they are attached to the owner, whose window then answers to the keys.
        m_pOwner->addAction(command);
    }
}

// Returns the action registered for the id, creating it on first use, so it never returns null. A
// new action has no text yet and belongs to this object.
QAction* FrameCommands::action(int id)
{
    QAction* command = m_actions.value(id, nullptr);
    if (command)
        return command;
    command = new QAction(this);
    command->setData(id);
    // Disabled until updateAll has asked for its state, so a command cannot run before that.
    command->setEnabled(false);
    connect(command, &QAction::triggered, this, [this, id] { m_run(id); });
    m_actions.insert(id, command);
    return command;
}

void FrameCommands::buildMenus()
{
    auto* mainMenu = new QMenu(QStringLiteral("主菜单"), m_pOwner);
    auto* favouritesMenu = new QMenu(QStringLiteral("打开收藏夹"), m_pOwner);
    auto* imageSearch = new QMenu(QStringLiteral("相似图片（人脸）搜索"), m_pOwner);
    auto* writingMenu = new QMenu(QStringLiteral("写作菜单"), m_pOwner);
    // The order is what popupMenu counts by: 0 is the main menu, 1 the favourites, 2 the image
    // search, 3 the writing menu. Moving an entry changes which menu a caller gets for its
    // position.
    m_popupMenus = { mainMenu, favouritesMenu, imageSearch, writingMenu };

    mainMenu->addAction(action(ID_SHOW_WRITING_PANEL));
    mainMenu->addSeparator();
    // The very menu that popupMenu returns for position 1, so items put into it show up both here
    // and when it is opened by itself.
    mainMenu->addMenu(favouritesMenu);
    mainMenu->addAction(action(ID_ADD_FAVOURITE));
    mainMenu->addAction(action(ID_EDIT_FAVOURITES));
    mainMenu->addSeparator();
    mainMenu->addAction(action(ID_FORBID_NEW_WINDOWS));
    mainMenu->addAction(action(ID_ALLOW_NEW_WINDOWS));
    mainMenu->addSeparator();
    for (int id : { ID_BLOCK_IMAGES, ID_BLOCK_SCRIPTS, ID_BLOCK_JAVA, ID_BLOCK_ACTIVEX })
        mainMenu->addAction(action(id));
    mainMenu->addSeparator();
    mainMenu->addAction(action(ID_FULL_SCREEN));
    mainMenu->addSeparator();
    for (int id : { ID_WINDOW_CASCADE, ID_WINDOW_TILE_HORZ, ID_WINDOW_TILE_VERT })
        mainMenu->addAction(action(id));
    mainMenu->addSeparator();
    mainMenu->addAction(action(ID_HELP_DOCUMENT));
    mainMenu->addAction(action(ID_HOME_PAGE));
    mainMenu->addAction(action(ID_APP_ABOUT));
    mainMenu->addSeparator();
    mainMenu->addAction(action(ID_APP_EXIT));

    // The writing menu is laid out by fillWritingMenu, which gets its actions from this callback.
    // They land in the same table as the others and so run and update the same way; a text given
    // here replaces one set by buildActions.
    fillWritingMenu(writingMenu, [this](int id, const QString& text) {
        QAction* command = action(id);
        command->setText(text);
        command->setToolTip(text);
        command->setStatusTip(text);
        return command;
    });
}

QMenu* FrameCommands::popupMenu(int position) const
{
    // Valid positions run from 0 to 3; others give null.
    if (position < 0 || position >= m_popupMenus.size())
        return nullptr;
    return m_popupMenus[position];
}

// Registers an action made elsewhere, replacing an earlier entry for the id. Ownership stays with
// the caller, who must call forgetItem before deleting the item, or updateAll would reach a dead
// pointer.
void FrameCommands::addItem(int id, QAction* item)
{
    m_actions.insert(id, item);
}

void FrameCommands::forgetItem(int id, QAction* item)
{
    // Removes the entry only while it still points to this item, so a late call for an old item
    // cannot drop a newer one under the same id.
    if (m_actions.value(id) == item)
        m_actions.remove(id);
}

// The callback must not add or forget commands, as that would change the table while the loop
// walks it.
void FrameCommands::updateAll(const std::function<void(int, bool&, bool&)>& update)
{
    for (auto it = m_actions.cbegin(); it != m_actions.cend(); ++it) {
        // Both answers start as false, so an id the callback leaves alone ends up greyed and
        // unchecked.
        bool enabled = false;
        bool checked = false;
        update(it.key(), enabled, checked);
        it.value()->setEnabled(enabled);
        if (it.value()->isCheckable())
            it.value()->setChecked(checked);
    }
}
