#include "shell/ccancelfulldialog.h"

#include "commands/commandids.h"

#include <QHBoxLayout>
#include <QStyle>
#include <QToolButton>

CCancelFullDialog::CCancelFullDialog(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint)
    , button(new QToolButton(this))
{
    setWindowTitle(QStringLiteral("返回"));
    button->setObjectName(QStringLiteral("returnButton"));
    button->setProperty("commandId", ID_RETURN_BUTTON);
    button->setAutoRaise(true);
    button->setIcon(style()->standardIcon(QStyle::SP_TitleBarNormalButton));
    button->setText(QStringLiteral("返回"));
    button->setToolTip(QStringLiteral("返回"));
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(button);
    connect(button, &QToolButton::clicked, this, &CCancelFullDialog::returnRequested);
}

void CCancelFullDialog::reject()
{
    emit returnRequested();
}
