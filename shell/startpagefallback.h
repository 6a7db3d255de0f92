#pragma once

#include <QObject>
#include <QUrl>

class QWebEngineView;

// Watches one browser window on its way to the start page. When the start page cannot be reached
// (no network, unknown host, refused connection), the window shows the program's own start page
// instead, which says so and tells how to set another one. The configured address stays the start
// page; the next start tries it again. Watching ends with the first page that loads, or when the
// window goes elsewhere.
class StartPageFallback : public QObject {
    Q_OBJECT

public:
    static void watch(QWebEngineView* view, const QUrl& startPage);

    // The bundled start page, opened at its notice about the unreachable start page.
    static QUrl localStartPage();

private:
    StartPageFallback(QWebEngineView* view, const QUrl& startPage);

    QWebEngineView* m_pView;
    QUrl m_startPage;
};
