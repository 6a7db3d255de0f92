/*
 * Offers a list of names and hands back one of them with its row. The OK button and a double click
 * both end in accept, which stores the result before closing, so the getters are meaningful only
 * after acceptance.
 */
#include "panel/cdiaselect.h"

#include "panel/panelprompts.h"

#include <QDialogButtonBox>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

CDiaSelect::CDiaSelect(const QString& kind, const QStringList& names, QWidget* parent)
    : QDialog(parent)
    , m_kind(kind)
    , m_pList(new QListWidget(this))
{
    setWindowTitle(PanelPrompts::title());
    // Several rows can be selected, but accept takes the topmost: with rows 2 and 4 selected the
    // result is row 2.
    m_pList->setSelectionMode(QAbstractItemView::ExtendedSelection);
    const QString what = kind == QLatin1String("space") ? QStringLiteral("地点")
        : kind == QLatin1String("role")                 ? QStringLiteral("人物")
                                                        : QStringLiteral("组织");
    m_pList->setAccessibleName(QStringLiteral("选择%1").arg(what));
    // Added in the order given and not sorted, because the row is returned as the record's index.
    m_pList->addItems(names);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    connect(buttons, &QDialogButtonBox::accepted, this, &CDiaSelect::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &CDiaSelect::reject);
    connect(m_pList, &QListWidget::itemDoubleClicked, this, &CDiaSelect::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pList);
    layout->addWidget(buttons);
}

void CDiaSelect::accept()
{
    // Reset first, so that accepting without a selection gives an empty name and -1.
    m_pickedName.clear();
    m_pickedIndex = -1;
    for (int row = 0; row < m_pList->count(); ++row) {
        if (m_pList->item(row)->isSelected()) {
            m_pickedName = m_pList->item(row)->text();
            m_pickedIndex = row;
            break;
        }
    }
    QDialog::accept();
}
