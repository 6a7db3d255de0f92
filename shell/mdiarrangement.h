#pragma once

class QMdiArea;

// The window commands' layouts of the MDI children that are shown and not minimized.
class MdiArrangement {
public:
    // From the top left corner, each one title bar further than the one behind it, all of the
    // same size, so that every window, its caption and its buttons stay inside the area. The
    // front window stays in front.
    static void cascade(QMdiArea& area);
    // In one column (stacked) or one row, in creation order, filling the area.
    static void tile(QMdiArea& area, bool stacked);
};
