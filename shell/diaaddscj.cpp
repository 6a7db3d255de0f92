/*
 * Shows one line edit, prefilled with the suggested name, above a confirm and a cancel button that
 * end the dialog as accepted or rejected.
 */
#include "shell/diaaddscj.h"

#include "commands/apptitle.h"
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

DiaAddScj::DiaAddScj(const QString& name, QWidget* parent)
    : QDialog(parent)
    , m_pEdit(new QLineEdit(this))
{
    setWindowTitle(appTitle());
    m_pEdit->setObjectName(QStringLiteral("favouriteName"));
    m_pEdit->setText(name);
    m_pEdit->setMinimumWidth(260);
    auto* row = new QHBoxLayout;
    auto* caption = new QLabel(QStringLiteral("收藏名称："), this);
    caption->setBuddy(m_pEdit);
    m_pEdit->setAccessibleName(QStringLiteral("收藏名称"));
    row->addWidget(caption);
    row->addWidget(m_pEdit);
    auto* buttons = new QDialogButtonBox(this);
    // As the default button it also answers Enter typed in the name field.
    buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole)->setDefault(true);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(buttons);
}

// Returns the text as it stands, untrimmed and possibly empty, even after a cancel, so the caller
// has to check the dialog's result first.
QString DiaAddScj::name() const
{
    return m_pEdit->text();
}
