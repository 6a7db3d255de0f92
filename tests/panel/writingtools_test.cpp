/*
 * Drives the panel's writing tools as a user would and compares three places where text lives: the
 * editor, the open story and the file on disk. Text typed into a chapter stays in the editor until
 * a save, an autosave, a find or a change of chapter commits it, and many tests depend on that
 * order. Dialogs are answered by functions queued in the prompts beforehand, so an answer is
 * queued before the call that opens its dialog. Where persistence matters, a second reader opens
 * the same file. One test starts this program again as a child and kills it.
 */
#include "panelfixture.h"

#include "framework/config.h"
#include "panel/cdiarole.h"
#include "panel/core/chapterhistory.h"
#include "panel/core/charactercount.h"
#include "panel/core/storybackup.h"
#include "panel/core/writingstats.h"
#include "panel/findbar.h"
#include "panel/findresultsmodel.h"
#include "panel/gbktext.h"
#include "panel/renamedialog.h"
#include "panel/replacepreview.h"
#include "panel/storyfindpanel.h"
#include "panel/writingstatsdialog.h"
#include "panel/writingtools.h"

#include <QCheckBox>
#include <QClipboard>
#include <QDockWidget>
#include <QElapsedTimer>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QTextBlock>
#include <QThread>
#include <QTimer>

#include <csignal>
#include <set>

namespace {

class WritingToolsTest : public PanelTest {
protected:
    WritingTools& tools() { return *writingToolsOf(panel); }

    // Returns the text last committed under the chapter's key, which can lag behind the editor:
    // right after typing into a new chapter it is still empty.
    std::string stored(int part, int chapter)
    {
        std::string text;
        panel->story().LoadChapterText(panel->data().parts[part].chapters[chapter].key.str(), text);
        return text;
    }

    // Unticks the rows given, then confirms the preview.
    void answerPreview(std::set<int> untick = {})
    {
        // The function runs later, when the dialog opens, so it holds its own copy of the rows.
        // The cast to a reference throws if some other dialog comes up first.
        prompts->dialogs.push_back([untick](QDialog& dialog) {
            auto& preview = dynamic_cast<ReplacePreview&>(dialog);
            // Rows count from 0 over the hits in preview order: { 1 } leaves the second hit
            // unreplaced.
            for (int row : untick)
                preview.model()->setData(
                    preview.model()->index(row, 0), Qt::Unchecked, Qt::CheckStateRole);
            return int(QDialog::Accepted);
        });
    }

