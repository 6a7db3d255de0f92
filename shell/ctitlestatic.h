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
    // Whether a press is the second one of a double click. Under a window manager the first
    // press starts the system move, which takes the release and so the double-click event.
    bool isSecondPress(const QMouseEvent* event);

    bool dragging = false;
    QPoint grabOffset;
    QElapsedTimer lastPress;
    QPoint lastPressAt;
    bool doubleClickHandled = false;
};
