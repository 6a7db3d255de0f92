#pragma once

#include <QWidget>

class QLabel;
class QTextEdit;
class QTimer;

// Distraction-free writing: a full-screen window with only the chapter text, its live character
// count and the daily goal. Escape (or F11) leaves it and hands the text back.
class CFocusWriter : public QWidget {
    Q_OBJECT

public:
    // text: the chapter as the editor shows it; dailyGoal: characters (0: none set).
    CFocusWriter(const QString& text, int dailyGoal, QWidget* parent = nullptr);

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

    QTextEdit* m_pEditor = nullptr;
    QLabel* m_pCount = nullptr;
    QTimer* m_pCountTimer = nullptr;
    int m_dailyGoal = 0;
    bool m_left = false;
};
