/*
 * Tests the panel's chapter tools through its own widgets: history and restore, formatting,
 * removal, focus mode, font and spacing, backup on closing, and import. Most tests write a chapter
 * with the fixture, start an action and then read the result back from the editor, the history or
 * a story file. An action that opens a dialog waits for its answer, so the handler is queued in
 * prompts->dialogs, and answers to questions in prompts, before the action is called. Saves may
 * still be running after SaveAll(), so finishSaves() comes before the history is read.
 */
#include "panelfixture.h"

#include <fstream>

#include "commands/programsettings.h"
#include "framework/config.h"
#include "panel/cdiaformat.h"
#include "panel/cdiahistory.h"
#include "panel/cdiaimport.h"
#include "panel/cdiaspace.h"
#include "panel/cfocuswriter.h"
#include "panel/core/chapterhistory.h"
#include "panel/core/storybackup.h"
#include "panel/gbktext.h"
#include "panel/versionactions.h"
#include "panel/writingtools.h"

#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QSettings>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextEdit>
#include <QTextLayout>

namespace {

// Works on the first chapter of the first part: SetUp selects it, writeAndSave() writes into
// whatever is selected, and versions() reads the history of that chapter whatever the selection
// is.
class VersionsPanelTest : public PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        createSmallStory(file("versions.db"));
        select(chapterItem(0, 0));
    }
    // A save that replaces a text leaves the replaced one as a version. The first text of an empty
    // chapter replaces nothing, so two calls give one version and three calls give two.
    void writeAndSave(const QString& text)
    {
        editorOf(panel)->selectAll();
        typeText(editorOf(panel), text);
        panel->SaveAll();
        panel->session().finishSaves();
    }
    // Reads the list from the history file of the story, oldest version first.
    std::vector<ChapterHistory::Version> versions()
    {
        panel->session().finishSaves();
        ChapterHistory history(panel->story().Path());
        std::vector<ChapterHistory::Version> list;
        EXPECT_EQ(history.List(panel->data().parts[0].chapters[0].key.view(), list), 0);
        return list;
    }
};

TEST_F(VersionsPanelTest, HistoryDialogShowsTheDifferenceAndRestoresAsANewVersion)
{
    writeAndSave(QStringLiteral("他走了。"));
    writeAndSave(QStringLiteral("他跑了。"));
    // 他走了。 is the version; 他跑了。 is the chapter's current text and not yet in the history.
    ASSERT_EQ(versions().size(), 1u);

    QString shown;
    prompts->dialogs.push_back([&shown](QDialog& dialog) {
        auto& history = dynamic_cast<CDiaHistory&>(dialog);
        EXPECT_EQ(history.table()->rowCount(), 1);
        // The third column counts the characters without punctuation: 他走了。 has four signs, of
        // which three count.
        EXPECT_EQ(history.table()->item(0, 2)->text(), QStringLiteral("3"));
        // Copied out while the dialog is open; the checks on the colours and strokes come after it
        // is gone.
        shown = history.diffView()->toHtml();
        // Accepting restores the selected version, here the one row there is.
        dialog.accept();
        return int(QDialog::Accepted);
    });
    versionsOf(panel)->showHistory();
    // Removed "走" and added "跑" are marked apart from the unchanged characters.
    EXPECT_TRUE(shown.contains(QStringLiteral("line-through")));
    EXPECT_TRUE(shown.contains(QStringLiteral("走")));
    EXPECT_TRUE(shown.contains(QStringLiteral("跑")));
    EXPECT_EQ(editorOf(panel)->toPlainText(), QStringLiteral("他走了。"));
    const auto kept = versions();
    ASSERT_EQ(kept.size(), 2u) << "the text the restore replaced is a version too";
    // The list is now 他走了。 followed by 他跑了。, so index 1 is the newer version.
    EXPECT_EQ(GbkText::decodeLines(kept[1].text), QStringLiteral("他跑了。"));
}

