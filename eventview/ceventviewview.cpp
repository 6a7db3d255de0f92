/*
 * Draws the composite time line in a scrollable viewport, turns clicks into selections and prints
 * the same picture. Painting, hit testing and printing each compute a fresh EventLayout from the
 * providers, so no layout is kept that could go stale. What does persist is the highlight, the
 * last applied content size and the scroll position. Selections and size changes travel as posted
 * messages and come back through event(), outside the mouse or paint handler that raised them.
 */
#include "eventview/ceventviewview.h"

#include "commands/apptitle.h"
#include "commands/commandids.h"
#include "commands/postedmessage.h"
#include "eventview/eventpainter.h"
#include "eventview/eventprinter.h"
#include "eventview/eventviewaccessible.h"
#include "panel/core/compositeselection.h"
#include "story/gbkcodec.h"
#include "story/storydata.h"

#include <QAccessible>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QWheelEvent>

#include <cstdlib>

namespace {

constexpr int kClickSlop = 2;
constexpr int kWheelLines = 3;
constexpr int kHorizontalStep = 20;

} // namespace

CEventViewView::CEventViewView(
    StoryProvider story, SelectionProvider selection, SelectHandler onSelect, QWidget* parent)
    : QAbstractScrollArea(parent)
    , m_story(std::move(story))
    , m_selection(std::move(selection))
    , m_onSelect(std::move(onSelect))
    , m_labelFont(EventPainter::labelFont())
{
    // Qt no longer clears the viewport before a paint, so paintEvent has to cover the exposed area
    // itself, also when the layout is empty.
    viewport()->setAttribute(Qt::WA_OpaquePaintEvent);
    horizontalScrollBar()->setSingleStep(kHorizontalStep);
    verticalScrollBar()->setSingleStep(EventLayout::kBandHeight);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    EventViewAccessible::install();
    updateCaption();
}

// Captures the address of the selection pointer, not its present value, so a selection activated
// later is found on the next call.
CEventViewView::CEventViewView(const StoryData* story,
    const CompositeSelection* const* activeSelection, SelectHandler onSelect, QWidget* parent)
    : CEventViewView([story] { return story; },
        [activeSelection] { return activeSelection ? *activeSelection : nullptr; },
        std::move(onSelect), parent)
{
}

CEventViewView::~CEventViewView() = default;

void CEventViewView::refresh()
{
    updateCaption();
    viewport()->update();
    // Rows and bars may have come and gone: a screen reader reads them again.
    QAccessibleEvent changed(this, QAccessible::ObjectReorder);
    QAccessible::updateAccessibility(&changed);
}

QString CEventViewView::caption() const
{
    const StoryData* story = m_story ? m_story() : nullptr;
    const QString title
        = story ? QString::fromStdString(GbkCodec::toUtf8(story->title.view())) : QString();
    if (title.isEmpty())
        return QStringLiteral("综合视图");
    return QStringLiteral("\"") + title + QStringLiteral("\"综合视图");
}

EventLayout CEventViewView::currentLayout() const
{
    return EventLayout::compute(
        m_story ? m_story() : nullptr, m_selection ? m_selection() : nullptr, viewport()->width());
}

// Runs on every paint too, so a changed title or a sub-window that adopted the view after
// construction is picked up. The comparisons keep an unchanged title from being set again each
// time.
void CEventViewView::updateCaption()
{
    const QString text = caption();
    if (windowTitle() != text)
        setWindowTitle(text);
    auto* frame = qobject_cast<QMdiSubWindow*>(parentWidget());
    if (frame && frame->windowTitle() != text)
        frame->setWindowTitle(text);
}

QPoint CEventViewView::scrollOffset() const
{
    return QPoint(horizontalScrollBar()->value(), verticalScrollBar()->value());
}

void CEventViewView::applyContentSize(int width, int height)
{
    // paintEvent compares against this size; unless it is recorded, every paint would post another
    // size message.
    m_contentSize = QSize(width, height);
    const QSize page = viewport()->size();
    horizontalScrollBar()->setPageStep(page.width());
    verticalScrollBar()->setPageStep(page.height());
    // 1000 pixels of content in an 800-pixel viewport scroll from 0 to 200; content that fits gets
    // the range 0 to 0, which hides the bar.
    horizontalScrollBar()->setRange(0, std::max(0, width - page.width()));
    verticalScrollBar()->setRange(0, std::max(0, height - page.height()));
}

