#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "panel/core/storycontroller.h"
#include "story/newstorybuilder.h"
#include "tests/common/storytestutil.h"
#include "tests/common/tempdir.h"
#include "tests/panel/core/storyfiles.h"

namespace fs = std::filesystem;

namespace {

// The window as the controller sees it: plain answers, and a log of what it was told, in order.
class FakeHost : public StoryController::Host {
public:
    bool commitText() override
    {
        log.push_back("commit");
        return textStorable;
    }
    bool askSavePath(const std::string& suggested, std::string& path) override
    {
        log.push_back("ask save " + suggested);
        noteDialog();
        path = savePath;
        return !savePath.empty();
    }
    std::string askOpenPath() override
    {
        log.push_back("ask open");
        noteDialog();
        return openPath;
    }
    std::string askExportFolder() override
    {
        log.push_back("ask folder");
        return exportFolder;
    }
    bool confirm(const std::string& question) override
    {
        log.push_back("confirm " + question);
        noteDialog();
        return confirmAnswer;
    }
    void message(const std::string& text) override { messages.push_back(text); }
    void progress(int percent) override { progressSteps.push_back(percent); }
    void showSaveStatus(const std::string& text) override { status = text; }
    void showReadOnly(bool shown) override { readOnlyShown = shown; }
    void fileRemembered(const std::string& path) override { log.push_back("remember " + path); }
    void fileForgotten(const std::string& path) override { log.push_back("forget " + path); }
    void showStory() override { log.push_back("show"); }
    void finishReplacing() override { log.push_back("replaced"); }
    void storyOpened() override { log.push_back("opened"); }
    void storyClosing() override { log.push_back("closing"); }
    void changesNoted() override { log.push_back("changes"); }
    void allSaved() override { log.push_back("saved"); }

    // The progress window stays on top: a dialog shown while it is up is covered by it.
    void noteDialog()
    {
        if (!progressSteps.empty() && progressSteps.back() != 100)
            ++dialogsUnderProgress;
    }

    bool textStorable = true;
    bool confirmAnswer = true;
    std::string savePath;
    std::string openPath;
    std::string exportFolder;

    std::vector<std::string> log;
    std::vector<std::string> messages;
    std::vector<int> progressSteps;
    std::string status;
    bool readOnlyShown = false;
    int dialogsUnderProgress = 0;
};

class StoryControllerTest : public ::testing::Test {
protected:
    void SetUp() override { folder = m_dir.path(); }
    void TearDown() override { CloseFiles(); }

    std::string file(const std::string& name) const { return folder + "/" + name; }

    static std::unique_ptr<StoryData> block(const char* title)
    {
        NewStoryAnswers answers;
        answers.title = G(title);
        answers.parts = 2;
        answers.chaptersPerPart = 2;
        auto made = EmptyBlock();
        NewStoryBuilder::Build(answers, *made);
        return made;
    }

    // A story titled title saved to path by another program run.
    static void writeStory(const std::string& path, const char* title)
    {
        CStory story;
        story.Data() = *block(title);
        story.SetPath(path);
        ASSERT_EQ(0, story.SaveStory());
        ASSERT_EQ(0, story.CloseFile());
    }

    static bool logHolds(const FakeHost& host, const std::string& entry)
    {
        return std::find(host.log.begin(), host.log.end(), entry) != host.log.end();
    }

    TempDir m_dir;
    std::string folder;
    FakeHost host;
    StoryController controller { host, false };
};

} // namespace

// New: the story is shown before its first save asks for a file, and announced once saved.
TEST_F(StoryControllerTest, ANewStoryIsShownThenSavedToTheChosenFileAndAnnounced)
{
    host.savePath = file("mountains.db");
    ASSERT_TRUE(controller.saveBeforeReplacing());
    host.log.clear();
    controller.startNew(*block("山河"));

    const std::vector<std::string> expected = { "show", "changes", "ask save 山河.db", "saved",
        "remember " + file("mountains.db"), "opened", "replaced" };
    EXPECT_EQ(expected, host.log);
    EXPECT_EQ(file("mountains.db"), controller.session().path());
    EXPECT_FALSE(controller.session().dirty());
    EXPECT_EQ(0u, host.status.find("已保存 ")) << host.status;
    EXPECT_NE(std::string::npos, host.status.find("文件已完整")) << host.status;
    EXPECT_TRUE(host.messages.empty());
}

