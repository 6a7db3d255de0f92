/*
 * Drives the whole panel through its widgets and checks what reaches the story file when saves run
 * on a worker thread. A test edits through a page or the editor, lets the save end with settle(),
 * or with aboutToClose() where quitting is the subject, and then compares the status label, the
 * messages collected by the fake prompts and the file as a second CStory reads it. Where a file is
 * changed from outside or its time is taken, the panel is destroyed and CloseFiles() called first,
 * so that nothing of the old session still holds or writes it.
 */
#include "panelfixture.h"

#include "panel/cdiaspace.h"
#include "panel/gbktext.h"
#include "tests/panel/core/storyfiles.h"

#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>

#include <sys/stat.h>

namespace {

struct timespec modified(const QString& path)
{
    // Zeroed first, so a path that stat() cannot read gives time 0 and not stray stack contents.
    struct stat info { };
    ::stat(path.toLocal8Bit().constData(), &info);
    return info.st_mtim;
}

// The nanoseconds count too: two writes within one second would otherwise look like none.
bool sameTime(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

} // namespace

// The panel as the window has it: saves after a change run on the worker thread.
class BackgroundSaveTest : public PanelTest {
protected:
    void SetUp() override
    {
        // The base goes first, because newPanel() replaces members that belong to it.
        PanelTest::SetUp();
        newPanel();
    }

    // Also called in mid-test, to open a file again as a fresh start of the program would.
    void newPanel()
    {
        // The old panel has to be gone before the new one is built; the assignment alone would
        // construct the second while the first still lives.
        panel.reset();
        panel = std::make_unique<CStoryDiaBar>();
        auto fake = std::make_unique<FakePrompts>();
        // The panel takes ownership in setPrompts(), so the raw pointer is taken before the move.
        // It belongs to the current panel only: after newPanel() the list of messages starts empty
        // again.
        prompts = fake.get();
        panel->setPrompts(std::move(fake));
        panel->setMessageTarget(&recorder);
        panel->resize(1000, 400);
        panel->show();
    }

    // Lets the worker end and the panel hear of it.
    void settle()
    {
        // The wait comes before the flush; flushed earlier, the event loop could miss the result
        // of a worker still running.
        panel->session().finishSaves();
        flush();
    }

