/*
 * Lists the planned replacements with a tick for each and lets the user accept or cancel. The
 * model owns the rows and their ticks; its tickedChanged signal drives the summary line. The
 * dialog replaces nothing itself, it only returns the user's decision.
 */
#include "panel/replacepreview.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeView>
#include <QVBoxLayout>

ReplacePreview::ReplacePreview(std::vector<Row> rows, QWidget* parent, const QString& notice)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("replacePreview"));
    setWindowTitle(QStringLiteral("替换预览"));
    // The rows are moved in, not copied, and from here on are reached through the model.
    m_pModel = new ReplacePreviewModel(std::move(rows), this);
    m_pList = new QTreeView(this);
    m_pList->setObjectName(QStringLiteral("changes"));
    m_pList->setAccessibleName(QStringLiteral("替换预览"));
    m_pList->setRootIsDecorated(false);
    // Lets the view measure one row and assume the same height for the rest, which matters with
    // long lists.
    m_pList->setUniformRowHeights(true);
    // Must come before the resize modes below, because the header has no sections until a model is
    // set.
    m_pList->setModel(m_pModel);
    // Fixed shares instead of fitting every row: measuring ten thousand rows is what made the
    // preview slow, and a long 替换前 pushed 替换后 out of the window. Both contexts share the
    // room that is left, and a tooltip shows a context in full.
    QHeaderView* header = m_pList->header();
    header->setStretchLastSection(false);
    header->setSectionResizeMode(ReplacePreviewModel::ColumnWhere, QHeaderView::Interactive);
    header->setSectionResizeMode(ReplacePreviewModel::ColumnLine, QHeaderView::Interactive);
    header->setSectionResizeMode(ReplacePreviewModel::ColumnBefore, QHeaderView::Stretch);
    header->setSectionResizeMode(ReplacePreviewModel::ColumnAfter, QHeaderView::Stretch);
    const QFontMetrics metrics = m_pList->fontMetrics();
    // The width comes from a long sample caption in the current font plus some padding, so it
    // follows the font size.
    header->resizeSection(ReplacePreviewModel::ColumnWhere,
        metrics.horizontalAdvance(QStringLiteral("第十二部 第一百二十章")) + 40);
    header->resizeSection(
        ReplacePreviewModel::ColumnLine, metrics.horizontalAdvance(QStringLiteral("00000")) + 16);
    connect(m_pModel, &ReplacePreviewModel::tickedChanged, this, &ReplacePreview::updateSummary);

    m_pSummary = new QLabel(this);
    m_pSummary->setObjectName(QStringLiteral("summary"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("替换"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QStringLiteral("取消"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pList);
    // The notice gets its label only when there is one, so no empty gap appears above the summary.
    if (!notice.isEmpty()) {
        auto* note = new QLabel(notice, this);
        note->setObjectName(QStringLiteral("notice"));
        note->setWordWrap(true);
        layout->addWidget(note);
    }
    layout->addWidget(m_pSummary);
    layout->addWidget(buttons);
    resize(720, 420);
    // The signal fires only on later changes, so the first text is set here, once the label
    // exists.
    updateSummary();
}

void ReplacePreview::updateSummary()
{
    // Both numbers come from the model at each call, so no separate count can drift: 12 rows with
    // 9 ticked read 共12处，将替换9处.
    m_pSummary->setText(QStringLiteral("共%1处，将替换%2处")
                            .arg(m_pModel->rowCount())
                            .arg(m_pModel->tickedCount()));
}