// The unsaved story stays unless the user agrees to lose it; the file stays unopened.
TEST_F(StoryControllerTest, ReplacingAnUnsavedStoryAsksAndKeepsItWhenTheUserSaysNo)
{
    writeStory(file("other.db"), "别的");
    controller.startNew(*block("山河")); // the save dialog is cancelled: no file
    ASSERT_TRUE(controller.session().path().empty());
    host.log.clear();
    host.progressSteps.clear();
    host.confirmAnswer = false;

    EXPECT_FALSE(controller.open(file("other.db")));
    ASSERT_FALSE(host.log.empty());
    EXPECT_EQ("commit", host.log.front());
    ASSERT_EQ(0u, host.log.back().find("confirm 当前作品没有保存到文件")) << host.log.back();
    EXPECT_EQ(G("山河"), controller.session().data().title.str());
    EXPECT_EQ((std::vector<int> { 0, 100 }), host.progressSteps);

    host.confirmAnswer = true;
    EXPECT_TRUE(controller.open(file("other.db")));
    EXPECT_EQ(G("别的"), controller.session().data().title.str());
    // The progress window goes down for the save dialog and the question, and comes back.
    EXPECT_EQ((std::vector<int> { 0, 100, 0, 50, 90, 95, 100 }),
        std::vector<int>(host.progressSteps.begin() + 2, host.progressSteps.end()));
}

// A file that is gone leaves the recent list; one that holds no story stays in it. Both say
// why, and the story open before stays open.
TEST_F(StoryControllerTest, AFileThatCannotBeOpenedIsReportedAndTheCurrentStoryStays)
{
    host.savePath = file("current.db");
    controller.startNew(*block("山河"));
    {
        std::ofstream(file("notes.db")) << "not a story";
    }
    struct Case {
        const char* name;
        std::string path;
        bool forgotten;
        const char* message;
    };
    const Case cases[] = {
        { "missing", file("gone.db"), true, "无法打开数据库，可能数据库文件不存在" },
        { "not a story", file("notes.db"), false,
            "无法打开数据库，可能数据库损坏或者不是有效的类型" },
    };
    for (const Case& c : cases) {
        host.log.clear();
        host.messages.clear();
        EXPECT_FALSE(controller.open(c.path)) << c.name;
        EXPECT_EQ(c.forgotten, logHolds(host, "forget " + c.path)) << c.name;
        EXPECT_FALSE(logHolds(host, "opened")) << c.name;
        ASSERT_EQ(1u, host.messages.size()) << c.name;
        // The Part's words first; a damaged file's reason may follow on a line of its own.
        EXPECT_EQ(0u, host.messages.front().rfind(c.message, 0)) << host.messages.front();
        EXPECT_EQ(file("current.db"), controller.session().path()) << c.name;
        EXPECT_EQ(G("山河"), controller.session().data().title.str()) << c.name;
    }
}

// Opening a story nobody edited writes nothing, so the save line says nothing either: neither on
// the first open of a run nor when the story it replaces had been saved a while ago.
TEST_F(StoryControllerTest, OpeningAStoryNobodyEditedShowsNoSave)
{
    writeStory(file("first.db"), "第一");
    writeStory(file("second.db"), "第二");
    ASSERT_TRUE(controller.open(file("first.db")));
    EXPECT_EQ("", host.status);
    controller.session().markChanged();
    ASSERT_TRUE(controller.save());
    ASSERT_EQ(0u, host.status.find("已保存 ")) << host.status;

    ASSERT_TRUE(controller.open(file("second.db")));
    EXPECT_EQ("", host.status);
    EXPECT_EQ(file("second.db"), controller.session().path());
}

// The progress window is down while the user answers a dialog (save as, the question, the open
// dialog), and comes back for the work after it.
TEST_F(StoryControllerTest, NoDialogIsShownUnderTheProgressWindow)
{
    writeStory(file("other.db"), "别的");
    controller.startNew(*block("山河")); // the save dialog is cancelled: no file
    host.progressSteps.clear();
    host.openPath = file("other.db");
    controller.openWithDialog();
    EXPECT_TRUE(logHolds(host, "ask save 山河.db"));
    EXPECT_TRUE(logHolds(host, "ask open"));
    EXPECT_EQ(0, host.dialogsUnderProgress);
    EXPECT_EQ(G("别的"), controller.session().data().title.str());
    // The opening itself shows its progress again.
    const std::vector<int> opening = { 0, 50, 90, 95, 100 };
    ASSERT_GE(host.progressSteps.size(), opening.size());
    EXPECT_EQ(opening, std::vector<int>(host.progressSteps.end() - 5, host.progressSteps.end()));

    // Save with progress on a story without a file asks for one.
    controller.startNew(*block("新书"));
    host.savePath = file("new.db");
    controller.saveAll();
    EXPECT_EQ(file("new.db"), controller.session().path());
    EXPECT_EQ(0, host.dialogsUnderProgress);
    EXPECT_EQ(100, host.progressSteps.back());
}

