/*
 * Checks what the story command produces for publishing by exporting, importing and word-checking
 * a small story, and by comparing results with outside tools where these are installed. The
 * fixture gives text to two chapters and leaves others empty, which the file counts and the empty
 * check result depend on. Texts pass through a scratch file into the story, and shell output comes
 * back through another, so both are overwritten from call to call. Checks that need pandoc or
 * OpenCC are left out on machines without them.
 */
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "story/gbkcodec.h"
#include "tests/common/storycommand.h"

namespace fs = std::filesystem;

namespace {

// The shell's own lookup exits with 0 when the program is found; its output is discarded so that
// the test log stays readable.
bool Have(const char* program)
{
    return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

// velmora-story's publishing side: Word files, Traditional variants, metadata, the word check.
class PublishCommandsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = m_dir.path();
        ASSERT_FALSE(folder.empty());
        ASSERT_EQ(
            Run({ "new", "s.db", "--title", "长篇", "--parts", "2", "--chapters", "2" }).code, 0);
        // The first line is indented with two full-width spaces and the second is not, which lets
        // the tests see what export, import and column counting do with an indent.
        SetText("第0部第0章", "　　吃面条，里面。\n斗十千，软件。\n");
        SetText("第1部第1章", "乙部：头发。\n");
        fs::create_directory(folder / "out");
    }

    CommandResult Run(const std::vector<std::string>& args)
    {
        return RunStoryCommand(VELMORA_STORY_COMMAND, folder, args);
    }
    void Write(const std::string& name, const std::string& bytes)
    {
        std::ofstream(folder / name, std::ios::binary) << bytes;
    }
    // A failed assertion leaves just this helper, but gtest still skips the test body when it
    // happened during SetUp.
    void SetText(const std::string& key, const std::string& text)
    {
        Write("text.txt", text);
        ASSERT_EQ(Run({ "text", "s.db", key, "--set", "text.txt" }).code, 0);
    }
    // What a shell command run in the folder printed.
    std::string Shell(const std::string& command)
    {
        // The exit status is not looked at: a failing tool shows up as output that differs from
        // the expected text.
        std::system(("cd '" + folder.string() + "' && " + command + " >shell.out").c_str());
        return ReadTextFile(folder / "shell.out");
    }

    TempDir m_dir;
    fs::path folder;
};

TEST_F(PublishCommandsTest, WordFilesGoOutAndComeBackIn)
{
    const CommandResult chapters = Run({ "export", "s.db", "out", "--format", "docx" });
    ASSERT_EQ(chapters.code, 0) << chapters.err;
    // The chapters without text get no file.
    EXPECT_EQ(chapters.out, "2 files\n");
    EXPECT_TRUE(fs::exists(folder / "out/第1部第1章.docx"));
    const CommandResult book
        = Run({ "export", "s.db", "out", "--format", "docx", "--single", "--part", "2" });
    ASSERT_EQ(book.code, 0) << book.err;
    EXPECT_EQ(book.out, "out/长篇-第2部.docx\n");
    if (Have("pandoc")) {
        // Wrapping is turned off so that pandoc does not fold lines. The indent is absent from its
        // text, so the export did not carry it as characters.
        EXPECT_EQ(Shell("pandoc -f docx -t plain --wrap=none out/第1部第1章.docx"),
            "第1章\n\n吃面条，里面。\n\n斗十千，软件。\n");
        EXPECT_EQ(Shell("pandoc -f docx -t plain --wrap=none 'out/长篇-第2部.docx'"),
            "第2部\n\n第2章\n\n乙部：头发。\n");
    }

    ASSERT_EQ(Run({ "export", "s.db", "out", "--format", "docx", "--single" }).code, 0);
    const CommandResult imported
        = Run({ "import", "copy.db", "out/长篇.docx", "--title", "副本书" });
    ASSERT_EQ(imported.code, 0) << imported.err;
    // Counts include punctuation but not the indent or line breaks: 7 + 7 = 14 for the first
    // chapter and 6 for the second. Chapters from both parts land in part 1.
    EXPECT_EQ(imported.out,
        "encoding: DOCX\n1  第1章  14\n2  第2章  6\n2 chapters imported into part 1\n");
    EXPECT_NE(Run({ "info", "copy.db" }).out.find("title: 副本书\n"), std::string::npos);
    // The import indents both paragraphs, also the one that had no indent before, joins them with
    // CRLF and leaves no break at the end.
    EXPECT_EQ(
        Run({ "text", "copy.db", "第0部第0章" }).out, "　　吃面条，里面。\r\n　　斗十千，软件。");

    EXPECT_EQ(Run({ "import", "s.db", "out/长篇.docx", "--title", "别名" }).code, 2)
        << "--title names a new story only";
    Write("bad.docx", "not a zip");
    const CommandResult bad = Run({ "import", "bad.db", "bad.docx" });
    EXPECT_EQ(bad.code, 1);
    EXPECT_NE(bad.err.find("不是 Word 文档"), std::string::npos) << bad.err;
    // A refused document must not leave a half-made story behind.
    EXPECT_FALSE(fs::exists(folder / "bad.db"));
}

