/*
 * Lists the conflicts it is given and lets the user ask for the history of a chapter among them.
 * The list is filled in the order of m_rows, so the current line number is also the index into
 * m_rows, and both slots rely on that. A change of selection only switches the button; the button
 * and a double click share one slot, which emits the signal and leaves the dialog open.
 */
#include "panel/syncconflictsdialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

SyncConflictsDialog::SyncConflictsDialog(const std::vector<Row>& rows, QWidget* parent)
    : QDialog(parent)
    , m_rows(rows)
{
    setObjectName(QStringLiteral("syncConflicts"));
    setWindowTitle(QStringLiteral("同步：两边都改了"));
    auto* explanation = new QLabel(
        QStringLiteral("同步已完成，但下面的内容两边都改了。本机的留作当前；另一台电脑的章节文字"
                       "存进了这一章的历史，可以在历史里比较和恢复。"),
        this);
    explanation->setWordWrap(true);
    m_pList = new QListWidget(this);
    m_pList->setObjectName(QStringLiteral("conflicts"));
    m_pList->setAccessibleName(QStringLiteral("冲突"));
    for (const Row& row : m_rows)
        m_pList->addItem(row.text);
    m_pList->setMinimumWidth(520);

    m_pHistory = new QPushButton(QStringLiteral("查看历史(&H)…"), this);
    m_pHistory->setObjectName(QStringLiteral("history"));
    m_pHistory->setAccessibleName(QStringLiteral("查看这一章的历史"));
    auto* buttons = new QDialogButtonBox(this);
    // ActionRole neither accepts nor rejects the dialog, so it stays open behind the history.
    buttons->addButton(m_pHistory, QDialogButtonBox::ActionRole);
    QPushButton* close = buttons->addButton(QDialogButtonBox::Close);
    close->setText(QStringLiteral("关闭"));
    close->setAccessibleName(QStringLiteral("关闭"));
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_pHistory, &QPushButton::clicked, this, &SyncConflictsDialog::requestHistory);
    connect(m_pList, &QListWidget::currentRowChanged, this, &SyncConflictsDialog::showSelected);
    connect(m_pList, &QListWidget::itemDoubleClicked, this, &SyncConflictsDialog::requestHistory);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(explanation);
    layout->addWidget(m_pList);
    layout->addWidget(buttons);
    // The first chapter is selected, so that Enter on the button opens its history at once.
    for (std::size_t i = 0; i < m_rows.size(); ++i)
        if (m_rows[i].part >= 0) {
            m_pList->setCurrentRow(static_cast<int>(i));
            break;
        }
    // Run once by hand: with parts -1 and -1 the loop selects nothing, no change is signalled, and
    // the button would keep its default enabled state.
    showSelected();
}

void SyncConflictsDialog::showSelected()
{
    const int row = m_pList->currentRow();
    m_pHistory->setEnabled(
        row >= 0 && row < static_cast<int>(m_rows.size()) && m_rows[row].part >= 0);
}

// Tests the row again because a double click arrives here even while the button is disabled.
void SyncConflictsDialog::requestHistory()
{
    const int row = m_pList->currentRow();
    if (row < 0 || row >= static_cast<int>(m_rows.size()) || m_rows[row].part < 0)
        return;
    emit historyRequested(m_rows[row].part, m_rows[row].chapter);
}
