/*
 * Makes the composite view on demand: view() runs the factory, wraps the result in a hidden MDI
 * child and remembers both, and showAndRepaint() builds on it. Closing the child deletes it
 * together with its view, which clears both QPointers, so the next view() call makes a new pair.
 */
#include "shell/compositewindow.h"

#include <QAbstractScrollArea>
#include <QMdiArea>
#include <QMdiSubWindow>

namespace {

const QString compositeTitle = QStringLiteral("综合视图");

} // namespace

CompositeWindow::CompositeWindow(QMdiArea& area, QObject* parent)
    : QObject(parent)
    , m_area(area)
{
}

void CompositeWindow::setFactory(std::function<QWidget*()> factory)
{
    m_factory = std::move(factory);
}

QWidget* CompositeWindow::view()
{
    if (m_pView && m_pChild)
        return m_pView;
    if (!m_factory)
        return nullptr;
    QWidget* made = m_factory();
    if (!made)
        return nullptr;
    auto* child = new QMdiSubWindow;
    child->setAttribute(Qt::WA_DeleteOnClose);
    child->setWidget(made);
    // The view may name its story in the caption; without one it is the plain name.
    child->setWindowTitle(made->windowTitle().isEmpty() ? compositeTitle : made->windowTitle());
    child->resize(640, 420);
    m_area.addSubWindow(child);
    child->hide();
    m_pChild = child;
    m_pView = made;
    // Sent after both pointers are set, so a slot that calls view() gets this one instead of
    // making another.
    emit childMade(child);
    return made;
}

QMdiSubWindow* CompositeWindow::child() const
{
    return m_pView ? m_pChild.data() : nullptr;
}

bool CompositeWindow::showAndRepaint()
{
    QWidget* shown = view();
    if (!shown)
        return false;
    if (m_pChild->isHidden())
        m_pChild->show();
    m_area.setActiveSubWindow(m_pChild);
    shown->update();
    // A scroll area paints its content on the viewport, which update() on the area itself does not
    // repaint.
    if (auto* scrolled = qobject_cast<QAbstractScrollArea*>(shown))
        scrolled->viewport()->update();
    return true;
}
