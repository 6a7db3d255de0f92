#include "panel/replacepreview.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

ReplacePreview::ReplacePreview(const std::vector<Row>& rows, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("replacePreview"));
    setWindowTitle(QStringLiteral("替换预览"));
    m_pList = new QTreeWidget(this);
    m_pList->setObjectName(QStringLiteral("changes"));
    m_pList->setAccessibleName(QStringLiteral("替换预览"));
    m_pList->setRootIsDecorated(false);
    m_pList->setHeaderLabels({ QStringLiteral("章节"), QStringLiteral("行"),
        QStringLiteral("替换前"), QStringLiteral("替换后") });
    QList<QTreeWidgetItem*> items;
    for (const Row& row : rows) {
        auto* item
            = new QTreeWidgetItem({ row.where, QString::number(row.line), row.before, row.after });
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Checked);
        items << item;
    }
    m_pList->addTopLevelItems(items);
    m_pList->header()->setSectionResizeMode(QHeaderView::ResizeToContents);
    connect(m_pList, &QTreeWidget::itemChanged, this, &ReplacePreview::updateSummary);

    m_pSummary = new QLabel(this);
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("替换"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pList);
    layout->addWidget(m_pSummary);
    layout->addWidget(buttons);
    resize(720, 420);
    updateSummary();
}

std::vector<bool> ReplacePreview::ticked() const
{
    std::vector<bool> flags;
    for (int i = 0; i < m_pList->topLevelItemCount(); ++i)
        flags.push_back(m_pList->topLevelItem(i)->checkState(0) == Qt::Checked);
    return flags;
}

void ReplacePreview::updateSummary()
{
    int count = 0;
    for (bool on : ticked())
        count += on ? 1 : 0;
    m_pSummary->setText(
        QStringLiteral("共%1处，将替换%2处").arg(m_pList->topLevelItemCount()).arg(count));
}
