/*
 * Shows the old name next to an edit line that starts with the same text, and hands back what was
 * typed. The dialog changes no record itself: the caller runs it, and reads newName after it was
 * accepted.
 */
#include "panel/renamedialog.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

RenameDialog::RenameDialog(const QString& oldName, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("rename"));
    setWindowTitle(QStringLiteral("改名"));
    m_pName = new QLineEdit(oldName, this);
    m_pName->setObjectName(QStringLiteral("name"));
    m_pName->setAccessibleName(QStringLiteral("新名称"));
    // With the whole name selected, typing replaces it, while a cursor key keeps it for a small
    // correction.
    m_pName->selectAll();
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Only the captions change; the buttons keep their roles, so accepted and rejected still fire
    // as usual.
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("原名称"), new QLabel(oldName, this));
    layout->addRow(QStringLiteral("新名称"), m_pName);
    layout->addRow(buttons);
}

QString RenameDialog::newName() const
{
    // Returned exactly as typed, untrimmed and possibly empty or equal to the old name, so
    // checking it is up to the caller.
    return m_pName->text();
}
