#include "shell/cmainframe.h"

#include "commands/commandids.h"
#include "commands/postedmessage.h"
#include "shell/browsetoolbar.h"
#include "shell/cbrowserapp.h"
#include "shell/cbrowserview.h"
#include "shell/ccancelfulldialog.h"
#include "shell/cchildframe.h"
#include "shell/cdiaprogras.h"
#include "shell/cmsgdiabar.h"
#include "shell/ctitlestatic.h"
#include "shell/diaaddscj.h"
#include "shell/favouritelist.h"
#include "shell/shellsettings.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QDockWidget>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPolygonF>
#include <QScreen>
#include <QShortcut>
#include <QSizeGrip>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QWebEngineDownloadRequest>
#include <QWebEngineProfile>
#include <QWindow>
#include <QtMath>

#include <cmath>

namespace {

CMainFrame* runningFrame = nullptr;

const QString appTitle = QStringLiteral("Velmora写作助手");
const QString favouritesFile = QStringLiteral("scj.txt");

constexpr int frameWidth = 800;
constexpr int frameHeight = 600;
constexpr int historyLimit = 64;
constexpr int commandUpdateInterval = 250;
constexpr int sizingBorder = 4;

struct CommandText {
    int id;
    const char* menuText;
    const char* toolTip;
    QStyle::StandardPixmap icon;
    bool checkable;
};

// Menu texts, tooltips and icons of the frame's commands.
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
    { ID_SETUP_COMPOSITE, "设置综合视图", "设置综合视图", QStyle::SP_CustomBase, false },
    { ID_REFRESH_COMPOSITE, "刷新综合视图", "刷新综合视图", QStyle::SP_CustomBase, false },
    { ID_COUNT_CHAPTER, "统计当前章字数", "统计当前章字数", QStyle::SP_CustomBase, false },
    { ID_EXPORT_STORY, "导出作品", "导出作品", QStyle::SP_CustomBase, false },
    { ID_FILE_NEW, "新建浏览窗口", "新建浏览窗口", QStyle::SP_CustomBase, false },
    { ID_FILE_OPEN, "打开文件", "打开文件", QStyle::SP_CustomBase, false },
    { ID_FILE_SAVE, "保存", "保存", QStyle::SP_CustomBase, false },
    { ID_FILE_PRINT, "打印", "打印", QStyle::SP_CustomBase, false },
};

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
        painter.drawPolygon(QPolygonF({ QPointF(2, 16), QPointF(16, 3), QPointF(30, 16) }));
        painter.setBrush(QColor(240, 230, 200));
        painter.drawRect(QRectF(7, 16, 18, 13));
        painter.setBrush(QColor(120, 80, 50));
        painter.drawRect(QRectF(13.5, 20, 5, 9));
        break;
    case ID_OPEN_FAVOURITES:
        painter.setBrush(QColor(250, 200, 40));
        painter.drawPolygon(starShape(QPointF(16, 17), 14, 6));
        break;
    case ID_ADD_FAVOURITE:
        painter.setBrush(QColor(250, 200, 40));
        painter.drawPolygon(starShape(QPointF(13, 15), 12, 5));
        painter.setPen(QPen(QColor(30, 140, 50), 4));
        painter.drawLine(QPointF(24, 18), QPointF(24, 30));
        painter.drawLine(QPointF(18, 24), QPointF(30, 24));
        break;
    case ID_HELP_DOCUMENT: {
        painter.setBrush(QColor(50, 110, 200));
        painter.drawEllipse(QRectF(2, 2, 28, 28));
        QFont font;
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
    painter.end();
    return QIcon(pixmap);
}

// Commands the frame and the application handle themselves (after the panel and the child).
bool isFrameCommand(int id)
{
    switch (id) {
    case ID_MAIN_MENU:
    case ID_SHOW_WRITING_PANEL:
    case ID_OPEN_FAVOURITES:
    case ID_ADD_FAVOURITE:
    case ID_EDIT_FAVOURITES:
    case ID_FULL_SCREEN:
    case ID_WINDOW_CASCADE:
    case ID_WINDOW_TILE_HORZ:
    case ID_WINDOW_TILE_VERT:
    case ID_HELP_DOCUMENT:
    case ID_HOME_PAGE:
    case ID_APP_EXIT:
    case ID_GO_BACK:
    case ID_GO_FORWARD:
    case ID_NEW_WINDOW_NAVIGATE:
    case ID_REFRESH:
    case ID_STOP:
    case ID_CLOSE_PAGE:
    case ID_ADDRESS_BOX:
    case ID_WINDOW_CLOSE_BUTTON:
    case ID_WINDOW_MAXIMIZE_BUTTON:
    case ID_WINDOW_MINIMIZE_BUTTON:
        return true;
    default:
        return id >= ID_FAVOURITE_FIRST && id <= ID_FAVOURITE_LAST;
    }
}

