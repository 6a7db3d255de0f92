#pragma once

#include "story/daytime.h"

#include <QDialog>

class QDateTimeEdit;
struct StoryData;

// The period dialog "设置综合视图": the start and end of the period the composite view shows.
//
// The first dialog of the process starts from the story's span; every later one starts from the
// period last confirmed with 确定 (also after another story was opened). After exec() returns
// QDialog::Accepted, viewStart() and viewEnd() hold the chosen dates (with the time of day they
// started with); the caller clamps them to the story's span. 取消 changes nothing.
class CDiaSetupView : public QDialog {
    Q_OBJECT

public:
    // story may be null (no story yet): the dialog then starts from today.
    explicit CDiaSetupView(const StoryData* story, QWidget* parent = nullptr);

    DayTime viewStart() const { return m_viewStart; }
    DayTime viewEnd() const { return m_viewEnd; }

    // The process-wide remembered period, for tests: forgets it, so that the next dialog starts
    // from the story's span again.
    static void forgetPeriod();

    void accept() override;

private:
    DayTime m_viewStart;
    DayTime m_viewEnd;
    QDateTimeEdit* m_startEdit = nullptr;
    QDateTimeEdit* m_endEdit = nullptr;
};
