/*
 * Holds a panel in a scroll area inside a dock and gives it a height that fits the frame.
 * setPanel() and showPanel() both lead to fit(), which works only while the dock is visible.
 * m_height carries the last height seen across hiding and, through restoreHeight() and
 * saveHeight(), from run to run. 0 means that none is known, so restoreHeight() has to come before
 * the first showPanel() to count for it.
 */
#include "shell/writingdock.h"

#include <QMainWindow>
#include <QScrollArea>
#include <QSettings>
#include <QStyle>

#include <algorithm>

namespace {

constexpr int panelMinimumHeight = 120;
// What the panel leaves the window area when it is fitted, so that a browser window stays usable.
constexpr int windowAreaFittedHeight = 200;
const QString heightKey = QStringLiteral("frame/panelHeight");

} // namespace

WritingDock::WritingDock(QMainWindow& frame)
    : QDockWidget(QStringLiteral("写作面板"), &frame)
    , m_frame(frame)
    , m_pScroller(new QScrollArea(this))
{
    // QMainWindow::saveState() tells docks apart by object name.
    setObjectName(QStringLiteral("writingPanel"));
    setFeatures(QDockWidget::DockWidgetMovable | QDockWidget::DockWidgetFloatable);
    setAllowedAreas(Qt::BottomDockWidgetArea | Qt::TopDockWidgetArea);
    m_pScroller->setObjectName(QStringLiteral("writingPanelScroller"));
    m_pScroller->setAccessibleName(QStringLiteral("写作面板"));
    m_pScroller->setWidgetResizable(true);
    m_pScroller->setFrameShape(QFrame::NoFrame);
    m_pScroller->setMinimumHeight(panelMinimumHeight);
    setWidget(m_pScroller);
    frame.addDockWidget(Qt::BottomDockWidgetArea, this);
    hide();
}

void WritingDock::setPanel(QWidget* panel)
{
    m_pPanel = panel;
    // The scroll area takes ownership and deletes the panel it held before.
    m_pScroller->setWidget(panel);
    if (isVisible())
        fit();
}

void WritingDock::showPanel(bool visible)
{
    // Read before hiding, and only while visible, so a repeated hide keeps the last height in use.
    if (!visible && isVisible())
        m_height = height();
    setVisible(visible);
    if (!visible)
        return;
    fit();
    // A dock that was hidden gets its place only once the layout has run.
    QMetaObject::invokeMethod(this, &WritingDock::fit, Qt::QueuedConnection);
}

void WritingDock::fit()
{
    // The queued call can arrive after the dock was hidden again.
    if (!m_pPanel || !isVisible())
        return;
    // The dock's own title line, measured once the dock has been laid out.
    const int laidOutTitle = height() - m_pScroller->height();
    const int titleHeight = m_pScroller->height() > 0 && laidOutTitle > 0
        ? laidOutTitle
        : fontMetrics().height() + 12;
    const QWidget* bar = m_frame.menuWidget();
    const int room = m_frame.contentsRect().height() - (bar ? bar->height() : 0);
    const int separator
        = m_frame.style()->pixelMetric(QStyle::PM_DockWidgetSeparatorExtent, nullptr, &m_frame);
    const QSize hint = m_pPanel->sizeHint().expandedTo(m_pPanel->minimumSize());
    const int asked = hint.height() + std::max(0, titleHeight);
    // With room 800, no kept height and 600 asked, wanted is 440.
    const int wanted = std::min(asked, m_height > 0 ? m_height : room * 11 / 20);
    // The floor is applied last and wins in a low frame: room 300 with a separator of 6 leaves 94,
    // so the dock gets 120.
    const int fitted
        = std::max(panelMinimumHeight, std::min(wanted, room - windowAreaFittedHeight - separator));
    m_frame.resizeDocks({ this }, { fitted }, Qt::Vertical);
}

void WritingDock::restoreHeight(const QSettings& settings)
{
    m_height = settings.value(heightKey, 0).toInt();
}

void WritingDock::saveHeight(QSettings& settings)
{
    if (isVisible())
        m_height = height();
    if (m_height > 0)
        settings.setValue(heightKey, m_height);
}