// A version whose overflow page was zeroed is named in a message and left out of the dialog: it
// can be neither shown nor restored.
TEST_F(VersionsPanelTest, ADamagedVersionIsNamedAndNeverOffered)
{
    // Pasted rather than typed: a text long enough for overflow pages.
    panel->editor()->setPlainText(QString(6000, QChar(0x7532)));
    panel->SaveAll();
    panel->session().finishSaves();
    writeAndSave(QStringLiteral("乙"));
    writeAndSave(QStringLiteral("丙"));
    // The long text and 乙; 丙 is what the chapter holds now.
    ASSERT_EQ(versions().size(), 2u);
    // Closed before its bytes are changed by hand, so that no open database works on the file
    // meanwhile and the dialog reads the changed pages.
    ASSERT_EQ(ChapterHistory::CloseFile(panel->story().Path()), 0);
    const std::string path = ChapterHistory::PathOf(panel->story().Path());
    std::fstream history(path, std::ios::in | std::ios::out | std::ios::binary);
    // The file is gone through in pages of 8192 bytes. The long text takes 6000 times two bytes in
    // GBK, 12000 in all, which one page cannot hold.
    std::string page(8192, '\0');
    // Starts at the second page; the first is left alone.
    std::streamoff at = 8192;
    // Ends at the first page whose byte 25 is 7, the mark of an overflow page, or when the file
    // runs out. The check after the loop tells the two apart.
    for (; history.seekg(at) && history.read(page.data(), page.size()); at += 8192)
        if (page[25] == 7)
            break;
    ASSERT_EQ(page[25], 7) << "no overflow page";
    history.clear();
    history.seekp(at);
    // Exactly one page is overwritten, so the pages around it keep their place and content.
    history.write(std::string(8192, '\0').data(), 8192);
    // Closing writes out what the stream still buffers, which has to be in the file before the
    // dialog reads it.
    history.close();

    // Stays at -1 if the dialog is never shown, which the check below tells from an empty table.
    int rows = -1;
    prompts->dialogs.push_back([&rows](QDialog& dialog) {
        rows = dynamic_cast<CDiaHistory&>(dialog).table()->rowCount();
        dialog.reject();
        return int(QDialog::Rejected);
    });
    versionsOf(panel)->showHistory();
    EXPECT_EQ(rows, 1);
    ASSERT_FALSE(prompts->messages.empty());
    // Versions are numbered from 1, the oldest first, so 版本 1 is the long text.
    EXPECT_TRUE(prompts->messages.back().contains(QStringLiteral("版本 1 已损坏")))
        << prompts->messages.back().toStdString();
    EXPECT_EQ(panel->editor()->toPlainText(), QStringLiteral("丙"));
}

TEST_F(VersionsPanelTest, FormattingIsOneUndoStepAndLeavesAHistoryVersion)
{
    writeAndSave(QStringLiteral("他说,好.\n\n\n走吧!"));
    prompts->dialogs.push_back([](QDialog& dialog) {
        EXPECT_NE(dynamic_cast<CDiaFormat*>(&dialog), nullptr);
        dialog.accept();
        return int(QDialog::Accepted);
    });
    versionsOf(panel)->formatChapter();
    // The comma, full stop and exclamation mark become full-width, the empty lines go, and each
    // paragraph starts with two ideographic spaces.
    EXPECT_EQ(editorOf(panel)->toPlainText(), QStringLiteral("　　他说，好。\n　　走吧！"));
    // Writing into the empty chapter left no version, so this one comes from the formatting and
    // holds the text before it.
    ASSERT_EQ(versions().size(), 1u);
    EXPECT_EQ(GbkText::decodeLines(versions()[0].text), QStringLiteral("他说,好.\n\n\n走吧!"));
    // A single undo has to bring back the punctuation, the empty lines and the missing indents
    // together.
    editorOf(panel)->undo();
    EXPECT_EQ(editorOf(panel)->toPlainText(), QStringLiteral("他说,好.\n\n\n走吧!"));

    // Cancelled in the preview: nothing changes.
    prompts->dialogs.push_back([](QDialog&) { return int(QDialog::Rejected); });
    versionsOf(panel)->formatChapter();
    EXPECT_EQ(editorOf(panel)->toPlainText(), QStringLiteral("他说,好.\n\n\n走吧!"));
}

TEST_F(VersionsPanelTest, RemovalAsksNamingWhatGoesWithIt)
{
    spacePageOf(panel)->list()->setCurrentRow(0);
    // The answer Cancel, queued before the click because the question is asked during it.
    prompts->confirmAnswers.push_back(false);
    click("remove", spacePageOf(panel));
    ASSERT_FALSE(prompts->questions.empty());
    const QString question = prompts->questions.back();
    EXPECT_TRUE(question.contains(QStringLiteral("青城"))) << question.toStdString();
    // The question has to name the scene that uses the place too, not just the place itself.
    EXPECT_TRUE(question.contains(QStringLiteral("林风进入剧情"))) << question.toStdString();
    EXPECT_EQ(panel->data().spaceCount, 1) << "Cancel keeps the place";
}

