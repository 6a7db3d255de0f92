#pragma once

#include <QWidget>

#include <optional>

class QLabel;
class QTextEdit;
class QTimer;

// Distraction-free writing: a full-screen window with only the chapter text, its live character
// count (counted as the status line counts) and today's count against the daily goal. Escape
// (or F11) leaves it and hands the text back.
class CFocusWriter : public QWidget {
    Q_OBJECT

public:
    // text: the chapter as the editor shows it; today: the net characters written today before
    // entering (none without a story file); dailyGoal: characters (0: none set).
    CFocusWriter(const QString& text, std::optional<long long> today, long long dailyGoal,
        QWidget* parent = nullptr);

    QString text() const;
    QTextEdit* editor() const { return m_pEditor; }
    QLabel* countLabel() const { return m_pCount; }
    // Recounts now (otherwise a moment after typing stops).
    void updateCount();

signals:
    void leaving(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void leave();
    long long chapterCount() const;

    QTextEdit* m_pEditor = nullptr;
    QLabel* m_pCount = nullptr;
    QTimer* m_pCountTimer = nullptr;
    std::optional<long long> m_today;
    long long m_dailyGoal = 0;
    long long m_startCount = 0;
    bool m_left = false;
};
