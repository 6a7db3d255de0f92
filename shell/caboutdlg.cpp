/*
 * Builds the about dialog in a grid: the icon on the left, four text lines beside it and the
 * closing button below.
 */
#include "shell/caboutdlg.h"

#include "commands/apptitle.h"
#include "shell/shellsettings.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

CAboutDlg::CAboutDlg(QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(QStringLiteral("关于 ") + appTitle());
    auto* layout = new QGridLayout(this);
    auto* icon = new QLabel(this);
    icon->setPixmap(QApplication::windowIcon().pixmap(48, 48));
    // Spans the four text rows; the button row is row 4, right under them.
    layout->addWidget(icon, 0, 0, 4, 1, Qt::AlignTop);
    const QString lines[] = {
        appTitle() + QStringLiteral(" 1.0 版"),
        QStringLiteral("官方网站：") + ShellSettings::homePage(),
        QStringLiteral("联系我们：support@velmora.cn"),
        QStringLiteral("版权所有 (C) Velmora 工作室，保留所有权利。"),
    };
    // The bound must match the number of entries in lines, and a further row would also have to
    // move the buttons down.
    for (int row = 0; row < 4; ++row)
        layout->addWidget(new QLabel(lines[row], this), row, 1);
    auto* buttons = new QDialogButtonBox(this);
    // The button carries its own text, and its accept role is what makes the box emit accepted.
    buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    layout->addWidget(buttons, 4, 0, 1, 2);
}
