#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QMdiArea;
class QMdiSubWindow;
class QWidget;

// The composite view's MDI child. It is made on first use (GetEventView: every browser command
// asks for it) but stays hidden until the story or the user asks for the view (the posted
// composite refresh), so that a program without a story shows no empty window.
class CompositeWindow : public QObject {
    Q_OBJECT

public:
    explicit CompositeWindow(QMdiArea& area, QObject* parent = nullptr);

    // How the view is made; it may make nothing.
    void setFactory(std::function<QWidget*()> factory);

    // The view, made in a new, hidden MDI child when there is none. Null when there is no
    // factory or it made nothing.
    QWidget* view();
    QMdiSubWindow* child() const;

    // Shows the window (made first when needed), makes it the active child and repaints the
    // view. False when there is no view.
    bool showAndRepaint();

signals:
    // A new child is in the MDI area.
    void childMade(QMdiSubWindow* child);

private:
    QMdiArea& m_area;
    std::function<QWidget*()> m_factory;
    QPointer<QMdiSubWindow> m_pChild;
    QPointer<QWidget> m_pView;
};
