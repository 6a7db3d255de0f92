#pragma once

#include <QWidget>

class QProgressBar;

// The caption-less progress window that the main frame shows while the writing panel saves,
// opens or exports a story. UM_PROGRESS drives it.
class CDiaProgras : public QWidget {
    Q_OBJECT

public:
    explicit CDiaProgras(QWidget* parent = nullptr);

    // 0 centres the window over the frame and shows it; 100 hides it; above 100 counts as 100 for
    // the bar and leaves the window as it is. The bar then shows the percent.
    void onProgress(qintptr percent, const QRect& frameGeometry);

    int position() const;
    QProgressBar* bar() const { return m_pProgress; }

private:
    QProgressBar* m_pProgress;
};
