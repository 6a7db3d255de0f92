#pragma once

#include "story/daytime.h"

#include <QWidget>

class CStoryDiaBar;
class QDateTimeEdit;

// The "时间" page: the span of the part or chapter selected in the tree; the end can be moved.
class CDiaTime : public QWidget {
    Q_OBJECT

public:
    explicit CDiaTime(CStoryDiaBar& panel);

    // Shows a span read from the model; its start is what a save keeps.
    void showSpan(const DayTime& start, const DayTime& end);
    QDateTimeEdit* startEdit() const { return m_pStart; }
    QDateTimeEdit* endEdit() const { return m_pEnd; }

    void SaveTimes();

private:
    CStoryDiaBar& m_panel;
    QDateTimeEdit* m_pStart;
    QDateTimeEdit* m_pEnd;
    DayTime m_start;
    DayTime m_end;
};