void showMessage(QWidget* parent, const QString& text)
{
    QMessageBox::warning(parent, appTitle, text, QMessageBox::Ok);
}

// Lays the visible, non-minimized children out in one column or one row.
void tileInLine(QMdiArea* area, bool stacked)
{
    QList<QMdiSubWindow*> children;
    for (QMdiSubWindow* child : area->subWindowList()) {
        if (child->isVisible() && !child->isMinimized())
            children.append(child);
    }
    if (children.isEmpty())
        return;
    const QRect space = area->viewport()->rect();
    const int count = children.size();
    for (int i = 0; i < count; ++i) {
        QMdiSubWindow* child = children[i];
        if (child->isMaximized())
            child->showNormal();
        if (stacked) {
            const int top = space.height() * i / count;
            const int bottom = space.height() * (i + 1) / count;
            child->setGeometry(0, top, space.width(), bottom - top);
        } else {
            const int left = space.width() * i / count;
            const int right = space.width() * (i + 1) / count;
            child->setGeometry(left, 0, right - left, space.height());
        }
    }
}

} // namespace

CMainFrame::CMainFrame(CbrowserApp& application, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::FramelessWindowHint)
    , app(application)
    , m_pFavourites(std::make_unique<FavouriteList>())
{
    runningFrame = this;
    setObjectName(QStringLiteral("mainFrame"));
    setWindowTitle(appTitle);
    setMinimumSize(frameWidth, frameHeight);

    buildActions();
    buildMenus();

    m_pToolBar = new BrowseToolBar([this](int id) { return commandAction(id); }, this);
    setMenuWidget(m_pToolBar);
    connect(m_pToolBar->titleText(), &CTitleStatic::doubleClicked, this, [this] {
        if (!fullScreen)
            runCommand(ID_WINDOW_MAXIMIZE_BUTTON);
    });
    QLineEdit* edit = m_pToolBar->addressBox()->lineEdit();
    connect(edit, &QLineEdit::returnPressed, this, &CMainFrame::navigateAddressText);
    connect(m_pToolBar->addressBox(), QOverload<int>::of(&QComboBox::activated), this,
        &CMainFrame::pickHistoryEntry);

    m_pMdiArea = new QMdiArea(this);
    m_pMdiArea->setObjectName(QStringLiteral("mdiArea"));
    setCentralWidget(m_pMdiArea);
    connect(m_pMdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* child) {
        if (!child)
            return;
        auto* browser = qobject_cast<CChildFrame*>(child);
        if (browser && browser->view())
            SetAddressText(browser->view()->url().toString());
    });

    // A link to a file asks where to keep it; without an answer the engine drops the download.
    connect(QWebEngineProfile::defaultProfile(), &QWebEngineProfile::downloadRequested, this,
        &CMainFrame::saveDownload);

    m_pCancelFullWindow = new CCancelFullDialog(this);
    connect(m_pCancelFullWindow, &CCancelFullDialog::returnRequested, this,
        &CMainFrame::leaveFullScreen);
    // Escape leaves full screen as the "返回" button does; it is left alone at other times.
    m_pLeaveFullScreenKey = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    m_pLeaveFullScreenKey->setEnabled(false);
    connect(m_pLeaveFullScreenKey, &QShortcut::activated, this, &CMainFrame::leaveFullScreen);

    m_pWritingDock = new QDockWidget(QStringLiteral("写作面板"), this);
    m_pWritingDock->setObjectName(QStringLiteral("writingPanel"));
    m_pWritingDock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    m_pWritingDock->setAllowedAreas(Qt::BottomDockWidgetArea | Qt::TopDockWidgetArea);
    addDockWidget(Qt::BottomDockWidgetArea, m_pWritingDock);
    m_pWritingDock->hide();

    m_pMessageBar = new CMsgDiaBar(this);
    addDockWidget(Qt::RightDockWidgetArea, m_pMessageBar);
    m_pMessageBar->hide();

    m_pProgressWindow = new CDiaProgras(this);
    m_pProgressWindow->hide();

    // The window has no border of its own to drag; the grip sizes it while it is not zoomed.
    auto* grip = new QSizeGrip(this);
    grip->setObjectName(QStringLiteral("sizeGrip"));
    grip->resize(grip->sizeHint());

    placeInitially();
    setMouseTracking(true);
    updateSizingBorder();

    auto* idleUpdate = new QTimer(this);
    connect(idleUpdate, &QTimer::timeout, this, &CMainFrame::updateCommands);
    idleUpdate->start(commandUpdateInterval);
    updateCommands();

    // The frame fills the work area as soon as the event loop runs.
    QMetaObject::invokeMethod(
        this, [this] { runCommand(ID_WINDOW_MAXIMIZE_BUTTON); }, Qt::QueuedConnection);
}

