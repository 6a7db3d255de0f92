#include "shell/cmainframe.h"

#include "commands/apptitle.h"
#include "commands/commandids.h"
#include "commands/postedmessage.h"
#include "shell/browsetoolbar.h"
#include "shell/cbrowserapp.h"
#include "shell/cbrowserview.h"
#include "shell/cchildframe.h"
#include "shell/cdiaprogras.h"
#include "shell/cmsgdiabar.h"
#include "shell/ctitlestatic.h"
#include "shell/downloadmanager.h"
#include "shell/favouritesmenu.h"
#include "shell/framecommands.h"
#include "shell/framesizing.h"
#include "shell/fullscreenmode.h"
#include "shell/programfiles.h"
#include "shell/shellsettings.h"

#include <QAbstractScrollArea>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDockWidget>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScrollArea>
#include <QSettings>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QUrl>
#include <QWebEngineProfile>

#include <algorithm>

namespace {

CMainFrame* runningFrame = nullptr;

constexpr int historyLimit = 64;
// Below these the window area or the writing panel is no longer of use.
constexpr int mdiMinimumHeight = 160;
constexpr int panelMinimumHeight = 120;
constexpr int commandUpdateInterval = 250;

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

QList<QMdiSubWindow*> arrangedChildren(
    QMdiArea* area, QMdiArea::WindowOrder order = QMdiArea::CreationOrder)
{
    QList<QMdiSubWindow*> children;
    for (QMdiSubWindow* child : area->subWindowList(order)) {
        if (child->isVisible() && !child->isMinimized())
            children.append(child);
    }
    return children;
}

// Lays the visible, non-minimized children out in one column or one row.
void tileInLine(QMdiArea* area, bool stacked)
{
    const QList<QMdiSubWindow*> children = arrangedChildren(area);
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

// Cascades the visible, non-minimized children from the top left corner, each one title bar
// further than the one behind it, all of the same size, so that every window, its caption and its
// buttons stay inside the area. The front window stays in front.
void cascadeInside(QMdiArea* area)
{
    const QList<QMdiSubWindow*> children = arrangedChildren(area, QMdiArea::StackingOrder);
    if (children.isEmpty())
        return;
    const QRect space = area->viewport()->rect();
    const int step = std::max(16, area->style()->pixelMetric(QStyle::PM_TitleBarHeight));
    const int count = static_cast<int>(children.size());
    // Many windows start again at the corner rather than grow too small.
    const int perRun = std::max(1, std::min(count, space.height() / 2 / step));
    const int width = std::max(space.width() / 2, space.width() - (perRun - 1) * step);
    const int height = std::max(space.height() / 2, space.height() - (perRun - 1) * step);
    for (int i = 0; i < count; ++i) {
        QMdiSubWindow* child = children[i];
        if (child->isMaximized())
            child->showNormal();
        const int offset = (i % perRun) * step;
        const int left = std::min(offset, space.width() - width);
        const int top = std::min(offset, space.height() - height);
        child->setGeometry(left, top, width, height);
    }
}

} // namespace

CMainFrame::CMainFrame(CbrowserApp& application, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::FramelessWindowHint)
    , app(application)
{
    runningFrame = this;
    setObjectName(QStringLiteral("mainFrame"));
    setWindowTitle(appTitle());

    m_pCommands = new FrameCommands(this, [this](int id) { runCommand(id); });
    for (int position :
        { POPUP_MAIN_MENU, POPUP_FAVOURITES, POPUP_IMAGE_SEARCH, POPUP_WRITING_MENU })
        connect(m_pCommands->popupMenu(position), &QMenu::aboutToShow, this,
            &CMainFrame::updateCommands);
    m_pFavourites = new FavouritesMenu(*this, *m_pCommands);

    m_pToolBar = new BrowseToolBar([this](int id) { return commandAction(id); }, this);
    setMenuWidget(m_pToolBar);
    connect(m_pToolBar->titleText(), &CTitleStatic::doubleClicked, this, [this] {
        if (!isFullScreenMode())
            runCommand(ID_WINDOW_MAXIMIZE_BUTTON);
    });
    connect(m_pToolBar, &BrowseToolBar::addressEntered, this, &CMainFrame::navigateAddressText);
    connect(m_pToolBar, &BrowseToolBar::historyPicked, this, &CMainFrame::pickHistoryEntry);

    m_pMdiArea = new QMdiArea(this);
    m_pMdiArea->setObjectName(QStringLiteral("mdiArea"));
    m_pMdiArea->setMinimumHeight(mdiMinimumHeight);
    setCentralWidget(m_pMdiArea);
    connect(m_pMdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* child) {
        // While a command looks for its window the address box keeps what it is sending.
        if (!child || m_choosingTarget)
            return;
        auto* browser = qobject_cast<CChildFrame*>(child);
        if (browser && browser->view())
            SetAddressText(browser->view()->url().toString());
    });

