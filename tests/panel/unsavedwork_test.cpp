// Closing the window after a failed save: the typed text ends up in a file the user is told of
// (saved elsewhere, or a recovery copy the next start offers), never in none.

#include "tests/panel/panelfixture.h"

#include <QPlainTextEdit>

#include <filesystem>

#include <sys/stat.h>

#include "panel/core/recoverycopy.h"
#include "panel/gbktext.h"
#include "story/story.h"
#include "tests/common/tempdir.h"
#include "tests/common/tmpfsmount.h"

namespace {

namespace fs = std::filesystem;

class UnsavedWorkTest : public PanelTest {
protected:
    void SetUp() override
    {
        PanelTest::SetUp();
        m_savedHome = qgetenv("VELMORA_HOME");
        qputenv("VELMORA_HOME", file(QStringLiteral("home")).toLocal8Bit());
    }
    void TearDown() override
    {
        PanelTest::TearDown();
        qputenv("VELMORA_HOME", m_savedHome);
    }

    // A story on a small disk with a chapter typed into, the disk then full and the save failed.
    bool TypeOnAFullDisk(TmpfsMount& mount)
    {
        if (!mount.ok())
            return false;
        createSmallStory(file(QStringLiteral("disk/story.db")));
        EXPECT_FALSE(panel->story().Path().empty());
        EXPECT_TRUE(mount.Fill(file(QStringLiteral("disk/filler")).toStdString(), 0));
        select(chapterItem(0, 1));
        typeText(panel->editor(), QStringLiteral("写在满盘上的字"));
        prompts->messages.clear();
        click("save");
        EXPECT_FALSE(prompts->messages.empty()) << "the failed save said so";
        prompts->messages.clear();
        return true;
    }

    std::string ChapterText(const std::string& path)
    {
        CStory reader;
        if (reader.LoadStory(path) != 0)
            return "cannot open " + path;
        std::string text;
        reader.LoadChapterText(reader.Data().parts[0].chapters[1].key.str(), text);
        reader.CloseFile();
        return text;
    }

    QByteArray m_savedHome;
};

TEST_F(UnsavedWorkTest, ClosingKeepsARecoveryCopyThatTheNextStartOffers)
{
    ASSERT_TRUE(QDir().mkpath(file(QStringLiteral("disk"))));
    TmpfsMount mount(file(QStringLiteral("disk")).toStdString(), 60);
    if (!TypeOnAFullDisk(mount))
        GTEST_SKIP() << "mounting a tmpfs needs root";
    prompts->confirmAnswers = { false }; // not elsewhere: a recovery copy
    panel->aboutToClose();
    const std::vector<std::string> copies = RecoveryCopy::Pending();
    ASSERT_EQ(copies.size(), 1u);
    EXPECT_EQ(ChapterText(copies[0]), GbkText::encode(QStringLiteral("写在满盘上的字")).value());
    ASSERT_EQ(prompts->messages.size(), 1u);
    EXPECT_TRUE(prompts->messages[0].contains(QString::fromStdString(copies[0])))
        << prompts->messages[0].toStdString();

    // The next start offers it once; taking it opens it.
    CStoryDiaBar next(nullptr, false);
    auto fake = std::make_unique<FakePrompts>();
    FakePrompts* answers = fake.get();
    answers->confirmAnswers = { true };
    next.setPrompts(std::move(fake));
    next.offerRecoveryCopies();
    EXPECT_EQ(answers->questions.size(), 1u);
    EXPECT_FALSE(next.story().Path().empty());
    EXPECT_TRUE(RecoveryCopy::Pending().empty()) << "offered once";
    fs::remove(file(QStringLiteral("disk/filler")).toStdString());
}

TEST_F(UnsavedWorkTest, ClosingCanSaveTheStoryElsewhere)
{
    ASSERT_TRUE(QDir().mkpath(file(QStringLiteral("disk"))));
    TmpfsMount mount(file(QStringLiteral("disk")).toStdString(), 60);
    if (!TypeOnAFullDisk(mount))
        GTEST_SKIP() << "mounting a tmpfs needs root";
    prompts->confirmAnswers = { true };
    prompts->savePath = file(QStringLiteral("elsewhere.db"));
    panel->aboutToClose();
    EXPECT_EQ(ChapterText(file(QStringLiteral("elsewhere.db")).toStdString()),
        GbkText::encode(QStringLiteral("写在满盘上的字")).value());
    EXPECT_TRUE(RecoveryCopy::Pending().empty());
    ASSERT_EQ(prompts->messages.size(), 1u);
    EXPECT_TRUE(prompts->messages[0].contains(QStringLiteral("elsewhere.db")));
    fs::remove(file(QStringLiteral("disk/filler")).toStdString());
}

} // namespace

namespace {

// Saving a story nothing was changed in writes nothing: not a byte, not its time.
TEST_F(PanelTest, SavingAnUnchangedStoryLeavesItsFileAsItWas)
{
    createSmallStory(file(QStringLiteral("same.db")));
    panel->aboutToClose();
    const std::string path = file(QStringLiteral("same.db")).toStdString();
    const std::string bytes = ReadTextFile(path);
    struct stat before { };
    ASSERT_EQ(::stat(path.c_str(), &before), 0);

    CStoryDiaBar again(nullptr, false);
    again.setPrompts(std::make_unique<FakePrompts>());
    ASSERT_TRUE(again.openStory(QString::fromStdString(path)));
    treeOf(again)->setCurrentItem(expandedPart(treeOf(again), 0)->child(1));
    auto* save = again.findChild<QAbstractButton*>(QStringLiteral("save"));
    ASSERT_NE(save, nullptr);
    QTest::mouseClick(save, Qt::LeftButton);
    again.aboutToClose();
    struct stat after { };
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_TRUE(ReadTextFile(path) == bytes);
    EXPECT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec);
    EXPECT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec);
}

} // namespace

namespace {

// A chapter the story says has a text, but whose record is gone, opens read-only with the
// notice: never as an empty chapter that a save would write over.
TEST_F(PanelTest, AChapterWhoseRecordIsMissingOpensReadOnlyWithTheNotice)
{
    createSmallStory(file(QStringLiteral("lost.db")));
    panel->aboutToClose();
    const std::string path = file(QStringLiteral("lost.db")).toStdString();
    {
        CStory story;
        ASSERT_EQ(story.LoadStory(path), 0);
        story.Data().parts[0].chapters[1].hasText = 1;
        ASSERT_EQ(story.SaveStory(), 0);
        story.CloseFile();
    }
    CStoryDiaBar again(nullptr, false);
    auto fake = std::make_unique<FakePrompts>();
    FakePrompts* answers = fake.get();
    again.setPrompts(std::move(fake));
    ASSERT_TRUE(again.openStory(QString::fromStdString(path)));
    treeOf(again)->setCurrentItem(expandedPart(treeOf(again), 0)->child(1));
    EXPECT_TRUE(again.editor()->isReadOnly());
    ASSERT_EQ(answers->messages.size(), 1u);
    EXPECT_TRUE(answers->messages[0].contains(QStringLiteral("损坏")))
        << answers->messages[0].toStdString();
    treeOf(again)->setCurrentItem(expandedPart(treeOf(again), 0)->child(0));
    EXPECT_FALSE(again.editor()->isReadOnly());
}

} // namespace
