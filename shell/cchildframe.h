#pragma once

#include <QMdiSubWindow>

class CbrowserView;

// The MDI child window of one browser window; deleted when it is closed. Its caption follows the
// title of the page it shows.
class CChildFrame : public QMdiSubWindow {
    Q_OBJECT

public:
    explicit CChildFrame(QWidget* parent = nullptr);

    CbrowserView* view() const;
};
