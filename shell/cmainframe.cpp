/*
 * Builds the main window from its parts and leaves most of the work to them; what stays here is
 * the routing of commands and the order of start-up and closing. A command id goes through
 * runCommand, which offers it to the writing panel, the active MDI child, the frame and the
 * application in turn, and updateCommand asks for its state in the same order. Posted messages
 * arrive in event() and are handed on from there. Closing passes through notifyAboutToClose, which
 * saves the window state and lets the panel finish before the application quits.
 */
#include "shell/cmainframe.h"

#include "commands/apptitle.h"
#include "commands/commandids.h"
#include "commands/postedmessage.h"
#include "commands/programsettings.h"
#include "shell/addressbox.h"
#include "shell/browsetoolbar.h"
#include "shell/cbrowserapp.h"
#include "shell/cbrowserview.h"
#include "shell/cchildframe.h"
#include "shell/cdiaprogras.h"
#include "shell/cmsgdiabar.h"
#include "shell/compositewindow.h"
#include "shell/ctitlestatic.h"
#include "shell/downloadmanager.h"
#include "shell/favouritesmenu.h"
#include "shell/framecommands.h"
#include "shell/framesizing.h"
#include "shell/fullscreenmode.h"
#include "shell/mdiarrangement.h"
#include "shell/navigator.h"
#include "shell/writingdock.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDockWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTimer>
#include <QToolButton>
#include <QWebEngineProfile>

#include <algorithm>

