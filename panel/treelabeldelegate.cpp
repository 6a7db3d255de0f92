/*
 * Creates the in-place editors of the tree's labels, passing line edits to guardField with the
 * refusal callback and filling them from stored bytes where these still apply.
 */
#include "panel/treelabeldelegate.h"

#include "panel/gbkfieldguard.h"
#include "panel/gbktext.h"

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

void TreeLabelDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const
{
    auto* line = qobject_cast<QLineEdit*>(editor);
    const QVariant bytes = index.data(GbkText::kBytesRole);
    const QString shown = index.data(Qt::DisplayRole).toString();
    // Bytes that no longer decode to the label on display are out of date, so the base class fills
    // the editor from the model instead.
    if (!line || !bytes.isValid() || GbkText::decode(bytes.toByteArray().toStdString()) != shown) {
        QStyledItemDelegate::setEditorData(editor, index);
        return;
    }
    GbkText::show(line, bytes.toByteArray().toStdString());
}
