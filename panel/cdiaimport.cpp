/*
 * Collects what an import needs: a manuscript file, a heading pattern and a target part, and
 * previews how the file splits into chapters. A new file or pattern leads to refresh, which splits
 * the file again, refills the table and decides whether the import button is enabled. The path and
 * pattern live only in their line edits, and the getters read them from there. The dialog imports
 * nothing itself; the split and the settings are there for the caller to read.
 */
#include "panel/cdiaimport.h"

#include "panel/core/docximport.h"
#include "panel/core/manuscriptsource.h"

#include "story/gbkcodec.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

CDiaImport::CDiaImport(const QStringList& partNames, QWidget* parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("importDialog"));
    setWindowTitle(QStringLiteral("导入文稿"));
    resize(640, 520);
    m_pFile = new QLineEdit(this);
    // Read-only, so the path changes only through setManuscript, which also renews the preview.
    m_pFile->setReadOnly(true);
    auto* browse = new QPushButton(QStringLiteral("选择文件…"), this);
    m_pPattern = new QLineEdit(this);
    m_pPattern->setObjectName(QStringLiteral("pattern"));
    m_pPattern->setPlaceholderText(QStringLiteral("留空：第X章、第X回、第X节、Chapter N"));
    m_pPart = new QComboBox(this);
    m_pPart->addItem(QStringLiteral("新作品（一部）"));
    for (const QString& name : partNames)
        m_pPart->addItem(QStringLiteral("追加到：%1").arg(name));
    // Preselects the last part. With two parts the entries are 0 (new work), 1 and 2, and 2 is
    // chosen; with no parts only entry 0 exists and is chosen.
    m_pPart->setCurrentIndex(m_pPart->count() - 1);
    m_pStatus = new QLabel(this);
    m_pPreview = new QTableWidget(0, 2, this);
    m_pPreview->setHorizontalHeaderLabels({ QStringLiteral("章节名"), QStringLiteral("字数") });
    m_pPreview->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_pPreview->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    m_pOk = buttons->button(QDialogButtonBox::Ok);
    m_pOk->setText(QStringLiteral("导入"));
    m_pOk->setEnabled(false);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(browse, &QPushButton::clicked, this, &CDiaImport::chooseFile);
    // editingFinished comes on Return or when the field loses focus, not with each key, so the
    // file isn't split again while a pattern is half typed.
    connect(m_pPattern, &QLineEdit::editingFinished, this, &CDiaImport::refresh);

    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(m_pFile);
    fileRow->addWidget(browse);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("文稿"), fileRow);
    form->addRow(QStringLiteral("章节标题的格式"), m_pPattern);
    form->addRow(QStringLiteral("导入到"), m_pPart);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_pStatus);
    layout->addWidget(m_pPreview);
    layout->addWidget(buttons);
}

// Entry 0 is the new work, so the parts are shifted by one: entry 2 gives part 1, entry 0 gives
// -1.
int CDiaImport::part() const
{
    return m_pPart->currentIndex() - 1;
}

QString CDiaImport::manuscriptPath() const
{
    return m_pFile->text();
}

std::string CDiaImport::filePath() const
{
    return QFile::encodeName(m_pFile->text()).toStdString();
}

std::string CDiaImport::pattern() const
{
    return m_pPattern->text().toStdString();
}

void CDiaImport::chooseFile()
{
    const QString path = QFileDialog::getOpenFileName(this, windowTitle(), QString(),
        QStringLiteral("文本文件 (*.txt);;Word 文档 (*.docx);;所有文件 (*)"));
    if (!path.isEmpty())
        setManuscript(path);
}

void CDiaImport::setManuscript(const QString& path)
{
    m_pFile->setText(path);
    refresh();
    // Tried after refresh because refresh writes the status line too; the message about an
    // unreadable file has to be the one that remains. The temporary QFile closes the file again at
    // the end of the condition.
    if (!QFile(path).open(QIODevice::ReadOnly))
        m_pStatus->setText(QStringLiteral("无法读取文件“%1”").arg(path));
}

// setText doesn't emit editingFinished, so the preview has to be renewed by hand.
void CDiaImport::setPattern(const QString& pattern)
{
    m_pPattern->setText(pattern);
    refresh();
}

void CDiaImport::refresh()
{
    // Cleared first, so that each early return below leaves ready() false.
    m_ready = false;
    m_pPreview->setRowCount(0);
    if (m_pFile->text().isEmpty())
        return;
    std::string error;
    // A text manuscript's preview reads the file a line at a time and keeps no text; the import
    // reads it again. A Word document is read whole, texts and all.
    m_inMemory = DocxImport::IsDocx(filePath());
    bool split = false;
    // Both branches fill m_split and error, so the code below treats the two kinds of manuscript
    // alike.
    if (m_inMemory) {
        ManuscriptSource::Options reading;
        reading.pattern = pattern();
        split = ManuscriptSource::Split(filePath(), reading, m_split, error);
    } else {
        // Called with each chapter and its text; it stores neither and just returns true.
        const ManuscriptImport::Take previewOnly
            = [](ManuscriptImport::Chapter&, std::string&) { return true; };
        split = ManuscriptImport::SplitFile(filePath(), pattern(), m_split, error, previewOnly);
    }
    if (!split) {
        m_pStatus->setText(QStringLiteral("无法分章：%1").arg(QString::fromStdString(error)));
        // An earlier file or pattern may have enabled the button, so a failed split has to disable
        // it again.
        m_pOk->setEnabled(false);
        return;
    }
    m_pPreview->setRowCount(static_cast<int>(m_split.chapters.size()));
    long long total = 0;
    for (std::size_t i = 0; i < m_split.chapters.size(); ++i) {
        const auto& chapter = m_split.chapters[i];
        m_pPreview->setItem(static_cast<int>(i), 0,
            new QTableWidgetItem(QString::fromStdString(GbkCodec::toUtf8(chapter.name))));
        m_pPreview->setItem(
            static_cast<int>(i), 1, new QTableWidgetItem(QString::number(chapter.count)));
        total += chapter.count;
    }
    // A split can succeed without finding a heading. The table then still shows what chapters
    // there are, but the import stays disabled.
    m_ready = m_split.headings > 0;
    m_pStatus->setText(m_ready ? QStringLiteral("编码 %1，共%2章，%3字")
                                     .arg(QString::fromStdString(m_split.encoding))
                                     .arg(m_split.chapters.size())
                                     .arg(total)
                               : QStringLiteral("没有找到章节标题行"));
    m_pOk->setEnabled(m_ready);
}
