#include "shell/startpagefallback.h"

#include <QWebEngineLoadingInfo>
#include <QWebEngineNavigationRequest>
#include <QWebEnginePage>
#include <QWebEngineView>

namespace {

// "http://host" and "http://host/" are one address: the engine asks for the second.
QUrl withPath(QUrl url)
{
    if (url.path().isEmpty())
        url.setPath(QStringLiteral("/"));
    return url.adjusted(QUrl::StripTrailingSlash);
}

bool sameAddress(const QUrl& a, const QUrl& b)
{
    return withPath(a) == withPath(b);
}

} // namespace

void StartPageFallback::watch(QWebEngineView* view, const QUrl& startPage)
{
    if (view && startPage != localStartPage())
        new StartPageFallback(view, startPage);
}

QUrl StartPageFallback::localStartPage()
{
    return QUrl(QStringLiteral("qrc:/velmora/start.html#unreachable"));
}

StartPageFallback::StartPageFallback(QWebEngineView* view, const QUrl& startPage)
    : QObject(view)
    , m_pView(view)
    , m_startPage(startPage)
{
    connect(view->page(), &QWebEnginePage::navigationRequested, this,
        [this](QWebEngineNavigationRequest& request) {
            // A redirect is still the way to the start page; anything else is the user's choice.
            if (!request.isMainFrame()
                || request.navigationType() == QWebEngineNavigationRequest::RedirectNavigation
                || sameAddress(request.url(), m_startPage))
                return;
            deleteLater();
        });
    connect(view->page(), &QWebEnginePage::loadingChanged, this,
        [this](const QWebEngineLoadingInfo& loading) {
            if (loading.status() == QWebEngineLoadingInfo::LoadStartedStatus)
                return;
            deleteLater();
            // A stop by the user, or a server that answered with an error, is no reason to leave.
            const bool unreachable = loading.status() == QWebEngineLoadingInfo::LoadFailedStatus
                && (loading.errorDomain() == QWebEngineLoadingInfo::ConnectionErrorDomain
                    || loading.errorDomain() == QWebEngineLoadingInfo::DnsErrorDomain);
            if (unreachable)
                m_pView->setUrl(localStartPage());
        });
}
