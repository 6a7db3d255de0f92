/*
 * Damages one stored version of a chapter on the disk and checks what the story command does when
 * asked to show, list or restore it. The test saves one large and two small texts in turn, then
 * zeroes an overflow page in the history file. The last part repeats the reading commands under
 * valgrind where it is installed.
 */
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/common/storycommand.h"
#include "tests/common/tempdir.h"

namespace {

// Zeroes the first overflow page of a Berkeley DB file of 8 KB pages.
bool ZeroFirstOverflowPage(const std::string& path)
{
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    std::string page(8192, '\0');
    // The search starts at the second page, as the first holds the file's metadata. Byte 25 of a
    // page is its type, and 7 marks an overflow page.
    for (std::streamoff at = 8192; file.seekg(at) && file.read(page.data(), page.size());
         at += 8192) {
        if (page[25] != 7)
            continue;
        file.clear();
        // Reading has moved the position past the page, so it must go back to overwrite that same
        // page.
        file.seekp(at);
        return bool(file.write(std::string(8192, '\0').data(), 8192));
    }
    return false;
}

} // namespace

// A version of the history whose overflow page was zeroed is reported by its number and never
// printed; the library is never asked for it, so nothing uninitialised is read.
TEST(DamagedHistoryTest, AZeroedPageIsReportedByItsVersionAndNeverShown)
{
    TempDir dir;
    const auto run = [&](const std::vector<std::string>& args) {
        return RunStoryCommand(VELMORA_STORY_COMMAND, dir.path(), args);
    };
    ASSERT_EQ(0, run({ "new", "s.db", "--title", "长篇", "--parts", "1", "--chapters", "1" }).code);
    // 6000 characters take 12000 bytes in GBK and 18000 in UTF-8, more than a page of 8192 either
    // way, so this text needs overflow pages while the one-character texts do not.
    std::string large;
    for (int i = 0; i < 6000; ++i)
        large += "甲";
    WriteTextFile(dir.file("a.txt"), large);
    WriteTextFile(dir.file("b.txt"), "乙");
    WriteTextFile(dir.file("c.txt"), "丙");
    for (const char* text : { "a.txt", "b.txt", "c.txt" })
        ASSERT_EQ(0, run({ "text", "s.db", "第0部第0章", "--set", text }).code);
    ASSERT_TRUE(ZeroFirstOverflowPage(dir.file("s.db.history")));

    const CommandResult shown = run({ "history", "s.db", "第0部第0章", "--show", "1" });
    EXPECT_EQ(1, shown.code);
    EXPECT_EQ("", shown.out);
    EXPECT_NE(std::string::npos, shown.err.find("版本 1 ")) << shown.err;
    EXPECT_NE(std::string::npos, shown.err.find("已损坏")) << shown.err;
    const CommandResult listed = run({ "history", "s.db", "第0部第0章" });
    EXPECT_EQ(1, listed.code);
    EXPECT_EQ(0u, listed.out.find("2  ")) << listed.out << " (version 1 is not listed)";
    EXPECT_NE(std::string::npos, listed.err.find("没有列出的版本：1")) << listed.err;
    EXPECT_EQ(1, run({ "history", "s.db", "第0部第0章", "--restore", "1" }).code);
    EXPECT_EQ("丙", run({ "text", "s.db", "第0部第0章" }).out);

    if (std::system("command -v valgrind >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "no valgrind";
    for (const std::vector<std::string>& args :
        { std::vector<std::string> { "history", "s.db", "第0部第0章", "--show", "1" },
            std::vector<std::string> { "history", "s.db", "第0部第0章" } }) {
        // The command's own failure gives 1 and a memory error found by valgrind gives 99, so
        // expecting 1 checks both.
        std::vector<std::string> checked { "-q", "--error-exitcode=99", VELMORA_STORY_COMMAND };
        checked.insert(checked.end(), args.begin(), args.end());
        const CommandResult result = RunStoryCommand("valgrind", dir.path(), checked);
        EXPECT_EQ(1, result.code) << result.err;
    }
}