CMainFrame::~CMainFrame()
{
    if (runningFrame == this)
        runningFrame = nullptr;
    // The children go after the toolbar; their activation must not reach it any more.
    disconnect(m_pMdiArea, nullptr, this, nullptr);
}

CMainFrame* CMainFrame::current()
{
    return runningFrame;
}

void CMainFrame::placeInitially()
{
    const QScreen* screen = QApplication::primaryScreen();
    const QRect work = screen ? screen->availableGeometry() : QRect(0, 0, frameWidth, frameHeight);
    const int w = work.width();
    const int h = work.height();
    QPoint topLeft(0, 0);
    if (w + 1 >= 1024 || h + 1 >= 768)
        topLeft = QPoint((w - 799) / 2, (h - 599) / 2);
    setGeometry(QRect(work.topLeft() + topLeft, QSize(frameWidth, frameHeight)));
    restoreRect = geometry();
}

void CMainFrame::buildActions()
{
    for (const CommandText& text : commandTexts) {
        QAction* action = commandAction(text.id);
        action->setText(QString::fromUtf8(text.menuText));
        action->setToolTip(QString::fromUtf8(text.toolTip));
        action->setStatusTip(QString::fromUtf8(text.toolTip));
        action->setCheckable(text.checkable);
        const QIcon drawn = drawnIcon(text.id);
        if (!drawn.isNull())
            action->setIcon(drawn);
        else if (text.icon != QStyle::SP_CustomBase)
            action->setIcon(style()->standardIcon(text.icon));
        action->setIconVisibleInMenu(false);
    }
    // The toolbar button shows its own caption; the menu item says what it does.
    commandAction(ID_SHOW_WRITING_PANEL)->setIconText(QStringLiteral("写作面板"));
    const QList<QPair<int, QList<QKeySequence>>> accelerators = {
        { ID_FILE_NEW, { QKeySequence(Qt::CTRL | Qt::Key_N) } },
        { ID_FILE_OPEN, { QKeySequence(Qt::CTRL | Qt::Key_O) } },
        { ID_FILE_SAVE, { QKeySequence(Qt::CTRL | Qt::Key_S) } },
        { ID_FILE_PRINT, { QKeySequence(Qt::CTRL | Qt::Key_P) } },
    };
    for (const auto& [id, keys] : accelerators) {
        QAction* action = commandAction(id);
        action->setShortcuts(keys);
        action->setShortcutContext(Qt::WindowShortcut);
        addAction(action);
    }
}

QAction* CMainFrame::commandAction(int id)
{
    QAction* action = actions.value(id, nullptr);
    if (action)
        return action;
    action = new QAction(this);
    action->setData(id);
    action->setEnabled(false);
    connect(action, &QAction::triggered, this, [this, id] { runCommand(id); });
    actions.insert(id, action);
    return action;
}

void CMainFrame::buildMenus()
{
    auto* mainMenu = new QMenu(QStringLiteral("主菜单"), this);
    m_pFavouritesMenu = new QMenu(QStringLiteral("打开收藏夹"), this);
    auto* imageSearch = new QMenu(QStringLiteral("相似图片（人脸）搜索"), this);
    auto* writingMenu = new QMenu(QStringLiteral("写作菜单"), this);
    popupMenus = { mainMenu, m_pFavouritesMenu, imageSearch, writingMenu };

    mainMenu->addAction(commandAction(ID_SHOW_WRITING_PANEL));
    mainMenu->addSeparator();
    mainMenu->addMenu(m_pFavouritesMenu);
    mainMenu->addAction(commandAction(ID_ADD_FAVOURITE));
    mainMenu->addAction(commandAction(ID_EDIT_FAVOURITES));
    mainMenu->addSeparator();
    mainMenu->addAction(commandAction(ID_FORBID_NEW_WINDOWS));
    mainMenu->addAction(commandAction(ID_ALLOW_NEW_WINDOWS));
    mainMenu->addSeparator();
    for (int id : { ID_BLOCK_IMAGES, ID_BLOCK_SCRIPTS, ID_BLOCK_JAVA, ID_BLOCK_ACTIVEX })
        mainMenu->addAction(commandAction(id));
    mainMenu->addSeparator();
    mainMenu->addAction(commandAction(ID_FULL_SCREEN));
    mainMenu->addSeparator();
    for (int id : { ID_WINDOW_CASCADE, ID_WINDOW_TILE_HORZ, ID_WINDOW_TILE_VERT })
        mainMenu->addAction(commandAction(id));
    mainMenu->addSeparator();
    mainMenu->addAction(commandAction(ID_HELP_DOCUMENT));
    mainMenu->addAction(commandAction(ID_HOME_PAGE));
    mainMenu->addAction(commandAction(ID_APP_ABOUT));
    mainMenu->addSeparator();
    mainMenu->addAction(commandAction(ID_APP_EXIT));

    writingMenu->addAction(commandAction(ID_SETUP_COMPOSITE));
    writingMenu->addAction(commandAction(ID_REFRESH_COMPOSITE));
    writingMenu->addSeparator();
    writingMenu->addAction(commandAction(ID_COUNT_CHAPTER));
    writingMenu->addSeparator();
    writingMenu->addAction(commandAction(ID_EXPORT_STORY));

    for (QMenu* menu : popupMenus)
        connect(menu, &QMenu::aboutToShow, this, &CMainFrame::updateCommands);
}

