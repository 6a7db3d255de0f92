#pragma once

#include <QElapsedTimer>
#include <QLabel>
#include <QPoint>

// The program's name on the toolbar. Pressing it and moving the mouse drags the whole window;
// double-clicking it asks for maximize or restore, as on any title bar.
class CTitleStatic : public QLabel {
    Q_OBJECT

public:
    explicit CTitleStatic(const QString& text, QWidget* parent = nullptr);

signals:
    void doubleClicked();

protected:
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    // The move starts only once the mouse has moved with the button down: a window manager that
    // moves the window takes the mouse until the button is released, and with it the second
    // click of a double click.
    void startMove(const QPoint& globalPos);
    // Whether a press is the second one of a double click that came as two presses: a window
    // manager that took the first press's release sends no double-click event.
    bool isSecondPress(const QPoint& globalPos);

    bool m_pressed = false;
    bool m_dragging = false;
    QPoint m_pressAt;
    QPoint m_grabOffset;
    QElapsedTimer m_lastPress;
    bool m_secondPressHandled = false;
};
