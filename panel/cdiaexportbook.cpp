#include "panel/cdiaexportbook.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QVBoxLayout>

CDiaExportBook::CDiaExportBook(const QStringList& partNames, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("exportDialog"));
    setWindowTitle(QStringLiteral("导出作品"));
    m_pKind = new QComboBox(this);
    m_pKind->addItems({ QStringLiteral("每章一个文本文件（GB18030）"),
        QStringLiteral("每章一个文本文件（UTF-8）"), QStringLiteral("整本书一个文本文件（UTF-8）"),
        QStringLiteral("整本书 Markdown"), QStringLiteral("整本书 EPUB 电子书") });
    m_pPart = new QComboBox(this);
    m_pPart->addItem(QStringLiteral("全部"));
    m_pPart->addItems(partNames);
    m_pScript = new QComboBox(this);
    m_pScript->addItems(
        { QStringLiteral("不转换"), QStringLiteral("转为繁体字"), QStringLiteral("转为简体字") });
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_pKind, &QComboBox::currentIndexChanged, this, &CDiaExportBook::update);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("格式"), m_pKind);
    form->addRow(QStringLiteral("范围"), m_pPart);
    form->addRow(QStringLiteral("字形"), m_pScript);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    update();
}

CDiaExportBook::Kind CDiaExportBook::kind() const
{
    return static_cast<Kind>(m_pKind->currentIndex());
}

bool CDiaExportBook::traditional() const
{
    return m_pScript->isEnabled() && m_pScript->currentIndex() == 1;
}

bool CDiaExportBook::simplified() const
{
    return m_pScript->isEnabled() && m_pScript->currentIndex() == 2;
}

BookExport::Options CDiaExportBook::options() const
{
    BookExport::Options options;
    options.format = kind() == BookEpub ? BookExport::Format::Epub
        : kind() == BookMarkdown        ? BookExport::Format::Markdown
                                        : BookExport::Format::Text;
    options.part = m_pPart->currentIndex() - 1;
    options.traditional = traditional();
    options.simplified = simplified();
    return options;
}

void CDiaExportBook::update()
{
    // GBK chapter files keep the stored bytes; only the books choose a part.
    m_pScript->setEnabled(kind() != ChaptersGbk);
    m_pPart->setEnabled(kind() >= BookText);
}