QMenu* CMainFrame::popupMenu(int position) const
{
    if (position < 0 || position >= popupMenus.size())
        return nullptr;
    return popupMenus[position];
}

void CMainFrame::setWritingPanel(QWidget* panel, CommandHandler* handler)
{
    m_pWritingPanel = panel;
    m_pPanelHandler = handler;
    m_pWritingDock->setWidget(panel);
    m_pWritingDock->setVisible(m_panelVisible);
    updateCommands();
}

QWidget* CMainFrame::writingPanel() const
{
    return m_pWritingPanel;
}

QDockWidget* CMainFrame::writingDock() const
{
    return m_pWritingDock;
}

bool CMainFrame::panelVisible() const
{
    return m_panelVisible;
}

void CMainFrame::setPanelVisible(bool visible)
{
    m_panelVisible = visible;
    m_pWritingDock->setVisible(visible);
    updateCommands();
}

void CMainFrame::setEventViewFactory(std::function<QWidget*()> factory)
{
    eventViewFactory = std::move(factory);
}

QWidget* CMainFrame::GetEventView()
{
    if (eventView && eventViewChild)
        return eventView;
    if (!eventViewFactory || app.isShuttingDown())
        return nullptr;
    QWidget* view = eventViewFactory();
    if (!view)
        return nullptr;
    auto* child = new QMdiSubWindow;
    child->setAttribute(Qt::WA_DeleteOnClose);
    child->setWidget(view);
    child->setWindowTitle(QStringLiteral("综合视图"));
    child->resize(640, 420);
    addChild(child);
    eventViewChild = child;
    eventView = view;
    return view;
}

CDiaProgras* CMainFrame::progressWindow() const
{
    return m_pProgressWindow;
}

BrowseToolBar* CMainFrame::toolBar() const
{
    return m_pToolBar;
}

QMdiArea* CMainFrame::mdiArea() const
{
    return m_pMdiArea;
}

CCancelFullDialog* CMainFrame::cancelFullWindow() const
{
    return m_pCancelFullWindow;
}

QMdiSubWindow* CMainFrame::activeChild() const
{
    return m_pMdiArea->currentSubWindow();
}

void CMainFrame::addChild(QMdiSubWindow* child)
{
    m_pMdiArea->addSubWindow(child);
    // Closing the active child leaves none active; the one used before it takes over.
    connect(
        child, &QObject::destroyed, this, &CMainFrame::activateRecentChild, Qt::QueuedConnection);
    child->show();
    m_pMdiArea->setActiveSubWindow(child);
}

void CMainFrame::activateRecentChild()
{
    if (app.isShuttingDown() || m_pMdiArea->currentSubWindow())
        return;
    const QList<QMdiSubWindow*> recent
        = m_pMdiArea->subWindowList(QMdiArea::ActivationHistoryOrder);
    for (auto it = recent.crbegin(); it != recent.crend(); ++it) {
        if (!(*it)->isHidden()) {
            m_pMdiArea->setActiveSubWindow(*it);
            return;
        }
    }
}

CbrowserView* CMainFrame::activeBrowserView() const
{
    auto* child = qobject_cast<CChildFrame*>(activeChild());
    return child ? child->view() : nullptr;
}

const FavouriteList& CMainFrame::favourites() const
{
    return *m_pFavourites;
}

CommandHandler* CMainFrame::activeChildHandler() const
{
    QMdiSubWindow* child = activeChild();
    if (!child)
        return nullptr;
    return dynamic_cast<CommandHandler*>(child->widget());
}

bool CMainFrame::runCommand(int id)
{
    if (m_pWritingPanel && m_pPanelHandler && m_pPanelHandler->onCommand(id))
        return true;
    if (CommandHandler* child = activeChildHandler(); child && child->onCommand(id))
        return true;
    if (frameCommand(id))
        return true;
    return app.onCommand(id);
}

bool CMainFrame::updateCommand(int id, bool& enabled, bool& checked)
{
    enabled = false;
    checked = false;
    if (m_pWritingPanel && m_pPanelHandler
        && m_pPanelHandler->onUpdateCommand(id, enabled, checked))
        return true;
    if (CommandHandler* child = activeChildHandler();
        child && child->onUpdateCommand(id, enabled, checked))
        return true;
    if (frameUpdate(id, enabled, checked))
        return true;
    return app.onUpdateCommand(id, enabled, checked);
}

