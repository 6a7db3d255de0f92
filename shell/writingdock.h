#pragma once

#include <QDockWidget>
#include <QPointer>

class QMainWindow;
class QScrollArea;
class QSettings;

// The dock along the frame's bottom edge that holds the writing panel. In a small window the panel
// scrolls rather than squeezing the browser windows out; its height is kept from one run to the
// next.
class WritingDock : public QDockWidget {
    Q_OBJECT

public:
    // Below this the window area above the panel is no longer of use.
    static constexpr int windowAreaMinimumHeight = 160;

    // Docked at the bottom of frame, hidden.
    explicit WritingDock(QMainWindow& frame);

    void setPanel(QWidget* panel);
    QWidget* panel() const { return m_pPanel; }

    // Shows the panel at the height it was left at (or the one it asks for) or hides it.
    void showPanel(bool visible);

    void restoreHeight(const QSettings& settings);
    void saveHeight(QSettings& settings);

private:
    // The panel gets the height it was left at, or else what it asks for, but never so much that
    // the window area above it drops below its minimum.
    void fit();

    QMainWindow& m_frame;
    QScrollArea* m_pScroller;
    QPointer<QWidget> m_pPanel;
    int m_height = 0;
};