namespace {

// Set by the constructor and cleared by the destructor, so current() is null outside the frame's
// lifetime and its callers have to test for that.
CMainFrame* runningFrame = nullptr;

// Milliseconds between two refreshes of the command states.
constexpr int commandUpdateInterval = 250;

// Commands the frame and the application handle themselves (after the panel and the child).
bool isFrameCommand(int id)
{
    // Keep this list in step with frameCommand: an id handled there but missing here gets no state
    // from frameUpdate. Back, forward, refresh and stop have no case of their own there and go on
    // to Navigator::act.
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

} // namespace

CMainFrame::CMainFrame(CbrowserApp& application, QWidget* parent)
    : QMainWindow(parent, Qt::Window | Qt::FramelessWindowHint)
    , m_app(application)
{
    // Set before the parts are built, so that current() already answers while they are being
    // constructed.
    runningFrame = this;
    setObjectName(QStringLiteral("mainFrame"));
    setWindowTitle(appTitle());

    // The command table comes first, because the favourites menu and the toolbar below are built
    // on it.
    m_pCommands = new FrameCommands(this, [this](int id) { runCommand(id); });
    // A menu gets fresh states at the moment it opens instead of showing those of the last timer
    // tick.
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
    // Takes the toolbar's address box, so the toolbar must exist by now; showActiveAddress in turn
    // uses the navigator, which is why the MDI area is connected only later.
    m_pNavigator = new Navigator(*this, m_app, *m_pToolBar->addressBox());

    m_pMdiArea = new QMdiArea(this);
    m_pMdiArea->setObjectName(QStringLiteral("mdiArea"));
    m_pMdiArea->setMinimumHeight(WritingDock::windowAreaMinimumHeight);
    // Windows placed for a larger frame stay within reach when the frame gets smaller.
    m_pMdiArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    m_pMdiArea->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setCentralWidget(m_pMdiArea);
    connect(m_pMdiArea, &QMdiArea::subWindowActivated, this, &CMainFrame::showActiveAddress);
    m_pComposite = new CompositeWindow(*m_pMdiArea, this);
    connect(m_pComposite, &CompositeWindow::childMade, this, &CMainFrame::watchChild);

    m_pDownloads = new DownloadManager(
        this, QWebEngineProfile::defaultProfile(), [this] { return m_app.isShuttingDown(); });

    m_pWritingDock = new WritingDock(*this);

    m_pMessageBar = new CMsgDiaBar(this);
    addDockWidget(Qt::RightDockWidgetArea, m_pMessageBar);
    m_pMessageBar->hide();

    m_pProgressWindow = new CDiaProgras(this);
    m_pProgressWindow->hide();

    m_pSizing = new FrameSizing(*this);
    // Zooming can also change without a command, so the button's look and the checked state follow
    // the signal, not the click.
    connect(m_pSizing, &FrameSizing::zoomChanged, this, [this](bool zoomed) {
        m_pToolBar->setMaximizeShowsRestore(zoomed);
        updateCommands();
    });
    m_pFullScreen = new FullScreenMode(*this, *m_pSizing);
    m_pSizing->placeInitially();
    const ProgramSettings saved;
    // Only the wish to start zoomed is kept here; the zoom itself is queued at the end of the
    // constructor.
    const bool startZoomed = m_pSizing->restoreState(saved);
    m_pWritingDock->restoreHeight(saved);

    auto* idleUpdate = new QTimer(this);
    connect(idleUpdate, &QTimer::timeout, this, &CMainFrame::updateCommands);
    // Polling four times a second catches changes that do not call updateCommands themselves, such
    // as another child becoming active.
    idleUpdate->start(commandUpdateInterval);
    updateCommands();

    // The frame fills the work area as soon as the event loop runs, unless it was left restored.
    if (startZoomed)
        QMetaObject::invokeMethod(
            this, [this] { runCommand(ID_WINDOW_MAXIMIZE_BUTTON); }, Qt::QueuedConnection);
}

CMainFrame::~CMainFrame()
{
    // A frame that goes away without having been closed still saves its state here; after
    // notifyAboutToClose it has been saved already. The parts are still alive, since Qt deletes
    // child objects after this body.
    if (!m_closeNotified)
        saveWindowState();
    // Another frame may have registered itself in the meantime and must not be cleared.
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
    // The handler is borrowed, not owned. Commands and the closing notice reach it while the dock
    // holds a panel, so it must stay valid that long; null simply leaves the panel out of the
    // routing.
    m_pPanelHandler = handler;
    m_pWritingDock->setPanel(panel);
    // Applies a visibility that was chosen before there was a panel to show.
    m_pWritingDock->showPanel(m_panelVisible);
    updateCommands();
}

void CMainFrame::saveWindowState()
{
    ProgramSettings settings;
    m_pSizing->saveState(settings);
    m_pWritingDock->saveHeight(settings);
}

QWidget* CMainFrame::writingPanel() const
{
    return m_pWritingDock->panel();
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
    m_pWritingDock->showPanel(visible);
    updateCommands();
}

void CMainFrame::setEventViewFactory(std::function<QWidget*()> factory)
{
    m_pComposite->setFactory(std::move(factory));
}

QWidget* CMainFrame::GetEventView()
{
    // During shutdown a composite view that exists is still returned, but none is created.
    if (m_app.isShuttingDown() && !m_pComposite->child())
        return nullptr;
    return m_pComposite->view();
}

QMdiSubWindow* CMainFrame::compositeChild() const
{
    return m_pComposite->child();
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
    // Unlike activeSubWindow(), currentSubWindow() still names the child while the application is
    // in the background, so commands keep their target.
    return m_pMdiArea->currentSubWindow();
}

void CMainFrame::addChild(QMdiSubWindow* child)
{
    m_pMdiArea->addSubWindow(child);
    watchChild(child);
    child->show();
    m_pMdiArea->setActiveSubWindow(child);
}

// The connection is queued, so activateRecentChild runs from the event loop once the child is
// gone, not in the middle of its destruction.
void CMainFrame::watchChild(QMdiSubWindow* child)
{
    // Closing the active child leaves none active; the one used before it takes over.
    connect(
        child, &QObject::destroyed, this, &CMainFrame::activateRecentChild, Qt::QueuedConnection);
}

// The address box shows where the active window is: a browser window's address, nothing for the
// composite view.
void CMainFrame::showActiveAddress(QMdiSubWindow* child)
{
    // While a command looks for its window the address box keeps what it is sending.
    if (!child || m_pNavigator->isChoosingTarget())
        return;
    auto* browser = qobject_cast<CChildFrame*>(child);
    SetAddressText(browser && browser->view() ? browser->view()->url().toString() : QString());
}

void CMainFrame::activateRecentChild()
{
    // If a background child was closed, the current one simply stays current.
    if (m_app.isShuttingDown() || m_pMdiArea->currentSubWindow())
        return;
    // This order puts the child activated last at the end, hence the backward walk: after A, B, C
    // with C hidden, B is chosen.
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
    // CommandHandler is a second base beside the widget class and no QObject, so qobject_cast
    // cannot find it. A child whose widget does not implement it gives null and is passed over.
    return dynamic_cast<CommandHandler*>(child->widget());
}

bool CMainFrame::runCommand(int id)
{
    // The first handler to return true ends the search. If the panel declines both,
    // ID_BLOCK_IMAGES ends at an active CbrowserView, while ID_FULL_SCREEN is declined there and
    // ends in frameCommand.
    if (writingPanel() && m_pPanelHandler && m_pPanelHandler->onCommand(id))
        return true;
    if (CommandHandler* child = activeChildHandler(); child && child->onCommand(id))
        return true;
    if (frameCommand(id))
        return true;
    return m_app.onCommand(id);
}

bool CMainFrame::updateCommand(int id, bool& enabled, bool& checked)
{
    // These defaults make a command that nobody claims disabled and unchecked. The order of
    // handlers below must match runCommand, or a button would show the state of a handler that
    // does not run it.
    enabled = false;
    checked = false;
    if (writingPanel() && m_pPanelHandler && m_pPanelHandler->onUpdateCommand(id, enabled, checked))
        return true;
    if (CommandHandler* child = activeChildHandler();
        child && child->onUpdateCommand(id, enabled, checked))
        return true;
    if (frameUpdate(id, enabled, checked))
        return true;
    return m_app.onUpdateCommand(id, enabled, checked);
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
    // A favourite's id is enabled only while the menu can open that entry; the other frame
    // commands are always enabled.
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
    // Favourites occupy a range of ids, so they are tested before the switch, with both ends
    // included.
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
        MdiArrangement::cascade(*m_pMdiArea);
        return true;
    case ID_WINDOW_TILE_HORZ:
        MdiArrangement::tile(*m_pMdiArea, true);
        return true;
    case ID_WINDOW_TILE_VERT:
        MdiArrangement::tile(*m_pMdiArea, false);
        return true;
    case ID_HELP_DOCUMENT:
        m_pNavigator->showHelp();
        return true;
    case ID_HOME_PAGE:
        m_pNavigator->goHome();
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
        m_pNavigator->newWindowAndGo();
        return true;
    case ID_CLOSE_PAGE:
        if (QMdiSubWindow* child = activeChild())
            QMetaObject::invokeMethod(child, &QWidget::close, Qt::QueuedConnection);
        // The command counts as handled even with no active child, so it does not travel on to the
        // application.
        return true;
    case ID_ADDRESS_BOX:
        m_pNavigator->pickHistoryEntry(m_pToolBar->addressBox()->currentIndex());
        return true;
    default:
        // The navigator's answer decides whether runCommand goes on to the application.
        return m_pNavigator->act(id);
    }
}

