/*
 * Turns mouse events on the label into window moves and doubleClicked(). A press is remembered,
 * and the move starts once the pointer has travelled the drag distance, through the window system
 * or else by following the mouse here. A double click may arrive as two presses, as a double-click
 * event or as both, and m_secondPressHandled keeps the last case from emitting twice.
 */
#include "shell/ctitlestatic.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWindow>

CTitleStatic::CTitleStatic(const QString& text, QWidget* parent)
    : QLabel(text, parent)
{
    setAlignment(Qt::AlignCenter);
    setAutoFillBackground(true);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(128, 128, 255));
    colours.setColor(QPalette::WindowText, Qt::black);
    setPalette(colours);
}

void CTitleStatic::mousePressEvent(QMouseEvent* event)
{
    QLabel::mousePressEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->globalPosition().toPoint();
    m_dragging = false;
    // Must run before m_pressAt is overwritten, since it measures the distance from the previous
    // press.
    if (isSecondPress(at)) {
        m_pressed = false;
        m_secondPressHandled = true;
        emit doubleClicked();
        return;
    }
    m_pressed = true;
    m_pressAt = at;
}

bool CTitleStatic::isSecondPress(const QPoint& globalPos)
{
    const bool second = m_lastPress.isValid()
        && m_lastPress.elapsed() <= QApplication::doubleClickInterval()
        && (globalPos - m_pressAt).manhattanLength() <= QApplication::startDragDistance();
    if (second) {
        // Forgetting the pair makes a quick third press count as a first one.
        m_lastPress.invalidate();
        return true;
    }
    // A flag left from a pair that brought no double-click event would swallow a later one.
    m_secondPressHandled = false;
    m_lastPress.start();
    return false;
}

void CTitleStatic::mouseMoveEvent(QMouseEvent* event)
{
    QLabel::mouseMoveEvent(event);
    if (!(event->buttons() & Qt::LeftButton)) {
        m_pressed = m_dragging = false;
        return;
    }
    const QPoint at = event->globalPosition().toPoint();
    if (m_dragging) {
        window()->move(at - m_grabOffset);
        return;
    }
    if (m_pressed && (at - m_pressAt).manhattanLength() >= QApplication::startDragDistance())
        startMove(at);
}

void CTitleStatic::startMove(const QPoint& globalPos)
{
    m_pressed = false;
    QWidget* top = window();
    if (top->isFullScreen())
        return;
    // The window system moves the window where it can; elsewhere follow the mouse ourselves.
    if (top->windowHandle() && top->windowHandle()->startSystemMove())
        return;
    m_dragging = true;
    // Measured from the press, not the current position: pressed at (300,110) with the window at
    // (200,100), the offset is (100,10), so a pointer at (320,115) puts the window at (220,105).
    m_grabOffset = m_pressAt - top->frameGeometry().topLeft();
    top->move(globalPos - m_grabOffset);
}

void CTitleStatic::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    m_pressed = m_dragging = false;
}

void CTitleStatic::mouseDoubleClickEvent(QMouseEvent* event)
{
    QLabel::mouseDoubleClickEvent(event);
    m_pressed = m_dragging = false;
    m_lastPress.invalidate();
    // The press before it has already asked for maximize or restore.
    if (m_secondPressHandled) {
        m_secondPressHandled = false;
        return;
    }
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
}