    // Selecting the chapter first commits whatever the previously open chapter held; the new text
    // itself stays uncommitted.
    void typeInto(int part, int chapter, const QString& text)
    {
        select(chapterItem(part, chapter));
        typeText(editorOf(panel), text);
    }
};

long long countOf(const QString& text)
{
    // Text that cannot be encoded counts as 0 here instead of failing.
    return CharacterCount::Count(GbkText::encodeLines(text).value_or(std::string()));
}

TEST_F(WritingToolsTest, TheStatusLineCountsAsTheCountCommandWhileTyping)
{
    createSmallStory(file("count.db"));
    typeInto(0, 1, QStringLiteral("旧文，"));
    select(chapterItem(0, 0));
    QPlainTextEdit* editor = editorOf(panel);
    typeText(editor, QStringLiteral("你好，世界！\nabc 第一章——开始"));
    // The Han characters alone make 9, so two further characters count as well. The comma is not
    // among them: 旧文， adds just 2 to the story's count below.
    EXPECT_EQ(tools().chapterCount(), 11);

    // Edits across lines: a pasted block, a deletion that joins two lines, undo.
    QTextCursor cursor = editor->textCursor();
    // Position 2 lies after 你好, so the paste splits the first line and brings an empty line along.
    cursor.setPosition(2);
    editor->setTextCursor(cursor);
    QApplication::clipboard()->setText(QStringLiteral("一\n二\n\n三"));
    editor->paste();
    cursor = editor->textCursor();
    cursor.setPosition(1);
    // The selection runs from the first line to two characters into the last one, so removing it
    // joins lines; undo then brings the blocks back.
    cursor.setPosition(editor->document()->lastBlock().position() + 2, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    editor->undo();
    // Compared with a fresh count of the whole text, so an error left over from one of the edits
    // above would show.
    EXPECT_EQ(tools().chapterCount(), countOf(editor->toPlainText()));

    cursor.setPosition(0);
    cursor.setPosition(2, QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);
    EXPECT_EQ(tools().selectionCount(), 2);
    QTest::qWait(20); // the status line follows within a moment
    const QString status = tools().statusLine()->text();
    EXPECT_TRUE(status.startsWith(QStringLiteral("本章字数共%1汉字").arg(tools().chapterCount())))
        << status.toStdString();
    EXPECT_TRUE(status.contains(QStringLiteral("选中2字")));
    // A screen reader hears the count with the label's name, and the whole line after it.
    EXPECT_EQ(tools().statusLine()->accessibleName(),
        QStringLiteral("字数：%1").arg(tools().chapterCount()));
    EXPECT_EQ(tools().statusLine()->accessibleDescription(), status);
    // The 2 is 旧文 in the chapter typed first. The open chapter enters the story's total before it
    // is saved.
    EXPECT_EQ(tools().storyCount(), tools().chapterCount() + 2);
    // Worked out while this chapter is open, because chapterCount() belongs to the open chapter
    // and another one is selected below.
    const long long partOne = tools().chapterCount() + 2;

    // The stored text counts the same: what "velmora-story count" reads.
    click("save");
    EXPECT_EQ(CharacterCount::Count(stored(0, 0)), tools().chapterCount());

    typeInto(1, 0, QStringLiteral("第二部"));
    select(chapterItem(0, 0));
    // A collapsed part must still show the sum of its chapters on its own row.
    treeOf(panel)->topLevelItem(1)->setExpanded(false);
    tools().setTreeCounts(true);
    EXPECT_EQ(chapterItem(0, 1)->text(1), QStringLiteral("2"));
    EXPECT_EQ(treeOf(panel)->topLevelItem(1)->text(1), QStringLiteral("3"));
    EXPECT_EQ(treeOf(panel)->topLevelItem(0)->text(1), QString::number(partOne));
}

TEST_F(WritingToolsTest, TheFindBarFindsAsYouTypeAndReplacesWithAPreview)
{
    createSmallStory(file("findbar.db"));
    typeInto(0, 0, QStringLiteral("Lin说：林风来了。lin走了，林风笑了，林风"));
    QApplication::setActiveWindow(panel.get());
    QTest::keyClick(editorOf(panel), Qt::Key_F, Qt::ControlModifier);
    FindBar* bar = tools().findBar();
    ASSERT_TRUE(bar->isVisible());
    typeText(bar->findEdit(), QStringLiteral("林风"));
    EXPECT_EQ(bar->hitCount(), 3);
    EXPECT_EQ(editorOf(panel)->extraSelections().size(), 3);
    // Lin说： takes positions 0 to 4, so the first 林风 starts at 5; the next one starts at 16 and the
    // last at 21.
    EXPECT_EQ(editorOf(panel)->textCursor().selectionStart(), 5);
    bar->findNext();
    EXPECT_EQ(editorOf(panel)->textCursor().selectionStart(), 16);
    bar->findPrevious();
    EXPECT_EQ(editorOf(panel)->textCursor().selectionStart(), 5);

    PanelTest::setText(bar->findEdit(), QStringLiteral("lin"));
    // Without matching case both Lin and lin are hits; with it, just the lower-case one at
    // position 10 is left.
    EXPECT_EQ(bar->hitCount(), 2);
    bar->matchCase()->setChecked(true);
    EXPECT_EQ(bar->hitCount(), 1);

    PanelTest::setText(bar->findEdit(), QStringLiteral("林风"));
    PanelTest::setText(bar->replaceEdit(), QStringLiteral("小风"));
    // Row 1 is the hit at 16, so the replacement changes the hits at 5 and 21 and returns 2.
    answerPreview({ 1 });
    EXPECT_EQ(bar->replaceAll(), 2);
    EXPECT_EQ(
        editorOf(panel)->toPlainText(), QStringLiteral("Lin说：小风来了。lin走了，林风笑了，小风"));
    editorOf(panel)->undo();
    EXPECT_EQ(
        editorOf(panel)->toPlainText(), QStringLiteral("Lin说：林风来了。lin走了，林风笑了，林风"))
        << "one step of the editor's undo";
}

TEST_F(WritingToolsTest, StoryWideFindListsHitsByChapterAndOpensTheHit)
{
    createSmallStory(file("find.db"));
    typeInto(0, 2, QStringLiteral("林风在此"));
    // Typed but not saved yet: the find commits it first.
    typeInto(1, 1, QStringLiteral("第一行\n中林风，又见林风"));
    QApplication::setActiveWindow(panel.get());
    // The shortcut is sent as a key event, for which the panel's window was made the active one.
    QTest::keyClick(editorOf(panel), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    StoryFindPanel* find = tools().storyFind();
    ASSERT_TRUE(find->isVisible());
    PanelTest::setText(find->findEdit(), QStringLiteral("林风"));
    EXPECT_EQ(find->search(), 4) << "three in the texts and the protagonist's name";
    FindResultsModel* results = find->resultsModel();
    // Reads the two-level results: a negative row gives a cell of the group's own line, any other
    // row a hit below that group.
    const auto cell = [results](int group, int row, int column) {
        const QModelIndex parent = results->index(group, 0);
        return (row < 0 ? results->index(group, column) : results->index(row, column, parent))
            .data()
            .toString();
    };
    ASSERT_EQ(results->rowCount(), 3);
    EXPECT_EQ(cell(0, -1, 0), QStringLiteral("第1部 第3章"));
    EXPECT_EQ(cell(1, -1, 1), QStringLiteral("2处"));
    // Lines and columns count from 1: in 中林风，又见林风 the second 林 is the seventh character.
    EXPECT_EQ(cell(1, 1, 0), QStringLiteral("第2行 第7列"));
    EXPECT_EQ(cell(2, 0, 0), QStringLiteral("人物"));

    // Moves away from the hit's chapter, so that the click has to change the selection as well as
    // the cursor.
    select(chapterItem(0, 0));
    const QModelIndex hit = results->index(1, 0, results->index(1, 0));
    emit find->results()->clicked(hit);
    EXPECT_EQ(panel->selectedPart(), 1);
    EXPECT_EQ(panel->selectedChapter(), 1);
    // The first line and its break take positions 0 to 3, and the hit is six characters into the
    // second line: 4 + 6 = 10.
    EXPECT_EQ(editorOf(panel)->textCursor().selectionStart(), 10);
    EXPECT_EQ(editorOf(panel)->textCursor().selectedText(), QStringLiteral("林风"));

    // The last group holds a record, not a chapter, so its hit opens the page of persons.
    emit find->results()->clicked(results->index(0, 0, results->index(2, 0)));
    EXPECT_EQ(tabsOf(panel)->currentIndex(), int(CStoryDiaBar::TabRole));
}

TEST_F(WritingToolsTest, StoryWideReplaceIsOneStepThatUndoReverses)
{
    createSmallStory(file("replace.db"));
    typeInto(0, 0, QStringLiteral("林风来了。林风走了。"));
    typeInto(1, 2, QStringLiteral("又是林风"));
    StoryFindPanel* find = tools().storyFind();
    find->activate(QStringLiteral("林风"));
    PanelTest::setText(find->replaceEdit(), QStringLiteral("林峰"));
    // Rows run on across chapters: 0 and 1 are the two hits of the first text, 2 is the one in the
    // other. Without row 1 two replacements remain, one in each chapter.
    answerPreview({ 1 });
    EXPECT_EQ(find->replaceAll(), 2);
    EXPECT_EQ(GbkText::decodeLines(stored(0, 0)), QStringLiteral("林峰来了。林风走了。"));
    EXPECT_EQ(GbkText::decodeLines(stored(1, 2)), QStringLiteral("又是林峰"));
    EXPECT_EQ(editorOf(panel)->toPlainText(), QStringLiteral("又是林峰"))
        << "the open chapter shows the replaced text";
    // The text in this chapter had only been typed, so the replace also has to mark the chapter as
    // having text.
    EXPECT_EQ(panel->data().parts[1].chapters[2].hasText, 1);

    ASSERT_TRUE(find->canUndo());
    // Ctrl+Z in the results reverses it.
    QApplication::setActiveWindow(find);
    find->results()->setFocus();
    QTest::keyClick(find->results(), Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(GbkText::decodeLines(stored(0, 0)), QStringLiteral("林风来了。林风走了。"));
    EXPECT_EQ(editorOf(panel)->toPlainText(), QStringLiteral("又是林风"));
    // The replace was the single step to take back, so nothing is left to undo.
    EXPECT_FALSE(find->canUndo());
}

TEST_F(WritingToolsTest, RenamingOffersToReplaceTheOldNameInEveryText)
{
    createSmallStory(file("rename.db"));
    typeInto(0, 1, QStringLiteral("林风拔剑"));
    typeInto(1, 0, QStringLiteral("林风收剑，林风"));
    answerPreview();
    // One hit in the first text and two in the second give 3. No answer to the question is queued,
    // and the offer goes ahead; refusing needs an explicit false, as below.
    EXPECT_EQ(tools().offerRenameThroughTexts(QStringLiteral("林风"), QStringLiteral("林枫")), 3);
    ASSERT_FALSE(prompts->questions.empty());
    EXPECT_EQ(
        prompts->questions.back(), QStringLiteral("是否把各章节文字中的“林风”替换为“林枫”？"));
    EXPECT_EQ(GbkText::decodeLines(stored(0, 1)), QStringLiteral("林枫拔剑"));
    EXPECT_EQ(GbkText::decodeLines(stored(1, 0)), QStringLiteral("林枫收剑，林枫"));
    prompts->confirmAnswers.push_back(false);
    // After the refusal no preview is answered and the result is 0 with the texts unchanged.
    EXPECT_EQ(tools().offerRenameThroughTexts(QStringLiteral("林枫"), QStringLiteral("X")), 0);
    EXPECT_EQ(GbkText::decodeLines(stored(0, 1)), QStringLiteral("林枫拔剑"));
}

TEST_F(WritingToolsTest, RenamingAPersonOnItsPageRenamesThroughTheTexts)
{
    createSmallStory(file("renameperson.db"));
    typeInto(0, 0, QStringLiteral("林风拔剑"));
    tabsOf(panel)->setCurrentIndex(CStoryDiaBar::TabRole);
    ASSERT_EQ(rolePageOf(panel)->list()->selectedItems().size(), 1);
    ASSERT_EQ(rolePageOf(panel)->list()->selectedItems().front()->text(), QStringLiteral("林风"));
    prompts->dialogs.push_back([](QDialog& dialog) {
        auto& rename = dynamic_cast<RenameDialog&>(dialog);
        rename.nameEdit()->setText(QStringLiteral("林枫"));
        return int(QDialog::Accepted);
    });
    // Queued after the answer for the rename dialog because the dialogs open in that order: first
    // the new name, then the preview of the texts.
    answerPreview();
    ASSERT_TRUE(tools().renameSelectedRecord(CStoryDiaBar::TabRole));
    EXPECT_EQ(GbkText::decodeField(panel->data().roles[0].name), QStringLiteral("林枫"));
    // The event that carries the person's name must follow it; an index of 0 or more means it was
    // found under the new name.
    EXPECT_GE(
        panel->story().FindEventByName(GbkText::encode(QStringLiteral("林枫进入剧情")).value()), 0);
    ASSERT_EQ(rolePageOf(panel)->list()->selectedItems().size(), 1);
    EXPECT_EQ(rolePageOf(panel)->list()->selectedItems().front()->text(), QStringLiteral("林枫"));
    EXPECT_EQ(GbkText::decodeLines(stored(0, 0)), QStringLiteral("林枫拔剑"));

    // A second story object reads the file, which shows that the rename reached the disk without a
    // click on save.
    CStory reader;
    ASSERT_EQ(reader.LoadStory(file("renameperson.db").toStdString()), 0);
    EXPECT_EQ(GbkText::decodeField(reader.Data().roles[0].name), QStringLiteral("林枫"));
}

TEST_F(WritingToolsTest, StructureEditsKeepTextsWithTheirChaptersAfterReopening)
{
    createSmallStory(file("structure.db"));
    typeInto(0, 0, QStringLiteral("甲"));
    typeInto(0, 1, QStringLiteral("乙"));
    typeInto(1, 0, QStringLiteral("丙"));

    select(chapterItem(0, 0));
    ASSERT_TRUE(tools().addChapterAfterSelection());
    EXPECT_EQ(panel->selectedChapter(), 1) << "the new chapter is selected";
    typeText(editorOf(panel), QStringLiteral("新"));
    ASSERT_TRUE(tools().addPart());
    EXPECT_EQ(treeOf(panel)->topLevelItemCount(), 3);
    select(chapterItem(0, 0));
    ASSERT_TRUE(tools().moveSelectedChapter(-1) == false) << "nothing before the first part";
    // The first chapter of a part moves up into the part before it. Part 1 has four chapters by
    // now, so it lands at index 4.
    select(chapterItem(1, 0));
    ASSERT_TRUE(tools().moveSelectedChapter(-1)); // to the end of part 1
    EXPECT_EQ(panel->selectedPart(), 0);
    EXPECT_EQ(panel->selectedChapter(), 4);
    // 乙 was at index 1 and went to 2 when the new chapter was put in front of it.
    select(chapterItem(0, 2)); // 乙
    prompts->confirmAnswers.push_back(false);
    EXPECT_FALSE(tools().removeSelectedChapter());
    ASSERT_FALSE(prompts->questions.empty());
    // The chapter keeps the name 第2章 although it now stands third: adding a chapter does not
    // rename those after it.
    EXPECT_TRUE(prompts->questions.back().startsWith(QStringLiteral("删除章节“第2章”（1字）")));
    ASSERT_TRUE(tools().removeSelectedChapter());
    std::vector<ChapterHistory::Version> versions;
    ChapterHistory history(file("structure.db").toStdString());
    // History is looked up by the chapter's key, which still names the place where the chapter was
    // created, counted from 0.
    ASSERT_EQ(history.List(GbkText::encode(QStringLiteral("第0部第1章")).value(), versions), 0);
    ASSERT_EQ(versions.size(), 1u);
    EXPECT_TRUE(versions[0].removed) << "the removed chapter's text is in its history";
    EXPECT_EQ(GbkText::decodeLines(versions[0].text), QStringLiteral("乙"));

    CStoryDiaBar reader;
    // The second panel needs its own fake prompts; those of the fixture belong to the first panel.
    reader.setPrompts(std::make_unique<FakePrompts>());
    ASSERT_TRUE(reader.openStory(file("structure.db")));
    const StoryData& data = reader.data();
    ASSERT_EQ(data.partCount, 3);
    std::vector<QString> texts;
    // A set drops duplicates, so two chapters sharing a key would make it smaller than expected.
    std::set<std::string> keys;
    treeOf(reader)->topLevelItem(0)->setExpanded(true);
    for (int c = 0; c < data.parts[0].chapterCount; ++c) {
        treeOf(reader)->setCurrentItem(treeOf(reader)->topLevelItem(0)->child(c));
        texts.push_back(editorOf(reader)->toPlainText());
    }
    for (int p = 0; p < data.partCount; ++p)
        for (int c = 0; c < data.parts[p].chapterCount; ++c)
            keys.insert(data.parts[p].chapters[c].key.str());
    EXPECT_EQ(texts,
        (std::vector<QString> {
            QStringLiteral("甲"), QStringLiteral("新"), QString(), QStringLiteral("丙") }));
    EXPECT_EQ(keys.size(), 6u);
    // 丙 now belongs to part 1 but keeps the key from part 2. The key ties a chapter to its text,
    // so it must not be derived from the present position.
    EXPECT_EQ(GbkText::decodeField(data.parts[0].chapters[3].key), QStringLiteral("第1部第0章"));
    EXPECT_EQ(GbkText::decodeField(data.parts[2].name), QStringLiteral("第3部"));
}

TEST_F(WritingToolsTest, DraggingAChapterMovesItInTheStory)
{
    createSmallStory(file("drag.db"));
    typeInto(0, 0, QStringLiteral("甲"));
    QTreeWidget* tree = treeOf(panel);
    tree->expandAll();
    select(chapterItem(0, 0));
    // Onto the lower half of part 2's second chapter: after it.
    const QPoint below = tree->visualItemRect(chapterItem(1, 1)).center() + QPoint(0, 3);
    ASSERT_TRUE(tools().dropSelectedChapterAt(below));
    // Dropped after index 1, the chapter lands at index 2 with its old key, so its text comes
    // along.
    EXPECT_EQ(
        GbkText::decodeField(panel->data().parts[1].chapters[2].key), QStringLiteral("第0部第0章"));
    EXPECT_EQ(editorOf(panel)->toPlainText(), QStringLiteral("甲"));
    EXPECT_EQ(panel->data().parts[0].chapterCount, 2);
    // Onto a part: to its end.
    tree->expandAll();
    ASSERT_TRUE(
        tools().dropSelectedChapterAt(tree->visualItemRect(tree->topLevelItem(0)).center()));
    EXPECT_EQ(
        GbkText::decodeField(panel->data().parts[0].chapters[2].key), QStringLiteral("第0部第0章"));
    // Onto itself: nothing moves.
    tree->expandAll();
    EXPECT_FALSE(tools().dropSelectedChapterAt(tree->visualItemRect(chapterItem(0, 2)).center()));
}

TEST_F(WritingToolsTest, AutosaveAfterAPauseAndOnFocusLossWithAMarkerMeanwhile)
{
    auto* dock = new QDockWidget(QStringLiteral("写作面板"));
    dock->setWidget(panel.release());
    // The dock now owns the panel as its child, yet the fixture's helpers reach it through this
    // pointer, so both hold it until the release at the end.
    panel.reset(static_cast<CStoryDiaBar*>(dock->widget()));
    createSmallStory(file("autosave.db"));
    typeInto(0, 0, QStringLiteral("自动保存"));
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("写作面板*"));
    EXPECT_EQ(dock->windowTitle(), QStringLiteral("写作面板*"));
    ASSERT_TRUE(tools().autosaveTimer()->isActive());
    // Milliseconds: with nothing configured, saving waits for a pause of 30 seconds.
    EXPECT_EQ(tools().autosaveTimer()->interval(), 30000);
    EXPECT_TRUE(stored(0, 0).empty());
    tools().autosave(); // what the timer runs
    EXPECT_EQ(GbkText::decodeLines(stored(0, 0)), QStringLiteral("自动保存"));
    EXPECT_EQ(panel->windowTitle(), QStringLiteral("写作面板"));
    EXPECT_EQ(dock->windowTitle(), QStringLiteral("写作面板"));

    CStory reader;
    ASSERT_EQ(reader.LoadStory(file("autosave.db").toStdString()), 0);
    EXPECT_EQ(reader.Data().parts[0].chapters[0].hasText, 1) << "the block records the first text";

    // A text committed by leaving its chapter: the next autosave writes the block that marks it.
    typeInto(1, 0, QStringLiteral("乙"));
    // Leaving the chapter commits its text but not the mark that it has one; that mark is in the
    // story's block, which the autosave writes.
    select(chapterItem(0, 0));
    tools().autosave();
    ASSERT_EQ(reader.LoadStory(file("autosave.db").toStdString()), 0);
    EXPECT_EQ(reader.Data().parts[1].chapters[0].hasText, 1);

    Tovask::ConfigHolder::Instance().Set("/config/writing/autosave", "0");
    editorOf(panel)->moveCursor(QTextCursor::End);
    typeText(editorOf(panel), QStringLiteral("再"));
    EXPECT_FALSE(tools().autosaveTimer()->isActive()) << "0 turns saving after a pause off";
    // The holder is shared by the whole process, so the 0 must not stay in force for the steps and
    // tests that follow.
    Tovask::ConfigHolder::Instance().Set("/config/writing/autosave", "");
    // Focus leaving the editor saves.
    editorOf(panel)->setFocus();
    treeOf(panel)->setFocus();
    // The signal is sent by hand so that the check does not depend on the test's window really
    // having the focus.
    emit qApp->focusChanged(editorOf(panel), treeOf(panel));
    EXPECT_EQ(GbkText::decodeLines(stored(0, 0)), QStringLiteral("自动保存再"));
    EXPECT_FALSE(tools().unsaved());
    // Gives up the pointer before the dock deletes its child; otherwise the panel would be deleted
    // twice.
    panel.release();
    delete dock;
}

TEST_F(WritingToolsTest, TypingCountsTowardsTodaysStatistics)
{
    createSmallStory(file("stats.db"));
    Tovask::ConfigHolder::Instance().Set("/config/writing/dailygoal", "4");
    typeInto(0, 0, QStringLiteral("一二三四五"));
    QTest::keyClick(editorOf(panel), Qt::Key_Backspace);
    ASSERT_NE(tools().stats(), nullptr);
    // Additions and removals are kept apart: five characters typed and one erased stay 5 and 1,
    // and the net of 4 just reaches the goal.
    EXPECT_EQ(tools().stats()->Today().added, 5);
    EXPECT_EQ(tools().stats()->Today().removed, 1);
    click("save");
    // A second object built from the same folder and story path has to find what the save wrote.
    WritingStats reread(WritingStats::DefaultFolder(), file("stats.db").toStdString());
    ASSERT_EQ(reread.Load(), 0);
    EXPECT_EQ(reread.Today().net(), 4) << "kept in the user folder when the story is saved";
    // The statistics must not land beside the story, which is in the test's own folder.
    EXPECT_FALSE(
        QFileInfo(QString::fromStdString(reread.FilePath())).absolutePath().startsWith(dir.path()));

    WritingStatsDialog dialog(*tools().stats());
    EXPECT_EQ(dialog.goalBar()->value(), 4);
    EXPECT_EQ(dialog.goalBar()->maximum(), 4);
    EXPECT_EQ(dialog.streakLabel()->text(), QStringLiteral("1天"));
    dialog.showDays(365);
    Tovask::ConfigHolder::Instance().Set("/config/writing/dailygoal", "");
}

TEST_F(WritingToolsTest, ClosingThePanelWithTheEditorFocusedAndTextTypedEndsCleanly)
{
    createSmallStory(file("closing.db"));
    typeInto(0, 0, QStringLiteral("最后一句"));
    QApplication::setActiveWindow(panel.get());
    editorOf(panel)->setFocus();
    tools().storyFind()->activate(QStringLiteral("最后"));
    // Has to come before the panel is destroyed: it is the panel's chance to finish with the story
    // while its parts still exist.
    panel->aboutToClose();
    panel.reset();
    CStory reader;
    ASSERT_EQ(reader.LoadStory(file("closing.db").toStdString()), 0);
    std::string text;
    reader.LoadChapterText(reader.Data().parts[0].chapters[0].key.str(), text);
    EXPECT_EQ(GbkText::decodeLines(text), QStringLiteral("最后一句"));
}

// The autosave child, run only by KillAfterAutosaveKeepsTheTypedText: types into a new story
// and then waits to be killed.
TEST_F(WritingToolsTest, DISABLED_AutosaveChild)
{
    // The variable carries the story's path and also guards the test: without it, running disabled
    // tests by hand merely skips this one.
    const QString path = qEnvironmentVariable("VELMORA_AUTOSAVE_CHILD");
    if (path.isEmpty())
        GTEST_SKIP() << "run by KillAfterAutosaveKeepsTheTypedText";
    Tovask::ConfigHolder::Instance().Set("/config/writing/autosave", "1");
    createSmallStory(path);
    typeInto(0, 1, QStringLiteral("断电前写下的字"));
    QElapsedTimer waited;
    waited.start();
    // The wait must run the event loop, or the autosave timer would never fire. After 20 seconds
    // it goes on anyway, and the parent then finds the text missing.
    while (tools().unsaved() && waited.elapsed() < 20000)
        QTest::qWait(50);
    QFile marker(path + QStringLiteral(".typed"));
    ASSERT_TRUE(marker.open(QIODevice::WriteOnly));
    marker.close();
    // Sleeping blocks the event loop, so nothing more is saved or closed before the kill. It
    // outlasts the parent's wait of 60 seconds.
    QThread::sleep(120);
}

TEST_F(WritingToolsTest, KillAfterAutosaveKeepsTheTypedText)
{
    const QString path = file("killed.db");
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VELMORA_AUTOSAVE_CHILD"), path);
    child.setProcessEnvironment(environment);
    // Runs this same program with a filter for the one child test; the name's DISABLED_ prefix
    // makes the extra flag necessary.
    child.start(QCoreApplication::applicationFilePath(),
        { QStringLiteral("--gtest_also_run_disabled_tests"),
            QStringLiteral("--gtest_filter=WritingToolsTest.DISABLED_AutosaveChild") });
    ASSERT_TRUE(child.waitForStarted());
    QElapsedTimer waited;
    waited.start();
    while (!QFile::exists(path + QStringLiteral(".typed")) && waited.elapsed() < 60000
        && child.state() == QProcess::Running)
        QThread::msleep(50);
    // The marker appears after the child's wait for its autosave, so the kill comes no earlier.
    // SIGKILL cannot be handled: no destructor or closing code runs, and the text read below can
    // only come from the autosave.
    ASSERT_TRUE(QFile::exists(path + QStringLiteral(".typed")))
        << child.readAllStandardOutput().toStdString();
    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    // The child must be gone before its file is opened here.
    child.waitForFinished();

    CStory reader;
    ASSERT_EQ(reader.LoadStory(path.toStdString()), 0);
    std::string text;
    reader.LoadChapterText(reader.Data().parts[0].chapters[1].key.str(), text);
    EXPECT_EQ(GbkText::decodeLines(text), QStringLiteral("断电前写下的字"));
}

} // namespace

namespace {

// A story-wide replace changes texts as a save does: closing afterwards makes a backup.
TEST_F(WritingToolsTest, ClosingAfterAStoryWideReplaceMakesABackup)
{
    const QByteArray savedHome = qgetenv("VELMORA_HOME");
    // Sends the default backup folder into the test's directory; it has to be set before the first
    // close makes a backup.
    qputenv("VELMORA_HOME", file("home").toLocal8Bit());
    createSmallStory(file("backup.db"));
    typeInto(0, 0, QStringLiteral("林风来了。"));
    select(chapterItem(0, 1));
    // The typed text's backup; opened again, only the replace changes the story.
    panel->aboutToClose();
    ASSERT_TRUE(panel->openStory(file("backup.db")));
    // Counted after reopening, so the backup of the typed text is already included and the
    // difference belongs to the replace alone.
    const std::size_t before
        = StoryBackup::List(StoryBackup::DefaultFolder(), panel->story().Path()).size();
    StoryFindPanel* find = tools().storyFind();
    find->activate(QStringLiteral("林风"));
    PanelTest::setText(find->replaceEdit(), QStringLiteral("林峰"));
    answerPreview();
    ASSERT_GE(find->replaceAll(), 1);
    panel->aboutToClose();
    const std::size_t after
        = StoryBackup::List(StoryBackup::DefaultFolder(), panel->story().Path()).size();
    qputenv("VELMORA_HOME", savedHome);
    EXPECT_EQ(after, before + 1);
}

} // namespace
