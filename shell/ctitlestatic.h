#pragma once

#include <QLabel>
#include <QPoint>

// The program's name on the toolbar. Pressing it and moving the mouse drags the whole window.
class CTitleStatic : public QLabel
{
    Q_OBJECT

public:
    explicit CTitleStatic(const QString& text, QWidget* parent = nullptr);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    bool dragging = false;
    QPoint grabOffset;
};
