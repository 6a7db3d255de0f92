#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

class QWidget;
class QWebEngineView;

// Saves a picture of the main window once the start page has loaded and the window has settled
// (or when the time-out ends the wait), then quits the program.
class Screenshot : public QObject {
    Q_OBJECT

public:
    Screenshot(QWidget* window, QWebEngineView* startPage, QString path, int timeoutMs = 30000,
        int settleMs = 1500);

    // 0 when the picture was written, 1 otherwise.
    int exitCode() const { return result; }

private:
    void capture();

    QWidget* window;
    QString path;
    QTimer settle;
    QTimer timeout;
    bool done = false;
    int result = 1;
};
