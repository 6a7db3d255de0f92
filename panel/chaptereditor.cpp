#include "panel/chaptereditor.h"

#include "panel/core/charactercount.h"
#include "panel/core/storycontroller.h"
#include "panel/gbkfieldguard.h"
#include "panel/gbktext.h"
#include "panel/spacedtextlayout.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QVBoxLayout>

ChapterEditor::ChapterEditor(StoryController& controller, Message message, QWidget* parent)
    : QWidget(parent)
    , m_controller(controller)
    , m_message(std::move(message))
{
    setObjectName(QStringLiteral("chapterEditor"));
    m_pEditor = new QPlainTextEdit(this);
    SpacedTextLayout::install(m_pEditor);
    m_pEditor->setObjectName(QStringLiteral("editor"));
    m_pEditor->setAccessibleName(QStringLiteral("章节文字"));
    m_pEditor->setLineWrapMode(QPlainTextEdit::WidgetWidth);
    m_pGuard = guardField(
        m_pEditor, [this](const QString& text) { m_message(text); }, 0);
    m_pGuard->setRoomShown(false); // the limit label below says it
    connect(m_pEditor, &QPlainTextEdit::textChanged, this, [this] { m_textDirty = true; });
    connect(m_pGuard, &GbkFieldGuard::lengthChanged, this, &ChapterEditor::showLimit);
    m_pLimitLabel = new QLabel(this);
    m_pLimitLabel->setObjectName(QStringLiteral("limit"));
    m_pLimitLabel->hide();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pEditor);
    layout->addWidget(m_pLimitLabel);
}

bool ChapterEditor::firstTextOfChapter() const
{
    const StoryData& block = m_controller.session().data();
    if (m_part < 0 || m_part >= block.partCount || m_chapter < 0
        || m_chapter >= block.parts[m_part].chapterCount)
        return false;
    return block.parts[m_part].chapters[m_chapter].hasText != 1;
}

void ChapterEditor::setText(std::string_view gbk)
{
    m_pGuard->setByteLimit(0);
    m_loading = true;
    GbkText::showLines(m_pEditor, gbk);
    m_loading = false;
}

void ChapterEditor::showChapter(int part, int chapter)
{
    m_pEditor->setReadOnly(false);
    setText(loadChapterText(part, chapter));
    m_pEditor->setReadOnly(m_damagedChapter);
    m_part = part;
    m_chapter = chapter;
    m_textDirty = false;
}

void ChapterEditor::showPart(int part)
{
    // A part keeps only a short text; the editor says how much of it is used.
    m_pEditor->setReadOnly(false);
    setText(m_controller.session().data().parts[part].text.view());
    m_pGuard->setByteLimit(GbkFieldGuard::kFieldBytes);
    m_part = part;
    m_chapter = -1;
    m_textDirty = false;
}

void ChapterEditor::clear()
{
    m_loading = true;
    m_pEditor->clear();
    m_loading = false;
    m_pGuard->setByteLimit(0);
    // With nothing selected typed text would have nowhere to go.
    m_pEditor->setReadOnly(true);
    m_part = -1;
    m_chapter = -1;
    m_textDirty = false;
}

void ChapterEditor::showLimit(int bytes, int limit)
{
    if (limit <= 0) {
        m_pLimitLabel->hide();
        return;
    }
    m_pLimitLabel->setText(QStringLiteral("部的文字最多%1字节（%2个汉字），已用%3字节")
                               .arg(limit)
                               .arg(limit / 2)
                               .arg(bytes));
    m_pLimitLabel->show();
}

std::string ChapterEditor::loadChapterText(int part, int chapter)
{
    std::string text;
    StorySession& session = m_controller.session();
    const SessionResult result = session.chapterText(part, chapter, text);
    m_damagedChapter = result.failed();
    if (m_damagedChapter) {
        // An empty editor that saves would overwrite what may still be recovered.
        const StoryPart& record = session.data().parts[part];
        m_message(
            QStringLiteral("第%1部“%2”的文字无法读取：%3。\n为了不覆盖它，这一章现在只能阅读。")
                .arg(part + 1)
                .arg(GbkText::decodeField(record.chapters[chapter].name))
                .arg(QString::fromStdString(result.reason)));
    }
    return text;
}

bool ChapterEditor::commit()
{
    StorySession& session = m_controller.session();
    if (!m_textDirty || m_part < 0 || m_part >= session.data().partCount)
        return false;
    // Nothing overwrites a chapter record that could not be read.
    if (m_damagedChapter && m_chapter >= 0)
        return false;
    // The loaded bytes while the text is unchanged; only an edited text is encoded again.
    const std::optional<std::string> gbk = GbkText::readLines(m_pEditor);
    if (!gbk) {
        m_message(GbkText::unencodableSaveMessage(GbkText::unencodable(m_pEditor->toPlainText())));
        return false;
    }
    m_textDirty = false;
    if (m_chapter >= 0) {
        // Without a file the text waits in the session; the editor shows it meanwhile.
        m_controller.storeChapterText(m_part, m_chapter, *gbk);
        return false;
    }
    session.data().parts[m_part].text.assign(*gbk);
    session.markChanged();
    return true;
}

void ChapterEditor::countChapter()
{
    // What is stored is counted: the loaded bytes while the text is unchanged.
    const std::optional<std::string> gbk = GbkText::readLines(m_pEditor);
    if (!gbk) {
        m_message(GbkText::unencodableSaveMessage(GbkText::unencodable(m_pEditor->toPlainText())));
        return;
    }
    m_message(QStringLiteral("本章字数共%1汉字").arg(CharacterCount::Count(*gbk)));
}
