/*
 * Runs the word check on stored chapter texts and presents the hits. Both menu commands end in
 * check, which saves the panel, reads the word list, collects the hits into m_rows and shows them
 * in the window. A row number from that window indexes m_rows, so the window and the vector are
 * refreshed together. markHits draws from the same rows and drops its marks at the next text
 * change.
 */
#include "panel/publishactions.h"

#include "panel/core/storybackup.h"
#include "panel/cstorydiabar.h"
#include "panel/gbktext.h"
#include "panel/panelprompts.h"
#include "panel/storytree.h"
#include "panel/writingtools.h"
#include "story/gbkcodec.h"

#include <QFileInfo>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTreeWidget>

PublishActions::PublishActions(CStoryDiaBar& panel)
    : QObject(&panel)
    , m_panel(panel)
{
}

void PublishActions::addToMenu(QMenu* menu)
{
    connect(menu->addAction(QStringLiteral("敏感词检查（本章）")), &QAction::triggered, this,
        [this] { checkChapter(); });
    connect(menu->addAction(QStringLiteral("敏感词检查（全书）")), &QAction::triggered, this,
        [this] { checkStory(); });
}

int PublishActions::checkChapter()
{
    QTreeWidgetItem* item = m_panel.tree()->currentItem();
    // An item without a parent is a part, not a chapter, so it is refused like an empty selection.
    if (!item || !item->parent()) {
        m_panel.prompts().message(&m_panel, QStringLiteral("请先选择一章"));
        return -1;
    }
    const int part = m_panel.tree()->indexOfTopLevelItem(item->parent());
    return check(part, item->parent()->indexOfChild(item), QStringLiteral("本章"));
}

int PublishActions::checkStory()
{
    // The pair -1, -1 stands for the whole book; check also uses the negative part to skip marking
    // the editor.
    return check(-1, -1, QStringLiteral("全书"));
}

int PublishActions::check(int part, int chapter, const QString& scope)
{
    const std::string list = StoryWordCheck::UserList(StoryBackup::UserFolder());
    // Tested before anything is saved, so a missing list ends the command without side effects.
    if (!QFileInfo::exists(QString::fromStdString(list))) {
        m_panel.prompts().message(&m_panel,
            QStringLiteral("没有敏感词表。请把词表放在“%1”：纯文本，每行一个词或词组，# "
                           "开头的行是注释。")
                .arg(QString::fromStdString(list)));
        return -1;
    }
    // The stored texts are checked: what the editor holds is saved first.
    m_panel.SaveAll();
    m_panel.session().finishSaves();
    std::vector<std::string> words;
    std::string error;
    if (!StoryWordCheck::ReadLists({ list }, words, error)) {
        m_panel.prompts().message(
            &m_panel, QStringLiteral("无法读取敏感词表：%1").arg(QString::fromStdString(error)));
        return -1;
    }
    const WordCheck check(words);
    std::vector<StoryWordCheck::Hit> hits;
    if (!StoryWordCheck::Check(m_panel.story(), check, part, chapter, hits, error)) {
        m_panel.prompts().message(
            &m_panel, QStringLiteral("无法检查：%1").arg(QString::fromStdString(error)));
        return -1;
    }
    // Cleared only once the check has succeeded: after a failure the window's earlier rows still
    // match m_rows.
    m_rows.clear();
    for (const StoryWordCheck::Hit& hit : hits)
        m_rows.push_back(
            { hit, GbkText::decodeField(m_panel.data().parts[hit.part].chapters[hit.chapter].name),
                QString::fromStdString(GbkCodec::toUtf8(check.words()[hit.where.word])) });
    // Created on the first successful check and reused later, so hitActivated is connected just
    // once. The panel is its parent and deletes it.
    if (!m_pHits) {
        m_pHits = new WordCheckDialog(&m_panel);
        connect(m_pHits, &WordCheckDialog::hitActivated, this, &PublishActions::openHit);
    }
    m_pHits->setHits(m_rows, scope);
    m_pHits->show();
    m_pHits->raise();
    if (part >= 0)
        markHits(part, chapter);
    // Zero is a completed check without hits, distinct from the -1 of a check that did not run.
    return static_cast<int>(m_rows.size());
}

void PublishActions::openHit(int row)
{
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return;
    const StoryWordCheck::Hit& hit = m_rows[row].hit;
    // The row keeps the word as a QString, but the length passed on is in GBK bytes: a word of two
    // Chinese characters has size 2 here and encodes to 4 bytes.
    const std::size_t length = GbkText::encode(m_rows[row].word).value_or(std::string()).size();
    // The chapter is opened before markHits runs, because the marks are placed in whatever
    // document the editor holds.
    m_panel.writingTools()->openHit(hit.part, hit.chapter, hit.where.offset, length);
    markHits(hit.part, hit.chapter);
}

void PublishActions::markHits(int part, int chapter)
{
    QPlainTextEdit* editor = m_panel.editor();
    QTextCharFormat format;
    format.setBackground(QColor(255, 170, 120));
    format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
    format.setUnderlineColor(Qt::red);
    QList<QTextEdit::ExtraSelection> marks;
    for (const WordCheckDialog::Row& row : m_rows) {
        if (row.hit.part != part || row.hit.chapter != chapter)
            continue;
        // Hit lines count from 1 and block numbers from 0. A line the document does not have gives
        // an invalid block and is skipped.
        const QTextBlock block = editor->document()->findBlockByNumber(row.hit.where.line - 1);
        if (!block.isValid())
            continue;
        // Columns count characters; the editor counts UTF-16 units.
        const QString line = block.text();
        int position = 0;
        // Walks column - 1 characters from the line start. In a line with an emoji followed by
        // "ab", column 3 steps over 2 units and then 1, giving position 3, the "b".
        for (int column = 1; column < row.hit.where.column && position < line.size(); ++column)
            position += line.at(position).isHighSurrogate() ? 2 : 1;
        QTextCursor cursor(block);
        cursor.setPosition(block.position() + position);
        // The end is cut at the end of the line: a word of 4 units starting at 8 in a line of 10
        // is marked from 8 to 10.
        cursor.setPosition(std::min(block.position() + position + int(row.word.size()),
                               block.position() + int(line.size())),
            QTextCursor::KeepAnchor);
        marks << QTextEdit::ExtraSelection { cursor, format };
    }
    editor->setExtraSelections(marks);
    // The marks hold for the text they were found in.
    disconnect(m_clearMarks);
    m_clearMarks = connect(editor, &QPlainTextEdit::textChanged, this, [this, editor] {
        editor->setExtraSelections({});
        disconnect(m_clearMarks);
    });
}
