/*
 * Lays out the visible, not minimized children by computing each rectangle from its index and the
 * size of the viewport. Tiling divides one direction evenly; cascading gives all windows one size
 * and shifts them by a title bar each. A maximized child is first made normal so that it can take
 * its rectangle.
 */
#include "shell/mdiarrangement.h"

#include <QList>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStyle>

#include <algorithm>

namespace {

QList<QMdiSubWindow*> arrangedChildren(
    QMdiArea* area, QMdiArea::WindowOrder order = QMdiArea::CreationOrder)
{
    QList<QMdiSubWindow*> children;
    for (QMdiSubWindow* child : area->subWindowList(order)) {
        if (child->isVisible() && !child->isMinimized())
            children.append(child);
    }
    return children;
}

} // namespace

void MdiArrangement::tile(QMdiArea& area, bool stacked)
{
    const QList<QMdiSubWindow*> children = arrangedChildren(&area);
    if (children.isEmpty())
        return;
    const QRect space = area.viewport()->rect();
    const int count = children.size();
    for (int i = 0; i < count; ++i) {
        QMdiSubWindow* child = children[i];
        if (child->isMaximized())
            child->showNormal();
        if (stacked) {
            // Multiplying before dividing makes each strip start where the last one ended and
            // spreads the remainder. Three windows in a height of 100 get 0–33, 33–66 and 66–100.
            const int top = space.height() * i / count;
            const int bottom = space.height() * (i + 1) / count;
            child->setGeometry(0, top, space.width(), bottom - top);
        } else {
            const int left = space.width() * i / count;
            const int right = space.width() * (i + 1) / count;
            child->setGeometry(left, 0, right - left, space.height());
        }
    }
}

void MdiArrangement::cascade(QMdiArea& area)
{
    // Stacking order lists the rearmost window first, so the front one comes last in the sequence.
    const QList<QMdiSubWindow*> children = arrangedChildren(&area, QMdiArea::StackingOrder);
    if (children.isEmpty())
        return;
    const QRect space = area.viewport()->rect();
    const int step = std::max(16, area.style()->pixelMetric(QStyle::PM_TitleBarHeight));
    // At least 1, since the offset below is taken modulo this, even in an area of no height.
    const int count = static_cast<int>(children.size());
    // Many windows start again at the corner rather than grow too small.
    const int perRun = std::max(1, std::min(count, space.height() / 2 / step));
    // The size leaves room for the largest offset. In 800 × 600 with a step of 30 and twelve
    // windows, a run has 10, each 530 × 330; the tenth, at 270, ends exactly at the edges and the
    // eleventh is at 0 again.
    const int width = std::max(space.width() / 2, space.width() - (perRun - 1) * step);
    const int height = std::max(space.height() / 2, space.height() - (perRun - 1) * step);
    for (int i = 0; i < count; ++i) {
        QMdiSubWindow* child = children[i];
        if (child->isMaximized())
            child->showNormal();
        const int offset = (i % perRun) * step;
        // Matters when half the area is the larger size: the offset is then held back so that the
        // window does not pass the edge.
        const int left = std::min(offset, space.width() - width);
        const int top = std::min(offset, space.height() - height);
        child->setGeometry(left, top, width, height);
    }
}
