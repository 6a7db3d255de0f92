/*
 * Lets the user pick two dates and hands them back as DayTime values. The constructor chooses the
 * starting period, and makeDateEdit turns each end into a UTC picker through toDateTime.
 * Confirming reads the pickers back through fromDateTime and overwrites both the members and the
 * process-wide pair, so the next dialog opens on what was confirmed. Cancelling leaves that pair
 * as the constructor left it.
 */
#include "eventview/cdiasetupview.h"

#include "story/storydata.h"

#include <QDateTime>
#include <QDateTimeEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Process-wide: the first dialog takes the story's span, later ones the last confirmed period.
bool periodRemembered = false;
DayTime rememberedPeriod[2];

// Story dates are plain calendar times: the pickers work in UTC, as every date field of the
// panel does, so that no local daylight-saving gap (a zone whose summer time starts at midnight)
// can move or void a date.
QDateTime toDateTime(const DayTime& value)
{
    int year, month, day, hour, minute, second;
    // A value without calendar fields opens the picker on today at midnight, because the picker
    // needs a valid date to show.
    if (!value.ToFields(year, month, day, hour, minute, second))
        return QDateTime(QDate::currentDate(), QTime(0, 0), Qt::UTC);
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second), Qt::UTC);
}

DayTime fromDateTime(const QDateTime& value)
{
    const QDateTime utc = value.toUTC();
    const QDate date = utc.date();
    const QTime time = utc.time();
    return DayTime::FromFields(
        date.year(), date.month(), date.day(), time.hour(), time.minute(), time.second());
}

QDateTimeEdit* makeDateEdit(const DayTime& value, QWidget* parent)
{
    auto* edit = new QDateTimeEdit(parent);
    // Set before the range and the value, so that both are taken as UTC and not converted to local
    // time.
    edit->setTimeSpec(Qt::UTC);
    // The range of the story's dates.
    edit->setDateTimeRange(QDateTime(QDate(100, 1, 1), QTime(0, 0), Qt::UTC),
        QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59), Qt::UTC));
    // Only the date can be edited; the time of day stays in the value underneath, so 2020-03-05
    // 14:30 moved one day on comes back as 2020-03-06 14:30.
    edit->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edit->setCalendarPopup(true);
    edit->setAlignment(Qt::AlignRight);
    edit->setDateTime(toDateTime(value));
    return edit;
}

} // namespace

CDiaSetupView::CDiaSetupView(const StoryData* story, QWidget* parent)
    : QDialog(parent)
{
    const DayTime now = DayTime::Today();
    m_viewStart = now;
    m_viewEnd = now;
    if (!periodRemembered) {
        // Set on opening, not on confirming: even a cancelled first dialog fixes the starting
        // period of the later ones.
        periodRemembered = true;
        if (story) {
            m_viewStart = story->span.Start();
            m_viewEnd = story->span.End();
        }
        rememberedPeriod[0] = m_viewStart;
        rememberedPeriod[1] = m_viewEnd;
    } else {
        m_viewStart = rememberedPeriod[0];
        m_viewEnd = rememberedPeriod[1];
    }

    setWindowTitle(QStringLiteral("设置综合视图"));
    m_startEdit = makeDateEdit(m_viewStart, this);
    m_endEdit = makeDateEdit(m_viewEnd, this);
    m_startEdit->setObjectName(QStringLiteral("viewStart"));
    m_endEdit->setObjectName(QStringLiteral("viewEnd"));
    m_startEdit->setAccessibleName(QStringLiteral("视图时间段开始"));
    m_endEdit->setAccessibleName(QStringLiteral("视图时间段结束"));

    auto* okButton = new QPushButton(QStringLiteral("确定"), this);
    auto* cancelButton = new QPushButton(QStringLiteral("取消"), this);
    okButton->setDefault(true);
    connect(okButton, &QPushButton::clicked, this, &CDiaSetupView::accept);
    connect(cancelButton, &QPushButton::clicked, this, &CDiaSetupView::reject);

    auto* period = new QHBoxLayout;
    period->addWidget(new QLabel(QStringLiteral("视图时间段"), this));
    period->addWidget(m_startEdit);
    period->addWidget(m_endEdit);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(okButton);
    buttons->addStretch();
    buttons->addWidget(cancelButton);
    buttons->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->addStretch();
    layout->addLayout(period);
    layout->addStretch();
    layout->addLayout(buttons);
    m_startEdit->setFocus();
}

void CDiaSetupView::forgetPeriod()
{
    periodRemembered = false;
    rememberedPeriod[0] = DayTime();
    rememberedPeriod[1] = DayTime();
}

void CDiaSetupView::accept()
{
    // Read before the base accept(), which ends exec(), since the caller fetches the dates after
    // that. They are kept as picked, even if the end lies before the start.
    m_viewStart = fromDateTime(m_startEdit->dateTime());
    m_viewEnd = fromDateTime(m_endEdit->dateTime());
    rememberedPeriod[0] = m_viewStart;
    rememberedPeriod[1] = m_viewEnd;
    QDialog::accept();
}
