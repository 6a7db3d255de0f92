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
class FavouriteList;
class QAction;
class QDockWidget;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QShortcut;
class QWebEngineDownloadRequest;

// The program's one top-level window: a caption-less MDI frame whose toolbar is its title bar,
// address box and menu bar. It hosts the browser windows and the composite view as MDI children,
// docks the writing panel at its bottom, and routes every command to the writing panel first.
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
    // The composite view: the existing one, or a new one in a new, active MDI child made by the
    // factory. Null when there is no factory or it made nothing.
    QWidget* GetEventView();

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

    bool isZoomed() const { return zoomed; }
    bool isFullScreenMode() const { return fullScreen; }
    bool arePopupsSuspended() const { return popupsSuspended; }

    // The frame's saved rectangle before its own maximize, and the rectangle it was created at.
    QRect restoreRectangle() const { return restoreRect; }

    // The edges that a press at pos (frame coordinates) drags to size the window: the window has
    // no border of its own, so the frame keeps a thin sizing border while it is neither zoomed nor
    // in full screen. None elsewhere.
    Qt::Edges sizingEdgesAt(const QPoint& pos) const;

signals:
    // The program is about to quit through the close button or the exit command.
    void quitRequested();

protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    bool frameCommand(int id);
    bool frameUpdate(int id, bool& enabled, bool& checked);
    CommandHandler* activeChildHandler() const;
    void activateRecentChild();
    void handlePostedMessage(int message, qintptr wParam, qintptr lParam);

    void buildMenus();
    void buildActions();
    void placeInitially();

    void toggleZoom();
    void updateSizingBorder();
    void toggleFullScreen();
    void enterFullScreen();
    void leaveFullScreen();
    void closeProgram();
    void notifyAboutToClose();

    void showMainMenu();
    void showFavouritesMenu();
    void fillFavouritesMenu(QMenu* menu);
    void addFavourite();
    void editFavourites();

    // Browser command targets (which window a browser command acts on).
    CbrowserView* navigatingTarget();
    CbrowserView* actingTarget();
    void navigateTo(const QString& address, bool addToHistory);
    void navigateAddressText();
    void newWindowAndNavigate();
    void pickHistoryEntry(int index);
    void showHelp();
    void goHome();

    void saveDownload(QWebEngineDownloadRequest* download);

    void reopenBrowser(qintptr wParam, qintptr lParam);
    void refreshComposite();
    void showProgress(qintptr percent);

    CbrowserApp& app;
    BrowseToolBar* m_pToolBar = nullptr;
    QMdiArea* m_pMdiArea = nullptr;
    bool zoomed = false;
    bool popupsSuspended = false;
    std::unique_ptr<FavouriteList> m_pFavourites;
    QList<QMenu*> popupMenus;
    QMenu* m_pFavouritesMenu = nullptr;
    QHash<int, QAction*> actions;
    bool fullScreen = false;
    QRect savedRect;
    QRect restoreRect;
    bool childWasMaximized = false;
    CCancelFullDialog* m_pCancelFullWindow = nullptr;
    QShortcut* m_pLeaveFullScreenKey = nullptr;
    QDockWidget* m_pWritingDock = nullptr;
    QPointer<QWidget> m_pWritingPanel;
    CommandHandler* m_pPanelHandler = nullptr;
    CMsgDiaBar* m_pMessageBar = nullptr;
    CDiaProgras* m_pProgressWindow = nullptr;
    bool m_panelVisible = false;
    bool closeNotified = false;
    std::function<QWidget*()> eventViewFactory;
    QPointer<QMdiSubWindow> eventViewChild;
    QPointer<QWidget> eventView;
};