void CMainFrame::updateCommands()
{
    for (auto it = actions.cbegin(); it != actions.cend(); ++it) {
        bool enabled = false;
        bool checked = false;
        updateCommand(it.key(), enabled, checked);
        it.value()->setEnabled(enabled);
        if (it.value()->isCheckable())
            it.value()->setChecked(checked);
    }
}

bool CMainFrame::frameUpdate(int id, bool& enabled, bool& checked)
{
    if (!isFrameCommand(id))
        return false;
    enabled = true;
    if (id == ID_SHOW_WRITING_PANEL)
        checked = m_panelVisible;
    else if (id == ID_WINDOW_MAXIMIZE_BUTTON)
        checked = zoomed;
    return true;
}

bool CMainFrame::frameCommand(int id)
{
    if (id >= ID_FAVOURITE_FIRST && id <= ID_FAVOURITE_LAST) {
        OpenFavourite(id);
        return true;
    }
    switch (id) {
    case ID_MAIN_MENU:
        showMainMenu();
        return true;
    case ID_SHOW_WRITING_PANEL:
        setPanelVisible(!m_panelVisible);
        return true;
    case ID_OPEN_FAVOURITES:
        showFavouritesMenu();
        return true;
    case ID_ADD_FAVOURITE:
        addFavourite();
        return true;
    case ID_EDIT_FAVOURITES:
        editFavourites();
        return true;
    case ID_FULL_SCREEN:
        toggleFullScreen();
        return true;
    case ID_WINDOW_CASCADE:
        m_pMdiArea->cascadeSubWindows();
        return true;
    case ID_WINDOW_TILE_HORZ:
        tileInLine(m_pMdiArea, true);
        return true;
    case ID_WINDOW_TILE_VERT:
        tileInLine(m_pMdiArea, false);
        return true;
    case ID_HELP_DOCUMENT:
        showHelp();
        return true;
    case ID_HOME_PAGE:
        goHome();
        return true;
    case ID_APP_EXIT:
    case ID_WINDOW_CLOSE_BUTTON:
        closeProgram();
        return true;
    case ID_WINDOW_MAXIMIZE_BUTTON:
        toggleZoom();
        return true;
    case ID_WINDOW_MINIMIZE_BUTTON:
        showMinimized();
        return true;
    case ID_NEW_WINDOW_NAVIGATE:
        newWindowAndNavigate();
        return true;
    case ID_CLOSE_PAGE:
        if (QMdiSubWindow* child = activeChild())
            QMetaObject::invokeMethod(child, &QWidget::close, Qt::QueuedConnection);
        return true;
    case ID_ADDRESS_BOX:
        pickHistoryEntry(m_pToolBar->addressBox()->currentIndex());
        return true;
    default:
        break;
    }
    CbrowserView* view = nullptr;
    switch (id) {
    case ID_GO_BACK:
        if ((view = actingTarget()))
            view->back();
        return true;
    case ID_GO_FORWARD:
        if ((view = actingTarget()))
            view->forward();
        return true;
    case ID_REFRESH:
        if ((view = actingTarget()))
            view->reload();
        return true;
    case ID_STOP:
        if ((view = actingTarget()))
            view->stop();
        return true;
    default:
        return false;
    }
}

// Acting commands: nothing when the composite view is the active child; otherwise the active
// browser window is activated again and the command acts on its view. Asking for the composite
// view may create it, so the active child is taken first.
CbrowserView* CMainFrame::actingTarget()
{
    QMdiSubWindow* active = activeChild();
    GetEventView();
    if (!active || active == eventViewChild)
        return nullptr;
    m_pMdiArea->setActiveSubWindow(active);
    auto* browser = qobject_cast<CChildFrame*>(active);
    return browser ? browser->view() : nullptr;
}

// Navigating commands: a new browser window when the composite view (or nothing) is active,
// otherwise the active browser window, activated again.
CbrowserView* CMainFrame::navigatingTarget()
{
    QMdiSubWindow* active = activeChild();
    GetEventView();
    if (!active || active == eventViewChild) {
        CChildFrame* opened = app.OpenBrowserWindow();
        return opened ? opened->view() : nullptr;
    }
    m_pMdiArea->setActiveSubWindow(active);
    auto* browser = qobject_cast<CChildFrame*>(active);
    return browser ? browser->view() : nullptr;
}

void CMainFrame::navigateTo(const QString& address, bool addToHistory)
{
    // What was typed has been sent; the page's own address may take its place now.
    m_pToolBar->addressBox()->lineEdit()->setModified(false);
    CbrowserView* view = navigatingTarget();
    if (view)
        view->setUrl(QUrl::fromUserInput(address));
    if (addToHistory)
        AddToHistory(address);
}

void CMainFrame::navigateAddressText()
{
    const QString text = m_pToolBar->addressBox()->currentText().trimmed();
    if (text.isEmpty())
        return;
    navigateTo(text, true);
}

