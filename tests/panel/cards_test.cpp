/*
 * Runs the panel's dialogs and chapter actions without a user. A test pushes a handler onto
 * prompts->dialogs before the action that opens the dialog; the handlers are used in the order
 * pushed, work on the dialog's widgets and return its result. What was stored is then read from
 * the story's data or through a separate StoryNotes on the same path, and compared with what the
 * pages, the tree and the editor show.
 */
#include "panelfixture.h"

#include "panel/cdiarole.h"
#include "panel/cdiaspace.h"
#include "panel/chaptersplitactions.h"
#include "panel/core/storynotes.h"
#include "panel/outlinemarks.h"
#include "panel/outlineview.h"
#include "panel/renamedialog.h"
#include "panel/writingtools.h"
#include "story/gbkcodec.h"

#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QTableWidget>
#include <QTextCursor>

namespace {

// A card of any length opened from the page: the dialog shows and edits all of it, the block's
// description keeps its start, and the story opened again shows the whole card.
TEST_F(PanelTest, APageOpensAndStoresTheWholeCard)
{
    createSmallStory(file("card.db"));
    QString card;
    for (int i = 0; i < 30; ++i)
        card += QStringLiteral("林风面容清秀，性情温和。");
    // The sentence has 12 characters, so 30 of them make 360, cut here to 300: far more than the
    // 31 that the description keeps.
    card = card.left(300);
    QString shown;
    // Runs inside the click on "card" below, so the captured variables must outlive that click;
    // shown carries the dialog's first text out to the checks.
    prompts->dialogs.push_back([&](QDialog& dialog) {
        auto* edit = dialog.findChild<QPlainTextEdit*>(QStringLiteral("cardText"));
        shown = edit->toPlainText();
        edit->setPlainText(card);
        return int(QDialog::Accepted);
    });
    panel->rolePage()->list()->item(0)->setSelected(true);
    click("card", panel->rolePage());
    EXPECT_TRUE(prompts->messages.empty());
    EXPECT_EQ(shown, QString()) << "no card yet: the description, empty";

    std::string stored;
    StoryNotes notes(panel->story().Path());
    // Cards are found by the person's name in GBK, not by position in the list.
    ASSERT_EQ(notes.Card(StoryNotes::Kind::Person, GbkCodec::literal("林风"), stored), 0);
    EXPECT_EQ(QString::fromStdString(GbkCodec::toUtf8(stored)), card);
    // The first 31 of the 300 characters: two whole sentences of 12 and 7 characters of the third.
    // In GBK they take 62 bytes.
    EXPECT_EQ(
        QString::fromStdString(GbkCodec::toUtf8(panel->data().roles[0].desc.str())), card.left(31));
    auto* desc = panel->rolePage()->findChild<QPlainTextEdit*>(QStringLiteral("desc"));
    EXPECT_EQ(desc->toPlainText(), card.left(31));

    const QString path = QString::fromStdString(panel->story().Path());
    // Opening the same path again makes the dialog show what was stored, not what the page still
    // held in memory.
    ASSERT_TRUE(panel->openStory(path));
    prompts->dialogs.push_back([&](QDialog& dialog) {
        shown = dialog.findChild<QPlainTextEdit*>(QStringLiteral("cardText"))->toPlainText();
        // Rejected, so this look at the card changes nothing before the rename.
        return int(QDialog::Rejected);
    });
    panel->rolePage()->list()->item(0)->setSelected(true);
    click("card", panel->rolePage());
    EXPECT_EQ(shown, card);

    // Renamed, the person keeps the card.
    panel->tabs()->setCurrentIndex(CStoryDiaBar::TabRole);
    // Two dialogs follow each other, so two handlers are queued: the rename first, then the
    // question about the texts, which is declined. In the wrong order the cast to RenameDialog
    // would throw.
    prompts->dialogs.push_back([](QDialog& dialog) {
        dynamic_cast<RenameDialog&>(dialog).nameEdit()->setText(QStringLiteral("林枫"));
        return int(QDialog::Accepted);
    });
    prompts->dialogs.push_back([](QDialog&) { return int(QDialog::Rejected); }); // no texts
    ASSERT_TRUE(panel->writingTools()->renameSelectedRecord(CStoryDiaBar::TabRole));
    // Emptied so that the card read earlier cannot pass for the renamed person's.
    stored.clear();
    ASSERT_EQ(notes.Card(StoryNotes::Kind::Person, GbkCodec::literal("林枫"), stored), 0);
    EXPECT_EQ(QString::fromStdString(GbkCodec::toUtf8(stored)), card);
    // A name without a card is no error: the call returns 0 and empties the string, which still
    // held the card from the check above.
    ASSERT_EQ(notes.Card(StoryNotes::Kind::Person, GbkCodec::literal("林风"), stored), 0);
    EXPECT_TRUE(stored.empty());
}

// Split at the cursor, merge with the next, and the last of them undone in one step.
TEST_F(PanelTest, TheTreeSplitsAtTheCursorMergesAndUndoes)
{
    createSmallStory(file("split.db"));
    auto* actions = panel->findChild<ChapterSplitActions*>();
    ASSERT_NE(nullptr, actions);
    // Looks the key up by position at each call, because a split or merge moves the chapters that
    // follow.
    const auto stored = [this](int chapter) {
        std::string text;
        panel->story().LoadChapterText(panel->data().parts[0].chapters[chapter].key.str(), text);
        return GbkCodec::toUtf8(text);
    };
    select(chapterItem(0, 0));
    typeText(panel->editor(), QStringLiteral("第一段\n第二段"));
    QTextCursor cursor = panel->editor()->textCursor();
    // Position 4 lies behind the three characters of the first line and its line break, at the
    // start of the second line. The break itself ends up in neither chapter.
    cursor.setPosition(4);
    panel->editor()->setTextCursor(cursor);
    ASSERT_TRUE(actions->splitAtCursor());
    ASSERT_EQ(panel->data().parts[0].chapterCount, 4);
    EXPECT_EQ(stored(0), "第一段");
    EXPECT_EQ(stored(1), "第二段");
    EXPECT_EQ(panel->selectedChapter(), 1) << "the new chapter is selected";

    select(chapterItem(0, 0));
    ASSERT_TRUE(actions->mergeWithNext());
    ASSERT_EQ(panel->data().parts[0].chapterCount, 3);
    // The merge puts the break back as CR LF in the stored text, while the editor shows it as a
    // single line feed.
    EXPECT_EQ(stored(0), "第一段\r\n第二段");
    EXPECT_EQ(panel->editor()->toPlainText(), QStringLiteral("第一段\n第二段"));

    // Takes back the merge only. The split before it can no longer be undone, as canUndo() tells
    // afterwards.
    ASSERT_TRUE(actions->undoLast());
    ASSERT_EQ(panel->data().parts[0].chapterCount, 4);
    EXPECT_EQ(stored(0), "第一段");
    EXPECT_EQ(stored(1), "第二段");
    EXPECT_FALSE(actions->canUndo());

    // After the undo the part has four chapters again, so index 3 is the last. The merge does not
    // reach over into the next part; it fails with a message.
    select(chapterItem(0, 3));
    EXPECT_FALSE(actions->mergeWithNext()) << "the last chapter of its part";
    EXPECT_FALSE(prompts->messages.empty());
}

// The outline view edits status and synopsis in place and prints; the tree marks each chapter
// with its status and shows only the chapters of one status when asked.
TEST_F(PanelTest, TheOutlineViewEditsAndPrintsAndTheTreeMarksTheStatus)
{
    createSmallStory(file("outline.db"));
    select(chapterItem(0, 0));
    typeText(panel->editor(), QStringLiteral("你好，世界！"));
    // Leaves the edited chapter before the outline counts its characters.
    select(chapterItem(0, 1));
    auto* marks = panel->findChild<OutlineMarks*>();
    ASSERT_NE(nullptr, marks);

    QString html;
    qint64 printed = 0;
    // Only EXPECT checks fit in here: a failing ASSERT returns without a value, which a handler
    // returning int does not allow.
    prompts->dialogs.push_back([&](QDialog& dialog) {
        auto& view = dynamic_cast<OutlineView&>(dialog);
        QTableWidget* table = view.table();
        EXPECT_EQ(table->rowCount(), 8) << "2 parts of 3 chapters";
        // Row 0 is the first part and row 1 its first chapter, so 8 rows are 2 + 6. The text
        // counts 4 because its two punctuation marks are left out, and the part's sum is 4 too, as
        // its other chapters are empty.
        EXPECT_EQ(table->item(1, OutlineView::ColumnCount)->text(), QStringLiteral("4"));
        EXPECT_EQ(table->item(0, OutlineView::ColumnCount)->text(), QStringLiteral("4"));
        EXPECT_TRUE(
            table->item(1, OutlineView::ColumnSpan)->text().startsWith(QStringLiteral("2020-")));
        qobject_cast<QComboBox*>(table->cellWidget(1, OutlineView::ColumnStatus))
            ->setCurrentIndex(StoryNotes::Final);
        table->item(1, OutlineView::ColumnSynopsis)->setText(QStringLiteral("主角进城"));
        // Taken after the two edits, so the page must already contain the new status and synopsis.
        html = view.toHtml();
        QPrinter printer;
        // Printing into a PDF needs no printer, and the file's size shows that pages came out.
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file("outline.pdf"));
        view.print(printer);
        printed = QFileInfo(file("outline.pdf")).size();
        return int(QDialog::Accepted);
    });
    // The handler above has run by the time this returns; html and printed are filled only then.
    OutlineView::open(*panel, *marks);
    EXPECT_TRUE(html.contains(QStringLiteral("定稿")) && html.contains(QStringLiteral("主角进城")));
    // QFileInfo gives size 0 for a missing file, so this covers a print that wrote nothing at all.
    EXPECT_GT(printed, 0);

