#include "shell/cbrowserview.h"

#include "commands/commandids.h"
#include "commands/postedmessage.h"
#include "shell/cbrowserapp.h"
#include "shell/cchildframe.h"
#include "shell/cmainframe.h"
#include "shell/contentblocker.h"
#include "shell/popuprun.h"
#include "shell/shellsettings.h"
#include "shell/startpagefallback.h"

#include <QApplication>
#include <QMdiArea>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QWebEngineHistory>
#include <QWebEngineHttpRequest>
#include <QWebEngineNavigationRequest>
#include <QWebEngineNewWindowRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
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
    // Windows that pages opened since the user last clicked or typed anywhere.
    PopupRun popups { CbrowserView::windowsWithoutActionLimit };
    // How often in a row the last window was closed by its page at once and opened again.
    int selfClosedInARow = 0;
    bool ownStartPagePending = false;
};

ViewRegistry& registry()
{
    static ViewRegistry shared;
    return shared;
}

// Enough to follow a link through a few redirects.
constexpr int recentNavigationLimit = 8;

// A page that closes its window before this, with nobody having touched it, closed it "at once".
constexpr qint64 closingAtOnceMs = 10000;

// Packs two coordinates of a rectangle into one message parameter, as 16-bit halves.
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

// Sees every click and key of the program: the one on a page counts as that page's user action,
// and any of them ends a run of windows that pages opened on their own.
class UserInputWatch : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::KeyPress
            && type != QEvent::TouchBegin)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget)
            return false;
        {
            ViewRegistry& shared = registry();
            std::lock_guard<std::recursive_mutex> guard(shared.lock);
            shared.popups.noteUserAction();
        }
        for (; widget; widget = widget->parentWidget()) {
            if (auto* view = qobject_cast<CbrowserView*>(widget)) {
                view->noteUserAction();
                break;
            }
        }
        return false;
    }
};

void watchUserInputOnce()
{
    static bool watching = false;
    if (watching || !qApp)
        return;
    watching = true;
    qApp->installEventFilter(new UserInputWatch(qApp));
    // Pages made anywhere else start as closed as the browser windows' own.
    QWebEngineSettings* defaults = QWebEngineProfile::defaultProfile()->settings();
    defaults->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    defaults->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
}

} // namespace

CbrowserView::CbrowserView(QWidget* parent)
    : QWebEngineView(parent)
{
    m_age.start();
    watchUserInputOnce();
    {
        ViewRegistry& shared = registry();
        std::lock_guard<std::recursive_mutex> guard(shared.lock);
        shared.views.push_back(this);
        if (shared.carryPending) {
            m_current = shared.carried;
            m_reopenUrl = shared.carriedUrl;
            shared.carryPending = false;
        }
    }
    applySettings();
    connect(
        page(), &QWebEnginePage::windowCloseRequested, this, &CbrowserView::closeAtThePagesRequest);
    // Only this request tells whether a click or key led to it (createWindow, asked first, cannot
    // know), so new windows are made here and createWindow makes none.
    connect(page(), &QWebEnginePage::newWindowRequested, this, &CbrowserView::openRequestedWindow);
    connect(page(), &QWebEnginePage::navigationRequested, this,
        [this](QWebEngineNavigationRequest& request) {
            if (!request.isMainFrame())
                return;
            noteNavigation(request);
            m_recentNavigations.append(request.url());
            if (m_recentNavigations.size() > recentNavigationLimit)
                m_recentNavigations.removeFirst();
        });
    connect(this, &QWebEngineView::loadStarted, this, [this] { m_loading = true; });
    connect(this, &QWebEngineView::loadFinished, this, [this](bool) {
        m_loading = false;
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
    // A start page that closes itself would be opened again for ever.
    shared.selfClosedInARow = m_closedByPageAtOnce ? shared.selfClosedInARow + 1 : 0;
    if (shared.selfClosedInARow > selfClosingReopenLimit) {
        shared.selfClosedInARow = 0;
        shared.ownStartPagePending = true;
    }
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
    // Whether a page may open a window is decided per request in openRequestedWindow.
    pageSettings->setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, true);
    // A page from disk must not read the user's other files (and send them away).
    pageSettings->setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, false);
    pageSettings->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, false);
    m_blocker = new ContentBlocker(!images, !java, !plugins, this);
    page()->setUrlRequestInterceptor(m_blocker);
}

void CbrowserView::OnInitialUpdate()
{
    int number = 0;
    bool maximize = false;
    bool ownStart = false;
    {
        ViewRegistry& shared = registry();
        std::lock_guard<std::recursive_mutex> guard(shared.lock);
        number = ++shared.initialUpdates;
        if (m_reopenUrl.isEmpty() && number == 2 && shared.maximizeFirst) {
            shared.maximizeFirst = false;
            maximize = true;
        }
        if (m_reopenUrl.isEmpty() && number == 2) {
            ownStart = shared.ownStartPagePending;
            shared.ownStartPagePending = false;
        }
    }
    if (!m_reopenUrl.isEmpty()) {
        QWebEngineHttpRequest request { QUrl(m_reopenUrl) };
        request.setHeader("Cache-Control", "no-cache");
        request.setHeader("Pragma", "no-cache");
        m_loading = true;
        load(request);
        m_reopenUrl.clear();
        postMessage(this, UM_BROWSER_REFRESH);
        return;
    }
    if (number != 2)
        return;
    if (ownStart) {
        showOwnStartPage();
    } else {
        const QUrl startPage = QUrl::fromUserInput(ShellSettings::startAddress());
        setUrl(startPage);
        StartPageFallback::watch(this, startPage);
    }
    if (maximize && childFrame())
        QMetaObject::invokeMethod(
            childFrame(), [child = childFrame()] { maximizeKeepingActive(child); },
            Qt::QueuedConnection);
}

