#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>

class QWidget;
class QWebEngineView;

// Saves a picture of the main window as soon as the start page that is really shown has loaded
// and shows on screen (or when the time-out ends the wait), then quits the program. A start page
// that fails to load is not taken: the program's own start page may take its place, so the picture
// waits for the next load, and takes the failure as it stands only when none follows.
class Screenshot : public QObject {
    Q_OBJECT

public:
    // After the page has loaded, the view is looked at every pollMs until it shows more than one
    // colour; a page of one colour is taken after settleMs.
    Screenshot(QWidget* window, QWebEngineView* startPage, QString path, int timeoutMs = 30000,
        int settleMs = 1500, int pollMs = 20);

    // 0 when the picture was written, 1 otherwise.
    int exitCode() const { return m_result; }

    // Whether a picture shows anything: more than one colour.
    static bool isPainted(const QImage& picture);

    // How long a failed load waits for a page to take its place.
    static constexpr int replacementWaitMs = 3000;

private:
    void loaded(bool ok);
    void startPolling();
    void poll();
    void capture();

    QWidget* m_pWindow;
    QPointer<QWebEngineView> m_pPage;
    QString m_path;
    QTimer m_painted;
    QTimer m_timeout;
    QTimer m_replacement;
    QElapsedTimer m_sinceLoad;
    int m_settleMs;
    bool m_done = false;
    int m_result = 1;
};
