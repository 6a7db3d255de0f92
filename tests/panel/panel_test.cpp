/*
 * Drives the story panel as a user would, by clicking buttons, typing and switching tree items or
 * tabs, then checks what the panel shows, what it holds in memory and what reached the file.
 * Answers to dialogs, questions and file choosers are placed in prompts before the action that
 * asks for them, and recorder collects progress values and composite refreshes. Tests that check
 * stored data read the file through a fresh CStory or a second panel, so state held by the first
 * panel cannot hide a missing write. Calls to flush let queued work run before the results are
 * compared.
 */
#include "panelfixture.h"

#include "eventview/cdiasetupview.h"
#include "panel/cdiaevent.h"
#include "panel/cdiagroup.h"
#include "panel/cdiarole.h"
#include "panel/cdiaspace.h"
#include "panel/cdiatime.h"
#include "panel/core/compositeselection.h"
#include "panel/core/iictclas.h"
#include "panel/gbkfieldguard.h"
#include "panel/gbktext.h"
#include "panel/printedprompts.h"
#include "panel/recentfiles.h"

#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTabBar>

namespace {

QString fieldText(const Text64& field)
{
    return GbkText::decodeField(field);
}

// A file that cannot be opened yields the marker "<missing>" rather than an empty array, so a
// failed comparison tells an absent file from an empty one.
QByteArray readFile(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

} // namespace

TEST_F(PanelTest, NewStoryWithTheDefaultsBuildsItsTreeAndSaves)
{
    createStory(file("default.db"));

    const StoryData& story = panel->data();
    EXPECT_EQ(QStringLiteral("必填"), fieldText(story.title));
    EXPECT_EQ(QStringLiteral("必填，最大地域名"), fieldText(story.spaces[0].name));
    EXPECT_EQ(QStringLiteral("必填"), fieldText(story.roles[0].name));
    // ASSERT rather than EXPECT, because the lines below dereference items of this tree and would
    // crash if the parts were absent.
    ASSERT_EQ(3, treeOf(panel)->topLevelItemCount());
    EXPECT_EQ(QStringLiteral("第1部"), treeOf(panel)->topLevelItem(0)->text(0));
    EXPECT_EQ(1024, expandedPart(treeOf(panel), 2)->childCount());
    // Indexes count from zero while labels count from one: chapterItem(2, 1023) is the last of the
    // 1024 chapters in the third part.
    EXPECT_EQ(QStringLiteral("第1024章"), chapterItem(2, 1023)->text(0));
    // The suggested file name is the title; the story reached that file.
    ASSERT_EQ(1u, prompts->suggestedNames.size());
    EXPECT_EQ(QStringLiteral("必填.db"), prompts->suggestedNames[0]);
    EXPECT_TRUE(QFile::exists(file("default.db")));
    EXPECT_EQ(file("default.db").toStdString(), panel->story().Path());
    // The lists: one place, one person, no custom events; the composite view follows.
    EXPECT_EQ(1, spacePageOf(panel)->list()->count());
    EXPECT_EQ(1, rolePageOf(panel)->list()->count());
    EXPECT_EQ(0, eventPageOf(panel)->list()->count());
    EXPECT_NE(nullptr, panel->activeSelection());
    EXPECT_GE(recorder.compositeRefreshes, 1);
}

TEST_F(PanelTest, CancelledNewStoryChangesNothingAfterSavingTheOldOne)
{
    createSmallStory(file("old.db"));
    select(chapterItem(0, 0));
    typeText(editorOf(panel), QStringLiteral("旧的文字"));
    flush();
    // Both values are taken just before the click, as creating the story and typing may already
    // have changed them. The selection is later compared by address, so even an equal replacement
    // object would fail the test.
    const int refreshes = recorder.compositeRefreshes;
    const CompositeSelection* selection = panel->activeSelection();

    prompts->dialogs.push_back([](QDialog&) { return int(QDialog::Rejected); });
    click("new");
    flush();

    EXPECT_EQ(2, treeOf(panel)->topLevelItemCount());
    EXPECT_EQ(file("old.db").toStdString(), panel->story().Path());
    EXPECT_EQ(selection, panel->activeSelection());
    EXPECT_EQ(refreshes, recorder.compositeRefreshes) << "no composite refresh";
    // The typed text was committed to the old file before the question.
    ASSERT_TRUE(panel->openStory(file("old.db")));
    select(chapterItem(0, 0));
    EXPECT_EQ(QStringLiteral("旧的文字"), editorOf(panel)->toPlainText());
}

TEST_F(PanelTest, ChapterTextsAreStoredPerChapterAndSurviveReopening)
{
    createSmallStory(file("texts.db"));
    select(chapterItem(0, 0));
    typeText(editorOf(panel), QStringLiteral("第一章的开头"));
    QTest::keyClick(editorOf(panel), Qt::Key_Return);
    typeText(editorOf(panel), QStringLiteral("第二行"));
    select(chapterItem(1, 2));
    EXPECT_TRUE(editorOf(panel)->toPlainText().isEmpty());
    typeText(editorOf(panel), QStringLiteral("尾声"));
    click("save");
    flush();
    // Only the last four values are compared, because creating the story has already put its own
    // progress into the recorder.
    EXPECT_EQ(std::vector<int>({ 0, 20, 90, 100 }),
        std::vector<int>(recorder.progress.end() - 4, recorder.progress.end()));

    EXPECT_FALSE(panel->textDirty());
    select(chapterItem(0, 0));
    EXPECT_EQ(QStringLiteral("第一章的开头\n第二行"), editorOf(panel)->toPlainText());
    // Showing a chapter fills the editor from code. That must not count as an edit, or merely
    // browsing the tree would mark texts as changed.
    EXPECT_FALSE(panel->textDirty());

    // A second panel reads the same file: both texts, with CR LF line breaks in the file.
    CStoryDiaBar reader;
    auto fake = std::make_unique<FakePrompts>();
    // setPrompts takes ownership, so fake is null after this line and must not be used again.
    reader.setPrompts(std::move(fake));
    ASSERT_TRUE(reader.openStory(file("texts.db")));
    treeOf(reader)->setCurrentItem(expandedPart(treeOf(reader), 0)->child(0));
    EXPECT_EQ(QStringLiteral("第一章的开头\n第二行"), editorOf(reader)->toPlainText());
    treeOf(reader)->setCurrentItem(expandedPart(treeOf(reader), 1)->child(2));
    EXPECT_EQ(QStringLiteral("尾声"), editorOf(reader)->toPlainText());
    std::string stored;
    reader.story().LoadChapterText(reader.data().parts[0].chapters[0].key.str(), stored);
    // The editor works with a bare LF while the stored text has CR LF. This check reads the raw
    // stored string, since the editor comparison above cannot show the difference.
    EXPECT_NE(std::string::npos, stored.find("\r\n"));
    // hasText marks the chapters that own a text. Chapter 0 was typed into and chapter 1 was never
    // touched, so the flags must differ.
    EXPECT_EQ(1, reader.data().parts[0].chapters[0].hasText);
    EXPECT_EQ(0, reader.data().parts[0].chapters[1].hasText);
}

TEST_F(PanelTest, APartTakesAShortTextWithinItsLimit)
{
    createSmallStory(file("part.db"));
    select(treeOf(panel)->topLevelItem(0));
    EXPECT_EQ(QString::fromUtf8("部涉及的元素太多，不显示。点击章节，可以查看章节概况"),
        overviewOf(panel)->toPlainText());
    // isHidden reports whether the label itself was hidden. isVisible would also depend on whether
    // its parents are on screen.
    EXPECT_FALSE(limitLabelOf(panel)->isHidden());

    // 40 characters are typed; the editor keeps the 31 that fit into 62 bytes.
    typeText(editorOf(panel), QString(40, QChar(0x5B57)));
    EXPECT_EQ(31, editorOf(panel)->toPlainText().size());
    // Leaving the part is what commits its text. There is no click on save in this test, yet the
    // file read below must already hold the 62 bytes.
    select(chapterItem(0, 0));
    EXPECT_TRUE(limitLabelOf(panel)->isHidden());
    EXPECT_EQ(62u, panel->data().parts[0].text.str().size());

    // Selecting the part again shows its text; the change was saved with the story.
    select(treeOf(panel)->topLevelItem(0));
    EXPECT_EQ(QString(31, QChar(0x5B57)), editorOf(panel)->toPlainText());
    CStory reread;
    ASSERT_EQ(0, reread.LoadStory(file("part.db").toStdString()));
    EXPECT_EQ(62u, reread.Data().parts[0].text.str().size());
}

TEST_F(PanelTest, NothingSelectedMeansTheEditorTakesNoText)
{
    createSmallStory(file("none.db"));
    EXPECT_TRUE(editorOf(panel)->isReadOnly());
    select(chapterItem(0, 1));
    EXPECT_FALSE(editorOf(panel)->isReadOnly());
}

TEST_F(PanelTest, RenamingInTheTreeKeepsTheTextReachable)
{
    createSmallStory(file("rename.db"));
    select(chapterItem(0, 1));
    typeText(editorOf(panel), QStringLiteral("内容"));
    // Moving to another chapter commits the typed text before the rename, so the end of the test
    // shows that a text stored under the old name is still found.
    select(chapterItem(0, 0));

    QTreeWidgetItem* item = chapterItem(0, 1);
    treeOf(panel)->editItem(item);
    // The tree creates a line edit only while an item is being edited, so it can be looked up only
    // after editItem.
    auto* editor = treeOf(panel)->findChild<QLineEdit*>();
    ASSERT_NE(nullptr, editor);
    editor->selectAll();
    // 40 characters typed; a name holds 31.
    typeText(editor, QStringLiteral("相逢") + QString(38, QChar(0x5B57)));
    QTest::keyClick(editor, Qt::Key_Return);
    flush(); // the view commits the edit from its event queue

    // The two leading characters use up part of the limit: 2 + 29 = 31 characters remain of the 2
    // + 38 typed.
    const QString expected = QStringLiteral("相逢") + QString(29, QChar(0x5B57));
    EXPECT_EQ(expected, item->text(0));
    EXPECT_EQ(expected, fieldText(panel->data().parts[0].chapters[1].name));
    CStory reread;
    ASSERT_EQ(0, reread.LoadStory(file("rename.db").toStdString()));
    EXPECT_EQ(expected, fieldText(reread.Data().parts[0].chapters[1].name));

    select(item);
    EXPECT_EQ(QStringLiteral("内容"), editorOf(panel)->toPlainText());
}

TEST_F(PanelTest, CharactersThatCannotBeStoredAreRefusedWithAMessage)
{
    createSmallStory(file("mark.db"));
    select(chapterItem(0, 0));
    typeText(editorOf(panel), QStringLiteral("开始"));
    // U+FFFD has no GBK form. It is inserted by a direct call instead of key presses, so the guard
    // has to catch changes that do not come from the keyboard.
    editorOf(panel)->insertPlainText(QString(QChar(0xFFFD)));
    EXPECT_EQ(QStringLiteral("开始"), editorOf(panel)->toPlainText());
    ASSERT_EQ(1u, prompts->messages.size());
    EXPECT_EQ(GbkFieldGuard::droppedMessage(QString(QChar(0xFFFD))), prompts->messages[0]);

    auto* name = spacePageOf(panel)->findChild<QLineEdit*>(QStringLiteral("name"));
    name->setText(QStringLiteral("城"));
    // The name fields follow the same rule as the chapter editor: the character is dropped, the
    // rest stays, and one more message appears, which makes two in total.
    name->insert(QString(QChar(0xFFFD)));
    EXPECT_EQ(QStringLiteral("城"), name->text());
    EXPECT_EQ(2u, prompts->messages.size());
}

TEST_F(PanelTest, OpeningAMissingOrDamagedFileKeepsTheCurrentStory)
{
    createSmallStory(file("keep.db"));
    prompts->openPath = file("missing.db");
    // Cleared so that the exact comparison below sees only the values reported by this one click.
    recorder.progress.clear();
    click("open");
    flush();
    ASSERT_EQ(1u, prompts->messages.size());
    EXPECT_EQ(QStringLiteral("无法打开数据库，可能数据库文件不存在"), prompts->messages[0]);
    // The progress window goes down for the open dialog and comes back for the opening.
    EXPECT_EQ(std::vector<int>({ 0, 100, 0, 50, 100 }), recorder.progress);
    EXPECT_EQ(2, treeOf(panel)->topLevelItemCount());

    QFile damaged(file("damaged.db"));
    ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
    damaged.write("this is not a story");
    // Closing writes out the buffered bytes, so the panel finds a file that exists but holds plain
    // text instead of a database.
    damaged.close();
    prompts->openPath = file("damaged.db");
    recorder.progress.clear();
    click("open");
    flush();
    ASSERT_EQ(2u, prompts->messages.size());
    // Only the fixed first line is compared, because further detail follows the line break.
    EXPECT_TRUE(prompts->messages[1].startsWith(
        QStringLiteral("无法打开数据库，可能数据库损坏或者不是有效的类型\n")))
        << prompts->messages[1].toStdString();
    ASSERT_FALSE(recorder.progress.empty());
    EXPECT_EQ(100, recorder.progress.back());
    EXPECT_EQ(QStringLiteral("山河"), fieldText(panel->data().title));
    EXPECT_EQ(file("keep.db").toStdString(), panel->story().Path());
    EXPECT_EQ(2, treeOf(panel)->topLevelItemCount());
}

TEST_F(PanelTest, OpenThroughTheDialogShowsTheStoryAndItsProgress)
{
    createSmallStory(file("first.db"));
    // The second story becomes the current one and has three default parts. Finding two parts and
    // the first title afterwards proves that the open really replaced it.
    createStory(file("second.db"));
    prompts->openPath = file("first.db");
    recorder.progress.clear();
    click("open");
    flush();
    EXPECT_TRUE(prompts->messages.empty());
    EXPECT_EQ(QStringLiteral("山河"), fieldText(panel->data().title));
    EXPECT_EQ(2, treeOf(panel)->topLevelItemCount());
    // The leading 0, 100 belongs to the file dialog and the other five values to the loading. A
    // failed opening goes from 50 straight to 100, without 90 and 95.
    EXPECT_EQ(std::vector<int>({ 0, 100, 0, 50, 90, 95, 100 }), recorder.progress);
}

TEST_F(PanelTest, AFailedSaveSaysWhyAndTheNextSaveTriesAgain)
{
    createSmallStory(file("fine.db"));
    select(chapterItem(0, 0));
    typeText(editorOf(panel), QStringLiteral("不能丢"));
    const QString folder = file("later");
    // The folder does not exist yet, so the save has to fail. The test creates it later to remove
    // the cause without touching the story.
    panel->story().SetPath((folder + QStringLiteral("/story.db")).toStdString());
    click("save");
    flush();
    ASSERT_FALSE(prompts->messages.empty());
    EXPECT_TRUE(prompts->messages.back().contains(QStringLiteral("不存在")));
    EXPECT_EQ(QStringLiteral("不能丢"), editorOf(panel)->toPlainText());
    ASSERT_FALSE(recorder.progress.empty());
    EXPECT_EQ(100, recorder.progress.back());

    // 新建 would drop a story that cannot be saved: it asks, and No keeps everything.
    prompts->confirmAnswers.push_back(false);
    // No answer is queued for the new-story dialog, since the refused question must end the
    // command before that dialog is reached.
    click("new");
    EXPECT_EQ(1u, prompts->questions.size());
    EXPECT_EQ(2, treeOf(panel)->topLevelItemCount());
    EXPECT_EQ(QStringLiteral("山河"), fieldText(panel->data().title));

    prompts->messages.clear();
    ASSERT_TRUE(QDir().mkpath(folder));
    // The same click now succeeds with no further typing, so the failed attempt must have left the
    // text marked as still to be written.
    click("save");
    EXPECT_TRUE(prompts->messages.empty());
    CStoryDiaBar reader;
    reader.setPrompts(std::make_unique<FakePrompts>());
    ASSERT_TRUE(reader.openStory(folder + QStringLiteral("/story.db")));
    treeOf(reader)->setCurrentItem(expandedPart(treeOf(reader), 0)->child(0));
    EXPECT_EQ(QStringLiteral("不能丢"), editorOf(reader)->toPlainText());
}

TEST_F(PanelTest, ClosingCommitsTheTypedText)
{
    createSmallStory(file("close.db"));
    select(chapterItem(1, 1));
    typeText(editorOf(panel), QStringLiteral("最后一句"));
    // The file is read right after this call with no flush in between, so the text must be on disk
    // by the time aboutToClose returns.
    panel->aboutToClose();

    CStory reread;
    ASSERT_EQ(0, reread.LoadStory(file("close.db").toStdString()));
    std::string text;
    ASSERT_EQ(0, reread.LoadChapterText(reread.Data().parts[1].chapters[1].key.str(), text));
    // The stored bytes are compared with the GBK encoding directly. That works because this text
    // has no line break, which would be stored as CR LF.
    EXPECT_EQ(GbkText::encode(QStringLiteral("最后一句")).value(), text);
    EXPECT_EQ(1, reread.Data().parts[1].chapters[1].hasText);
}

TEST_F(PanelTest, ATextTypedBeforeTheStoryHasAFileIsKeptUntilItGetsOne)
{
    // The empty path leaves the story without a file. One part with two chapters is enough to
    // leave a chapter and come back to it.
    createStory(QString(), [](CDiaStoryNew& dialog) {
        setText(dialog.partsEdit(), QStringLiteral("1"));
        setText(dialog.chaptersEdit(), QStringLiteral("2"));
    });
    ASSERT_TRUE(panel->story().Path().empty());
    select(chapterItem(0, 0));
    typeText(editorOf(panel), QStringLiteral("草稿"));
    select(chapterItem(0, 1));
    select(chapterItem(0, 0));
    EXPECT_EQ(QStringLiteral("草稿"), editorOf(panel)->toPlainText());

    // The first save of a story without a path asks for a file name, and savePath is the answer it
    // gets.
    prompts->savePath = file("late.db");
    click("save");
    std::string text;
    CStory reread;
    ASSERT_EQ(0, reread.LoadStory(file("late.db").toStdString()));
    ASSERT_EQ(0, reread.LoadChapterText(reread.Data().parts[0].chapters[0].key.str(), text));
    EXPECT_EQ(GbkText::encode(QStringLiteral("草稿")).value(), text);
}

TEST_F(PanelTest, TheTabStripShowsOnePageAtATime)
{
    for (int tab = 0; tab < CStoryDiaBar::TabCount; ++tab) {
        tabsOf(panel)->setCurrentIndex(tab);
        // The entries follow the order of the tabs, so adding or moving a tab means changing this
        // array as well. The editor sits inside a page of its own, hence parentWidget.
        QWidget* expected[]
            = { editorOf(panel)->parentWidget(), overviewOf(panel), timePageOf(panel),
                  spacePageOf(panel), rolePageOf(panel), groupPageOf(panel), eventPageOf(panel) };
        EXPECT_EQ(expected[tab], currentPageOf(panel)) << tab;
        EXPECT_TRUE(expected[tab]->isVisible()) << tab;
    }
}

// The docked panel keeps its height whichever page is up: no page asks for a height that
// depends on its width.
TEST_F(PanelTest, NoPageMakesThePanelChangeItsHeight)
{
    for (int tab = 0; tab < CStoryDiaBar::TabCount; ++tab) {
        tabsOf(panel)->setCurrentIndex(tab);
        EXPECT_FALSE(panel->hasHeightForWidth()) << tab;
    }
}

// Ctrl+S reaches the panel as the frame's save command: the 保存 flow.
TEST_F(PanelTest, TheSaveCommandCommitsTheTextAndWritesTheStory)
{
    createSmallStory(file("ctrls.db"));
    select(chapterItem(1, 0));
    typeText(editorOf(panel), QStringLiteral("按下保存键"));
    // Starts as false so that finding true afterwards proves that the handler set it.
    bool enabled = false;
    bool checked = true;
    EXPECT_TRUE(panel->onUpdateCommand(ID_FILE_SAVE, enabled, checked));
    EXPECT_TRUE(enabled);
    EXPECT_TRUE(panel->onCommand(ID_FILE_SAVE));
    EXPECT_FALSE(panel->textDirty());

    CStory reader;
    ASSERT_EQ(0, reader.LoadStory(file("ctrls.db").toStdString()));
    std::string stored;
    reader.LoadChapterText(reader.Data().parts[1].chapters[0].key.str(), stored);
    EXPECT_EQ(QStringLiteral("按下保存键"), GbkText::decodeLines(stored));
    EXPECT_EQ(1, reader.Data().parts[1].chapters[0].hasText);
}

// The analyser reads what it finds under data/ in the current folder; a missing file is no error.
TEST_F(PanelTest, ThePanelLoadsTheAnalyserFilesItFinds)
{
    ASSERT_TRUE(QDir().mkpath(file("data")));
    QFile dictionary(file("data/coreDict.dct"));
    ASSERT_TRUE(dictionary.open(QIODevice::WriteOnly));
    dictionary.write("dict");
    dictionary.close();
    const QString before = QDir::currentPath();
    // The current folder belongs to the whole process, so it is changed only while the new panel
    // is constructed and put back at once. Otherwise later tests would resolve relative paths
    // here.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    auto withData = std::make_unique<CStoryDiaBar>();
    ASSERT_TRUE(QDir::setCurrent(before));

    ASSERT_EQ(1u, withData->lexer().LoadedFiles().size());
    EXPECT_EQ("data/coreDict.dct", withData->lexer().LoadedFiles()[0].path);
}

// A run nobody watches prints the message instead of waiting on a box that nobody closes.
TEST_F(PanelTest, UnattendedPromptsPrintTheMessageAndAnswerCancel)
{
    // The fixture's prompts no longer answer for the panel after this, so the checks below use the
    // captured output and panel->prompts().
    panel->setPrompts(std::make_unique<PrintedPrompts>());
    testing::internal::CaptureStderr();
    EXPECT_FALSE(panel->openStory(file("missing.db")));
    const std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_NE(std::string::npos, printed.find("无法打开数据库，可能数据库文件不存在")) << printed;
    EXPECT_FALSE(panel->prompts().confirm(nullptr, QStringLiteral("仍要继续吗？")));
}

TEST_F(PanelTest, CountShowsTheNumberOfChineseCharacters)
{
    createSmallStory(file("count.db"));
    select(chapterItem(0, 0));
    typeText(editorOf(panel), QStringLiteral("你好，世界！abc"));
    EXPECT_TRUE(panel->onCommand(ID_COUNT_CHAPTER));
    ASSERT_EQ(1u, prompts->messages.size());
    // Of 你好，世界！abc only 你, 好, 世 and 界 count. The two full-width punctuation marks and the three
    // Latin letters do not.
    EXPECT_EQ(QStringLiteral("本章字数共4汉字"), prompts->messages[0]);
}

TEST_F(PanelTest, ExportWritesAFilePerChapterWithText)
{
    createSmallStory(file("export.db"));
    select(chapterItem(1, 0));
    typeText(editorOf(panel), QStringLiteral("第二部开篇"));
    // Leaving the first chapter commits its text, whereas the one typed next stays in the editor
    // until the export begins.
    select(chapterItem(0, 2));
    typeText(editorOf(panel), QStringLiteral("还没提交"));

    const QString folder = file("out");
    ASSERT_TRUE(QDir().mkpath(folder));
    prompts->folder = folder;
    recorder.progress.clear();
    EXPECT_TRUE(panel->onCommand(ID_EXPORT_STORY));
    flush();

    EXPECT_EQ(GbkText::encode(QStringLiteral("第二部开篇")).value(),
        readFile(folder + QStringLiteral("/第2部第1章.txt")).toStdString());
    // The text still in the editor is part of the export.
    EXPECT_EQ(GbkText::encode(QStringLiteral("还没提交")).value(),
        readFile(folder + QStringLiteral("/第1部第3章.txt")).toStdString());
    // Chapters without text produce no file, so the two chapters typed into give exactly two
    // files.
    EXPECT_EQ(2u, QDir(folder).entryList(QDir::Files).size());
    EXPECT_TRUE(prompts->messages.empty());
    ASSERT_FALSE(recorder.progress.empty());
    EXPECT_EQ(0, recorder.progress.front());
    EXPECT_EQ(100, recorder.progress.back());
}

TEST_F(PanelTest, ExportIntoAFolderThatCannotTakeTheFilesSaysSo)
{
    createSmallStory(file("nowhere.db"));
    select(chapterItem(0, 0));
    typeText(editorOf(panel), QStringLiteral("文字"));
    prompts->folder = file("does/not/exist");
    panel->onCommand(ID_EXPORT_STORY);
    ASSERT_EQ(1u, prompts->messages.size());
    // The message gives the number of failed chapters and names them. Only one chapter has text,
    // so the count is 1.
    EXPECT_TRUE(prompts->messages[0].contains(QStringLiteral("1个章节无法写入文件：第1部第1章")))
        << prompts->messages[0].toStdString();
}

// Without a file there is nothing to export from: the panel says so and asks for no folder.
// Cancelling the folder chooser exports nothing, anywhere.
TEST_F(PanelTest, ExportNeedsASavedStoryAndCancelCancels)
{
    createSmallStory(file("cancel.db"));
    select(chapterItem(0, 0));
    typeText(editorOf(panel), QStringLiteral("文字"));
    prompts->messages.clear();
    prompts->folder.clear(); // Cancel
    recorder.progress.clear();
    panel->onCommand(ID_EXPORT_STORY);
    flush();
    EXPECT_TRUE(prompts->messages.empty());
    // No progress value at all means the command stopped at the folder chooser, before any export
    // work started.
    EXPECT_TRUE(recorder.progress.empty());
    EXPECT_FALSE(QDir(QCoreApplication::applicationDirPath() + QStringLiteral("/output")).exists());

    prompts->savePath.clear();
    prompts->dialogs.push_back([](QDialog& dialog) {
        dialog.accept();
        return dialog.result();
    });
    click("new"); // the save-file dialog is cancelled: a story in memory only
    flush();
    ASSERT_TRUE(panel->story().Path().empty());
    select(chapterItem(0, 0));
    // With text typed and a folder chosen, the absent story file is the only reason left for the
    // export to stop.
    typeText(editorOf(panel), QStringLiteral("文字"));
    prompts->messages.clear();
    prompts->folder = file("out");
    ASSERT_TRUE(QDir().mkpath(prompts->folder));
    panel->onCommand(ID_EXPORT_STORY);
    ASSERT_EQ(1u, prompts->messages.size());
    EXPECT_EQ(QStringLiteral("作品还没有保存到文件，请先保存作品再输出章节"), prompts->messages[0]);
    EXPECT_TRUE(QDir(prompts->folder).entryList(QDir::Files).isEmpty());
}

TEST_F(PanelTest, CompositeCommandsNeedAStory)
{
    // A true result means that the command was accepted, not that a refresh took place: without a
    // story the recorder stays at zero.
    EXPECT_TRUE(panel->onCommand(ID_REFRESH_COMPOSITE));
    flush();
    EXPECT_EQ(0, recorder.compositeRefreshes);
    bool enabled = false;
    bool checked = true;
    EXPECT_TRUE(panel->onUpdateCommand(ID_EXPORT_STORY, enabled, checked));
    EXPECT_TRUE(enabled);
    EXPECT_FALSE(panel->onCommand(ID_GO_BACK));

    createSmallStory(file("composite.db"));
    // Creating a story triggers refreshes of its own, so the command is measured against this
    // count.
    const int before = recorder.compositeRefreshes;
    panel->onCommand(ID_REFRESH_COMPOSITE);
    flush();
    EXPECT_EQ(before + 1, recorder.compositeRefreshes);
}

TEST_F(PanelTest, OpenedStoriesJoinTheFourRecentFiles)
{
    for (const char* name : { "r1.db", "r2.db", "r3.db", "r4.db", "r5.db" })
        createSmallStory(file(QString::fromLatin1(name)));
    // After five stories the list holds r5, r4, r3, r2, and r1 has dropped out. Opening r2 moves
    // it to the front without a second entry, giving r2, r5, r4, r3.
    ASSERT_TRUE(panel->openStory(file("r2.db")));
    QTest::qWait(50); // nobody edited it: nothing is saved, and the save line says nothing
    EXPECT_EQ(QString(), saveStatusOf(panel)->text());
    const QStringList recent = RecentFiles::list();
    ASSERT_EQ(4, recent.size());
    EXPECT_EQ(file("r2.db"), recent[0]);
    EXPECT_EQ(file("r5.db"), recent[1]);
    EXPECT_FALSE(recent.contains(file("r1.db")));

    // A file that has gone leaves the list when it fails to open.
    QFile::remove(file("r5.db"));
    EXPECT_FALSE(panel->openStory(file("r5.db")));
    EXPECT_FALSE(RecentFiles::list().contains(file("r5.db")));
}

TEST_F(PanelTest, ThePeriodCommandKeepsThePeriodInsideTheStory)
{
    createSmallStory(file("period.db"));
    // The remembered period is static and outlives a panel. It is cleared here and again at the
    // end so that no test starts with the period of another.
    CDiaSetupView::forgetPeriod();
    prompts->dialogs.push_back([](QDialog& dialog) {
        const auto dateTime = [](int year) { return QDateTime(QDate(year, 6, 1), QTime(0, 0)); };
        // The period from 1990 to 2050 is meant to reach past the story at both ends, so the
        // selection must come back cut to the start and end of the story's span.
        dialog.findChild<QDateTimeEdit*>(QStringLiteral("viewStart"))->setDateTime(dateTime(1990));
        dialog.findChild<QDateTimeEdit*>(QStringLiteral("viewEnd"))->setDateTime(dateTime(2050));
        dialog.accept();
        return dialog.result();
    });
    const int before = recorder.compositeRefreshes;
    EXPECT_TRUE(panel->onCommand(ID_SETUP_COMPOSITE));
    flush();
    ASSERT_NE(nullptr, panel->activeSelection());
    EXPECT_EQ(panel->data().span.start.str(), panel->activeSelection()->periodSpan.start.str());
    EXPECT_EQ(panel->data().span.end.str(), panel->activeSelection()->periodSpan.end.str());
    EXPECT_EQ(before + 1, recorder.compositeRefreshes);

    // Cancel changes nothing.
    prompts->dialogs.push_back([](QDialog&) { return int(QDialog::Rejected); });
    panel->onCommand(ID_SETUP_COMPOSITE);
    flush();
    EXPECT_EQ(before + 1, recorder.compositeRefreshes);
    CDiaSetupView::forgetPeriod();
}
