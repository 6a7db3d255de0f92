#pragma once

#include "commands/commandhandler.h"
#include "eventview/eventlayout.h"
#include "eventview/selectkind.h"

#include <QAbstractScrollArea>
#include <QPoint>
#include <QRect>

#include <functional>
#include <string>

class QPrinter;
struct StoryData;
struct CompositeSelection;

// The composite view ("综合视图"): the time line of the story's people, organisations and custom
// events for the chosen period, drawn from the panel's composite selection.
//
// The view stores nothing and changes nothing in the story. It reads the story and the active
// selection through the two providers on every paint, so a changed story or period shows after a
// plain update(); refresh() does the same and also renews the caption. A provider may return null:
// no story (or no selection yet) draws only the white background.
//
// A click (press and release no more than 2 pixels apart horizontally) on a bar or a row's name
// posts UM_COMPOSITE_SELECT to the view itself; when that message is handled, onSelect(kind,
// index) is called with the index into the story's events, roles or groups. The panel then shows
// the matching page and selects the item by name. A click on empty space selects nothing and
// drops the frame around the selected bar.
//
// The caption ("\"<title>\"综合视图", or "综合视图" without a title) is set on the view and on its
// parent QMdiSubWindow, if any.
//
// As the active MDI child's widget it handles the print commands 57607, 57608 and 57609 routed
// to it through CommandHandler.
class CEventViewView : public QAbstractScrollArea, public CommandHandler {
    Q_OBJECT

public:
    using StoryProvider = std::function<const StoryData*()>;
    using SelectionProvider = std::function<const CompositeSelection*()>;
    using SelectHandler = std::function<void(SelectKind kind, int index)>;

    CEventViewView(StoryProvider story, SelectionProvider selection, SelectHandler onSelect,
        QWidget* parent = nullptr);
    // Convenience form over fixed addresses: the story block and the panel's activeSelection
    // pointer (which is null until a story is created or opened). Both must outlive the view.
    CEventViewView(const StoryData* story, const CompositeSelection* const* activeSelection,
        SelectHandler onSelect, QWidget* parent = nullptr);
    ~CEventViewView() override;

    // Renews the caption and repaints the whole view.
    void refresh();

    // "\"<title>\"综合视图" for the current story; "综合视图" when it has no title (no story).
    QString caption() const;

    // The layout of the current story and period for the current window width.
    EventLayout currentLayout() const;
    // The story drawn now; null when there is none.
    const StoryData* story() const { return m_story ? m_story() : nullptr; }
    // Selects an item of currentLayout() as a click on it does.
    void selectItem(const EventLayout& layout, const EventLayout::Item& item);
    // Where a content rectangle of the layout is on the screen now.
    QRect screenRect(const QRect& contentRect) const;

    // The content size last applied to the scroll bars (UM_COMPOSITE_SCROLLSIZE).
    QSize contentSize() const { return m_contentSize; }

    // Prints the time line as it is drawn, across as many pages as it needs. False when the
    // printer could not be opened.
    bool printTo(QPrinter* printer) const;

    bool onCommand(int id) override;
    bool onUpdateCommand(int id, bool& enabled, bool& checked) override;

public slots:
    // Command 57607: the print dialog, then printing.
    void print();
    // Command 57608: printing on the default printer without a dialog.
    void printDirect();
    // Command 57609: the print preview window.
    void printPreview();

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    QPoint scrollOffset() const;
    void applyContentSize(int width, int height);
    // Resolves a click at a viewport point through the layout.
    void selectAt(const QPoint& point);
    void printOrReport(QPrinter* printer);
    void updateCaption();

    StoryProvider m_story;
    SelectionProvider m_selection;
    SelectHandler m_onSelect;

    QFont m_labelFont;
    QSize m_contentSize { 0, 0 };

    // The selected item; an event is framed only in the row of its owner.
    bool m_highlightValid = false;
    SelectKind m_highlightKind = SelectKind::Event;
    int m_highlightIndex = -1;
    std::string m_highlightOwner;

    QPoint m_downPoint;
    bool m_buttonDown = false;
};
