#pragma once

#include <QDialog>

class QComboBox;
class QLabel;
class QProgressBar;
class QSpinBox;
class WritingStats;

class QChartView;

// The statistics window: a bar chart of the characters written on each of the last 30, 90 or
// 365 days, today's count against the daily goal, the longest streak of days that reached it,
// and this session's speed.
class WritingStatsDialog : public QDialog {
    Q_OBJECT

public:
    explicit WritingStatsDialog(const WritingStats& stats, QWidget* parent = nullptr);

    void showDays(int days);
    QProgressBar* goalBar() const { return m_pGoalBar; }
    QLabel* streakLabel() const { return m_pStreak; }
    QLabel* speedLabel() const { return m_pSpeed; }
    QChartView* chartView() const { return m_pChart; }

private:
    void refreshGoal();

    const WritingStats& m_stats;
    QComboBox* m_pDays = nullptr;
    QSpinBox* m_pGoal = nullptr;
    QProgressBar* m_pGoalBar = nullptr;
    QLabel* m_pToday = nullptr;
    QLabel* m_pStreak = nullptr;
    QLabel* m_pSpeed = nullptr;
    QChartView* m_pChart = nullptr;
};