void CEventViewView::selectAt(const QPoint& point)
{
    // A click replaces the selection, also when it hits nothing.
    m_highlightValid = false;
    const EventLayout layout = currentLayout();
    // The names and dates stay in view over the content (frozen): a click on them is theirs.
    QPoint at = point + scrollOffset();
    // Scrolled 300 pixels to the right, a click at x 10 is tested at 10, not 310, and so meets the
    // row's name instead of a bar lying beneath it.
    if (point.x() < EventLayout::kNameCellWidth)
        at.setX(point.x());
    if (point.y() <= layout.legendRect().united(layout.scaleRect()).bottom())
        at.setY(point.y());
    const auto item = layout.hitTest(at);
    if (item)
        selectItem(layout, *item);
}

// The item must come from the given layout, as its row number indexes layout.rows(). The highlight
// is kept as kind, index and owner name, not as a rectangle, so it can be found again after the
// layout changes. The owner is needed because an event has a bar in the row of each participant.
void CEventViewView::selectItem(const EventLayout& layout, const EventLayout::Item& item)
{
    m_highlightValid = true;
    m_highlightKind = item.kind;
    m_highlightIndex = item.index;
    m_highlightOwner
        = item.kind == SelectKind::Event ? layout.rows()[item.row].ownerName : std::string();
    postMessage(this, UM_COMPOSITE_SELECT, static_cast<int>(item.kind), item.index);
    viewport()->update();
}

QRect CEventViewView::screenRect(const QRect& contentRect) const
{
    const QRect shown = contentRect.translated(-scrollOffset());
    return QRect(viewport()->mapToGlobal(shown.topLeft()), shown.size());
}

bool CEventViewView::event(QEvent* event)
{
    const PostedMessage* message = PostedMessage::from(event);
    if (!message)
        return QAbstractScrollArea::event(event);
    if (message->message == UM_COMPOSITE_SCROLLSIZE) {
        applyContentSize(static_cast<int>(message->wParam), static_cast<int>(message->lParam));
        return true;
    }
    if (message->message == UM_COMPOSITE_SELECT) {
        const auto kind = message->wParam;
        // Checked before the cast, so an unknown number never reaches the handler; the message
        // still counts as handled.
        const bool known = kind == static_cast<int>(SelectKind::Event)
            || kind == static_cast<int>(SelectKind::Person)
            || kind == static_cast<int>(SelectKind::Organisation);
        if (known && m_onSelect)
            m_onSelect(static_cast<SelectKind>(kind), static_cast<int>(message->lParam));
        return true;
    }
    return QAbstractScrollArea::event(event);
}

void CEventViewView::paintEvent(QPaintEvent* event)
{
    updateCaption();
    const EventLayout layout = currentLayout();

    std::optional<QRect> frame;
    // Looked up on each paint because bars move with the story, period and width. An event no
    // longer in that owner's row gets no frame.
    if (m_highlightValid && m_highlightKind == SelectKind::Event) {
        if (const auto item = layout.find(m_highlightKind, m_highlightIndex, m_highlightOwner))
            frame = item->rect;
    }

    const QPoint offset = scrollOffset();
    QPainter painter(viewport());
    // Drawing now uses content coordinates, so the exposed rectangle is shifted by the same
    // offset. The frozen names and dates are painted last, over the scrolled bars.
    painter.translate(-offset);
    const EventPainter eventPainter(m_labelFont);
    const StoryData* story = m_story ? m_story() : nullptr;
    eventPainter.paint(painter, layout, story, event->rect().translated(offset), frame);
    eventPainter.paintFrozen(painter, layout, story, QRect(offset, viewport()->size()));

    const QSize size = layout.contentSize();
    // Posted, not applied here: a new range can show or hide a scroll bar and so resize the
    // viewport in the middle of painting.
    if (size != m_contentSize)
        postMessage(this, UM_COMPOSITE_SCROLLSIZE, size.width(), size.height());
}

void CEventViewView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    const QSize size = currentLayout().contentSize();
    applyContentSize(size.width(), size.height());
}

