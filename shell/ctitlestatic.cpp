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
    if (isSecondPress(event)) {
        doubleClickHandled = true;
        dragging = false;
        emit doubleClicked();
        return;
    }
    QWidget* top = window();
    if (top->isFullScreen())
        return;
    // The window system moves the window where it can; elsewhere follow the mouse ourselves.
    if (top->windowHandle() && top->windowHandle()->startSystemMove())
        return;
    dragging = true;
    grabOffset = event->globalPosition().toPoint() - top->frameGeometry().topLeft();
}

void CTitleStatic::mouseMoveEvent(QMouseEvent* event)
{
    QLabel::mouseMoveEvent(event);
    if (!dragging || !(event->buttons() & Qt::LeftButton))
        return;
    window()->move(event->globalPosition().toPoint() - grabOffset);
}

void CTitleStatic::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    dragging = false;
}

void CTitleStatic::mouseDoubleClickEvent(QMouseEvent* event)
{
    QLabel::mouseDoubleClickEvent(event);
    dragging = false;
    // The press before it has already asked for maximize or restore.
    if (doubleClickHandled) {
        doubleClickHandled = false;
        return;
    }
    if (event->button() == Qt::LeftButton)
        emit doubleClicked();
}

bool CTitleStatic::isSecondPress(const QMouseEvent* event)
{
    const QPoint at = event->globalPosition().toPoint();
    const bool second = lastPress.isValid()
        && lastPress.elapsed() <= QApplication::doubleClickInterval()
        && (at - lastPressAt).manhattanLength() <= QApplication::startDragDistance();
    if (second) {
        lastPress.invalidate();
        return true;
    }
    doubleClickHandled = false;
    lastPress.start();
    lastPressAt = at;
    return false;
}
