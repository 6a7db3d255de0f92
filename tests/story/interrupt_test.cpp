// A story-wide step stopped by Ctrl+C, SIGTERM or a kill at any moment leaves all of it or none,
// and the same command works when tried again.

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/common/storycommand.h"
#include "tests/common/tempdir.h"

namespace fs = std::filesystem;

namespace {

// name becomes the suffix of the test's name, so it may hold only letters, digits and underscores.
// signal is text placed after "kill -", either a name such as INT or a number.
struct StopCase {
    std::string name;
    std::vector<std::string> args;
    const char* signal;
};

// Each of the 300 lines in a chapter holds 雨 once and starts with two spaces, so 60 chapters give
// 18,000 lines that both replace and format must change. The work has to be long enough to have a
// middle.
std::string Manuscript(const std::string& heading, int chapters)
{
    std::string text;
    for (int chapter = 1; chapter <= chapters; ++chapter) {
        text += "第" + std::to_string(chapter) + "章 " + heading + "\n";
        for (int line = 0; line < 300; ++line)
            text += "  雨下了一整天。\n";
    }
    return text;
}

class InterruptTest : public ::testing::TestWithParam<StopCase> {
protected:
    CommandResult Run(const std::vector<std::string>& args)
    {
        return RunStoryCommand(VELMORA_STORY_COMMAND, m_dir.path(), args);
    }

    // Counts line feeds, so a last line without one is not included. With info --keys this is the
    // number of chapters, with find the number of hits.
    int Lines(const std::vector<std::string>& args)
    {
        const std::string out = Run(args).out;
        return static_cast<int>(std::count(out.begin(), out.end(), '\n'));
    }

    // Runs args in the background and sends the signal after delay milliseconds.
    void RunAndStop(const std::vector<std::string>& args, const char* signal, int delay)
    {
        std::string command = "cd '" + m_dir.path() + "' && VELMORA_HOME='" + m_dir.path()
            + "/home' '" + VELMORA_STORY_COMMAND + "'";
        // Single quotes keep an argument with spaces whole, so an argument must not hold a single
        // quote itself.
        for (const std::string& arg : args)
            command += " '" + arg + "'";
        command += " >/dev/null 2>&1 & pid=$!; sleep " + std::to_string(delay / 1000.0) + "; kill -"
            + signal + " $pid 2>/dev/null; wait $pid; exit 0";
        ASSERT_EQ(std::system(("bash -c \"" + command + "\"").c_str()), 0);
    }

    TempDir m_dir;
};

TEST_P(InterruptTest, LeavesAllOrNothingAndARetryWorks)
{
    const StopCase& param = GetParam();
    std::ofstream(fs::path(m_dir.path()) / "first.txt") << Manuscript("旧", 60);
    std::ofstream(fs::path(m_dir.path()) / "more.txt") << Manuscript("新", 60);
    ASSERT_EQ(Run({ "import", "s.db", "first.txt" }).code, 0);
    // Both counts are taken from the finished first import and serve as the "nothing happened"
    // state for the attempts below.
    const int chapters = Lines({ "info", "s.db", "--keys" });
    const int rain = Lines({ "find", "s.db", "雨" });
    ASSERT_EQ(chapters, 60);
    // The fixed seed repeats the same delays on each run with the same standard library, so a
    // failure can be reproduced.
    std::mt19937 random(12345);
    for (int attempt = 0; attempt < 4; ++attempt) {
        RunAndStop(param.args, param.signal, std::uniform_int_distribution<int>(5, 250)(random));
        const CommandResult info = Run({ "info", "s.db", "--keys" });
        ASSERT_EQ(info.code, 0) << info.err;
        const int nowChapters = Lines({ "info", "s.db", "--keys" });
        const int nowRain = Lines({ "find", "s.db", "雨" });
        if (param.args[0] == "import") {
            // An import that completes adds its 60 chapters again on each attempt, so the growth
            // may be 0, 60, 120 and so on. A remainder would be part of a manuscript.
            EXPECT_EQ((nowChapters - chapters) % 60, 0) << nowChapters;
        } else if (param.args[0] == "replace") {
            EXPECT_TRUE(nowRain == rain || nowRain == 0) << nowRain << " of " << rain;
            // Once the replacement has gone through, no 雨 is left and further attempts would have
            // nothing to change.
            if (nowRain == 0)
                break;
        } else {
            // format takes the two spaces off every line of every chapter, or of none.
            const int indented = Lines({ "find", "s.db", "  雨" });
            EXPECT_TRUE(indented == rain || indented == 0) << indented << " of " << rain;
            if (indented == 0)
                break;
        }
        EXPECT_FALSE(fs::exists(fs::path(m_dir.path()) / "s.db.journal"))
            << "a reader recovered it";
    }
    // The retry must return 0 in either state, also when an earlier attempt already did all the
    // work.
    EXPECT_EQ(Run(param.args).code, 0);
    EXPECT_EQ(Run({ "info", "s.db" }).code, 0);
}

INSTANTIATE_TEST_SUITE_P(Steps, InterruptTest,
    ::testing::Values(StopCase { "ReplaceCtrlC", { "replace", "s.db", "雨", "雪" }, "INT" },
        StopCase { "ReplaceKilled", { "replace", "s.db", "雨", "雪" }, "9" },
        StopCase { "FormatTerm", { "format", "s.db" }, "TERM" },
        StopCase { "FormatKilled", { "format", "s.db" }, "9" },
        StopCase { "ImportCtrlC", { "import", "s.db", "more.txt" }, "INT" },
        StopCase { "ImportKilled", { "import", "s.db", "more.txt" }, "9" }),
    [](const ::testing::TestParamInfo<StopCase>& row) { return row.param.name; });

} // namespace
