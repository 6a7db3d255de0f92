/*
 * Checks that chapters with text are exported as one file each, with their bytes unchanged, and
 * that the file names suit other file systems. The fixture saves a story of four parts with three
 * chapters each; tests mark chapters as having text, export them and read the files back. The path
 * tests need no story and call the naming functions directly.
 */
#include <filesystem>
#include <fstream>
#include <set>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "panel/core/portablefilename.h"
#include "panel/core/storyexport.h"
#include "story/newstorybuilder.h"
#include "story/story.h"
#include "tests/common/storytestutil.h"
#include "tests/common/tempdir.h"

namespace fs = std::filesystem;

namespace {

class StoryExportTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = m_dir.path();
        ASSERT_FALSE(folder.empty());
        NewStoryAnswers answers;
        answers.parts = 4;
        answers.chaptersPerPart = 3;
        NewStoryBuilder::Build(answers, story.Data());
        story.SetPath(folder + "/story.db");
        ASSERT_EQ(story.SaveStory(), 0);
    }

    void StoreText(int part, int chapter, const std::string& text)
    {
        // Both steps are needed: the export picks chapters by the hasText mark and reads the text
        // by key. Part and chapter count from 0 here but from 1 in file names, so (1, 2) becomes
        // 第2部第3章.txt.
        StoryChapter& target = story.Data().parts[part].chapters[chapter];
        target.hasText = 1;
        ASSERT_EQ(story.SaveChapterText(target.key.view(), text), 0);
    }

    TempDir m_dir;
    std::string folder;
    CStory story;
};

TEST_F(StoryExportTest, WritesEachChapterWithTextUnchanged)
{
    const std::string text = G("第一行\r\n第二行\r\n");
    StoreText(1, 2, text);
    story.Data().parts[2].chapters[0].name.assign("A B");
    story.Data().parts[2].chapters[0].hasText = 1; // marked, but no record: damaged
    std::vector<int> progress;
    const int files = StoryExport::ExportChapters(
        story, folder + "\\out", [&](int p) { progress.push_back(p); });
    EXPECT_EQ(files, 0) << "the folder does not exist yet";

    fs::create_directory(folder + "/out");
    // Drops whatever the failed call reported, so that only the second export is compared.
    progress.clear();
    std::vector<std::string> damaged;
    EXPECT_EQ(StoryExport::ExportChapters(
                  story, folder + "/out", [&](int p) { progress.push_back(p); }, &damaged),
        1);
    // Four parts make steps of 100 / 4 = 25.
    EXPECT_EQ(progress, (std::vector<int> { 0, 0, 25, 50, 75, 100 }));
    EXPECT_EQ(ReadTextFile(folder + "/out/第2部第3章.txt"), text);
    EXPECT_EQ(damaged.size(), 1u) << "named, never an empty file";
    EXPECT_FALSE(fs::exists(folder + "/out/第3部A_B.txt"));
    // Counting the files also catches a stray one under an unexpected name.
    int count = 0;
    for (const auto& entry : fs::directory_iterator(folder + "/out"))
        count += entry.is_regular_file();
    EXPECT_EQ(count, 1);
}

TEST_F(StoryExportTest, ChaptersSharingANameKeepTheirOwnFiles)
{
    StoreText(0, 0, "first");
    StoreText(0, 1, "second");
    StoreText(0, 2, "third");
    // Only the names change; the keys stay, so each text is still found. Files are numbered in
    // chapter order: plain, (2), (3).
    for (int j = 0; j < 3; ++j)
        story.Data().parts[0].chapters[j].name.assign("same");
    EXPECT_EQ(StoryExport::ExportChapters(story, folder), 3);
    EXPECT_EQ(ReadTextFile(folder + "/第1部same.txt"), "first");
    EXPECT_EQ(ReadTextFile(folder + "/第1部same(2).txt"), "second");
    EXPECT_EQ(ReadTextFile(folder + "/第1部same(3).txt"), "third");
}

TEST_F(StoryExportTest, ExportedFilesFollowTheUmask)
{
    StoreText(0, 0, "text");
    fs::create_directory(folder + "/out");
    for (const mode_t mask : { 077, 022, 002 }) {
        // The umask belongs to the whole process, so it is put back before any assertion can leave
        // the test.
        const mode_t previous = umask(mask);
        const int files = StoryExport::ExportChapters(story, folder + "/out", [](int) {});
        umask(previous);
        ASSERT_EQ(files, 1);
        struct stat info { };
        int found = 0;
        for (const auto& entry : fs::directory_iterator(folder + "/out")) {
            ASSERT_EQ(::stat(entry.path().c_str(), &info), 0);
            // 077 gives 0600, 022 gives 0644 and 002 gives 0664. The later rounds write to the
            // same name, so a file already there must not keep its old mode.
            EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask) << "umask " << std::oct << mask;
            ++found;
        }
        EXPECT_EQ(found, 1);
    }
}