    m_pDownloads = new DownloadManager(
        this, QWebEngineProfile::defaultProfile(), [this] { return this->app.isShuttingDown(); });

    m_pWritingDock = new QDockWidget(QStringLiteral("写作面板"), this);
    m_pWritingDock->setObjectName(QStringLiteral("writingPanel"));
    m_pWritingDock->setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    m_pWritingDock->setAllowedAreas(Qt::BottomDockWidgetArea | Qt::TopDockWidgetArea);
    // In a small window the panel scrolls rather than squeezing the browser windows out.
    m_pPanelScroller = new QScrollArea(m_pWritingDock);
    m_pPanelScroller->setObjectName(QStringLiteral("writingPanelScroller"));
    m_pPanelScroller->setAccessibleName(QStringLiteral("写作面板"));
    m_pPanelScroller->setWidgetResizable(true);
    m_pPanelScroller->setFrameShape(QFrame::NoFrame);
    m_pPanelScroller->setMinimumHeight(panelMinimumHeight);
    m_pWritingDock->setWidget(m_pPanelScroller);
    addDockWidget(Qt::BottomDockWidgetArea, m_pWritingDock);
    m_pWritingDock->hide();

    m_pMessageBar = new CMsgDiaBar(this);
    addDockWidget(Qt::RightDockWidgetArea, m_pMessageBar);
    m_pMessageBar->hide();

    m_pProgressWindow = new CDiaProgras(this);
    m_pProgressWindow->hide();

    m_pSizing = new FrameSizing(*this);
    connect(m_pSizing, &FrameSizing::zoomChanged, this, [this](bool zoomed) {
        m_pToolBar->setMaximizeShowsRestore(zoomed);
        updateCommands();
    });
    m_pFullScreen = new FullScreenMode(*this, *m_pSizing);
    m_pSizing->placeInitially();
    const QSettings saved;
    const bool startZoomed = m_pSizing->restoreState(saved);
    m_panelHeight = saved.value(QStringLiteral("frame/panelHeight"), 0).toInt();

    auto* idleUpdate = new QTimer(this);
    connect(idleUpdate, &QTimer::timeout, this, &CMainFrame::updateCommands);
    idleUpdate->start(commandUpdateInterval);
    updateCommands();

    // The frame fills the work area as soon as the event loop runs, unless it was left restored.
    if (startZoomed)
        QMetaObject::invokeMethod(
            this, [this] { runCommand(ID_WINDOW_MAXIMIZE_BUTTON); }, Qt::QueuedConnection);
}

CMainFrame::~CMainFrame()
{
    if (!closeNotified)
        saveWindowState();
    if (runningFrame == this)
        runningFrame = nullptr;
    // The children go after the toolbar; their activation must not reach it any more.
    disconnect(m_pMdiArea, nullptr, this, nullptr);
}

CMainFrame* CMainFrame::current()
{
    return runningFrame;
}

QMenu* CMainFrame::popupMenu(int position) const
{
    return m_pCommands->popupMenu(position);
}

QAction* CMainFrame::commandAction(int id)
{
    return m_pCommands->action(id);
}

void CMainFrame::setWritingPanel(QWidget* panel, CommandHandler* handler)
{
    m_pWritingPanel = panel;
    m_pPanelHandler = handler;
    m_pPanelScroller->setWidget(panel);
    m_pWritingDock->setVisible(m_panelVisible);
    if (m_panelVisible)
        fitWritingPanel();
    updateCommands();
}

