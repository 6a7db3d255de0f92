#pragma once

#include <QObject>

#include <functional>

class QWebEngineDownloadRequest;
class QWebEngineProfile;
class QWidget;

// Downloads of the browser windows: a file the user went to (a link, a typed address) is offered
// for saving, once per user action, under a name the user picks (starting from the server's name
// reduced to a plain name in the download folder); a file that something inside a page asks for (an
// embedded object) is not downloaded. Without an answer the engine would drop every download.
class DownloadManager : public QObject {
    Q_OBJECT

public:
    // Dialogs and messages belong to owner; nothing is offered while shuttingDown() says so.
    DownloadManager(QWidget* owner, QWebEngineProfile* profile, std::function<bool()> shuttingDown);

    void handle(QWebEngineDownloadRequest* download);

private:
    QWidget* m_pOwner;
    QWebEngineProfile* m_pProfile;
    std::function<bool()> m_shuttingDown;
};