void CMainFrame::newWindowAndNavigate()
{
    const QString text = m_pToolBar->addressBox()->currentText().trimmed();
    if (text.isEmpty())
        return;
    CChildFrame* opened = app.OpenBrowserWindow();
    if (!opened)
        return;
    navigateTo(text, true);
}

void CMainFrame::pickHistoryEntry(int index)
{
    QComboBox* box = m_pToolBar->addressBox();
    if (index < 0 || index >= box->count())
        return;
    const QString text = box->itemText(index);
    navigateTo(text, true);
}

void CMainFrame::showHelp()
{
    const QString besideProgram
        = QCoreApplication::applicationDirPath() + QStringLiteral("/help.txt");
    QString path = besideProgram;
    if (!QFileInfo::exists(path)) {
        const QString installed
            = QCoreApplication::applicationDirPath() + QStringLiteral("/../share/velmora/help.txt");
        if (QFileInfo::exists(installed))
            path = QFileInfo(installed).canonicalFilePath();
    }
    CbrowserView* view = navigatingTarget();
    if (view)
        view->setUrl(QUrl::fromLocalFile(path));
}

void CMainFrame::goHome()
{
    navigateTo(ShellSettings::homePage(), true);
}

void CMainFrame::SetAddressText(const QString& text)
{
    QComboBox* box = m_pToolBar->addressBox();
    // A page that finishes loading must not wipe out an address the user is typing.
    QLineEdit* edit = box->lineEdit();
    if (edit->hasFocus() && edit->isModified())
        return;
    box->setEditText(text);
    // Show where the address begins; a long one would otherwise show only its end.
    edit->setCursorPosition(0);
}

