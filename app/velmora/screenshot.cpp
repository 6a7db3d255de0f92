/*
 * Watches the start page until there is something to photograph, then grabs the window, writes a
 * PNG and ends the event loop. Page signals and three timers drive it: a finished load starts the
 * polling, a failed one starts a wait that leads to the same polling, and a new load stops both.
 * The overall time-out runs on through all of this and goes straight to capture(), where the paths
 * meet and only the first arrival counts.
 */
#include "app/velmora/screenshot.h"

#include <QCoreApplication>
#include <QImage>
#include <QPixmap>
#include <QWebEngineView>
#include <QWidget>

#include <cstdio>

Screenshot::Screenshot(QWidget* window, QWebEngineView* startPage, QString path, int timeoutMs,
    int settleMs, int pollMs)
    : m_pWindow(window)
    , m_pPage(startPage)
    , m_path(std::move(path))
    , m_settleMs(settleMs)
{
    m_painted.setInterval(pollMs);
    connect(&m_painted, &QTimer::timeout, this, &Screenshot::poll);
    m_timeout.setSingleShot(true);
    m_timeout.setInterval(timeoutMs);
    connect(&m_timeout, &QTimer::timeout, this, [this] {
        std::fputs("velmora: 起始页没有按时载入，照原样截图\n", stderr);
        capture();
    });
    m_timeout.start();
    m_replacement.setSingleShot(true);
    m_replacement.setInterval(replacementWaitMs);
    connect(&m_replacement, &QTimer::timeout, this, &Screenshot::startPolling);
    if (!startPage) {
        startPolling();
        return;
    }
    connect(startPage, &QWebEngineView::loadFinished, this, &Screenshot::loaded);
    // Another page on its way (the program's own start page): the picture waits for it.
    connect(startPage, &QWebEngineView::loadStarted, this, [this] {
        // m_timeout is left running, so a page that keeps loading anew cannot put the picture off
        // for ever.
        m_replacement.stop();
        m_painted.stop();
    });
}

void Screenshot::loaded(bool ok)
{
    if (ok)
        startPolling();
    else
        m_replacement.start();
}

void Screenshot::startPolling()
{
    m_sinceLoad.start();
    m_painted.start();
}

bool Screenshot::isPainted(const QImage& picture)
{
    // RGB32 has four bytes a pixel, which lets a scan line be read as QRgb, and its fixed alpha
    // leaves only colour to compare.
    const QImage pixels = picture.convertToFormat(QImage::Format_RGB32);
    if (pixels.isNull())
        return false;
    const QRgb first = pixels.pixel(0, 0);
    for (int y = 0; y < pixels.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            if (line[x] != first)
                return true;
        }
    }
    return false;
}

void Screenshot::poll()
{
    // The order matters: a vanished page is caught before it is grabbed, and the clock spares a
    // grab once time is up. With the defaults a page of one colour is taken at about tick 75 (1500
    // / 20).
    if (!m_pPage || m_sinceLoad.elapsed() >= m_settleMs || isPainted(m_pPage->grab().toImage()))
        capture();
}

void Screenshot::capture()
{
    if (m_done)
        return;
    m_done = true;
    m_timeout.stop();
    m_painted.stop();
    m_replacement.stop();
    const QPixmap picture = m_pWindow->grab();
    if (picture.save(m_path, "PNG")) {
        m_result = 0;
        // Which page the picture shows, for whoever looks at it later.
        const QString page = m_pPage ? m_pPage->url().toString() : QString();
        std::fprintf(stdout, "velmora: 截图已保存到 %s（网页：%s）\n",
            m_path.toLocal8Bit().constData(), page.toLocal8Bit().constData());
    } else {
        std::fprintf(stderr, "velmora: 无法保存截图 %s\n", m_path.toLocal8Bit().constData());
    }
    std::fflush(stdout);
    QCoreApplication::quit();
}