// Each variant's export is byte for byte what OpenCC's own command makes of the same text.
TEST_F(PublishCommandsTest, VariantsConvertAsOpenccDoes)
{
    if (!Have("opencc"))
        GTEST_SKIP() << "opencc is not installed";
    ASSERT_EQ(Run({ "export", "s.db", "out", "--single" }).code, 0);
    // Moved away because the exports in the loop write to the same file name; this copy stays as
    // OpenCC's input.
    fs::rename(folder / "out/长篇.txt", folder / "simplified.txt");
    // Each line of the book as OpenCC reads it; the file keeps the story's own title.
    for (const auto& [variant, config] : std::vector<std::pair<std::string, std::string>> {
             { "", "s2t" }, { "tw", "s2tw" }, { "twp", "s2twp" }, { "hk", "s2hk" } }) {
        std::vector<std::string> args = { "export", "s.db", "out", "--single", "--traditional" };
        // An empty variant stands for the option left out, which is expected to match the plain
        // s2t conversion.
        if (!variant.empty())
            args.insert(args.end(), { "--variant", variant });
        const CommandResult exported = Run(args);
        ASSERT_EQ(exported.code, 0) << exported.err;
        EXPECT_EQ(ReadTextFile(folder / "out/长篇.txt"),
            Shell("opencc -c " + config + ".json -i simplified.txt"))
            << config;
    }

    // A Taiwan manuscript comes in as Simplified the way tw2s reads it.
    Write("tw.txt", "第一章 開始\n吃麵條，裡面。軟體。\n");
    const std::string expected = Shell("opencc -c tw2s.json -i tw.txt");
    const CommandResult imported
        = Run({ "import", "tw.db", "tw.txt", "--simplified", "--variant", "tw" });
    ASSERT_EQ(imported.code, 0) << imported.err;
    // OpenCC's output still has the chapter heading, so the comparison starts after its first line
    // break. The stored text has no final break, hence the one added.
    EXPECT_EQ(Run({ "text", "tw.db", "第0部第0章" }).out + "\n",
        expected.substr(expected.find('\n') + 1));

    // Wrong usage in turn: a variant without --traditional, an unknown variant, an author for a
    // plain text export, and a variant without --simplified.
    for (const std::vector<std::string>& wrong :
        { std::vector<std::string> { "export", "s.db", "out", "--single", "--variant", "tw" },
            { "export", "s.db", "out", "--single", "--traditional", "--variant", "cn" },
            { "export", "s.db", "out", "--single", "--author", "某" },
            { "import", "x.db", "tw.txt", "--variant", "hk" } })
        EXPECT_EQ(Run(wrong).code, 2) << wrong[3];
}

TEST_F(PublishCommandsTest, EpubCarriesItsAuthorAndCover)
{
    // The length is given because the bytes contain zeros, at which a plain C string would end.
    // The literal is broken before "c" and "B" since both are hex digits and would be taken into
    // the escape before them.
    const std::string png = std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x06"
                                        "\0\0\0\x1F\x15\xC4\x89\0\0\0\rIDATx\x9C"
                                        "c\0\x01\0\0\x05\0\x01\r\n-\xB4\0\0\0\0IEND\xAE"
                                        "B`\x82",
        67);
    Write("cover.png", png);
    const CommandResult made = Run({ "export", "s.db", "out", "--format", "epub", "--author",
        "某作者", "--cover", "cover.png" });
    ASSERT_EQ(made.code, 0) << made.err;
    if (Have("pandoc")) {
        EXPECT_NE(Shell("pandoc -f epub -t markdown -s out/长篇.epub").find("author: 某作者"),
            std::string::npos);
    }
    // The file keeps its .png name, so the refusal has to come from the content.
    Write("cover.png", "GIF");
    const CommandResult refused
        = Run({ "export", "s.db", "out", "--format", "epub", "--cover", "cover.png" });
    EXPECT_EQ(refused.code, 1);
    EXPECT_NE(refused.err.find("不是 PNG、JPEG 或 GIF 格式"), std::string::npos) << refused.err;
}

TEST_F(PublishCommandsTest, CheckListsEveryHitAndExitsZero)
{
    Write("words.txt", "# 示例\n面条\n软件\n斗十千，软\n");
    const CommandResult all = Run({ "check", "s.db", "--words", "words.txt" });
    ASSERT_EQ(all.code, 0) << all.err;
    EXPECT_EQ(all.out,
        "第0部第0章\t1:4\t面条\t第1章\n"
        "第0部第0章\t2:1\t斗十千，软\t第1章\n"
        "第0部第0章\t2:5\t软件\t第1章\n");

    // The user's own list counts with the lists given; a key checks one chapter.
    fs::create_directories(folder / "home");
    Write("home/words.txt", "头发\n");
    // With no list on the command line, the one in the home folder is enough.
    EXPECT_EQ(Run({ "check", "s.db", "第1部第1章" }).out, "第1部第1章\t1:4\t头发\t第2章\n");
    EXPECT_EQ(Run({ "check", "s.db", "--words", "words.txt", "第1部第1章" }).out,
        "第1部第1章\t1:4\t头发\t第2章\n");
    const CommandResult none = Run({ "check", "s.db", "第0部第1章" });
    EXPECT_EQ(none.code, 0);
    EXPECT_TRUE(none.out.empty());

    EXPECT_EQ(Run({ "check", "s.db", "无此章" }).code, 1);
    EXPECT_EQ(Run({ "check", "s.db", "--words", "missing.txt" }).code, 1);
    // Has to follow the checks that use this list; now no list is left at all, which is an error
    // rather than an empty result.
    fs::remove(folder / "home/words.txt");
    const CommandResult noList = Run({ "check", "s.db" });
    EXPECT_EQ(noList.code, 1);
    EXPECT_NE(noList.err.find("words.txt"), std::string::npos) << noList.err;
    EXPECT_EQ(Run({ "check" }).code, 2);
}

} // namespace
