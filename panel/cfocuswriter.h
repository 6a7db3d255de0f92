#pragma once

#include <QWidget>

#include <optional>

#include "panel/core/goallock.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTextEdit;
class QTimer;

// Distraction-free writing: a full-screen window with only the chapter text, its live character
// count (counted as the status line counts) and today's count against the daily goal. Escape
// (or F11) leaves it and hands the text back. The goal lock ("小黑屋") keeps the writer in it until
// today's goal, a number of characters or of minutes is reached; typing the phrase it shows
// leaves at once. The text is handed back for saving after each pause in typing, as the
// chapter editor saves itself.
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

    // Locks the mode until the goal is reached (or the exit phrase is typed).
    void lock(GoalLock::Kind kind, long long amount);
    bool locked() const { return m_lock.has_value(); }
    // Hands the text over for saving now (otherwise after the autosave pause).
    void saveNow();

signals:
    void leaving(const QString& text);
    void saving(const QString& text);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void leave();
    long long chapterCount() const;
    void showCount();
    QWidget* makeLockBar();
    void startLock();
    void unlock();
    QString lockLine() const;

    QTextEdit* m_pEditor = nullptr;
    QLabel* m_pCount = nullptr;
    QTimer* m_pCountTimer = nullptr;
    std::optional<long long> m_today;
    long long m_dailyGoal = 0;
    long long m_startCount = 0;
    long long m_count = 0; // the chapter's count when last taken
    bool m_left = false;
    std::optional<GoalLock> m_lock;
    long long m_lockStartCount = 0;
    QWidget* m_pLockBar = nullptr;
    QComboBox* m_pLockKind = nullptr;
    QSpinBox* m_pLockAmount = nullptr;
    QPushButton* m_pLockButton = nullptr;
    QLineEdit* m_pExit = nullptr;
    QTimer* m_pLockTimer = nullptr;
    QTimer* m_pAutosave = nullptr;
};
