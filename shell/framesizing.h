#pragma once

#include <QObject>
#include <QRect>

class QMainWindow;
class QSettings;
class QSizeGrip;

// Size and place of the caption-less main frame: its first place (800 × 600, centred on a large
// enough screen), its own maximize ("zoom") onto the work area and back, and the thin sizing
// border and size grip it keeps while it is neither zoomed nor in full screen, since the window
// system draws no border for it.
class FrameSizing : public QObject {
    Q_OBJECT

public:
    explicit FrameSizing(QMainWindow& frame);

    void placeInitially();
    // The place, size and zoom of the last run (saveState), when it still fits on a screen.
    // True when the frame should start zoomed: as it was, or when nothing was saved.
    bool restoreState(const QSettings& settings);
    void saveState(QSettings& settings) const;
    void toggleZoom();
    bool isZoomed() const { return m_zoomed; }
    // The frame's rectangle before its own maximize; at first the one it was created at.
    QRect restoreRectangle() const { return m_restoreRect; }

    // Full screen takes the border away as zooming does.
    void setFullScreen(bool fullScreen);

    // The edges that a press at pos (frame coordinates) drags to size the window; none while
    // zoomed or in full screen, and none away from the border.
    Qt::Edges sizingEdgesAt(const QPoint& pos) const;

signals:
    void zoomChanged(bool zoomed);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool bordered() const { return !m_zoomed && !m_fullScreen; }
    void updateBorder();
    void updateCursor(const QPoint& pos);
    void placeGrip();

    QMainWindow& m_frame;
    QSizeGrip* m_pGrip;
    QRect m_restoreRect;
    bool m_zoomed = false;
    bool m_fullScreen = false;
};
