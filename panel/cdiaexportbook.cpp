/*
 * The dialog that collects the choices for an export and turns them into BookExport options. The
 * format box rules the rest: update() enables the boxes that the chosen format can use, and the
 * getters read a disabled box as "no choice", so an old selection in it has no effect.
 * setRemembered() and remember() carry author, cover and script variant between the dialog and the
 * story's settings.
 */
#include "panel/cdiaexportbook.h"

#include "panel/core/publishsettings.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The script box's entries: conversion and the variant's name as the command line spells it.
struct Script {
    const char* caption;
    bool traditional;
    bool simplified;
    const char* variant;
};
// The box is filled from this table in order, and its current index is used directly as the index
// here. Entries may be added or moved without other changes, as settings store the variant's name
// and not the position.
constexpr Script kScripts[] = {
    { "不转换", false, false, "" },
    { "转为繁体字", true, false, "" },
    { "转为简体字", false, true, "" },
    { "转为繁体字（台湾）", true, false, "tw" },
    { "转为繁体字（台湾，含用语）", true, false, "twp" },
    { "转为繁体字（香港）", true, false, "hk" },
};

} // namespace

CDiaExportBook::CDiaExportBook(const QStringList& partNames, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("exportDialog"));
    setWindowTitle(QStringLiteral("导出作品"));
    m_pKind = new QComboBox(this);
    m_pKind->setObjectName(QStringLiteral("exportKind"));
    // The order must be that of the Kind enumeration, because kind() casts the index: the fifth
    // entry, index 4, is BookEpub.
    m_pKind->addItems({ QStringLiteral("每章一个文本文件（GB18030）"),
        QStringLiteral("每章一个文本文件（UTF-8）"), QStringLiteral("整本书一个文本文件（UTF-8）"),
        QStringLiteral("整本书 Markdown"), QStringLiteral("整本书 EPUB 电子书"),
        QStringLiteral("每章一个 Word 文档"), QStringLiteral("整本书一个 Word 文档") });
    m_pPart = new QComboBox(this);
    m_pPart->setObjectName(QStringLiteral("exportPart"));
    // This entry takes index 0 and shifts the parts by one; options() takes the one off again.
    m_pPart->addItem(QStringLiteral("全部"));
    m_pPart->addItems(partNames);
    m_pScript = new QComboBox(this);
    m_pScript->setObjectName(QStringLiteral("exportScript"));
    for (const Script& script : kScripts)
        m_pScript->addItem(QString::fromUtf8(script.caption));
    m_pAuthor = new QLineEdit(this);
    m_pAuthor->setObjectName(QStringLiteral("exportAuthor"));
    m_pCover = new QLineEdit(this);
    m_pCover->setObjectName(QStringLiteral("exportCover"));
    m_pCover->setAccessibleName(QStringLiteral("封面图片"));
    m_pCover->setPlaceholderText(QStringLiteral("PNG、JPEG 或 GIF 图片"));
    m_pCoverButton = new QPushButton(QStringLiteral("选择…"), this);
    m_pCoverButton->setObjectName(QStringLiteral("exportCoverChoose"));
    m_pCoverButton->setAccessibleName(QStringLiteral("选择封面图片"));
    auto* checkButton = new QPushButton(QStringLiteral("检查敏感词"), this);
    checkButton->setObjectName(QStringLiteral("exportWordCheck"));
    checkButton->setAccessibleName(QStringLiteral("导出前检查敏感词"));
    m_pCheckResult = new QLabel(this);
    m_pCheckResult->setObjectName(QStringLiteral("exportWordCheckResult"));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(m_pKind, &QComboBox::currentIndexChanged, this, &CDiaExportBook::update);
    connect(m_pCoverButton, &QPushButton::clicked, this, &CDiaExportBook::chooseCover);
    connect(checkButton, &QPushButton::clicked, this, &CDiaExportBook::runWordCheck);

    auto* cover = new QHBoxLayout;
    cover->addWidget(m_pCover, 1);
    cover->addWidget(m_pCoverButton);
    auto* check = new QHBoxLayout;
    check->addWidget(checkButton);
    check->addWidget(m_pCheckResult, 1);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("格式"), m_pKind);
    form->addRow(QStringLiteral("范围"), m_pPart);
    form->addRow(QStringLiteral("字形"), m_pScript);
    form->addRow(QStringLiteral("作者"), m_pAuthor);
    form->addRow(QStringLiteral("封面"), cover);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(check);
    layout->addWidget(buttons);
    // The boxes were filled before the signal was connected, so the first enabling has to be done
    // by hand.
    update();
}