void CEventViewView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton) {
        m_downPoint = event->position().toPoint();
        m_buttonDown = true;
    }
    QAbstractScrollArea::mousePressEvent(event);
}

void CEventViewView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_buttonDown) {
        const QPoint point = event->position().toPoint();
        // Only the horizontal distance decides: a vertical drag of any length is still a click.
        if (std::abs(point.x() - m_downPoint.x()) <= kClickSlop) {
            selectAt(point);
            // Needed for a click on empty space, where selectItem() does not run and the old frame
            // must go.
            viewport()->update();
        }
    }
    m_buttonDown = false;
    QAbstractScrollArea::mouseReleaseEvent(event);
}

void CEventViewView::wheelEvent(QWheelEvent* event)
{
    const QPoint angle = event->angleDelta();
    const QPoint pixels = event->pixelDelta();
    // Shift turns the wheel sideways; a sideways wheel or swipe scrolls sideways by itself.
    const bool shifted = event->modifiers() & Qt::ShiftModifier;
    const bool sideways = std::abs(angle.x()) > std::abs(angle.y());
    auto along = [&](const QPoint& delta) {
        // Some platforms already swap the axes while Shift is held, hence the fallback to x.
        if (shifted)
            return delta.y() != 0 ? delta.y() : delta.x();
        return sideways ? delta.x() : delta.y();
    };
    QScrollBar* bar = shifted || sideways ? horizontalScrollBar() : verticalScrollBar();
    // A wheel notch reports 120, so sideways it moves 120 * 3 * 20 / 120 = 60 pixels. Multiplying
    // first keeps fine steps: 15 gives 7 pixels, not 0.
    const int delta
        = !pixels.isNull() ? along(pixels) : along(angle) * kWheelLines * bar->singleStep() / 120;
    bar->setValue(bar->value() - delta);
    event->accept();
}

void CEventViewView::scrollContentsBy(int, int)
{
    // The whole viewport is redrawn, because the frozen names and dates must stay put while the
    // bars move.
    viewport()->update();
}

bool CEventViewView::printTo(QPrinter* printer) const
{
    if (!printer)
        return false;
    // Laid out for the present viewport width, so the printed columns and the framed event match
    // the window.
    const EventLayout layout = currentLayout();
    std::optional<QRect> frame;
    if (m_highlightValid && m_highlightKind == SelectKind::Event) {
        if (const auto item = layout.find(m_highlightKind, m_highlightIndex, m_highlightOwner))
            frame = item->rect;
    }
    const EventPainter painter(m_labelFont);
    return EventPrinter(layout, m_story ? m_story() : nullptr, painter, frame).print(*printer) > 0;
}

void CEventViewView::printOrReport(QPrinter* printer)
{
    if (printTo(printer))
        return;
    QMessageBox::warning(
        this, appTitle(), QStringLiteral("无法打印综合视图：打印机无法开始打印。"));
}

void CEventViewView::print()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    if (dialog.exec() != QDialog::Accepted)
        return;
    printOrReport(&printer);
}

void CEventViewView::printDirect()
{
    QPrinter printer(QPrinter::HighResolution);
    printOrReport(&printer);
}

void CEventViewView::printPreview()
{
    QPrinter printer(QPrinter::HighResolution);
    QPrintPreviewDialog preview(&printer, this);
    // Connected before exec(), as the preview asks for its pages through this signal, and again
    // whenever its page settings change.
    connect(&preview, &QPrintPreviewDialog::paintRequested, this,
        [this](QPrinter* target) { printTo(target); });
    preview.exec();
}

bool CEventViewView::onCommand(int id)
{
    switch (id) {
    case ID_FILE_PRINT:
        print();
        return true;
    case ID_FILE_PRINT_DIRECT:
        printDirect();
        return true;
    case ID_FILE_PRINT_PREVIEW:
        printPreview();
        return true;
    default:
        return false;
    }
}

bool CEventViewView::onUpdateCommand(int id, bool& enabled, bool& checked)
{
    // For other commands both flags stay untouched. Printing is enabled even when there is no
    // story.
    if (id != ID_FILE_PRINT && id != ID_FILE_PRINT_DIRECT && id != ID_FILE_PRINT_PREVIEW)
        return false;
    enabled = true;
    checked = false;
    return true;
}
