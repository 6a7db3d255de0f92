#pragma once

#include <QObject>
#include <QRect>

class CCancelFullDialog;
class CMainFrame;
class FrameSizing;
class QShortcut;

// Full-screen mode of the main frame: the toolbar goes, the frame covers the screen, the active
// child fills it without a caption, and the small "返回" window (or Escape) leads back. A browser
// window that allowed new windows is kept from opening any while it is on show.
class FullScreenMode : public QObject {
    Q_OBJECT

public:
    FullScreenMode(CMainFrame& frame, FrameSizing& sizing);

    void toggle();
    void enter();
    void leave();

    bool isOn() const { return m_on; }
    bool arePopupsSuspended() const { return m_popupsSuspended; }
    CCancelFullDialog* cancelWindow() const { return m_pCancelWindow; }

private:
    CMainFrame& m_frame;
    FrameSizing& m_sizing;
    CCancelFullDialog* m_pCancelWindow;
    QShortcut* m_pLeaveKey;
    QRect m_savedRect;
    bool m_on = false;
    bool m_popupsSuspended = false;
    bool m_childWasMaximized = false;
};
