#include "app/velmora/screenshot.h"

#include <QCoreApplication>
#include <QPixmap>
#include <QWebEngineView>
#include <QWidget>

#include <cstdio>

Screenshot::Screenshot(
    QWidget* shotWindow, QWebEngineView* startPage, QString shotPath, int timeoutMs, int settleMs)
    : window(shotWindow)
    , path(std::move(shotPath))
{
    settle.setSingleShot(true);
    settle.setInterval(settleMs);
    connect(&settle, &QTimer::timeout, this, &Screenshot::capture);
    timeout.setSingleShot(true);
    timeout.setInterval(timeoutMs);
    connect(&timeout, &QTimer::timeout, this, [this] {
        std::fputs("velmora: 起始页没有按时载入，照原样截图\n", stderr);
        capture();
    });
    timeout.start();
    if (!startPage) {
        settle.start();
        return;
    }
    connect(startPage, &QWebEngineView::loadFinished, this, [this] { settle.start(); });
}

void Screenshot::capture()
{
    if (done)
        return;
    done = true;
    timeout.stop();
    settle.stop();
    const QPixmap picture = window->grab();
    if (picture.save(path, "PNG")) {
        result = 0;
        std::fprintf(stdout, "velmora: 截图已保存到 %s\n", path.toLocal8Bit().constData());
    } else {
        std::fprintf(stderr, "velmora: 无法保存截图 %s\n", path.toLocal8Bit().constData());
    }
    std::fflush(stdout);
    QCoreApplication::quit();
}