TEST_F(VersionsPanelTest, FocusModeShowsTheTextAndItsCountAndHandsItBack)
{
    writeAndSave(QStringLiteral("开头"));
    QTest::keyClick(editorOf(panel), Qt::Key_F11);
    CFocusWriter* focus = versionsOf(panel)->focusWriter();
    ASSERT_NE(focus, nullptr);
    EXPECT_EQ(focus->text(), QStringLiteral("开头"));
    // Typing goes in at the cursor, so it is moved behind 开头 first.
    focus->editor()->moveCursor(QTextCursor::End);
    typeText(focus->editor(), QStringLiteral("三个字"));
    // Called directly so that the label is up to date at once, without waiting for the mode to
    // refresh it.
    focus->updateCount();
    // Two characters from the editor and three typed here.
    EXPECT_TRUE(focus->countLabel()->text().startsWith(QStringLiteral("本章5字")));
    QTest::keyClick(focus->editor(), Qt::Key_Escape);
    // Leaving the mode ends the focus writer, so the pointer taken above must not be used from
    // here on.
    EXPECT_EQ(versionsOf(panel)->focusWriter(), nullptr);
    EXPECT_EQ(editorOf(panel)->toPlainText(), QStringLiteral("开头三个字"));
}

// Today's count in the mode is the status line's, with what the mode adds, against the goal.
TEST_F(VersionsPanelTest, FocusModeCountsTodayAgainstTheDailyGoalAsTheStatusLineDoes)
{
    // The configuration is shared by the whole process; the goal is emptied again further down.
    Tovask::ConfigHolder::Instance().Set("/config/writing/dailygoal", "10");
    writeAndSave(QStringLiteral("开头"));
    QTest::keyClick(editorOf(panel), Qt::Key_F11);
    CFocusWriter* focus = versionsOf(panel)->focusWriter();
    ASSERT_NE(focus, nullptr);
    // 开头 was written just now, so today's count starts at 2.
    EXPECT_TRUE(focus->countLabel()->text().contains(QStringLiteral("今日2/10字")))
        << focus->countLabel()->text().toStdString();
    focus->editor()->moveCursor(QTextCursor::End);
    typeText(focus->editor(), QStringLiteral("三个字"));
    focus->updateCount();
    // The 2 saved before and the 3 typed in the mode, of which the story knows nothing yet.
    EXPECT_TRUE(focus->countLabel()->text().contains(QStringLiteral("今日5/10字")))
        << focus->countLabel()->text().toStdString();
    QTest::keyClick(focus->editor(), Qt::Key_Escape);
    // Lets the events queued by leaving the mode run before the status line is read.
    QCoreApplication::processEvents();
    const QString status = writingToolsOf(panel)->statusLine()->text();
    EXPECT_TRUE(status.contains(QStringLiteral("今日5字"))) << status.toStdString();

    // An empty value means no goal. The mode is opened again to see its line without one.
    Tovask::ConfigHolder::Instance().Set("/config/writing/dailygoal", "");
    QTest::keyClick(editorOf(panel), Qt::Key_F11);
    // Fetched again: Escape ended the earlier focus writer.
    focus = versionsOf(panel)->focusWriter();
    ASSERT_NE(focus, nullptr);
    const QString line = focus->countLabel()->text();
    EXPECT_TRUE(line.contains(QStringLiteral("今日5字"))) << line.toStdString();
    EXPECT_FALSE(line.contains(QStringLiteral("目标"))) << "no goal set, none shown";
    QTest::keyClick(focus->editor(), Qt::Key_Escape);
}