// Every chapter that gets no file is named; the texts come from the writer's source.
TEST_F(StoryExportTest, NamesEveryChapterNotWritten)
{
    // The file holds "stored" but the source answers "held", so the exported text shows which of
    // the two was used.
    StoreText(0, 0, "stored");
    story.Data().parts[0].chapters[1].hasText = 1;
    story.Data().parts[1].chapters[2].hasText = 1;
    story.Data().parts[1].chapters[2].name.assign(G("尾 声"));
    const std::string out = folder + "/my out";
    fs::create_directory(out);
    // Keys count from 0 and names from 1: the key 第0部第1章 that fails here is reported as 第1部第2章.
    const StoryExport::TextSource texts = [](std::string_view key, std::string& text) {
        if (key == G("第0部第1章"))
            return false; // could not be read
        text = key == G("第0部第0章") ? "held" : "tail";
        return true;
    };
    StoryExport::Result result = StoryExport::Export(story.Data(), out, texts);
    EXPECT_EQ(result.written, 2);
    EXPECT_EQ(result.failed, std::vector<std::string> { "第1部第2章" });
    EXPECT_EQ(ReadTextFile(out + "/第1部第1章.txt"), "held");
    EXPECT_EQ(ReadTextFile(out + "/第2部尾_声.txt"), "tail");

    result = StoryExport::Export(story.Data(), folder + "/missing", texts);
    EXPECT_EQ(result.written, 0);
    // With no folder, all three marked chapters fail. They are listed under their own names, so 尾
    // 声 keeps the space that its file name would lose.
    EXPECT_EQ(
        result.failed, (std::vector<std::string> { "第1部第1章", "第1部第2章", "第2部尾 声" }));
}

TEST(StoryExportPath, NamesFollowThePatternWithSpacesAndSlashesReplaced)
{
    // Backslashes become slashes, and the result ends in exactly one slash whether or not the
    // input had one.
    EXPECT_EQ(StoryExport::NormaliseFolder("D:\\书"), "D:/书/");
    EXPECT_EQ(StoryExport::NormaliseFolder("/tmp/书/"), "/tmp/书/");
    EXPECT_EQ(StoryExport::ChapterFilePath("D:/书/", 2, G("第3章")), "D:/书/第2部第3章.txt");
    // The folder is the user's: only the chapter's own name loses its spaces.
    EXPECT_EQ(StoryExport::ChapterFilePath("/my books/", 1, "A B"), "/my books/第1部A_B.txt");
    EXPECT_EQ(StoryExport::ChapterFilePath("/out/", 1, "../../etc"), "/out/第1部.._.._etc.txt");
}

// Names a story brings may hold anything; each file must be one a FAT or NTFS stick can take.
TEST(StoryExportPath, HostileNamesBecomePortableFileNames)
{
    struct Case {
        const char* name;
        std::string chapterGbk;
        std::string file;
    };
    // Names arrive in GBK and leave in UTF-8. They must be decoded before reserved characters are
    // replaced, or the trail bytes would be taken for "\" and "|". Of an escape sequence only the
    // control byte goes, so "[31m" stays; half a character becomes U+FFFD.
    const Case cases[] = {
        { "control characters removed", "a\x01\x1b[31m\n\r", "第1部a[31m.txt" },
        { "reserved characters", "a\\b:c*d?e\"f<g>h|i/j", "第1部a_b_c_d_e_f_g_h_i_j.txt" },
        { "trailing dots", "end...", "第1部end.txt" },
        // 昞 is 95 5C and 亅 81 7C in GBK: their trail bytes are "\" and "|".
        { "GBK trail bytes that look like reserved ASCII", "\x95\x5C\x81\x7C", "第1部昞亅.txt" },
        { "a cut half character", "\xD6", "第1部\xEF\xBF\xBD.txt" },
    };
    for (const Case& test : cases)
        EXPECT_EQ(StoryExport::ChapterFilePath("/out/", 1, test.chapterGbk), "/out/" + test.file)
            << test.name;

    struct Stem {
        const char* stem;
        const char* file;
    };
    // Device names are matched in any letter case, up to the first dot and after trailing spaces
    // are dropped, but only as whole words: CONSOLE passes. A stem trimmed to nothing becomes "_".
    // Unlike in chapter names, inner spaces stay. The split literal keeps the digit 1 out of the
    // \x9B escape.
    const Stem stems[] = {
        { "CON", "_CON.txt" },
        { "nul", "_nul.txt" },
        { "Com1", "_Com1.txt" },
        { "lpt9.part", "_lpt9.part.txt" },
        { "aux ", "_aux.txt" },
        { "COM0", "COM0.txt" },
        { "CONSOLE", "CONSOLE.txt" },
        { "...", "_.txt" },
        { "\xC2\x9B"
          "1m",
            "1m.txt" }, // U+009B, the one-byte CSI of some terminals
        { "长篇: 下", "长篇_ 下.txt" },
    };
    for (const Stem& test : stems)
        EXPECT_EQ(PortableFileName::Of(test.stem, ".txt"), test.file) << test.stem;
}

TEST(StoryExportPath, NamesThatMeetOnAStickGetNumbers)
{
    // The set carries the names taken from call to call, and they are compared without regard to
    // case: the second A meets both the first A and a(2), so it gets (3). The number goes before
    // the extension.
    std::set<std::string> used;
    EXPECT_EQ(PortableFileName::Unused("/o/第1部A.txt", ".txt", used), "/o/第1部A.txt");
    EXPECT_EQ(PortableFileName::Unused("/o/第1部a.txt", ".txt", used), "/o/第1部a(2).txt");
    EXPECT_EQ(PortableFileName::Unused("/o/第1部A.txt", ".txt", used), "/o/第1部A(3).txt");
}

} // namespace
