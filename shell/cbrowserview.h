#pragma once

#include "commands/commandhandler.h"
#include "shell/useractiongate.h"

#include <QElapsedTimer>
#include <QWebEngineView>

#include <memory>
#include <vector>

class CChildFrame;
class ContentBlocker;
class QPrinter;
class QWebEngineNavigationRequest;
class QWebEngineNewWindowRequest;

// Per-window settings of a browser window. The blocking switches are applied when the window is
// made, so changing one re-creates the window at the same place and address.
struct BrowserSettings {
    bool allowNewWindows = true;
    bool blockImages = false;
    bool blockScripts = false;
    bool blockJava = false;
    bool blockActiveX = false;
};

// The page of one browser window (one MDI child). A page that opens a window in answer to a click
// or key gets a new browser window while the window allows it, and nothing at all otherwise.
// Pages read no local files: a page opened from disk sees nothing beside it.
class CbrowserView : public QWebEngineView, public CommandHandler {
    Q_OBJECT

public:
    explicit CbrowserView(QWidget* parent = nullptr);
    ~CbrowserView() override;

    // Runs once, when the window has been created and shown: loads the carried address, or the
    // start page when this is the second browser window since start (or since the reset that
    // closing the last visible window makes).
    void OnInitialUpdate();

    const BrowserSettings& settings() const { return m_current; }
    bool allowsNewWindows() const { return m_current.allowNewWindows; }
    void setAllowNewWindows(bool allow) { m_current.allowNewWindows = allow; }

    // The download-control answer of these settings: 0x10 images, 0x80 no scripts, 0x100 no Java,
    // 0x600 no ActiveX.
    int downloadControlFlags() const;

    // The MDI child that holds this view, or null.
    CChildFrame* childFrame() const;

    // Whether the page itself went to this address lately (a link, a typed address, a redirect),
    // as against a file that something inside the page asked for.
    bool navigatedTo(const QUrl& url) const;
    // The view that shows this page, or null.
    static CbrowserView* ofPage(const QWebEnginePage* page);

    // A click or key on the page, or an address the user sent it to.
    void noteUserAction();
    // Whether a download of this page may ask where to save: only the one the user's last
    // navigation led to (a click or key, while it was recent, or an address sent to the page),
    // and only once.
    bool takeDownloadPermission(const QUrl& url);

    // How many windows pages may open one after another while the user does nothing.
    static constexpr int windowsWithoutActionLimit = 20;
    // How many times in a row the last window is re-opened after its page closed it at once,
    // before the program's own start page is shown instead.
    static constexpr int selfClosingReopenLimit = 3;
    // The start page that ships inside the program.
    static QUrl ownStartPage();

    bool onCommand(int id) override;
    bool onUpdateCommand(int id, bool& enabled, bool& checked) override;

    // Every browser view that exists, in creation order.
    static std::vector<CbrowserView*> openViews();
    static int initialUpdateCount();

protected:
    bool event(QEvent* event) override;

private:
    void applySettings();
    void closeAtThePagesRequest();
    void noteNavigation(const QWebEngineNavigationRequest& request);
    void openRequestedWindow(QWebEngineNewWindowRequest& request);
    void showOwnStartPage();
    void toggleAndRecreate(bool BrowserSettings::*flag);
    void print();

    BrowserSettings m_current;
    QString m_reopenUrl;
    QList<QUrl> m_recentNavigations;
    bool m_loading = false;
    UserActionGate m_downloadGate;
    QList<QUrl> m_userNavigation;
    bool m_userActed = false;
    bool m_closedByPageAtOnce = false;
    QElapsedTimer m_age;
    ContentBlocker* m_blocker = nullptr;
    std::unique_ptr<QPrinter> m_printer;
};