// A story the user may not write is shown as read-only; its next save asks for another file.
TEST_F(StoryControllerTest, AReadOnlyStoryIsShownSoAndSavesToAnotherFile)
{
    writeStory(file("locked.db"), "锁住");
    ASSERT_EQ(0, ::chmod(file("locked.db").c_str(), 0444));
    ASSERT_TRUE(controller.open(file("locked.db")));
    EXPECT_TRUE(host.readOnlyShown);
    EXPECT_FALSE(controller.maySaveChanges());

    host.savePath = file("copy.db");
    host.log.clear();
    controller.session().markChanged();
    EXPECT_TRUE(controller.save());
    EXPECT_TRUE(logHolds(host, "ask save 锁住.db"));
    EXPECT_FALSE(host.readOnlyShown);
    EXPECT_EQ(file("copy.db"), controller.session().path());
    EXPECT_TRUE(controller.maySaveChanges());
}

// Export: a text that cannot be stored stops it before anything is asked; without a file the
// user is told to save first.
TEST_F(StoryControllerTest, ExportNeedsTheTypedTextAndAFile)
{
    controller.startNew(*block("山河"));
    host.log.clear();
    host.textStorable = false;
    controller.exportChapters();
    EXPECT_EQ((std::vector<std::string> { "commit" }), host.log);
    EXPECT_TRUE(host.messages.empty());

    host.textStorable = true;
    controller.exportChapters();
    ASSERT_EQ(1u, host.messages.size());
    EXPECT_EQ("作品还没有保存到文件，请先保存作品再输出章节", host.messages.front());
    EXPECT_FALSE(logHolds(host, "ask folder"));

    host.savePath = file("story.db");
    ASSERT_TRUE(controller.save(true));
    host.log.clear();
    host.exportFolder = file("out");
    fs::create_directory(host.exportFolder);
    controller.exportChapters();
    EXPECT_TRUE(logHolds(host, "ask folder"));
    EXPECT_EQ(1u, host.messages.size());
}

// Close commits the typed text, saves what changed and announces the story's end.
TEST_F(StoryControllerTest, CloseCommitsSavesAndAnnouncesTheEnd)
{
    host.savePath = file("story.db");
    controller.startNew(*block("山河"));
    controller.session().data().parts[0].text.assign(G("序"));
    controller.session().markChanged();
    host.log.clear();
    controller.close();
    const std::vector<std::string> expected
        = { "commit", "changes", "saved", "remember " + file("story.db"), "closing" };
    EXPECT_EQ(expected, host.log);
    CStory reader;
    ASSERT_EQ(0, reader.LoadStory(file("story.db")));
    EXPECT_EQ(G("序"), reader.Data().parts[0].text.str());
}

// A failed save says so in the status and in a message, and keeps the story to save again.
TEST_F(StoryControllerTest, AFailedSaveIsShownAndReported)
{
    host.savePath = file("story.db");
    controller.startNew(*block("山河"));
    controller.session().story().SetPath(file("no/such/folder/story.db"));
    controller.session().markChanged();
    host.messages.clear();
    EXPECT_FALSE(controller.save(true));
    EXPECT_EQ(0u, host.status.find("保存失败 ")) << host.status;
    ASSERT_EQ(1u, host.messages.size());
    EXPECT_NE(std::string::npos, host.messages.front().find("no/such/folder"))
        << host.messages.front();
    EXPECT_TRUE(controller.session().dirty());
}

// On the worker thread a save first says it runs; what it finished is shown when collected.
TEST_F(StoryControllerTest, ABackgroundSaveIsShownRunningThenDone)
{
    FakeHost worker;
    StoryController background(worker, true);
    worker.savePath = file("story.db");
    background.startNew(*block("山河"));
    ASSERT_EQ(file("story.db"), background.session().path());

    background.session().data().parts[0].text.assign(G("序"));
    background.session().markChanged();
    worker.log.clear();
    EXPECT_TRUE(background.save());
    EXPECT_EQ("正在保存…", worker.status);
    EXPECT_FALSE(logHolds(worker, "saved"));

    background.session().finishSaves();
    background.collect();
    EXPECT_EQ(0u, worker.status.find("已保存 ")) << worker.status;
    EXPECT_TRUE(logHolds(worker, "saved"));
    EXPECT_TRUE(worker.messages.empty());
    background.close();
}
