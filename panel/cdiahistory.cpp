/*
 * Lets the user compare a chapter's earlier versions with its current text and choose one to
 * restore. The constructor fills the table and connects its selection to showSelected, which works
 * out the difference for the selected row and records that version's number. Table rows run
 * opposite to m_versions, so both places that go from one to the other mirror the index. Restoring
 * itself is left to the caller, who reads chosenNumber after acceptance.
 */
#include "panel/cdiahistory.h"

#include "panel/core/charactercount.h"
#include "panel/diffhtml.h"
#include "story/gbkcodec.h"

#include <QDateTime>
#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QTextBrowser>
#include <QVBoxLayout>

// The current text is converted to UTF-8 once here, so each later selection has only the version's
// own text to convert.
CDiaHistory::CDiaHistory(const QString& chapterName, std::vector<ChapterHistory::Version> versions,
    const std::string& current, QWidget* parent)
    : QDialog(parent)
    , m_versions(std::move(versions))
    , m_currentUtf8(GbkCodec::toUtf8(current))
{
    setObjectName(QStringLiteral("historyDialog"));
    setWindowTitle(QStringLiteral("章节历史：%1").arg(chapterName));
    resize(820, 560);

    m_pTable = new QTableWidget(static_cast<int>(m_versions.size()), 3, this);
    m_pTable->setObjectName(QStringLiteral("versions"));
    m_pTable->setHorizontalHeaderLabels(
        { QStringLiteral("版本"), QStringLiteral("时间"), QStringLiteral("字数") });
    m_pTable->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_pTable->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pTable->verticalHeader()->hide();
    m_pTable->horizontalHeader()->setStretchLastSection(true);
    // Newest first.
    for (std::size_t i = 0; i < m_versions.size(); ++i) {
        // Mirrors the index, as m_versions is oldest first: with 3 versions, row 0 shows element 2
        // and row 2 shows element 0.
        const ChapterHistory::Version& version = m_versions[m_versions.size() - 1 - i];
        const int row = static_cast<int>(i);
        QString number = QString::number(version.number);
        if (version.removed)
            number += QStringLiteral("（删除时）");
        m_pTable->setItem(row, 0, new QTableWidgetItem(number));
        m_pTable->setItem(row, 1,
            new QTableWidgetItem(QDateTime::fromSecsSinceEpoch(version.time)
                                     .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))));
        m_pTable->setItem(
            row, 2, new QTableWidgetItem(QString::number(CharacterCount::Count(version.text))));
    }
    m_pTable->resizeColumnsToContents();

    m_pSummary = new QLabel(this);
    m_pDiff = new QTextBrowser(this);
    m_pDiff->setObjectName(QStringLiteral("difference"));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    m_pRestore = buttons->addButton(QStringLiteral("恢复此版本"), QDialogButtonBox::AcceptRole);
    m_pRestore->setObjectName(QStringLiteral("restore"));
    // Stays disabled until showSelected finds a valid row, so an empty history can't be accepted
    // through this button.
    m_pRestore->setEnabled(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_pTable, &QTableWidget::itemSelectionChanged, this, &CDiaHistory::showSelected);

    auto* layout = new QVBoxLayout(this);
    if (m_versions.empty())
        layout->addWidget(new QLabel(QStringLiteral("这一章还没有保存过的早先版本。"), this));
    layout->addWidget(m_pTable, 2);
    layout->addWidget(new QLabel(QStringLiteral("与当前文字的差别（红色删去，绿色新增）："), this));
    layout->addWidget(m_pSummary);
    layout->addWidget(m_pDiff, 3);
    layout->addWidget(buttons);
    // Selecting the first row runs showSelected through the connection above. It must therefore
    // come after the connect and after the label, view and button that showSelected uses have been
    // created.
    if (!m_versions.empty())
        m_pTable->selectRow(0);
}

void CDiaHistory::showSelected()
{
    const int row = m_pTable->currentRow();
    // Without a valid row there is nothing to restore. m_chosen keeps its old value here, and the
    // disabled button is what keeps it from being used.
    if (row < 0 || row >= static_cast<int>(m_versions.size())) {
        m_pRestore->setEnabled(false);
        return;
    }
    const ChapterHistory::Version& version = m_versions[m_versions.size() - 1 - row];
    m_chosen = version.number;
    m_pRestore->setEnabled(true);
    // Compares from the version to the current text: green is what the chapter has gained since
    // that version, red what it has lost. Both sides must be UTF-8, while the version's text is
    // held as GBK.
    const auto segments = TextDiff::CompareUtf8(GbkCodec::toUtf8(version.text), m_currentUtf8);
    long long added = 0;
    long long removed = 0;
    TextDiff::Count(segments, added, removed);
    m_pSummary->setText(QStringLiteral("从版本%1到当前：新增%2字，删去%3字")
                            .arg(version.number)
                            .arg(added)
                            .arg(removed));
    m_pDiff->setHtml(DiffHtml::render(segments));
}