CDiaExportBook::Kind CDiaExportBook::kind() const
{
    return static_cast<Kind>(m_pKind->currentIndex());
}

bool CDiaExportBook::traditional() const
{
    // A disabled box keeps its selection. Without the isEnabled() test, a choice made for another
    // format would still convert GBK chapters.
    return m_pScript->isEnabled() && kScripts[m_pScript->currentIndex()].traditional;
}

bool CDiaExportBook::simplified() const
{
    return m_pScript->isEnabled() && kScripts[m_pScript->currentIndex()].simplified;
}

BookExport::Options CDiaExportBook::options() const
{
    BookExport::Options options;
    // Both Word kinds share one format here, so a caller must ask kind() whether to write chapters
    // or one book. The kinds not named fall through to Text.
    options.format = kind() == BookEpub                ? BookExport::Format::Epub
        : kind() == BookMarkdown                       ? BookExport::Format::Markdown
        : kind() == ChaptersDocx || kind() == BookDocx ? BookExport::Format::Docx
                                                       : BookExport::Format::Text;
    // Index 0, the whole story, becomes -1, and the first part, index 1, becomes 0. A disabled box
    // also gives -1.
    options.part = m_pPart->isEnabled() ? m_pPart->currentIndex() - 1 : -1;
    options.traditional = traditional();
    options.simplified = simplified();
    if (m_pScript->isEnabled())
        ChineseConverter::ParseVariant(
            kScripts[m_pScript->currentIndex()].variant, options.variant);
    // For the other formats both stay at their defaults, even if the disabled fields hold
    // remembered text.
    if (kind() == BookEpub) {
        options.author = m_pAuthor->text().trimmed().toStdString();
        options.cover = m_pCover->text().trimmed().toStdString();
    }
    return options;
}

void CDiaExportBook::setRemembered(const PublishSettings& settings)
{
    m_pAuthor->setText(QString::fromStdString(settings.author));
    m_pCover->setText(QString::fromStdString(settings.cover));
    // "twp" selects index 4. The first three entries share the empty variant, which cannot tell
    // them apart, so an empty setting leaves the box as it is.
    for (int i = 0; i < int(std::size(kScripts)); ++i)
        if (!settings.variant.empty() && settings.variant == kScripts[i].variant)
            m_pScript->setCurrentIndex(i);
}

void CDiaExportBook::remember(PublishSettings& settings) const
{
    settings.author = m_pAuthor->text().trimmed().toStdString();
    settings.cover = m_pCover->text().trimmed().toStdString();
    // Unlike options(), this reads the fields whether enabled or not, so an export to plain text
    // does not wipe the author and cover kept for the next EPUB.
    settings.variant = kScripts[m_pScript->currentIndex()].variant;
}

void CDiaExportBook::chooseCover()
{
    const QString path = QFileDialog::getOpenFileName(this, windowTitle(), m_pCover->text(),
        QStringLiteral("图片 (*.png *.jpg *.jpeg *.gif);;所有文件 (*)"));
    // A cancelled file dialog returns an empty path, and the old cover stays.
    if (!path.isEmpty())
        m_pCover->setText(path);
}

void CDiaExportBook::runWordCheck()
{
    // Without a check set through setWordCheck() the button does nothing; calling an empty
    // std::function would throw.
    if (!m_wordCheck)
        return;
    const int hits = m_wordCheck();
    m_pCheckResult->setText(hits < 0 ? QStringLiteral("未能检查")
            : hits == 0              ? QStringLiteral("未发现敏感词")
                                     : QStringLiteral("发现%1处敏感词").arg(hits));
}

// Runs at construction and at each change of format. Its name hides QWidget::update(), so a plain
// update() in this class means this method and not a repaint.
void CDiaExportBook::update()
{
    // GBK chapter files keep the stored bytes; the books and the Word chapters choose a part;
    // only EPUB has an author and a cover.
    m_pScript->setEnabled(kind() != ChaptersGbk);
    // This relies on the order of the enumeration: the two chapter text kinds, 0 and 1, come
    // before BookText, and everything from 2 on, ChaptersDocx included, can be limited to a part.
    m_pPart->setEnabled(kind() >= BookText);
    const bool epub = kind() == BookEpub;
    m_pAuthor->setEnabled(epub);
    m_pCover->setEnabled(epub);
    m_pCoverButton->setEnabled(epub);
}