void CMainFrame::AddToHistory(const QString& text)
{
    const QString entry = text.trimmed();
    if (entry.isEmpty())
        return;
    QComboBox* box = m_pToolBar->addressBox();
    if (box->findText(entry, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0)
        return;
    const QString editText = box->currentText();
    if (box->count() > historyLimit)
        box->removeItem(box->count() - 1);
    box->insertItem(0, entry);
    box->setEditText(editText);
}

QStringList CMainFrame::history() const
{
    QStringList entries;
    QComboBox* box = m_pToolBar->addressBox();
    for (int i = 0; i < box->count(); ++i)
        entries.append(box->itemText(i));
    return entries;
}

void CMainFrame::showMainMenu()
{
    fillFavouritesMenu(m_pFavouritesMenu);
    updateCommands();
    QToolButton* button = m_pToolBar->button(ID_MAIN_MENU);
    popupMenus[POPUP_MAIN_MENU]->popup(button->mapToGlobal(button->rect().bottomLeft()));
}

void CMainFrame::showFavouritesMenu()
{
    fillFavouritesMenu(m_pFavouritesMenu);
    updateCommands();
    QToolButton* button = m_pToolBar->button(ID_OPEN_FAVOURITES);
    m_pFavouritesMenu->popup(button->mapToGlobal(button->rect().bottomLeft()));
}

void CMainFrame::fillFavouritesMenu(QMenu* menu)
{
    for (QAction* item : menu->actions()) {
        const int id = item->data().toInt();
        menu->removeAction(item);
        if (actions.value(id) == item)
            actions.remove(id);
        item->deleteLater();
    }
    m_pFavourites->load(favouritesFile);
    const QStringList& titles = m_pFavourites->favouriteTitles();
    for (int i = 0; i < titles.size(); ++i) {
        const int id = ID_FAVOURITE_FIRST + i;
        auto* item = new QAction(titles[i], menu);
        item->setData(id);
        connect(item, &QAction::triggered, this, [this, id] { runCommand(id); });
        bool enabled = false;
        bool checked = false;
        updateCommand(id, enabled, checked);
        item->setEnabled(enabled);
        menu->addAction(item);
        if (id <= ID_FAVOURITE_LAST)
            actions.insert(id, item);
    }
    // An empty menu would not open at all, and the click would seem lost.
    if (titles.isEmpty()) {
        QAction* empty = menu->addAction(QStringLiteral("（收藏夹是空的）"));
        empty->setEnabled(false);
    }
}

void CMainFrame::OpenFavourite(int id)
{
    const int index = id - ID_FAVOURITE_FIRST;
    if (index < 0 || index >= m_pFavourites->count())
        return;
    CbrowserView* view = actingTarget();
    if (!view)
        return;
    const QString url = m_pFavourites->favouriteUrls()[index];
    view->setUrl(QUrl::fromUserInput(url));
    AddToHistory(url);
}

void CMainFrame::addFavourite()
{
    CbrowserView* view = actingTarget();
    if (!view)
        return;
    QString address = FavouriteList::normalizedUrl(view->url().toString());
    // The file holds GBK only; an address with other characters is kept in its encoded form.
    if (!FavouriteList::fitsFile(address))
        address = FavouriteList::normalizedUrl(view->url().toString(QUrl::FullyEncoded));
    DiaAddScj dialog(view->title(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString name = dialog.name();
    // An entry without a name would end the list when the file is read back.
    if (name.trimmed().isEmpty()) {
        showMessage(this, QStringLiteral("收藏名称不能为空。"));
        return;
    }
    if (!FavouriteList::fitsFile(name)) {
        showMessage(this,
            QStringLiteral("收藏名称里有收藏夹文件存不下的字符（例如表情符号），请换一个名称。"));
        return;
    }
    m_pFavourites->load(favouritesFile);
    const int existing = m_pFavourites->findUrl(address);
    if (existing < 0) {
        m_pFavourites->append(name, address);
    } else {
        const auto answer
            = QMessageBox::question(nullptr, appTitle, QStringLiteral("网址已经收藏，覆盖吗？"),
                QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok);
        if (answer != QMessageBox::Ok)
            return;
        m_pFavourites->replace(existing, name, address);
    }
    if (!m_pFavourites->save(favouritesFile))
        showMessage(this,
            QStringLiteral("无法写入收藏夹文件“%1”，收藏没有保存。")
                .arg(QDir::current().absoluteFilePath(favouritesFile)));
}

void CMainFrame::editFavourites()
{
    const QString path = QDir::current().absoluteFilePath(favouritesFile);
    if (!QFileInfo::exists(path)) {
        QFile created(path);
        if (!created.open(QIODevice::WriteOnly)) {
            showMessage(this, QStringLiteral("无法创建收藏夹文件“%1”。").arg(path));
            return;
        }
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        showMessage(this, QStringLiteral("无法打开收藏夹文件“%1”。").arg(path));
}

void CMainFrame::toggleZoom()
{
    zoomed = !zoomed;
    if (zoomed) {
        restoreRect = geometry();
        const QScreen* display = screen() ? screen() : QApplication::primaryScreen();
        if (display)
            setGeometry(display->availableGeometry());
    } else {
        setGeometry(restoreRect);
    }
    m_pToolBar->setMaximizeShowsRestore(zoomed);
    updateSizingBorder();
    updateCommands();
}

void CMainFrame::updateSizingBorder()
{
    const int border = zoomed || fullScreen ? 0 : sizingBorder;
    setContentsMargins(border, border, border, border);
    if (border == 0)
        unsetCursor();
}

Qt::Edges CMainFrame::sizingEdgesAt(const QPoint& pos) const
{
    Qt::Edges edges;
    if (zoomed || fullScreen || !rect().contains(pos))
        return edges;
    if (pos.x() < sizingBorder)
        edges |= Qt::LeftEdge;
    if (pos.x() >= width() - sizingBorder)
        edges |= Qt::RightEdge;
    if (pos.y() < sizingBorder)
        edges |= Qt::TopEdge;
    if (pos.y() >= height() - sizingBorder)
        edges |= Qt::BottomEdge;
    return edges;
}

void CMainFrame::mouseMoveEvent(QMouseEvent* event)
{
    QMainWindow::mouseMoveEvent(event);
    const Qt::Edges edges = sizingEdgesAt(event->position().toPoint());
    const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
    const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
    if (horizontal && vertical) {
        const bool falling
            = edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge);
        setCursor(falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor);
    } else if (horizontal) {
        setCursor(Qt::SizeHorCursor);
    } else if (vertical) {
        setCursor(Qt::SizeVerCursor);
    } else {
        unsetCursor();
    }
}

void CMainFrame::mousePressEvent(QMouseEvent* event)
{
    const Qt::Edges edges = sizingEdgesAt(event->position().toPoint());
    if (event->button() != Qt::LeftButton || !edges || !windowHandle()) {
        QMainWindow::mousePressEvent(event);
        return;
    }
    windowHandle()->startSystemResize(edges);
    event->accept();
}

void CMainFrame::toggleFullScreen()
{
    if (fullScreen)
        leaveFullScreen();
    else
        enterFullScreen();
}

void CMainFrame::enterFullScreen()
{
    QMdiSubWindow* child = activeChild();
    if (!child)
        return;
    m_pToolBar->hide();
    savedRect = geometry();
    childWasMaximized = child->isMaximized();
    showFullScreen();
    child->showNormal();
    child->setWindowFlag(Qt::FramelessWindowHint, true);
    child->showMaximized();
    fullScreen = true;
    updateSizingBorder();
    m_pLeaveFullScreenKey->setEnabled(true);
    const QScreen* display = screen() ? screen() : QApplication::primaryScreen();
    m_pCancelFullWindow->adjustSize();
    m_pCancelFullWindow->show();
    m_pCancelFullWindow->raise();
    if (display)
        m_pCancelFullWindow->move(display->geometry().topLeft());
    CbrowserView* view = activeBrowserView();
    if (view && view->allowsNewWindows()) {
        popupsSuspended = true;
        view->setAllowNewWindows(false);
    }
    updateCommands();
}

void CMainFrame::leaveFullScreen()
{
    if (!fullScreen)
        return;
    m_pToolBar->show();
    showNormal();
    setGeometry(savedRect);
    for (QMdiSubWindow* child : m_pMdiArea->subWindowList()) {
        if (!(child->windowFlags() & Qt::FramelessWindowHint))
            continue;
        const bool hidden = child->isHidden();
        child->setWindowFlag(Qt::FramelessWindowHint, false);
        if (!hidden)
            child->show();
    }
    if (QMdiSubWindow* child = activeChild()) {
        if (childWasMaximized)
            child->showMaximized();
        else
            child->showNormal();
    }
    fullScreen = false;
    updateSizingBorder();
    m_pLeaveFullScreenKey->setEnabled(false);
    m_pCancelFullWindow->hide();
    if (popupsSuspended) {
        popupsSuspended = false;
        if (CbrowserView* view = activeBrowserView())
            view->setAllowNewWindows(true);
    }
    updateCommands();
}

void CMainFrame::notifyAboutToClose()
{
    if (closeNotified)
        return;
    closeNotified = true;
    if (m_pWritingPanel && m_pPanelHandler)
        m_pPanelHandler->aboutToClose();
}

void CMainFrame::closeProgram()
{
    notifyAboutToClose();
    emit quitRequested();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}

void CMainFrame::closeEvent(QCloseEvent* event)
{
    notifyAboutToClose();
    event->accept();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), &QCoreApplication::quit, Qt::QueuedConnection);
}

void CMainFrame::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    if (auto* grip = findChild<QSizeGrip*>(QStringLiteral("sizeGrip"))) {
        grip->move(width() - grip->width(), height() - grip->height());
        grip->setVisible(!zoomed && !fullScreen);
        grip->raise();
    }
}

