/*
 * Exports a small story as one text file, Markdown, EPUB and a file per chapter, and compares what
 * was written byte for byte or through epubcheck. The story holds its text in GBK with CR LF line
 * ends, while the expected output is UTF-8 with plain line feeds. The fixture gives three of the
 * six chapters a text and leaves the others empty, so each format also has to pass over chapters
 * without one.
 */
#include <regex>

#include <sys/stat.h>

#include <gtest/gtest.h>
#include <zip.h>

#include "panel/core/bookexport.h"
#include "panel/core/epubwriter.h"
#include "panel/core/storybackup.h"
#include "tests/panel/core/storyfolder.h"

namespace fs = std::filesystem;

namespace {

// The texts are chosen for their edges: blank lines between and after paragraphs, characters that
// are markup in XML, and a chapter name with a space.
class BookExportTest : public StoryFolderTest {
protected:
    // The base goes first, since the folder and the story used here come from it.
    void SetUp() override
    {
        StoryFolderTest::SetUp();
        out = folder + "/out";
        fs::create_directory(out);
        StoreText(0, 0, G("　　第一段。\r\n\r\n　　第二段<b>&\"。\r\n\r\n"));
        StoreText(0, 2, G("　　简体字的国家。"));
        StoreText(1, 1, G("乙部正文"));
        story.Data().parts[1].chapters[1].name.assign(G("终章 归来"));
    }

    // The entries of a zip file by name.
    static std::map<std::string, std::string> Unzip(const std::string& path)
    {
        std::map<std::string, std::string> entries;
        int code = 0;
        zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
        // An archive that cannot be opened gives an empty map, so the caller's check for an entry
        // fails instead of the test crashing.
        if (!archive)
            return entries;
        for (zip_int64_t i = 0; i < zip_get_num_entries(archive, 0); ++i) {
            zip_stat_t info;
            zip_stat_index(archive, i, 0, &info);
            // info.size is the uncompressed size, so one read can take the whole entry.
            std::string data(info.size, '\0');
            zip_file_t* file = zip_fopen_index(archive, i, 0);
            zip_fread(file, data.data(), info.size);
            zip_fclose(file);
            entries[info.name] = data;
        }
        // Closes the archive without writing anything back, which suits one that was only read.
        zip_discard(archive);
        return entries;
    }