TEST_F(VersionsPanelTest, FontSizeKeysAreRememberedAndABackupFollowsAChangedClose)
{
    // The size is remembered between panels, so the test measures from whatever it finds and not
    // from a fixed number.
    const int start = editorOf(panel)->font().pointSize();
    QTest::keyClick(editorOf(panel), Qt::Key_Equal, Qt::ControlModifier);
    QTest::keyClick(editorOf(panel), Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_EQ(editorOf(panel)->font().pointSize(), start + 2);
    EXPECT_EQ(ProgramSettings().value(QStringLiteral("editor/fontSize")).toInt(), start + 2);
    QTest::keyClick(editorOf(panel), Qt::Key_0, Qt::ControlModifier);
    // Ctrl+0 goes to the fixed default size, which need not be the size the test started with.
    EXPECT_EQ(editorOf(panel)->font().pointSize(), EditorAppearance::kDefaultPointSize);

    const QByteArray savedHome = qgetenv("VELMORA_HOME");
    // A home of its own, so the backup folder holds nothing but what this test's closing puts
    // there.
    qputenv("VELMORA_HOME", dir.filePath(QStringLiteral("home")).toLocal8Bit());
    writeAndSave(QStringLiteral("改过了"));
    panel->aboutToClose();
    // Listed while VELMORA_HOME still points to the test's home, since the default folder is
    // looked up at the time of the call.
    const auto backups = StoryBackup::List(StoryBackup::DefaultFolder(), panel->story().Path());
    qputenv("VELMORA_HOME", savedHome);
    ASSERT_EQ(backups.size(), 1u);
    CStory copy;
    // The backup has to open as a story, not merely exist.
    ASSERT_EQ(copy.LoadStory(backups[0]), 0);
}

// Line spacing stretches every line, wrapped ones too; paragraph spacing adds room below each
// paragraph only. Both are remembered and reach the chapter editor at once.
TEST_F(VersionsPanelTest, SpacingSettingsChangeTheChapterEditorsLineHeight)
{
    QPlainTextEdit* editor = editorOf(panel);
    editor->setPlainText(QStringLiteral("第一段\n") + QString(400, QChar(0x5b57)));
    // Narrow enough for the 400 characters of the second paragraph to wrap; the first fits on one
    // line.
    editor->resize(300, 400);
    // The y position of a line in a paragraph. textStart() counts from the start of the block, so
    // the block's own position is added. The tests use differences of two results, so scrolling
    // and margins cancel out.
    const auto top = [editor](int block, int line) {
        QTextCursor cursor(editor->document()->findBlockByNumber(block));
        cursor.setPosition(
            cursor.block().position() + cursor.block().layout()->lineAt(line).textStart());
        return editor->cursorRect(cursor).top();
    };
    versionsOf(panel)->setLineSpacing(100);
    versionsOf(panel)->setParagraphSpacing(0);
    // The height of one line at 100 percent without paragraph spacing, the measure for all cases
    // below.
    const int plain = top(1, 0) - top(0, 0);
    ASSERT_GT(plain, 0);
    ASSERT_GT(editor->document()->findBlockByNumber(1).layout()->lineCount(), 1);
    EXPECT_EQ(top(1, 1) - top(1, 0), plain);

    struct Case {
        int percent;
        int pixels;
    };
    // With a plain line of 20 pixels, 150 percent and 20 pixels give 30 + 20 = 50 from the first
    // paragraph to the second, but 30 between two wrapped lines of the same paragraph.
    for (const Case& c : { Case { 200, 0 }, Case { 150, 20 }, Case { 100, 12 } }) {
        versionsOf(panel)->setLineSpacing(c.percent);
        versionsOf(panel)->setParagraphSpacing(c.pixels);
        // The whole-number division rounds down, hence the tolerance of one pixel in the checks.
        const int line = plain * c.percent / 100;
        EXPECT_NEAR(top(1, 0) - top(0, 0), line + c.pixels, 1) << c.percent << " " << c.pixels;
        EXPECT_NEAR(top(1, 1) - top(1, 0), line, 1) << c.percent << " " << c.pixels;
    }
    // The values of the last case, 100 and 12, are the ones remembered.
    EXPECT_EQ(ProgramSettings().value(QStringLiteral("editor/lineSpacing")).toInt(), 100);
    EXPECT_EQ(ProgramSettings().value(QStringLiteral("editor/paragraphSpacing")).toInt(), 12);
    versionsOf(panel)->setLineSpacing(150);
    versionsOf(panel)->setParagraphSpacing(8);
}

TEST_F(VersionsPanelTest, ImportAppendsThePreviewedChaptersToAPart)
{
    QFile manuscript(file("book.txt"));
    ASSERT_TRUE(manuscript.open(QIODevice::WriteOnly));
    manuscript.write("第一章 开端\n正文\n第二章 发展\n更多正文\n");
    manuscript.close();
    prompts->dialogs.push_back([&](QDialog& dialog) {
        auto& import = dynamic_cast<CDiaImport&>(dialog);
        import.setManuscript(manuscript.fileName());
        // Parts count from 0, so 1 is the second of the story's two parts.
        EXPECT_EQ(import.part(), 1) << "the last part by default";
        dialog.accept();
        return int(QDialog::Accepted);
    });
    versionsOf(panel)->importManuscript();
    // The three chapters the part had and the two imported ones, which are appended at 3 and 4.
    ASSERT_EQ(expandedPart(treeOf(panel), 1)->childCount(), 5);
    EXPECT_EQ(chapterItem(1, 4)->text(0), QStringLiteral("第二章 发展"));
    select(chapterItem(1, 4));
    EXPECT_EQ(editorOf(panel)->toPlainText(), QStringLiteral("更多正文"));
}

// Into 新作品（一部）: the open story is put aside, the new one asks for its file, takes the
// chapters and stays open, named after the manuscript.
TEST_F(VersionsPanelTest, ImportIntoANewStoryMakesItsFileAndOpensIt)
{
    QFile manuscript(file("长河.txt"));
    ASSERT_TRUE(manuscript.open(QIODevice::WriteOnly));
    manuscript.write("第一章 开端\n正文\n第二章 发展\n更多正文\n");
    manuscript.close();
    prompts->dialogs.push_back([&](QDialog& dialog) {
        auto& import = dynamic_cast<CDiaImport&>(dialog);
        import.setManuscript(manuscript.fileName());
        auto* part = import.findChild<QComboBox*>();
        EXPECT_NE(part, nullptr);
        // The first entry is the new story; the parts of the open story come after it.
        if (part)
            part->setCurrentIndex(0);
        return int(QDialog::Accepted);
    });
    // The answer to the question for the new story's file, set before the import asks it.
    prompts->savePath = file("长河.db");
    versionsOf(panel)->importManuscript();
    ASSERT_FALSE(prompts->messages.empty());
    EXPECT_EQ(prompts->messages.back(), QStringLiteral("已导入2章"));
    EXPECT_EQ(panel->story().Path(), file("长河.db").toStdString());
    EXPECT_EQ(GbkText::decodeField(panel->data().title), QStringLiteral("长河"));
    ASSERT_EQ(panel->data().partCount, 1);
    ASSERT_EQ(expandedPart(treeOf(panel), 0)->childCount(), 2);
    select(chapterItem(0, 1));
    EXPECT_EQ(editorOf(panel)->toPlainText(), QStringLiteral("更多正文"));

    CStory before;
    // The earlier story is read from its file, as the panel now holds the new one.
    ASSERT_EQ(before.LoadStory(file("versions.db").toStdString(), CStory::OpenMode::ReadOnly), 0);
    EXPECT_EQ(GbkText::decodeField(before.Data().title), QStringLiteral("山河"))
        << "the story open before keeps its file";
    EXPECT_EQ(before.Data().partCount, 2);
}

// Needs no panel: the dialog gets the names of the parts and splits the manuscript by itself.
TEST(ImportDialog, PreviewsTheSplitBeforeAnythingIsWritten)
{
    QTemporaryDir folder;
    QFile manuscript(folder.filePath(QStringLiteral("book.txt")));
    ASSERT_TRUE(manuscript.open(QIODevice::WriteOnly));
    manuscript.write("第一章 开端\n正文\n第二章 发展\n更多正文\n");
    manuscript.close();
    CDiaImport dialog({ QStringLiteral("第1部") });
    dialog.setManuscript(manuscript.fileName());
    ASSERT_TRUE(dialog.ready());
    ASSERT_EQ(dialog.preview()->rowCount(), 2);
    EXPECT_EQ(dialog.preview()->item(1, 0)->text(), QStringLiteral("第二章 发展"));
    // The second column counts the characters of the chapter's text: 更多正文 has four.
    EXPECT_EQ(dialog.preview()->item(1, 1)->text(), QStringLiteral("4"));
    // An unclosed bracket is not a valid regular expression, so the dialog has no split to offer
    // and is no longer ready.
    dialog.setPattern(QStringLiteral("("));
    EXPECT_FALSE(dialog.ready());
}

} // namespace