    StoryNotes::Outline outline;
    StoryNotes notes(panel->story().Path());
    // The outline is kept under the chapter's key, apart from the chapter's text.
    ASSERT_EQ(notes.GetOutline(panel->data().parts[0].chapters[0].key.view(), outline), 0);
    EXPECT_EQ(outline.status, StoryNotes::Final);
    EXPECT_EQ(outline.synopsis, GbkCodec::literal("主角进城"));

    EXPECT_TRUE(chapterItem(0, 0)->toolTip(0).contains(QStringLiteral("状态：定稿")));
    EXPECT_TRUE(chapterItem(0, 0)->toolTip(0).contains(QStringLiteral("主角进城")));
    EXPECT_FALSE(chapterItem(0, 0)->icon(0).isNull());
    // The editor shows the synopsis of the chapter beside its text.
    auto* synopsis = panel->findChild<QLabel*>(QStringLiteral("synopsis"));
    ASSERT_NE(nullptr, synopsis);
    // Selected again because the second chapter was current while the synopsis was entered.
    select(chapterItem(0, 0));
    EXPECT_FALSE(synopsis->isHidden());
    EXPECT_EQ(synopsis->text(), QStringLiteral("细纲：主角进城"));
    select(chapterItem(0, 1));
    EXPECT_TRUE(synopsis->isHidden());

    // Chapters that were never given a status are hidden as well, in both parts; -1 lifts the
    // filter.
    marks->setFilter(StoryNotes::Final);
    EXPECT_FALSE(chapterItem(0, 0)->isHidden());
    EXPECT_TRUE(chapterItem(0, 1)->isHidden());
    EXPECT_TRUE(chapterItem(1, 0)->isHidden());
    marks->setFilter(-1);
    EXPECT_FALSE(chapterItem(0, 1)->isHidden());
}

} // namespace