    // Where the exports go: a folder of its own, apart from the story's file, so that a test can
    // count what was written.
    std::string out;
};

TEST_F(BookExportTest, OneTextFileHoldsEveryChapterConverted)
{
    // A link planted under the book's name is replaced, never written through.
    WriteFile(folder + "/victim", "keep me");
    fs::create_symlink(folder + "/victim", out + "/长河.txt");
    std::string path;
    std::string error;
    ASSERT_EQ(BookExport::ExportBook(story, out, {}, path, error), 0) << error;
    EXPECT_EQ(path, out + "/长河.txt");
    EXPECT_EQ(ReadFile(folder + "/victim"), "keep me");
    EXPECT_FALSE(fs::is_symlink(path));
    // The chapter without text is left out, but the next keeps its name 第3章. The blank line
    // between the paragraphs stays; those at the end of the chapter are dropped.
    EXPECT_EQ(ReadFile(path),
        "长河\n"
        "\n第1部\n"
        "\n第1章\n　　第一段。\n\n　　第二段<b>&\"。\n"
        "\n第3章\n　　简体字的国家。\n"
        "\n第2部\n"
        "\n终章 归来\n乙部正文\n");

    BookExport::Options one;
    // Counted from 0, so 1 is the second part, as the file name 长河-第2部.txt shows. The conversion
    // to traditional characters changes the text but not that name.
    one.part = 1;
    one.traditional = true;
    ASSERT_EQ(BookExport::ExportBook(story, out, one, path, error), 0) << error;
    EXPECT_EQ(path, out + "/长河-第2部.txt");
    EXPECT_EQ(ReadFile(path), "長河\n\n第2部\n\n終章 歸來\n乙部正文\n");

    // The story has parts 0 and 1; 2 is the first index past the end and must be refused.
    one.part = 2;
    EXPECT_EQ(BookExport::ExportBook(story, out, one, path, error), -1);
}

TEST_F(BookExportTest, MarkdownKeepsEveryLineAParagraph)
{
    // Replaces the fixture's text with three lines that Markdown would read as a heading, a list
    // and emphasis.
    StoreText(1, 1, "# not a heading\r\n1. not a list\r\n*star*");
    BookExport::Options options;
    options.format = BookExport::Format::Markdown;
    options.part = 1;
    std::string text;
    std::string error;
    ASSERT_TRUE(BookExport::BookText(story, options, text, error));
    // Each line becomes a paragraph with a blank line before it, and a backslash keeps its special
    // characters literal: "1." turns into "1\.", which no longer starts a list.
    EXPECT_EQ(text,
        "# 长河\n\n## 第2部\n\n### 终章 归来\n\n\\# not a heading\n\n1\\. not a list\n\n"
        "\\*star\\*\n");
}

TEST_F(BookExportTest, EpubPassesEpubcheckAndHoldsTheChapters)
{
    BookExport::Options options;
    options.format = BookExport::Format::Epub;
    std::string path;
    std::string error;
    ASSERT_EQ(BookExport::ExportBook(story, out, options, path, error), 0) << error;
    EXPECT_EQ(path, out + "/长河.epub");
    // The macro must expand to a string literal, because it is joined to the literal after it. The
    // checker's output goes to a file so that a failure can show it.
    const std::string check = VELMORA_EPUBCHECK " -q '" + path + "' >" + out + "/check.txt 2>&1";
    EXPECT_EQ(std::system(check.c_str()), 0) << ReadFile(out + "/check.txt");

    const auto entries = Unzip(path);
    // Checked first, since at() below throws for a missing entry.
    ASSERT_TRUE(entries.count("mimetype"));
    EXPECT_EQ(entries.at("mimetype"), "application/epub+zip");
    // The paragraphs of each chapter file, in reading order, are the chapters' lines.
    const std::regex paragraph("<p>(.*?)</p>");
    // The match is the shortest one, so each <p> ends at its own </p>. The page is a reference
    // into entries because the iterators go on pointing into it.
    auto paragraphs = [&](const std::string& name) {
        std::vector<std::string> found;
        const std::string& page = entries.at("OEBPS/text/" + name);
        for (auto it = std::sregex_iterator(page.begin(), page.end(), paragraph);
             it != std::sregex_iterator(); ++it)
            found.push_back((*it)[1]);
        return found;
    };
    EXPECT_EQ(paragraphs("p01_c00001.xhtml"),
        (std::vector<std::string> { "　　第一段。", "　　第二段&lt;b&gt;&amp;&quot;。" }));
    // The number counts the chapters exported within the part: the third chapter is c00002, as the
    // empty second is passed over, and the second part starts again at c00001.
    EXPECT_EQ(paragraphs("p01_c00002.xhtml"), (std::vector<std::string> { "　　简体字的国家。" }));
    EXPECT_EQ(paragraphs("p02_c00001.xhtml"), (std::vector<std::string> { "乙部正文" }));
    const std::string& nav = entries.at("OEBPS/nav.xhtml");
    EXPECT_LT(nav.find("第1部"), nav.find("第3章"));
    EXPECT_LT(nav.find("第2部"), nav.find("终章 归来"));
    EXPECT_EQ(entries.count("OEBPS/text/p01_c00003.xhtml"), 0u) << "a chapter without text";
}

TEST_F(BookExportTest, EmptyStoryEpubStillValidAndChapterFilesInUtf8)
{
    CStory empty;
    NewStoryAnswers answers;
    answers.title = G("空");
    // No parts at all, hence no chapter pages: the book must still be one that epubcheck accepts.
    answers.parts = 0;
    NewStoryBuilder::Build(answers, empty.Data());
    empty.SetPath(folder + "/empty.db");
    ASSERT_EQ(empty.SaveStory(), 0);
    BookExport::Options options;
    options.format = BookExport::Format::Epub;
    // Covers the uncompressed form too, which the other EPUB test leaves out.
    options.compress = false;
    std::string path;
    std::string error;
    ASSERT_EQ(BookExport::ExportBook(empty, out, options, path, error), 0) << error;
    const std::string check = VELMORA_EPUBCHECK " -q '" + path + "' >" + out + "/check.txt 2>&1";
    EXPECT_EQ(std::system(check.c_str()), 0) << ReadFile(out + "/check.txt");

    BookExport::Options traditional;
    traditional.traditional = true;
    // The result is the number of files written: one for each of the three chapters with a text.
    EXPECT_EQ(BookExport::ExportChaptersUtf8(story, out, traditional, error), 3) << error;
    EXPECT_EQ(ReadFile(out + "/第1部第3章.txt"), "　　簡體字的國家。\n");
    // Stored in traditional form this time, so that the opposite conversion has something to
    // change; the export then replaces the file of the same name.
    StoreText(0, 2, G("　　體"));
    BookExport::Options simplified;
    simplified.simplified = true;
    EXPECT_EQ(BookExport::ExportChaptersUtf8(story, out, simplified, error), 3) << error;
    EXPECT_EQ(ReadFile(out + "/第1部第3章.txt"), "　　体\n");
    // The file name joins the part's and the chapter's names, and the space in 终章 归来 becomes an
    // underscore.
    EXPECT_EQ(ReadFile(out + "/第2部终章_归来.txt"), "乙部正文\n");
}

TEST_F(BookExportTest, FilesFollowTheUmask)
{
    for (const mode_t mask : { 077, 022, 002 }) {
        const std::string into = out + "/" + std::to_string(mask);
        // Made before the umask changes, so the folder's own mode does not depend on the mask
        // under test.
        fs::create_directory(into);
        const mode_t previous = umask(mask);
        std::string path;
        std::string error;
        const int book = BookExport::ExportBook(story, into, {}, path, error);
        const int chapters = BookExport::ExportChaptersUtf8(story, into, {}, error);
        std::string backup;
        const int backedUp = StoryBackup::Make(story.Path(), into, 10, backup, error);
        // The umask belongs to the whole process. It is put back before the first ASSERT, which
        // would leave the test early and pass the mask on to later tests.
        umask(previous);
        ASSERT_EQ(book, 0) << error;
        ASSERT_EQ(chapters, 3) << error;
        ASSERT_EQ(backedUp, 0) << error;
        int files = 0;
        for (const auto& entry : fs::directory_iterator(into)) {
            struct stat info { };
            ASSERT_EQ(::stat(entry.path().c_str(), &info), 0);
            // For the masks 077, 022 and 002 this gives 0600, 0644 and 0664.
            EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask)
                << entry.path() << " umask " << std::oct << mask;
            ++files;
        }
        // One book, three chapter files and one backup.
        EXPECT_EQ(files, 5);
    }
}

TEST(EpubEscape, LeavesOutWhatXmlCannotHold)
{
    // XML 1.0 has no place for the control characters 01 and 1F or for U+FFFF, written here as EF
    // BF BF, so they vanish. The tab is a control character it does allow, and it stays.
    EXPECT_EQ(EpubWriter::Escape("a&b<c>\"\x01\x1F\tz\xEF\xBF\xBF"), "a&amp;b&lt;c&gt;&quot;\tz");
}

} // namespace
