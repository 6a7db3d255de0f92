/*
 * Lists the hits it is handed, one row each, and reports a chosen row by its index alone. The hits
 * are not kept: whoever receives hitActivated looks the index up in the rows last passed to
 * setHits, which must still be in the same order.
 */
#include "panel/wordcheckdialog.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QVBoxLayout>

WordCheckDialog::WordCheckDialog(QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("wordCheckDialog"));
    setWindowTitle(QStringLiteral("敏感词检查"));
    m_pSummary = new QLabel(this);
    m_pSummary->setObjectName(QStringLiteral("wordCheckSummary"));
    m_pList = new QTreeWidget(this);
    m_pList->setObjectName(QStringLiteral("wordCheckHits"));
    m_pList->setAccessibleName(QStringLiteral("敏感词位置"));
    m_pList->setRootIsDecorated(false);
    m_pList->setHeaderLabels(
        { QStringLiteral("章节"), QStringLiteral("行:列"), QStringLiteral("敏感词") });
    m_pList->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    // A mouse click and the Enter key arrive by different signals, so both are wired. Where the
    // platform activates items by clicking, one gesture can emit the same row twice.
    connect(m_pList, &QTreeWidget::itemClicked, this,
        [this](QTreeWidgetItem* item) { emit hitActivated(m_pList->indexOfTopLevelItem(item)); });
    connect(m_pList, &QTreeWidget::itemActivated, this,
        [this](QTreeWidgetItem* item) { emit hitActivated(m_pList->indexOfTopLevelItem(item)); });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pSummary);
    layout->addWidget(m_pList, 1);
    layout->addWidget(buttons);
    resize(520, 420);
}

void WordCheckDialog::setHits(const std::vector<Row>& rows, const QString& scope)
{
    m_pList->clear();
    for (const Row& row : rows) {
        // Made with the list as parent, the item is appended, so its top-level index equals the
        // index in rows.
        auto* item = new QTreeWidgetItem(m_pList);
        item->setText(0, row.chapterName);
        item->setText(1, QStringLiteral("%1:%2").arg(row.hit.where.line).arg(row.hit.where.column));
        item->setText(2, row.word);
    }
    m_pSummary->setText(rows.empty()
            ? QStringLiteral("%1未发现敏感词").arg(scope)
            : QStringLiteral("%1发现%2处敏感词，点击一行转到该处").arg(scope).arg(rows.size()));
}
