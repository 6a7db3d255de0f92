#pragma once

#include <QStyledItemDelegate>

#include <functional>

// Edits the story tree's labels in place within the 62 bytes a name can hold.
class TreeLabelDelegate : public QStyledItemDelegate {
    Q_OBJECT

public:
    using Refusal = std::function<void(const QString& message)>;

    TreeLabelDelegate(Refusal refusal, QObject* parent);

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
        const QModelIndex& index) const override;
    // A label that holds stored bytes (GbkText::kBytesRole) starts as exactly those bytes.
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;

private:
    Refusal m_refusal;
};
