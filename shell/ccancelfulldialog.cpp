/*
 * Puts one button into a frameless window that stays on top, and turns both a click and a rejected
 * dialog into the same signal, returnRequested.
 */
#include "shell/ccancelfulldialog.h"

#include "commands/commandids.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>

CCancelFullDialog::CCancelFullDialog(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , m_pButton(new QToolButton(this))
{
    setWindowTitle(QStringLiteral("返回"));
    m_pButton->setObjectName(QStringLiteral("returnButton"));
    m_pButton->setProperty("commandId", ID_RETURN_BUTTON);
    m_pButton->setAutoRaise(true);
    m_pButton->setIcon(style()->standardIcon(QStyle::SP_TitleBarNormalButton));
    m_pButton->setText(QStringLiteral("返回"));
    m_pButton->setToolTip(QStringLiteral("返回"));
    m_pButton->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pButton);
    connect(m_pButton, &QToolButton::clicked, this, &CCancelFullDialog::returnRequested);
}

void CCancelFullDialog::reject()
{
    // The base reject() is not called, because it would hide the window; the window stays up until
    // the receiver of the signal takes it down.
    emit returnRequested();
}