CbrowserView* CMainFrame::actingTarget()
{
    return m_pNavigator->actingTarget();
}

CbrowserView* CMainFrame::navigatingTarget()
{
    return m_pNavigator->navigatingTarget();
}

void CMainFrame::SetAddressText(const QString& text)
{
    m_pToolBar->addressBox()->showAddress(text);
}

void CMainFrame::AddToHistory(const QString& text)
{
    m_pToolBar->addressBox()->addToHistory(text);
}

QStringList CMainFrame::history() const
{
    return m_pToolBar->addressBox()->history();
}

void CMainFrame::showMainMenu()
{
    // The menu is filled before the update, so that entries just made get their states before they
    // are seen.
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
    // Both closeProgram and closeEvent come here, and one exit can pass through both; the panel
    // must be told and the state saved only once.
    if (m_closeNotified)
        return;
    // Set before the work begins, so a second call made while the panel is saving returns at once.
    m_closeNotified = true;
    saveWindowState();
    if (!writingPanel() || !m_pPanelHandler)
        return;
    // A pending save is the one thing closing waits for; the window says so meanwhile.
    CTitleStatic* title = m_pToolBar->titleText();
    const QString caption = title->text();
    title->setText(QStringLiteral("正在保存…"));
    // repaint() draws immediately; with update() the notice might not appear before aboutToClose()
    // returns.
    title->repaint();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    m_pPanelHandler->aboutToClose();
    QApplication::restoreOverrideCursor();
    title->setText(caption);
}

void CMainFrame::closeProgram()
{
    notifyAboutToClose();
    emit quitRequested();
    // Quitting is queued, so the command that asked for it and the receivers of quitRequested
    // finish first.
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
    // Everything that is not a posted message must reach QMainWindow, which does the painting,
    // layout and closing.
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
    // The view made here takes over the settings and address that toggleAndRecreate left in the
    // shared registry.
    if (!m_app.OpenBrowserWindow())
        return;
    QMdiSubWindow* child = activeChild();
    if (!child)
        return;
    // This pair of values is a marker for a maximized window, not a rectangle, and must be tested
    // before unpacking.
    if (wParam == REOPEN_MAXIMIZED && lParam == REOPEN_MAXIMIZED) {
        child->showMaximized();
        return;
    }
    // A packed pair is zero only when both of its edges are zero, which describes no place; the
    // child then keeps the size it was made with.
    if (wParam == 0 || lParam == 0)
        return;
    // Reverses packPair: the upper half holds the left or top edge, the lower half the right or
    // bottom one. A window at x 100 with width 640 arrives as 100 * 65536 + 740 = 6554340, which
    // gives left 100, right 740 and width 640 again.
    const int left = static_cast<int>(wParam / 65536);
    const int right = static_cast<int>(wParam % 65536);
    const int top = static_cast<int>(lParam / 65536);
    const int bottom = static_cast<int>(lParam % 65536);
    child->setGeometry(left, top, right - left, bottom - top);
}

void CMainFrame::refreshComposite()
{
    // A refresh posted before shutdown may arrive during it and must not bring the view back.
    if (!m_app.isShuttingDown())
        m_pComposite->showAndRepaint();
}

void CMainFrame::showProgress(qintptr percent)
{
    // The progress window is a top-level window, so it is placed by the frame's geometry in screen
    // coordinates.
    m_pProgressWindow->onProgress(percent, frameGeometry());
}
