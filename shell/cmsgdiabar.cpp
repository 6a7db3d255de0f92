/*
 * Builds a fixed column of widgets in the constructor: a caption, three disabled buttons, an empty
 * tab strip and a read-only text box. Qt's parent chain owns them all, so no pointers are kept.
 */
#include "shell/cmsgdiabar.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

CMsgDiaBar::CMsgDiaBar(QWidget* parent)
    : QDockWidget(parent)
{
    setObjectName(QStringLiteral("messageBar"));
    setWindowTitle(QStringLiteral("通讯面板"));
    // Without dock features the user cannot close, float or drag the bar.
    setFeatures(QDockWidget::NoDockWidgetFeatures);
    auto* content = new QWidget(this);
    auto* layout = new QVBoxLayout(content);
    layout->addWidget(new QLabel(QStringLiteral("通讯面板"), content));
    for (const char* caption : { "登录", "注册", "注销" }) {
        auto* button = new QPushButton(QString::fromUtf8(caption), content);
        button->setEnabled(false);
        layout->addWidget(button);
    }
    auto* tabs = new QTabBar(content);
    // It holds no pages yet: nothing to reach with the keyboard.
    tabs->setFocusPolicy(Qt::NoFocus);
    layout->addWidget(tabs);
    auto* text = new QPlainTextEdit(content);
    text->setAccessibleName(QStringLiteral("通讯消息"));
    text->setReadOnly(true);
    layout->addWidget(text);
    setWidget(content);
}