bool CMainFrame::event(QEvent* event)
{
    const PostedMessage* posted = PostedMessage::from(event);
    if (!posted)
        return QMainWindow::event(event);
    handlePostedMessage(posted->message, posted->wParam, posted->lParam);
    return true;
}

void CMainFrame::handlePostedMessage(int message, qintptr wParam, qintptr lParam)
{
    switch (message) {
    case UM_REOPEN_BROWSER:
        reopenBrowser(wParam, lParam);
        break;
    case UM_COMPOSITE_REFRESH:
        refreshComposite();
        break;
    case UM_PROGRESS:
        showProgress(wParam);
        break;
    default:
        break;
    }
}

void CMainFrame::saveDownload(QWebEngineDownloadRequest* download)
{
    // Only what the user went to is offered for saving; a file that an embedded object of a page
    // asks for is not downloaded.
    const CbrowserView* view = CbrowserView::ofPage(download->page());
    if (app.isShuttingDown() || !view || !view->navigatedTo(download->url())) {
        download->cancel();
        return;
    }
    const QString suggested
        = QDir(download->downloadDirectory()).filePath(download->downloadFileName());
    const QString path
        = QFileDialog::getSaveFileName(this, QStringLiteral("保存下载的文件"), suggested);
    if (path.isEmpty()) {
        download->cancel();
        return;
    }
    const QFileInfo target(path);
    download->setDownloadDirectory(target.absolutePath());
    download->setDownloadFileName(target.fileName());
    connect(download, &QWebEngineDownloadRequest::isFinishedChanged, this, [this, download] {
        if (download->state() != QWebEngineDownloadRequest::DownloadInterrupted)
            return;
        showMessage(this,
            QStringLiteral("“%1”没有下载完：%2")
                .arg(download->downloadFileName(), download->interruptReasonString()));
    });
    download->accept();
}

void CMainFrame::reopenBrowser(qintptr wParam, qintptr lParam)
{
    if (!app.OpenBrowserWindow())
        return;
    QMdiSubWindow* child = activeChild();
    if (!child)
        return;
    if (wParam == REOPEN_MAXIMIZED && lParam == REOPEN_MAXIMIZED) {
        child->showMaximized();
        return;
    }
    if (wParam == 0 || lParam == 0)
        return;
    const int left = static_cast<int>(wParam / 65536);
    const int right = static_cast<int>(wParam % 65536);
    const int top = static_cast<int>(lParam / 65536);
    const int bottom = static_cast<int>(lParam % 65536);
    child->setGeometry(left, top, right - left, bottom - top);
}

void CMainFrame::refreshComposite()
{
    QWidget* view = GetEventView();
    if (!view)
        return;
    if (eventViewChild)
        m_pMdiArea->setActiveSubWindow(eventViewChild);
    view->update();
    if (auto* scrolled = qobject_cast<QAbstractScrollArea*>(view))
        scrolled->viewport()->update();
}

void CMainFrame::showProgress(qintptr percent)
{
    m_pProgressWindow->onProgress(percent, frameGeometry());
}
