// A chapter's new text and the earlier version it replaces commit in one transaction: a program
// killed between the two writes leaves neither.

#include <csignal>

#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "panel/core/chapterhistory.h"
#include "tests/panel/core/storyfolder.h"

namespace {

class OneStepTest : public StoryFolderTest { };

TEST_F(OneStepTest, AKillBetweenAVersionAndItsTextLeavesNeither)
{
    const std::string key = story.Data().parts[0].chapters[0].key.str();
    ASSERT_EQ(ChapterHistory::SaveChapterText(story, key, G("一稿")), 0);
    ASSERT_EQ(ChapterHistory::SaveChapterText(story, key, G("二稿")), 0);
    const std::string path = story.Path();
    ReopenDevice();

    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        CStory writer;
        if (writer.LoadStory(path) != 0)
            ::_exit(1);
        // Asked once the version is written, before the text is: the program dies there.
        ChapterHistory::SaveChapterTexts(writer, { { key, G("三稿") } }, false, [] {
            ::raise(SIGKILL);
            return true;
        });
        ::_exit(2);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "exit " << WEXITSTATUS(status);

    CStory reader;
    ASSERT_EQ(reader.LoadStory(path), 0);
    std::string text;
    ASSERT_EQ(reader.LoadChapterText(key, text), 0);
    EXPECT_EQ(text, G("二稿"));
    ChapterHistory history(path);
    std::vector<ChapterHistory::Version> versions;
    ASSERT_EQ(history.List(key, versions), 0);
    ASSERT_EQ(versions.size(), 1u) << "the version of the text that was not replaced is gone too";
    EXPECT_EQ(versions[0].text, G("一稿"));
    ReopenDevice();
}

} // namespace
