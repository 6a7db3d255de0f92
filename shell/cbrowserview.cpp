#include "shell/cbrowserview.h"

#include "commands/commandids.h"
#include "commands/postedmessage.h"
#include "shell/cbrowserapp.h"
#include "shell/cchildframe.h"
#include "shell/cmainframe.h"
#include "shell/contentblocker.h"
#include "shell/shellsettings.h"
#include "shell/startpagefallback.h"

#include <QMdiArea>
#include <QPrintDialog>
#include <QPrinter>
#include <QWebEngineHttpRequest>
#include <QWebEngineNavigationRequest>
#include <QWebEnginePage>
#include <QWebEngineSettings>

#include <algorithm>
#include <mutex>

namespace {

// What every browser view and the main frame share.
struct ViewRegistry {
    // Closing the last visible window opens a new one while the lock is held, and that window's
    // construction enters it again.
    std::recursive_mutex lock;
    std::vector<CbrowserView*> views;
    int initialUpdates = 0;
    bool carryPending = false;
    BrowserSettings carried;
    QString carriedUrl;
    bool maximizeFirst = true;
};

ViewRegistry& registry()
{
    static ViewRegistry shared;
    return shared;
}

// Packs two coordinates of a rectangle into one message parameter, as 16-bit halves.
// Enough to follow a link through a few redirects.
constexpr int recentNavigationLimit = 8;

qintptr packPair(int high, int low)
{
    const auto clamp = [](int value) { return std::clamp(value, 0, 0xFFFF); };
    return static_cast<qintptr>(clamp(high)) * 65536 + clamp(low);
}

// Maximizes a child without taking the place of the child that became active in the meantime (the
// composite view, opened at start-up).
void maximizeKeepingActive(QMdiSubWindow* child)
{
    CMainFrame* frame = CMainFrame::current();
    QMdiSubWindow* active = frame ? frame->activeChild() : nullptr;
    child->showMaximized();
    if (frame && active && active != child)
        frame->mdiArea()->setActiveSubWindow(active);
}

} // namespace

CbrowserView::CbrowserView(QWidget* parent)
    : QWebEngineView(parent)
{
    {
        ViewRegistry& shared = registry();
        std::lock_guard<std::recursive_mutex> guard(shared.lock);
        shared.views.push_back(this);
        if (shared.carryPending) {
            current = shared.carried;
            reopenUrl = shared.carriedUrl;
            shared.carryPending = false;
        }
    }
    applySettings();
    // A page that closes its own window (one a script opened) closes the browser window.
    connect(page(), &QWebEnginePage::windowCloseRequested, this, [this] {
        if (CChildFrame* child = childFrame())
            QMetaObject::invokeMethod(child, &QWidget::close, Qt::QueuedConnection);
    });
    connect(page(), &QWebEnginePage::navigationRequested, this,
        [this](QWebEngineNavigationRequest& request) {
            if (!request.isMainFrame())
                return;
            recentNavigations.append(request.url());
            if (recentNavigations.size() > recentNavigationLimit)
                recentNavigations.removeFirst();
        });
    connect(this, &QWebEngineView::loadStarted, this, [this] { loading = true; });
    connect(this, &QWebEngineView::loadFinished, this, [this](bool) {
        loading = false;
        CMainFrame* frame = CMainFrame::current();
        if (frame && childFrame() && frame->activeChild() == childFrame())
            frame->SetAddressText(url().toString());
    });
}

CbrowserView::~CbrowserView()
{
    ViewRegistry& shared = registry();
    std::lock_guard<std::recursive_mutex> guard(shared.lock);
    auto found = std::find(shared.views.begin(), shared.views.end(), this);
    if (found != shared.views.end())
        shared.views.erase(found);
    // Only the hidden window is left: open a fresh visible one, which shows the start page.
    CbrowserApp* app = CbrowserApp::instance();
    if (shared.views.size() != 1 || shared.carryPending || !app || app->isShuttingDown())
        return;
    shared.initialUpdates = 1;
    QMetaObject::invokeMethod(
        app,
        [app] {
            if (app->isShuttingDown())
                return;
            // The MDI area would maximize it because the window closed last was maximized.
            CChildFrame* fresh = app->OpenBrowserWindow();
            if (!fresh)
                return;
            fresh->showNormal();
        },
        Qt::QueuedConnection);
}

// The page's engine settings follow the download-control answer the window gives.
void CbrowserView::applySettings()
{
    const int flags = downloadControlFlags();
    const bool images = flags & 0x10;
    const bool scripts = !(flags & 0x80);
    const bool java = !(flags & 0x100);
    const bool plugins = (flags & 0x600) != 0x600;
    QWebEngineSettings* pageSettings = page()->settings();
    pageSettings->setAttribute(QWebEngineSettings::AutoLoadImages, images);
    pageSettings->setAttribute(QWebEngineSettings::JavascriptEnabled, scripts);
    pageSettings->setAttribute(QWebEngineSettings::PluginsEnabled, plugins);
    // Whether a page may open a window is decided per request in createWindow.
    pageSettings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    blocker = new ContentBlocker(!images, !java, !plugins, this);
    page()->setUrlRequestInterceptor(blocker);
}

