/*
 * Shows a story's daily figures as a bar chart with a form below it, and lets the writer set the
 * daily goal. The statistics are read through a const reference and must outlive the dialog; the
 * goal goes to WritingSettings and is read back from there. Choosing a time range rebuilds the
 * chart in showDays, while a new goal refreshes the form's figures in refreshGoal and reaches the
 * chart's scale when that is next built.
 */
#include "panel/writingstatsdialog.h"

#include "panel/core/writingsettings.h"
#include "panel/core/writingstats.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>

WritingStatsDialog::WritingStatsDialog(const WritingStats& stats, QWidget* parent)
    : QDialog(parent)
    , m_stats(stats)
{
    setObjectName(QStringLiteral("writingStats"));
    setWindowTitle(QStringLiteral("写作统计"));
    m_pDays = new QComboBox(this);
    m_pDays->setObjectName(QStringLiteral("days"));
    m_pDays->setAccessibleName(QStringLiteral("时间范围"));
    for (int days : { 30, 90, 365 })
        m_pDays->addItem(QStringLiteral("最近%1天").arg(days), days);
    m_pGoal = new QSpinBox(this);
    m_pGoal->setObjectName(QStringLiteral("goal"));
    m_pGoal->setAccessibleName(QStringLiteral("每日目标"));
    m_pGoal->setRange(0, 1000000);
    m_pGoal->setSingleStep(500);
    m_pGoal->setSuffix(QStringLiteral(" 字"));
    // Limited before the cast, as the stored goal is wider than an int. It is set before
    // valueChanged is connected, so opening the dialog does not write a limited goal back.
    m_pGoal->setValue(static_cast<int>(std::min<long long>(WritingSettings::DailyGoal(), 1000000)));
    m_pGoalBar = new QProgressBar(this);
    m_pGoalBar->setObjectName(QStringLiteral("goalBar"));
    m_pGoalBar->setAccessibleName(QStringLiteral("今日进度"));
    m_pToday = new QLabel(this);
    m_pStreak = new QLabel(this);
    m_pStreak->setObjectName(QStringLiteral("streak"));
    m_pSpeed = new QLabel(this);
    m_pSpeed->setObjectName(QStringLiteral("speed"));
    m_pChart = new QChartView(this);
    m_pChart->setObjectName(QStringLiteral("chart"));
    m_pChart->setAccessibleName(QStringLiteral("每日字数"));
    m_pChart->setMinimumSize(560, 280);

    // Connected after the ranges were added: the first addItem already changes the current index,
    // at a time when m_pChart did not exist yet.
    connect(m_pDays, &QComboBox::currentIndexChanged, this,
        [this] { showDays(m_pDays->currentData().toInt()); });
    connect(m_pGoal, &QSpinBox::valueChanged, this, [this](int goal) {
        WritingSettings::SetDailyGoal(goal);
        refreshGoal();
    });

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("时间范围"), m_pDays);
    form->addRow(QStringLiteral("每日目标"), m_pGoal);
    form->addRow(m_pToday, m_pGoalBar);
    form->addRow(QStringLiteral("最长连续达标"), m_pStreak);
    form->addRow(QStringLiteral("本次写作速度"), m_pSpeed);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    buttons->button(QDialogButtonBox::Close)->setText(QStringLiteral("关闭"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pChart, 1);
    layout->addLayout(form);
    layout->addWidget(buttons);

    // Matches the first range in the box, which is the one selected at the start.
    showDays(30);
    refreshGoal();
}

namespace {

// The smallest of 1, 2 or 5 times a power of ten that is at least least.
long long niceStep(long long least)
{
    // Candidates are tried in growing order, 1, 2, 5, 10, 20, 50 and so on, so the first that
    // reaches least is the smallest; 751 gives 1000, and 0 gives 1.
    for (long long power = 1;; power *= 10) {
        for (long long factor : { 1, 2, 5 }) {
            if (factor * power >= least)
                return factor * power;
        }
    }
}

} // namespace

void WritingStatsDialog::showDays(int days)
{
    auto* chart = new QChart;
    auto* written = new QBarSet(QStringLiteral("净增字数"));
    QStringList dates;
    long long top = 0;
    for (const WritingStats::Day& day : m_stats.LastDays(days)) {
        // A day with more deleted than written gets an empty bar, as the axis starts at 0.
        const long long net = std::max(0LL, day.net());
        *written << static_cast<qreal>(net);
        dates << QString::fromStdString(day.date.substr(5));
        top = std::max(top, net);
    }
    auto* series = new QBarSeries;
    series->append(written);
    // The chart takes ownership of the series, and of each axis added below. Series and axis must
    // both be in the chart before attachAxis can join them.
    chart->addSeries(series);
    auto* axisX = new QBarCategoryAxis;
    axisX->append(dates);
    // Only some dates fit under a long range; a month's dates fit standing on end (lying flat
    // they were cut to "…").
    axisX->setLabelsVisible(days <= 30);
    axisX->setLabelsAngle(-90);
    chart->addAxis(axisX, Qt::AlignBottom);
    series->attachAxis(axisX);
    auto* axisY = new QValueAxis;
    // Whole numbers between the ticks: a range of 0..1 in five ticks read "1, 0, 0, 0, 0".
    constexpr int kSteps = 4;
    const long long highest = std::max(top, WritingSettings::DailyGoal());
    // Adding kSteps before dividing puts the top of the axis above the highest value and keeps the
    // step at 1 or more. A highest of 3000 gives 3004 / 4 = 751, a step of 1000 and an axis to
    // 4000; a highest of 0 gives an axis to 4.
    const long long step = niceStep((highest + kSteps) / kSteps);
    axisY->setRange(0, static_cast<qreal>(step * kSteps));
    axisY->setTickCount(kSteps + 1);
    axisY->setLabelFormat(QStringLiteral("%d"));
    chart->addAxis(axisY, Qt::AlignLeft);
    series->attachAxis(axisY);
    chart->legend()->hide();
    // setChart hands the previous chart back to the caller instead of deleting it, so it is
    // deleted here, once the view no longer shows it.
    QChart* old = m_pChart->chart();
    m_pChart->setChart(chart);
    delete old;
}

void WritingStatsDialog::refreshGoal()
{
    const long long goal = WritingSettings::DailyGoal();
    const long long today = std::max(0LL, m_stats.Today().net());
    m_pToday->setText(QStringLiteral("今日 %1 字").arg(today));
    // At least 1, because a range of 0 to 0 turns the bar into a busy indicator.
    m_pGoalBar->setRange(0, static_cast<int>(std::max(1LL, std::min(goal, 1000000LL))));
    // A progress bar ignores values beyond its range, so today is cut to the goal: 800 written for
    // a goal of 500 fills the bar, while its text still reads 800 / 500. Without a goal, the first
    // character written fills it.
    m_pGoalBar->setValue(static_cast<int>(std::min(today, std::max(1LL, goal))));
    m_pGoalBar->setFormat(
        goal > 0 ? QStringLiteral("%1 / %2").arg(today).arg(goal) : QStringLiteral("未设定目标"));
    // Asked for with the current goal, so past days are measured against the new goal as soon as
    // it changes.
    m_pStreak->setText(QStringLiteral("%1天").arg(m_stats.LongestStreak(goal)));
    m_pSpeed->setText(QStringLiteral("%1 字/小时").arg(qRound(m_stats.SessionSpeed())));
}
