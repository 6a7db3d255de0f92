/*
 * Keeps the frame's geometry and draws its sizing border through one question, bordered(): neither
 * zoomed nor in full screen. Each change of those two states ends in updateBorder(), which sets
 * the margins and has the grip placed. The event filter on the frame does the rest: moves pick the
 * cursor, a left press on an edge starts a resize, and the resulting Resize events put the grip
 * back in its corner. The rectangle to return to after a zoom is shared by placing, restoring,
 * zooming and saving.
 */
#include "shell/framesizing.h"

#include <QApplication>
#include <QMainWindow>
#include <QMouseEvent>
#include <QScreen>
#include <QSettings>
#include <QSizeGrip>
#include <QWindow>

namespace {

constexpr int frameWidth = 800;
constexpr int frameHeight = 600;
constexpr int sizingBorder = 4;
constexpr int titleBarHeight = 30;

} // namespace

FrameSizing::FrameSizing(QMainWindow& frame)
    : QObject(&frame)
    , m_frame(frame)
    , m_pGrip(new QSizeGrip(&frame))
{
    // The same 800 × 600 is the minimum here and the lower limit for a saved rectangle in
    // restoreState().
    m_frame.setMinimumSize(frameWidth, frameHeight);
    m_pGrip->setObjectName(QStringLiteral("sizeGrip"));
    m_pGrip->resize(m_pGrip->sizeHint());
    // Without tracking, moves would arrive only while a button is held and the cursor would not
    // change over the border.
    m_frame.setMouseTracking(true);
    m_frame.installEventFilter(this);
    updateBorder();
}

void FrameSizing::placeInitially()
{
    const QScreen* screen = QApplication::primaryScreen();
    // The work area may start below or beside a panel, so its corner is added back when the frame
    // is placed. A work area of 1920 × 1040 gives an offset of (560, 220); a smaller one than
    // about 1024 × 768 gives none.
    const QRect work = screen ? screen->availableGeometry() : QRect(0, 0, frameWidth, frameHeight);
    const int w = work.width();
    const int h = work.height();
    QPoint topLeft(0, 0);
    if (w + 1 >= 1024 || h + 1 >= 768)
        topLeft = QPoint((w - 799) / 2, (h - 599) / 2);
    m_frame.setGeometry(QRect(work.topLeft() + topLeft, QSize(frameWidth, frameHeight)));
    m_restoreRect = m_frame.geometry();
}

bool FrameSizing::restoreState(const QSettings& settings)
{
    // With nothing saved the frame starts zoomed. The flag is only returned: m_zoomed changes in
    // toggleZoom() alone.
    const bool zoomed = settings.value(QStringLiteral("frame/zoomed"), true).toBool();
    const QRect saved = settings.value(QStringLiteral("frame/geometry")).toRect();
    // A missing entry reads as an empty rectangle and is turned down here too, leaving the frame
    // where it is.
    if (saved.width() < frameWidth || saved.height() < frameHeight)
        return zoomed;
    // A screen that is gone (or smaller now) must not leave the title bar out of reach.
    const QRect titleBar(saved.topLeft(), QSize(saved.width(), titleBarHeight));
    // The screen is looked up at a point 30 pixels in from the left end of the title bar.
    const QScreen* screen
        = QGuiApplication::screenAt(titleBar.topLeft() + QPoint(titleBarHeight, 0));
    // The full height of the strip and 60 pixels of its width must show. On a screen 1920 wide, a
    // saved left of 1850 shows 70 pixels and is taken; 1870 shows 50 and is refused.
    const QRect shown = screen ? screen->availableGeometry().intersected(titleBar) : QRect();
    if (shown.height() < titleBarHeight || shown.width() < 2 * titleBarHeight)
        return zoomed;
    m_frame.setGeometry(saved);
    m_restoreRect = saved;
    return zoomed;
}