void CbrowserView::OnInitialUpdate()
{
    int number = 0;
    bool maximize = false;
    {
        ViewRegistry& shared = registry();
        std::lock_guard<std::recursive_mutex> guard(shared.lock);
        number = ++shared.initialUpdates;
        if (reopenUrl.isEmpty() && number == 2 && shared.maximizeFirst) {
            shared.maximizeFirst = false;
            maximize = true;
        }
    }
    if (!reopenUrl.isEmpty()) {
        QWebEngineHttpRequest request { QUrl(reopenUrl) };
        request.setHeader("Cache-Control", "no-cache");
        request.setHeader("Pragma", "no-cache");
        loading = true;
        load(request);
        reopenUrl.clear();
        postMessage(this, UM_BROWSER_REFRESH);
        return;
    }
    if (number != 2)
        return;
    const QUrl startPage = QUrl::fromUserInput(ShellSettings::startAddress());
    setUrl(startPage);
    StartPageFallback::watch(this, startPage);
    if (maximize && childFrame())
        QMetaObject::invokeMethod(
            childFrame(), [child = childFrame()] { maximizeKeepingActive(child); },
            Qt::QueuedConnection);
}

int CbrowserView::downloadControlFlags() const
{
    int flags = 0;
    if (!current.blockImages)
        flags |= 0x10;
    if (current.blockScripts)
        flags |= 0x80;
    if (current.blockJava)
        flags |= 0x100;
    if (current.blockActiveX)
        flags |= 0x600;
    return flags;
}

CChildFrame* CbrowserView::childFrame() const
{
    return qobject_cast<CChildFrame*>(parentWidget());
}

bool CbrowserView::navigatedTo(const QUrl& url) const
{
    return recentNavigations.contains(url);
}

CbrowserView* CbrowserView::ofPage(const QWebEnginePage* page)
{
    for (CbrowserView* view : openViews()) {
        if (view->page() == page)
            return view;
    }
    return nullptr;
}

bool CbrowserView::onCommand(int id)
{
    switch (id) {
    case ID_FORBID_NEW_WINDOWS:
        current.allowNewWindows = false;
        return true;
    case ID_ALLOW_NEW_WINDOWS:
        current.allowNewWindows = true;
        return true;
    case ID_BLOCK_IMAGES:
        toggleAndRecreate(&BrowserSettings::blockImages);
        return true;
    case ID_BLOCK_SCRIPTS:
        toggleAndRecreate(&BrowserSettings::blockScripts);
        return true;
    case ID_BLOCK_JAVA:
        toggleAndRecreate(&BrowserSettings::blockJava);
        return true;
    case ID_BLOCK_ACTIVEX:
        toggleAndRecreate(&BrowserSettings::blockActiveX);
        return true;
    case ID_FILE_PRINT:
        print();
        return true;
    default:
        return false;
    }
}

bool CbrowserView::onUpdateCommand(int id, bool& enabled, bool& checked)
{
    switch (id) {
    case ID_FORBID_NEW_WINDOWS:
        checked = !current.allowNewWindows;
        break;
    case ID_ALLOW_NEW_WINDOWS:
        checked = current.allowNewWindows;
        break;
    case ID_BLOCK_IMAGES:
        checked = current.blockImages;
        break;
    case ID_BLOCK_SCRIPTS:
        checked = current.blockScripts;
        break;
    case ID_BLOCK_JAVA:
        checked = current.blockJava;
        break;
    case ID_BLOCK_ACTIVEX:
        checked = current.blockActiveX;
        break;
    case ID_FILE_PRINT:
        checked = false;
        break;
    default:
        return false;
    }
    enabled = true;
    return true;
}

std::vector<CbrowserView*> CbrowserView::openViews()
{
    ViewRegistry& shared = registry();
    std::lock_guard<std::recursive_mutex> guard(shared.lock);
    return shared.views;
}

int CbrowserView::initialUpdateCount()
{
    ViewRegistry& shared = registry();
    std::lock_guard<std::recursive_mutex> guard(shared.lock);
    return shared.initialUpdates;
}

bool CbrowserView::event(QEvent* event)
{
    const PostedMessage* posted = PostedMessage::from(event);
    if (!posted)
        return QWebEngineView::event(event);
    // A load that is still under way was started without the cache already.
    if (posted->message == UM_BROWSER_REFRESH && !loading)
        reload();
    return true;
}

QWebEngineView* CbrowserView::createWindow(QWebEnginePage::WebWindowType)
{
    // A forbidden pop-up gets no window at all, so its page is never loaded.
    CbrowserApp* app = CbrowserApp::instance();
    if (!current.allowNewWindows || !app || app->isShuttingDown())
        return nullptr;
    CMainFrame* frame = app->mainFrame();
    QMdiSubWindow* active = frame ? frame->activeChild() : nullptr;
    const bool wasMaximized = active && active->isMaximized();
    CChildFrame* child = app->OpenBrowserWindow();
    if (!child)
        return nullptr;
    if (wasMaximized)
        child->showMaximized();
    return child->view();
}

void CbrowserView::toggleAndRecreate(bool BrowserSettings::*flag)
{
    current.*flag = !(current.*flag);
    CChildFrame* child = childFrame();
    CMainFrame* frame = CMainFrame::current();
    if (!child || !frame)
        return;
    {
        ViewRegistry& shared = registry();
        std::lock_guard<std::recursive_mutex> guard(shared.lock);
        shared.carried = current;
        shared.carriedUrl = url().toString();
        shared.carryPending = true;
    }
    QMetaObject::invokeMethod(child, &QWidget::close, Qt::QueuedConnection);
    if (child->isMaximized()) {
        postMessage(frame, UM_REOPEN_BROWSER, REOPEN_MAXIMIZED, REOPEN_MAXIMIZED);
        return;
    }
    const QRect place = child->geometry();
    postMessage(frame, UM_REOPEN_BROWSER, packPair(place.x(), place.x() + place.width()),
        packPair(place.y(), place.y() + place.height()));
}

void CbrowserView::print()
{
    printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPrintDialog dialog(printer.get(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QWebEngineView::print(printer.get());
}
