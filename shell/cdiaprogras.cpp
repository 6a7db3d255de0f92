/*
 * Shows a bar in a small frameless window whose visibility is switched by the percent values 0 and
 * 100 alone.
 */
#include "shell/cdiaprogras.h"

#include <QHBoxLayout>
#include <QProgressBar>

CDiaProgras::CDiaProgras(QWidget* parent)
    : QWidget(parent, Qt::Tool | Qt::FramelessWindowHint)
    , m_pProgress(new QProgressBar(this))
{
    setObjectName(QStringLiteral("progressWindow"));
    m_pProgress->setRange(0, 100);
    m_pProgress->setValue(0);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 10, 0, 10);
    layout->addWidget(m_pProgress);
    resize(280, 42);
}

void CDiaProgras::onProgress(qintptr percent, const QRect& frameGeometry)
{
    if (percent == 0) {
        // For a frame at left 100 that is 1000 wide, the 280 wide window lands at 100 + 360 = 460.
        move(frameGeometry.left() + (frameGeometry.width() - width()) / 2,
            frameGeometry.top() + (frameGeometry.height() - height()) / 2);
        show();
        raise();
    } else if (percent == 100) {
        hide();
    }
    // QProgressBar ignores values outside its range, so an uncapped 150 would not fill the bar.
    const qintptr capped = percent < 0 ? 0 : (percent > 100 ? 100 : percent);
    m_pProgress->setValue(static_cast<int>(capped));
}

int CDiaProgras::position() const
{
    return m_pProgress->value();
}