    // Clicking "add" is itself the change that starts a save; no click on "save" is needed
    // afterwards.
    void addPlace(const QString& name)
    {
        tabsOf(panel)->setCurrentIndex(CStoryDiaBar::TabSpace);
        setText(spacePageOf(panel)->findChild<QLineEdit*>(QStringLiteral("name")), name);
        click("add", spacePageOf(panel));
    }
};

TEST_F(BackgroundSaveTest, AChangeIsSavedOnTheWorkerAndThePanelSaysWhenTheFileIsWhole)
{
    createSmallStory(file("worker.db"));
    settle();
    addPlace(QStringLiteral("京城"));
    // Read before settle(), since by then the label has moved on to the saved state.
    EXPECT_EQ(QStringLiteral("正在保存…"), saveStatusOf(panel)->text());
    settle();
    EXPECT_TRUE(saveStatusOf(panel)->text().startsWith(QStringLiteral("已保存")))
        << saveStatusOf(panel)->text().toStdString();
    EXPECT_TRUE(saveStatusOf(panel)->text().contains(QStringLiteral("文件已完整")));
    EXPECT_TRUE(prompts->messages.empty());
    // Whole: a copy of the file alone, without its journal, is that save.
    ASSERT_TRUE(QFile::copy(file("worker.db"), file("copy.db")));
    CStory reread;
    ASSERT_EQ(0, reread.LoadStory(file("copy.db").toStdString()));
    // Two places: the one createSmallStory() makes and the one added here.
    EXPECT_EQ(2, reread.Data().spaceCount);
}

TEST_F(BackgroundSaveTest, AFailedSaveOnTheWorkerIsShownWithItsReason)
{
    createSmallStory(file("fails.db"));
    settle();
    // The folder "gone" does not exist, so the save fails for its path and not for its content.
    // The settle() before it keeps the story's creation out of this.
    panel->story().SetPath(file("gone/story.db").toStdString());
    click("save");
    settle();
    ASSERT_EQ(1u, prompts->messages.size());
    EXPECT_TRUE(prompts->messages[0].contains(QStringLiteral("不存在")))
        << prompts->messages[0].toStdString();
    EXPECT_TRUE(saveStatusOf(panel)->text().startsWith(QStringLiteral("保存失败")));
    // A failed save leaves the session dirty, so the change still counts as unsaved.
    EXPECT_TRUE(panel->session().dirty());
}

// Quitting waits for what runs; a story nobody edited is not written at all.
TEST_F(BackgroundSaveTest, QuittingWaitsForTheSaveAndWritesNothingUnedited)
{
    createSmallStory(file("quit.db"));
    settle();
    select(chapterItem(0, 0));
    typeText(editorOf(panel), QStringLiteral("最后的话"));
    click("save");
    // No settle() here: aboutToClose() alone must leave no save running and the text in the file.
    panel->aboutToClose();
    EXPECT_FALSE(panel->session().saving());
    CStory reread;
    ASSERT_EQ(0, reread.LoadStory(file("quit.db").toStdString()));
    std::string text;
    reread.LoadChapterText(reread.Data().parts[0].chapters[0].key.str(), text);
    // Chapter texts are stored as GBK bytes, so the expected text is encoded before it is
    // compared.
    EXPECT_EQ(GbkText::encode(QStringLiteral("最后的话")).value(), text);

    // Closed before the time is taken; a write made while the first panel shuts down would
    // otherwise be blamed on the reader.
    panel.reset();
    CloseFiles();
    const struct timespec before = modified(file("quit.db"));
    CStoryDiaBar reader;
    reader.setPrompts(std::make_unique<FakePrompts>());
    ASSERT_TRUE(reader.openStory(file("quit.db")));
    // Selecting a chapter loads it into the editor, which must not be taken for an edit.
    treeOf(reader)->setCurrentItem(expandedPart(treeOf(reader), 1)->child(0));
    reader.aboutToClose();
    EXPECT_TRUE(sameTime(before, modified(file("quit.db"))));
}

TEST_F(BackgroundSaveTest, AStoryThatMayOnlyBeReadSaysSoAndSavesElsewhere)
{
    createSmallStory(file("locked.db"));
    settle();
    panel.reset();
    CloseFiles();
    // Set while the story is closed, so that openStory() meets the file already read-only.
    ASSERT_TRUE(QFile::setPermissions(
        file("locked.db"), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
    newPanel();
    ASSERT_TRUE(panel->openStory(file("locked.db")));
    EXPECT_FALSE(readOnlyNoticeOf(panel)->isHidden());
    EXPECT_EQ(QStringLiteral("只读"), readOnlyNoticeOf(panel)->text());

    // The answer to the question where to save; it must be in place before addPlace() starts the
    // save that asks.
    prompts->savePath = file("mine.db");
    addPlace(QStringLiteral("京城"));
    settle();
    EXPECT_EQ(1, prompts->saveAsks);
    EXPECT_TRUE(readOnlyNoticeOf(panel)->isHidden());
    // The story has moved to the new file, which is why the read-only notice is hidden again.
    EXPECT_EQ(file("mine.db").toStdString(), panel->story().Path());
    CStory reread;
    ASSERT_EQ(0, reread.LoadStory(file("mine.db").toStdString()));
    EXPECT_EQ(2, reread.Data().spaceCount);
}

// Nothing the editor does may overwrite a chapter record that could not be read.
TEST_F(BackgroundSaveTest, AChapterThatCannotBeReadStaysReadOnlyInTheEditor)
{
    // A long run of one letter makes this chapter's record easy to find in the file: 64 of the
    // 24000 letters are enough for DamageRecordHolding() below.
    const QString marker(24000, QLatin1Char('D'));
    createSmallStory(file("damaged.db"));
    select(chapterItem(0, 0));
    typeText(editorOf(panel), marker.left(10));
    // Ten letters are typed as a user would; the whole text is then put in at once instead of by
    // 24000 key strokes.
    editorOf(panel)->setPlainText(marker);
    select(chapterItem(0, 1));
    typeText(editorOf(panel), QStringLiteral("完好"));
    // Nothing is clicked to save; the third chapter is selected only to leave the second one, as
    // selecting the second left the first.
    select(chapterItem(0, 2));
    settle();
    panel.reset();
    CloseFiles();
    DamageRecordHolding(file("damaged.db").toStdString(), std::string(64, 'D'));
    newPanel();
    ASSERT_TRUE(panel->openStory(file("damaged.db")));

    select(chapterItem(0, 0));
    ASSERT_EQ(1u, prompts->messages.size());
    EXPECT_TRUE(prompts->messages[0].contains(QStringLiteral("无法读取")))
        << prompts->messages[0].toStdString();
    EXPECT_TRUE(editorOf(panel)->isReadOnly());
    EXPECT_TRUE(editorOf(panel)->toPlainText().isEmpty());
    // Saving with the unreadable chapter open is the dangerous moment: the editor is empty and
    // must not be written over the record.
    click("save");
    select(chapterItem(0, 1));
    EXPECT_FALSE(editorOf(panel)->isReadOnly());
    EXPECT_EQ(QStringLiteral("完好"), editorOf(panel)->toPlainText());
    settle();

    // The record still fails as damaged. Had the empty editor been stored, the load would succeed
    // and return an empty text.
    std::string text;
    EXPECT_EQ(
        -1, panel->story().LoadChapterText(panel->data().parts[0].chapters[0].key.str(), text));
    EXPECT_EQ(StoryError::Damaged, panel->story().LastError().fault);
}

// The chapter text is saved even when its history cannot be written; the user hears of each
// version lost, once.
TEST_F(BackgroundSaveTest, AHistoryThatCannotBeWrittenIsShownOnceAndTheTextIsSaved)
{
    createSmallStory(file("nohistory.db"));
    // A folder under the history's file name keeps the history from being written there, while the
    // story file beside it stays writable.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("nohistory.db.history")));
    select(chapterItem(0, 0));
    typeText(editorOf(panel), QStringLiteral("初稿"));
    click("save");
    settle();
    EXPECT_TRUE(prompts->messages.empty()) << "nothing was replaced yet";

    // Selected whole, the first draft is replaced by the typing and not added to, so this save has
    // an older version to keep.
    editorOf(panel)->selectAll();
    typeText(editorOf(panel), QStringLiteral("二稿"));
    click("save");
    settle();
    ASSERT_EQ(1u, prompts->messages.size());
    EXPECT_TRUE(prompts->messages[0].contains(file("nohistory.db.history")))
        << prompts->messages[0].toStdString();
    EXPECT_TRUE(prompts->messages[0].contains(QStringLiteral("文件夹")));
    EXPECT_TRUE(prompts->messages[0].contains(QStringLiteral("章节文字已保存")));
    EXPECT_TRUE(saveStatusOf(panel)->text().startsWith(QStringLiteral("已保存")));
    std::string text;
    ASSERT_EQ(
        0, panel->story().LoadChapterText(panel->data().parts[0].chapters[0].key.str(), text));
    EXPECT_EQ(QStringLiteral("二稿"), GbkText::decodeLines(text));

    click("save");
    settle();
    EXPECT_EQ(1u, prompts->messages.size()) << "an unchanged text keeps no version";
}