void FrameSizing::saveState(QSettings& settings) const
{
    settings.setValue(QStringLiteral("frame/zoomed"), m_zoomed);
    // Full screen is left at the next start: its rectangle is no place to come back to.
    if (m_fullScreen)
        return;
    // While zoomed the current geometry is the work area, so the rectangle from before the zoom is
    // stored instead.
    settings.setValue(
        QStringLiteral("frame/geometry"), m_zoomed ? m_restoreRect : m_frame.geometry());
}

void FrameSizing::toggleZoom()
{
    m_zoomed = !m_zoomed;
    if (m_zoomed) {
        // Must be read before the frame is moved onto the work area, or the way back would be
        // lost.
        m_restoreRect = m_frame.geometry();
        const QScreen* display
            = m_frame.screen() ? m_frame.screen() : QApplication::primaryScreen();
        if (display)
            m_frame.setGeometry(display->availableGeometry());
    } else {
        m_frame.setGeometry(m_restoreRect);
    }
    // The border follows the new state before listeners of zoomChanged hear of it.
    updateBorder();
    emit zoomChanged(m_zoomed);
}

void FrameSizing::setFullScreen(bool fullScreen)
{
    m_fullScreen = fullScreen;
    updateBorder();
}

void FrameSizing::updateBorder()
{
    const int border = bordered() ? sizingBorder : 0;
    // The margin keeps the frame's contents off the outer 4 pixels, so the mouse reaches the frame
    // itself there.
    m_frame.setContentsMargins(border, border, border, border);
    // A sizing cursor set just before the border went would otherwise stay.
    if (border == 0)
        m_frame.unsetCursor();
    placeGrip();
}

void FrameSizing::placeGrip()
{
    m_pGrip->move(m_frame.width() - m_pGrip->width(), m_frame.height() - m_pGrip->height());
    m_pGrip->setVisible(bordered());
    // The grip overlaps the contents in the bottom right corner and has to lie above them.
    m_pGrip->raise();
}

Qt::Edges FrameSizing::sizingEdgesAt(const QPoint& pos) const
{
    Qt::Edges edges;
    if (!bordered() || !m_frame.rect().contains(pos))
        return edges;
    // In a frame 800 wide, x from 0 to 3 is the left edge and 796 to 799 the right. Near a corner
    // two edges are combined.
    if (pos.x() < sizingBorder)
        edges |= Qt::LeftEdge;
    if (pos.x() >= m_frame.width() - sizingBorder)
        edges |= Qt::RightEdge;
    if (pos.y() < sizingBorder)
        edges |= Qt::TopEdge;
    if (pos.y() >= m_frame.height() - sizingBorder)
        edges |= Qt::BottomEdge;
    return edges;
}

void FrameSizing::updateCursor(const QPoint& pos)
{
    const Qt::Edges edges = sizingEdgesAt(pos);
    const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge);
    const bool vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
    if (horizontal && vertical) {
        // Top left and bottom right share the diagonal that falls to the right; the other two
        // corners take the rising one.
        const bool falling
            = edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge);
        m_frame.setCursor(falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor);
    } else if (horizontal) {
        m_frame.setCursor(Qt::SizeHorCursor);
    } else if (vertical) {
        m_frame.setCursor(Qt::SizeVerCursor);
    } else {
        m_frame.unsetCursor();
    }
}

bool FrameSizing::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != &m_frame)
        return false;
    switch (event->type()) {
    case QEvent::Resize:
        placeGrip();
        return false;
    case QEvent::MouseMove:
        updateCursor(static_cast<QMouseEvent*>(event)->position().toPoint());
        return false;
    case QEvent::MouseButtonPress: {
        auto* press = static_cast<QMouseEvent*>(event);
        const Qt::Edges edges = sizingEdgesAt(press->position().toPoint());
        // The window handle is null until the native window exists. Such presses go on to the
        // frame as usual.
        if (press->button() != Qt::LeftButton || !edges || !m_frame.windowHandle())
            return false;
        // The window system carries out the drag from here, so the press is consumed.
        m_frame.windowHandle()->startSystemResize(edges);
        return true;
    }
    default:
        return false;
    }
}
