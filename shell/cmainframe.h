#pragma once

#include "commands/commandhandler.h"

#include <QHash>
#include <QMainWindow>
#include <QPointer>
#include <QRect>
#include <QStringList>

#include <functional>
#include <memory>

class BrowseToolBar;
class CbrowserApp;
class CbrowserView;
class CCancelFullDialog;
class CDiaProgras;
class CMsgDiaBar;
class CompositeWindow;
class DownloadManager;
class FavouriteList;
class FavouritesMenu;
class FrameCommands;
class FrameSizing;
class FullScreenMode;
class Navigator;
class QAction;
class QDockWidget;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QScrollArea;

// The program's one top-level window: a caption-less MDI frame whose toolbar is its title bar,
// address box and menu bar. It hosts the browser windows and the composite view as MDI children,
// docks the writing panel at its bottom, and routes every command to the writing panel first.
// Its jobs are in classes of their own: the actions and menus (FrameCommands), the favourites
// (FavouritesMenu), downloads (DownloadManager), its size and place (FrameSizing), full screen
// (FullScreenMode), the browser commands and their target window (Navigator), the address box
// and its history (AddressBox), the composite view's window (CompositeWindow) and the window
// layouts (MdiArrangement); the frame keeps the layout, the routing and the posted messages.
//
// Hooks for the writing side (wired in app/velmora/writingside.cpp):
// - setWritingPanel: the panel goes into the bottom dock (hidden until ID_SHOW_WRITING_PANEL) and
//   its handler sees every command and command-update before anyone else. Before the program
//   closes or quits, the frame calls handler->aboutToClose() once, while every window still
//   exists.
// - setEventViewFactory: how GetEventView creates the composite view in a new MDI child.
// - popupMenu(POPUP_WRITING_MENU): the "写作菜单" pop-up with the writing commands; its items run
//   through the frame's routing, so the panel's handler gets them.
// - The frame is the receiver of posted messages: UM_PROGRESS (wParam = percent) drives
//   progressWindow(), UM_COMPOSITE_REFRESH activates and repaints the composite view.
class CMainFrame : public QMainWindow {
    Q_OBJECT

public:
    explicit CMainFrame(CbrowserApp& app, QWidget* parent = nullptr);
    ~CMainFrame() override;

    // The frame of the running program, or null before it exists and after it is gone.
    static CMainFrame* current();

    void setWritingPanel(QWidget* panel, CommandHandler* handler);
    QWidget* writingPanel() const;
    QDockWidget* writingDock() const;
    bool panelVisible() const;
    void setPanelVisible(bool visible);

    void setEventViewFactory(std::function<QWidget*()> factory);
    // The composite view: the existing one, or a new one in a new MDI child made by the factory,
    // hidden until UM_COMPOSITE_REFRESH asks for it. Null when there is no factory or it made
    // nothing.
    QWidget* GetEventView();
    // The composite view's MDI child, or null while there is none.
    QMdiSubWindow* compositeChild() const;

    // The pop-ups of the menu resource, by position (POPUP_MAIN_MENU ... POPUP_WRITING_MENU).
    QMenu* popupMenu(int position) const;
    // The action of a command id; every menu item and toolbar button runs through one of these.
    QAction* commandAction(int id);

    // Runs a command through the routing: writing panel, active child's widget, frame, application.
    // Returns false when nobody handled it.
    bool runCommand(int id);
    // How a command should be shown; false when nobody handles it (then it is disabled).
    bool updateCommand(int id, bool& enabled, bool& checked);
    // Brings every action's enabled and checked state up to date.
    void updateCommands();

    CDiaProgras* progressWindow() const;
    BrowseToolBar* toolBar() const;
    QMdiArea* mdiArea() const;
    CCancelFullDialog* cancelFullWindow() const;

    // Adds a child window to the MDI area, shows it and makes it the active one.
    void addChild(QMdiSubWindow* child);

    // The active MDI child (the current one, also while another application is active).
    QMdiSubWindow* activeChild() const;
    // The browser view of the active child, or null when it is the composite view or none.
    CbrowserView* activeBrowserView() const;

    void SetAddressText(const QString& text);
    void AddToHistory(const QString& text);
    QStringList history() const;

    virtual void OpenFavourite(int id);
    const FavouriteList& favourites() const;

    bool isZoomed() const;
    bool isFullScreenMode() const;
    bool arePopupsSuspended() const;

    // The frame's saved rectangle before its own maximize, and the rectangle it was created at.
    QRect restoreRectangle() const;

    // The edges that a press at pos (frame coordinates) drags to size the window: the window has
    // no border of its own, so the frame keeps a thin sizing border while it is neither zoomed nor
    // in full screen. None elsewhere.
    Qt::Edges sizingEdgesAt(const QPoint& pos) const;

    // Which window a browser command acts on. Acting commands (back, favourites): the active
    // browser window, nothing over the composite view. Navigating commands (an address, home,
    // help): a new browser window over the composite view or when there is none.
    CbrowserView* actingTarget();
    CbrowserView* navigatingTarget();

signals:
    // The program is about to quit through the close button or the exit command.
    void quitRequested();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    bool frameCommand(int id);
    bool frameUpdate(int id, bool& enabled, bool& checked);
    CommandHandler* activeChildHandler() const;
    void activateRecentChild();
    void watchChild(QMdiSubWindow* child);
    void showActiveAddress(QMdiSubWindow* child);
    void handlePostedMessage(int message, qintptr wParam, qintptr lParam);

    void closeProgram();
    void notifyAboutToClose();
    void fitWritingPanel();
    void saveWindowState();

    void showMainMenu();
    void showFavouritesMenu();

    void reopenBrowser(qintptr wParam, qintptr lParam);
    void refreshComposite();
    void showProgress(qintptr percent);

    CbrowserApp& m_app;
    FrameCommands* m_pCommands = nullptr;
    FrameSizing* m_pSizing = nullptr;
    FullScreenMode* m_pFullScreen = nullptr;
    FavouritesMenu* m_pFavourites = nullptr;
    Navigator* m_pNavigator = nullptr;
    CompositeWindow* m_pComposite = nullptr;
    DownloadManager* m_pDownloads = nullptr;
    BrowseToolBar* m_pToolBar = nullptr;
    QMdiArea* m_pMdiArea = nullptr;
    QDockWidget* m_pWritingDock = nullptr;
    QScrollArea* m_pPanelScroller = nullptr;
    int m_panelHeight = 0;
    QPointer<QWidget> m_pWritingPanel;
    CommandHandler* m_pPanelHandler = nullptr;
    CMsgDiaBar* m_pMessageBar = nullptr;
    CDiaProgras* m_pProgressWindow = nullptr;
    bool m_panelVisible = false;
    bool m_closeNotified = false;
};