int CbrowserView::downloadControlFlags() const
{
    int flags = 0;
    if (!m_current.blockImages)
        flags |= 0x10;
    if (m_current.blockScripts)
        flags |= 0x80;
    if (m_current.blockJava)
        flags |= 0x100;
    if (m_current.blockActiveX)
        flags |= 0x600;
    return flags;
}

CChildFrame* CbrowserView::childFrame() const
{
    return qobject_cast<CChildFrame*>(parentWidget());
}

bool CbrowserView::navigatedTo(const QUrl& url) const
{
    return m_recentNavigations.contains(url);
}

void CbrowserView::noteUserAction()
{
    m_userActed = true;
    m_downloadGate.noteAction();
    ViewRegistry& shared = registry();
    std::lock_guard<std::recursive_mutex> guard(shared.lock);
    shared.selfClosedInARow = 0;
}

// The navigation the user started: an address sent to the page, or the first navigation after a
// click or key, followed through its redirects. Anything else the page starts ends it.
void CbrowserView::noteNavigation(const QWebEngineNavigationRequest& request)
{
    switch (request.navigationType()) {
    case QWebEngineNavigationRequest::TypedNavigation:
        m_userNavigation = { request.url() };
        return;
    case QWebEngineNavigationRequest::RedirectNavigation:
        if (!m_userNavigation.isEmpty())
            m_userNavigation.append(request.url());
        return;
    default:
        m_userNavigation.clear();
        if (m_downloadGate.pass())
            m_userNavigation = { request.url() };
        return;
    }
}

bool CbrowserView::takeDownloadPermission(const QUrl& url)
{
    // The engine reports a script's redirect like a server's: once the user's navigation has
    // become the shown page, what its scripts go to is theirs, not the user's.
    const bool shown
        = !m_userNavigation.isEmpty() && history()->currentItem().url() == m_userNavigation.first();
    const bool allowed = !shown && m_userNavigation.contains(url);
    m_userNavigation.clear();
    return allowed;
}

QUrl CbrowserView::ownStartPage()
{
    return QUrl(QStringLiteral("qrc:/velmora/start.html"));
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
        m_current.allowNewWindows = false;
        return true;
    case ID_ALLOW_NEW_WINDOWS:
        m_current.allowNewWindows = true;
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
        checked = !m_current.allowNewWindows;
        break;
    case ID_ALLOW_NEW_WINDOWS:
        checked = m_current.allowNewWindows;
        break;
    case ID_BLOCK_IMAGES:
        checked = m_current.blockImages;
        break;
    case ID_BLOCK_SCRIPTS:
        checked = m_current.blockScripts;
        break;
    case ID_BLOCK_JAVA:
        checked = m_current.blockJava;
        break;
    case ID_BLOCK_ACTIVEX:
        checked = m_current.blockActiveX;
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
    if (posted->message == UM_BROWSER_REFRESH && !m_loading)
        reload();
    return true;
}

void CbrowserView::openRequestedWindow(QWebEngineNewWindowRequest& request)
{
    // A forbidden pop-up gets no window at all, so its page is never loaded; so does one that no
    // click or key asked for, and the one too many of a run that the user did nothing about.
    CbrowserApp* app = CbrowserApp::instance();
    if (!m_current.allowNewWindows || !request.isUserInitiated() || !app || app->isShuttingDown())
        return;
    {
        ViewRegistry& shared = registry();
        std::lock_guard<std::recursive_mutex> guard(shared.lock);
        if (!shared.popups.admit())
            return;
    }
    CMainFrame* frame = app->mainFrame();
    QMdiSubWindow* active = frame ? frame->activeChild() : nullptr;
    const bool wasMaximized = active && active->isMaximized();
    CChildFrame* child = app->OpenBrowserWindow();
    if (!child)
        return;
    if (wasMaximized)
        child->showMaximized();
    child->view()->setAllowNewWindows(m_current.allowNewWindows);
    request.openIn(child->view()->page());
}

void CbrowserView::closeAtThePagesRequest()
{
    m_closedByPageAtOnce = !m_userActed && m_age.elapsed() < closingAtOnceMs;
    if (CChildFrame* child = childFrame())
        QMetaObject::invokeMethod(child, &QWidget::close, Qt::QueuedConnection);
}

void CbrowserView::showOwnStartPage()
{
    setUrl(ownStartPage());
    auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Velmora写作助手"),
        QStringLiteral(
            "网页一打开就关闭了自己的窗口，已经重新打开了%1次。现在显示程序自带的起始页；"
            "起始页可以在 config.txt 的 /config/browser/start 里另设。")
            .arg(selfClosingReopenLimit),
        QMessageBox::Ok, CMainFrame::current());
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->open();
}

void CbrowserView::toggleAndRecreate(bool BrowserSettings::*flag)
{
    m_current.*flag = !(m_current.*flag);
    CChildFrame* child = childFrame();
    CMainFrame* frame = CMainFrame::current();
    if (!child || !frame)
        return;
    {
        ViewRegistry& shared = registry();
        std::lock_guard<std::recursive_mutex> guard(shared.lock);
        shared.carried = m_current;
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
    m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    QPrintDialog dialog(m_printer.get(), this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    QWebEngineView::print(m_printer.get());
}