// The panel gets the height it was left at, or else what it asks for, but never so much that the
// window area above it drops below its minimum.
void CMainFrame::fitWritingPanel()
{
    if (!m_pWritingPanel || !m_pWritingDock->isVisible())
        return;
    // The dock's own title line, measured once the dock has been laid out.
    const int laidOutTitle = m_pWritingDock->height() - m_pPanelScroller->height();
    const int titleHeight = m_pPanelScroller->height() > 0 && laidOutTitle > 0
        ? laidOutTitle
        : m_pWritingDock->fontMetrics().height() + 12;
    const int room = contentsRect().height() - (menuWidget() ? menuWidget()->height() : 0);
    const QSize hint = m_pWritingPanel->sizeHint().expandedTo(m_pWritingPanel->minimumSize());
    const int asked = hint.height() + std::max(0, titleHeight);
    const int wanted = std::min(asked, m_panelHeight > 0 ? m_panelHeight : room * 11 / 20);
    const int height = std::max(panelMinimumHeight, std::min(wanted, room - mdiMinimumHeight));
    resizeDocks({ m_pWritingDock }, { height }, Qt::Vertical);
}

void CMainFrame::saveWindowState()
{
    if (m_pWritingDock->isVisible())
        m_panelHeight = m_pWritingDock->height();
    QSettings settings;
    m_pSizing->saveState(settings);
    if (m_panelHeight > 0)
        settings.setValue(QStringLiteral("frame/panelHeight"), m_panelHeight);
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
    if (!visible && m_pWritingDock->isVisible())
        m_panelHeight = m_pWritingDock->height();
    m_panelVisible = visible;
    m_pWritingDock->setVisible(visible);
    if (visible) {
        fitWritingPanel();
        // A dock that was hidden gets its place only once the layout has run.
        QMetaObject::invokeMethod(this, &CMainFrame::fitWritingPanel, Qt::QueuedConnection);
    }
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
    return m_pFavourites->list();
}

void CMainFrame::OpenFavourite(int id)
{
    m_pFavourites->open(id);
}

CCancelFullDialog* CMainFrame::cancelFullWindow() const
{
    return m_pFullScreen->cancelWindow();
}

bool CMainFrame::isZoomed() const
{
    return m_pSizing->isZoomed();
}

bool CMainFrame::isFullScreenMode() const
{
    return m_pFullScreen->isOn();
}

bool CMainFrame::arePopupsSuspended() const
{
    return m_pFullScreen->arePopupsSuspended();
}

QRect CMainFrame::restoreRectangle() const
{
    return m_pSizing->restoreRectangle();
}

Qt::Edges CMainFrame::sizingEdgesAt(const QPoint& pos) const
{
    return m_pSizing->sizingEdgesAt(pos);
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
    m_pCommands->updateAll(
        [this](int id, bool& enabled, bool& checked) { updateCommand(id, enabled, checked); });
}

bool CMainFrame::frameUpdate(int id, bool& enabled, bool& checked)
{
    if (!isFrameCommand(id))
        return false;
    enabled = true;
    if (id >= ID_FAVOURITE_FIRST && id <= ID_FAVOURITE_LAST)
        enabled = m_pFavourites->canOpen(id);
    if (id == ID_SHOW_WRITING_PANEL)
        checked = m_panelVisible;
    else if (id == ID_WINDOW_MAXIMIZE_BUTTON)
        checked = isZoomed();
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
        m_pFavourites->add();
        return true;
    case ID_EDIT_FAVOURITES:
        m_pFavourites->edit();
        return true;
    case ID_FULL_SCREEN:
        m_pFullScreen->toggle();
        return true;
    case ID_WINDOW_CASCADE:
        cascadeInside(m_pMdiArea);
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
        m_pSizing->toggleZoom();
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
    m_choosingTarget = true;
    CbrowserView* view = navigatingTarget();
    m_choosingTarget = false;
    if (view)
        view->setUrl(QUrl::fromUserInput(address));
    if (addToHistory)
        AddToHistory(address);
}

void CMainFrame::navigateAddressText(const QString& typed)
{
    const QString text = typed.trimmed();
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
    const QString path = ProgramFiles::path(QStringLiteral("help.txt"));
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
    m_pFavourites->fill();
    updateCommands();
    QToolButton* button = m_pToolBar->button(ID_MAIN_MENU);
    popupMenu(POPUP_MAIN_MENU)->popup(button->mapToGlobal(button->rect().bottomLeft()));
}

void CMainFrame::showFavouritesMenu()
{
    m_pFavourites->fill();
    updateCommands();
    QToolButton* button = m_pToolBar->button(ID_OPEN_FAVOURITES);
    m_pFavourites->menu()->popup(button->mapToGlobal(button->rect().bottomLeft()));
}

void CMainFrame::notifyAboutToClose()
{
    if (closeNotified)
        return;
    closeNotified = true;
    saveWindowState();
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
