#include "panel/treelabeldelegate.h"

#include "panel/gbkfieldguard.h"

#include <QLineEdit>

TreeLabelDelegate::TreeLabelDelegate(Refusal refusal, QObject* parent)
    : QStyledItemDelegate(parent)
    , m_refusal(std::move(refusal))
{
}

QWidget* TreeLabelDelegate::createEditor(
    QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (auto* line = qobject_cast<QLineEdit*>(editor))
        guardField(line, m_refusal);
    return editor;
}
