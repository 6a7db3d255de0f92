/*
 * Checks the export of a story to Word, Markdown and EPUB, the import of Word documents, Chinese
 * script conversion, the word check, the goal lock and the remembered publish settings. Where an
 * independent program exists, its reading is the yardstick: exported books go through pandoc or an
 * EPUB checker, and conversions are compared with the opencc command. Tests that need pandoc or
 * opencc skip themselves when it is not installed. The export tests share a fixture that fills a
 * few chapters before each test, while the import tests build their documents in a temporary
 * folder. Story text is handled as GBK and compared with UTF-8 through the codec.
 */
#include <cstdio>
#include <random>
#include <regex>

#include <gtest/gtest.h>
#include <zip.h>

#include "panel/core/bookexport.h"
#include "panel/core/chineseconverter.h"
#include "panel/core/docxreader.h"
#include "panel/core/docxwriter.h"
#include "panel/core/goallock.h"
#include "panel/core/manuscriptsource.h"
#include "panel/core/markdownescaper.h"
#include "panel/core/publishsettings.h"
#include "panel/core/wordcheck.h"
#include "panel/core/zippackage.h"
#include "tests/common/tempdir.h"
#include "tests/panel/core/storyfolder.h"

namespace fs = std::filesystem;

namespace {

// What a shell command printed on its standard output.
std::string Output(const std::string& command)
{
    // The command's exit status is not looked at, so a command that fails shows up as missing or
    // different text in the caller's comparison.
    std::string out;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return out;
    char buffer[4096];
    std::size_t read = 0;
    // Appends by count, not as a C string, so zero bytes in the output are kept.
    while ((read = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        out.append(buffer, read);
    pclose(pipe);
    return out;
}

// One entry of a zip file; empty when it has none of that name.
std::string Entry(const std::string& path, const char* name)
{
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_RDONLY, &code);
    if (!archive)
        return std::string();
    // The entry's uncompressed size from zip_stat sets the buffer before the read, so binary
    // entries such as a cover image come back whole, zero bytes included.
    zip_stat_t info;
    std::string data;
    if (zip_stat(archive, name, 0, &info) == 0) {
        data.assign(info.size, '\0');
        zip_file_t* file = zip_fopen(archive, name, 0);
        zip_fread(file, data.data(), info.size);
        zip_fclose(file);
    }
    // Closes the archive without writing anything back, since it was opened just for reading.
    zip_discard(archive);
    return data;
}

bool Have(const char* program)
{
    // The shell's own lookup answers this: "command -v" exits with 0 when the program is on the
    // PATH, and its output is thrown away to keep the test log readable.
    return std::system(("command -v " + std::string(program) + " >/dev/null 2>&1").c_str()) == 0;
}

// The plain text pandoc reads from a file, one line per paragraph, blank lines dropped.
std::vector<std::string> PandocLines(const std::string& path, const char* from)
{
    // Without --wrap=none pandoc would fold long paragraphs, and one paragraph would no longer be
    // one line.
    const std::string text
        = Output(std::string("pandoc -f ") + from + " -t plain --wrap=none '" + path + "'");
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        // A last line without a newline ends at the end of the text; start then moves one past the
        // size and the loop stops.
        if (end == std::string::npos)
            end = text.size();
        // An empty line has end equal to start and is dropped. A line holding just spaces is
        // longer than that and stays.
        if (end > start)
            lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

class PublishTest : public StoryFolderTest {
protected:
    // Gives three chapters text: the first and third of part one and the second of part two. The
    // indices count from 0, so (0, 2) is the chapter exported as 第3章.
    void SetUp() override
    {
        // Must come first: the lines below use the folder and the story that the base fixture
        // provides.
        StoryFolderTest::SetUp();
        out = folder + "/out";
        fs::create_directory(out);
        // Mixes ideographic and ASCII indents, blank lines and characters that XML reserves, so
        // that one chapter exercises both paragraph handling and escaping in the exports.
        StoreText(0, 0, G("　　第一段，吃面条。\r\n\r\n  第二段<b>&\"。\r\n\r\n"));
        StoreText(0, 2, G("里面\t有字。"));
        StoreText(1, 1, G("乙部正文"));
        story.Data().parts[1].chapters[1].name.assign(G("终章 归来"));
    }
    // Where exports go, a subfolder of the fixture's folder; set in SetUp, because that folder is
    // not known earlier.
    std::string out;
};

// Exports the whole book, then the second part chapter by chapter in Taiwan script. 第2章, which
// SetUp gives no text, is absent from the expected lines.
TEST_F(PublishTest, PandocReadsTheWordBookAndChaptersAsTheirText)
{
    if (!Have("pandoc"))
        GTEST_SKIP() << "pandoc is not installed";
    BookExport::Options options;
    options.format = BookExport::Format::Docx;
    std::string path;
    std::string error;
    ASSERT_EQ(BookExport::ExportBook(story, out, options, path, error), 0) << error;
    EXPECT_EQ(path, out + "/长河.docx");
    // Parts and chapters as headings, each line a paragraph whose indent replaced its spaces
    // (pandoc reads a tab as a space).
    EXPECT_EQ(PandocLines(path, "docx"),
        (std::vector<std::string> { "第1部", "第1章", "第一段，吃面条。", "第二段<b>&\"。", "第3章",
            "里面 有字。", "第2部", "终章 归来", "乙部正文" }));
    // Plain text does not show heading levels, so pandoc's native form is searched for them:
    // "Header 1" must occur twice, for the two parts, and "Header 2" three times, for the chapters
    // with text.
    const std::string native = Output("pandoc -f docx -t native '" + path + "'");
    const auto headings = [&](int level) {
        const std::regex header("Header\\s+" + std::to_string(level) + "\\s");
        return std::distance(
            std::sregex_iterator(native.begin(), native.end(), header), std::sregex_iterator());
    };
    EXPECT_EQ(headings(1), 2) << native;
    EXPECT_EQ(headings(2), 3) << native;

    // Parts count from 0, so 1 selects 第2部. Its one chapter with text gives the result 1. The file
    // name keeps the simplified characters and turns the space into an underscore, while the
    // heading and text inside are converted.
    options.part = 1;
    options.traditional = true;
    options.variant = ChineseConverter::Variant::Taiwan;
    EXPECT_EQ(BookExport::ExportChaptersUtf8(story, out, options, error), 1) << error;
    EXPECT_EQ(PandocLines(out + "/第2部终章_归来.docx", "docx"),
        (std::vector<std::string> { "終章 歸來", "乙部正文" }));
}

// A round trip: the lines are stored as a chapter, exported as Markdown and read back by pandoc,
// and must return character for character, including leading, doubled and trailing spaces.
TEST_F(PublishTest, PandocReadsTheMarkdownAsTheSameText)
{
    if (!Have("pandoc"))
        GTEST_SKIP() << "pandoc is not installed";
    // Each line is something pandoc's Markdown would otherwise take as markup.
    const std::vector<std::string> lines = {
        "好啊~你来嘛~",
        "x^2^ 与 H~2~O",
        "价格$5$与$10$",
        "    四个空格不是代码",
        "\t制表符开头",
        "中间  两个空格，结尾空格 ",
        "# 不是标题",
        "1. 不是列表",
        "- 也不是",
        "+ 更不是",
        "> 不是引文",
        "*星* _线_ **粗** `码` \\反斜",
        "[链接](http://x) ![图](a.png) <b>标签</b> &amp;",
        "表格 | 竖线 | !感叹",
        "\"引号\" 'single' -- --- ...",
        "@引用 [@key] {.class} :smile: <http://auto.link>",
        "=====",
    };
    std::string text;
    for (const std::string& line : lines)
        text += line + "\r\n";
    // The lines are UTF-8 but chapters are stored as GBK, so they are converted first; a line with
    // a character the codec cannot store would stop the test here.
    std::string gbk;
    ASSERT_TRUE(GbkCodec::fromUtf8(text, gbk));
    StoreText(1, 1, gbk);
    BookExport::Options options;
    options.format = BookExport::Format::Markdown;
    options.part = 1;
    std::string path;
    std::string error;
    ASSERT_EQ(BookExport::ExportBook(story, out, options, path, error), 0) << error;
    // The book title, part and chapter name come before the text. With part set to 1, nothing from
    // the first part may appear.
    std::vector<std::string> expected = { "长河", "第2部", "终章 归来" };
    expected.insert(expected.end(), lines.begin(), lines.end());
    EXPECT_EQ(PandocLines(path, "markdown"), expected);
}

TEST(MarkdownEscaper, EscapesPunctuationAndSpacesThatMarkdownWouldReadAsMarkup)
{
    EXPECT_EQ(MarkdownEscaper::Line("a b"), "a b");
    // Markdown drops or folds these spaces, so each becomes a character reference: two at the
    // start, two between a and b, one at the end. The single space in "a b" above stays plain.
    EXPECT_EQ(MarkdownEscaper::Line("  a  b "), "&#32;&#32;a&#32;&#32;b&#32;");
    EXPECT_EQ(MarkdownEscaper::Line("~$^"), "\\~\\$\\^");
    // Blank and space-only lines vanish and one empty line separates what is left: four input
    // lines give two paragraphs, and the \r goes too.
    EXPECT_EQ(MarkdownEscaper::Paragraphs("一\n\n  \n二\r\n"), "一\n\n二\n");
}

// Each variant as OpenCC's own command converts the same text.
struct VariantCase {
    ChineseConverter::Direction direction;
    ChineseConverter::Variant variant;
    // The OpenCC configuration file expected for this direction and variant; the test also passes
    // it to the opencc command.
    const char* config;
};

class ChineseVariantTest : public ::testing::TestWithParam<VariantCase> { };

// Runs the same text through the converter and the opencc command with the same configuration, and
// requires equal output, so the expected text is not written down here.
TEST_P(ChineseVariantTest, ConvertsAsOpenccDoes)
{
    if (!Have("opencc"))
        GTEST_SKIP() << "opencc is not installed";
    const VariantCase& c = GetParam();
    EXPECT_STREQ(ChineseConverter::ConfigFile(c.direction, c.variant), c.config);
    // The input is in the script being converted from. It holds words whose regional vocabulary
    // differs, such as 软件 and 軟體, so the phrase variants have something to change.
    const std::string text = c.direction == ChineseConverter::Direction::ToTraditional
        ? "吃面条，里面，斗十千。软件和鼠标，打印机的内存。着急的头发。\n第二行\n"
        : "吃麵條，裡面，鬥十千。軟體和滑鼠，印表機的記憶體。著急的頭髮。\n第二行\n";
    TempDir dir;
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // opencc reads it.
    std::ofstream(dir.file("in.txt"), std::ios::binary) << text;
    const std::string expected
        = Output("opencc -c " + std::string(c.config) + " -i '" + dir.file("in.txt") + "'");
    ChineseConverter converter(c.direction, c.variant);
    ASSERT_TRUE(converter.ok()) << c.config;
    std::string converted;
    ASSERT_TRUE(converter.Convert(text, converted));
    EXPECT_EQ(converted, expected);
}

using Direction = ChineseConverter::Direction;
using Variant = ChineseConverter::Variant;
// Two directions by four variants give eight rows, each run as a test of its own. A new variant
// needs a row for both directions to be covered.
INSTANTIATE_TEST_SUITE_P(Variants, ChineseVariantTest,
    ::testing::Values(VariantCase { Direction::ToTraditional, Variant::Standard, "s2t.json" },
        VariantCase { Direction::ToTraditional, Variant::Taiwan, "s2tw.json" },
        VariantCase { Direction::ToTraditional, Variant::TaiwanPhrases, "s2twp.json" },
        VariantCase { Direction::ToTraditional, Variant::HongKong, "s2hk.json" },
        VariantCase { Direction::ToSimplified, Variant::Standard, "t2s.json" },
        VariantCase { Direction::ToSimplified, Variant::Taiwan, "tw2s.json" },
        VariantCase { Direction::ToSimplified, Variant::TaiwanPhrases, "tw2sp.json" },
        VariantCase { Direction::ToSimplified, Variant::HongKong, "hk2s.json" }));

class DocxImportTest : public ::testing::Test {
protected:
    // Uses EXPECT and not ASSERT, because a fatal assertion cannot be used in a function that
    // returns a value. After a failure the caller still gets the split and goes on.
    ManuscriptImport::Split Split(
        const std::string& path, const ManuscriptSource::Options& options = {})
    {
        ManuscriptImport::Split split;
        std::string error;
        EXPECT_TRUE(ManuscriptSource::Split(path, options, split, error)) << error;
        return split;
    }
    // Chapter names are held as GBK; they are converted so that tests can compare them with UTF-8
    // literals.
    static std::vector<std::string> Names(const ManuscriptImport::Split& split)
    {
        std::vector<std::string> names;
        for (const auto& chapter : split.chapters)
            names.push_back(GbkCodec::toUtf8(chapter.name));
        return names;
    }
    // A Word document of the given body XML, as another program could write it.
    std::string Document(const std::string& body)
    {
        // The body uses the prefix x where Word writes w, so a reader has to go by the namespace
        // and not the prefix. The body goes in unescaped, which lets a test pass XML that is not
        // well formed.
        ZipPackage package;
        package.add("word/document.xml",
            "<?xml version=\"1.0\"?><x:document "
            "xmlns:x=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"><x:body>"
                + body + "</x:body></x:document>");
        package.add("word/styles.xml",
            "<?xml version=\"1.0\"?><w:styles "
            "xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\">"
            "<w:style w:type=\"paragraph\" w:styleId=\"1\"><w:name w:val=\"heading 1\"/>"
            "</w:style></w:styles>");
        const std::string path = m_dir.file("made.docx");
        std::string error;
        EXPECT_TRUE(package.write(path, error)) << error;
        return path;
    }
    TempDir m_dir;
};

// With two heading levels above the scenes, level 2 makes the chapters and the part headings
// become neither chapters nor text. The text before the first heading becomes 前言, which is why
// there are four chapters but three headings.
TEST_F(DocxImportTest, PandocDocumentSplitsAtItsChapterHeadings)
{
    if (!Have("pandoc"))
        GTEST_SKIP() << "pandoc is not installed";
    const std::string markdown = m_dir.file("book.md");
    std::ofstream(markdown) << "序言。\n\n# 第一部\n\n## 开端\n\n正文一段。\n\n第二段。\n\n"
                               "## 发展\n\n正文二。\n\n### 一景\n\n# 第二部\n\n## 结局\n\n完。\n";
    ASSERT_EQ(
        std::system(("pandoc -o '" + m_dir.file("book.docx") + "' '" + markdown + "'").c_str()), 0);
    const ManuscriptImport::Split split = Split(m_dir.file("book.docx"));
    EXPECT_EQ(split.encoding, "DOCX");
    EXPECT_EQ(split.headings, 3);
    EXPECT_EQ(Names(split), (std::vector<std::string> { "前言", "开端", "发展", "结局" }));
    EXPECT_EQ(split.chapters[1].text, G("正文一段。\r\n第二段。"));
    EXPECT_EQ(split.chapters[2].text, G("正文二。\r\n一景")) << "a scene heading is a line";
    EXPECT_EQ(split.chapters[3].text, G("完。"));

    // Without heading styles the usual heading lines split it, as in a text manuscript.
    std::ofstream(markdown) << "第一章 开端\n\n正文。\n\n第二章 发展\n\n正文二。\n";
    ASSERT_EQ(
        std::system(("pandoc -o '" + m_dir.file("lines.docx") + "' '" + markdown + "'").c_str()),
        0);
    EXPECT_EQ(Names(Split(m_dir.file("lines.docx"))),
        (std::vector<std::string> { "第一章 开端", "第二章 发展" }));
}

// Here the headings are of the top level alone, and they make the chapters. One is known by its
// style's name, the other by its outline level 0 without any style.
TEST_F(DocxImportTest, ReadsStylesByNameTracksChangesAndGivesIndentsBack)
{
    // Style "1" is named "heading 1" (as Word names its styles in a Chinese locale); a deleted
    // run is no text, an inserted one is; the indented paragraph starts with two ideographic
    // spaces; a tab and a line break stay.
    const std::string path
        = Document("<x:p><x:pPr><x:pStyle x:val=\"1\"/></x:pPr><x:r><x:t>"
                   "第一回</x:t></x:r></x:p>"
                   "<x:p><x:pPr><x:ind x:firstLineChars=\"200\"/></x:pPr>"
                   "<x:r><x:t>留</x:t></x:r><x:del><x:r><x:delText>删"
                   "</x:delText></x:r></x:del><x:ins><x:r><x:t>加</x:t></x:r>"
                   "</x:ins><x:r><x:tab/><x:t>尾</x:t><x:br/><x:t>次行</x:t>"
                   "</x:r></x:p>"
                   "<x:p><x:pPr><x:outlineLvl x:val=\"0\"/></x:pPr><x:r><x:t>"
                   "大纲级别</x:t></x:r></x:p><x:p><x:r><x:t>完</x:t></x:r></x:p>");
    // The second paragraph comes back as two ideographic spaces for the indent of 200 hundredths
    // of a character, then 留, 加, the tab and 尾, with 次行 on a line of its own.
    const ManuscriptImport::Split split = Split(path);
    ASSERT_EQ(Names(split), (std::vector<std::string> { "第一回", "大纲级别" }));
    EXPECT_EQ(split.chapters[0].text, G("　　留加\t尾\r\n次行"));
    EXPECT_EQ(split.chapters[1].text, G("完"));

    // What this program writes comes back: title and part headings are no chapter text.
    DocxWriter writer;
    writer.title("书名");
    writer.heading(1, "第1部");
    writer.heading(2, "第1章");
    // The second line's two ASCII spaces become an indent and return as two ideographic ones. The
    // control character \x01, which XML 1.0 does not allow, is gone from the text read back.
    writer.paragraphs("　　吃面条。\n\n  里面\x01。\n");
    std::string error;
    ASSERT_TRUE(writer.write(m_dir.file("own.docx"), error)) << error;
    // The text is already simplified, so asking for simplified characters must leave it as it is.
    ManuscriptSource::Options simplified;
    simplified.simplified = true;
    const ManuscriptImport::Split own = Split(m_dir.file("own.docx"), simplified);
    ASSERT_EQ(Names(own), (std::vector<std::string> { "第1章" }));
    EXPECT_EQ(own.chapters[0].text, G("　　吃面条。\r\n　　里面。"));
}

// Three refusals: a text file with a .docx name, a package whose XML closes its tags in the wrong
// order, and a path with no file. The first two must also say why.
TEST_F(DocxImportTest, RefusesWhatIsNoWordDocument)
{
    std::ofstream(m_dir.file("text.docx")) << "第一章\n正文\n";
    ManuscriptImport::Split split;
    std::string error;
    EXPECT_FALSE(ManuscriptSource::Split(m_dir.file("text.docx"), {}, split, error));
    EXPECT_NE(error.find("不是 Word 文档"), std::string::npos) << error;
    const std::string broken = Document("<x:p><x:r><x:t>未闭合</x:r></x:p>");
    EXPECT_FALSE(ManuscriptSource::Split(broken, {}, split, error));
    EXPECT_NE(error.find("不是格式正确的 XML"), std::string::npos) << error;
    EXPECT_FALSE(ManuscriptSource::Split(m_dir.file("missing.docx"), {}, split, error));
}

// Every occurrence of every word that starts at a character, found the slow way.
std::vector<std::pair<std::size_t, std::string>> NaiveHits(
    const std::string& text, const std::vector<std::string>& words)
{
    // Each word is compared at each character start, which is slow but simple enough to serve as
    // the reference for WordCheck.
    std::vector<std::pair<std::size_t, std::string>> hits;
    for (std::size_t i = 0; i < text.size();) {
        for (const std::string& word : words)
            if (!word.empty() && text.compare(i, word.size(), word) == 0)
                hits.emplace_back(i, word);
        // A byte from 0x81 up leads a two-byte character, so the scan steps over both. In 啊阿 it
        // looks at offsets 0 and 2 and never at 1, where the bytes of “ would match.
        i += static_cast<unsigned char>(text[i]) >= 0x81 ? 2 : 1;
    }
    return hits;
}

TEST(WordCheck, FindsWhatANaiveSearchFindsAndNeverInsideACharacter)
{
    // "啊阿" is B0A1 B0A2: the bytes A1 B0 in its middle are "“", which is not in the text.
    const std::vector<std::string> fixed
        = { G("“"), G("啊"), G("啊阿"), G("阿"), "ab", "b", G("阿b"), G("法轮"), G("轮功") };
    // A fixed seed makes the same text and words on each run, so a failure can be repeated.
    std::mt19937 random(7);
    const std::vector<std::string> alphabet
        = { G("啊"), G("阿"), G("“"), "a", "b", "\r\n", G("法"), G("轮"), G("功"), "@" };
    std::string text;
    for (int i = 0; i < 20000; ++i)
        text += alphabet[random() % alphabet.size()];
    std::vector<std::string> words = fixed;
    for (int i = 0; i < 200; ++i) {
        std::string word;
        // Words are one to four pieces long. Leaving out the last piece of the alphabet keeps "@"
        // out of the words, so in the text it always breaks a match.
        for (int n = 1 + random() % 4; n > 0; --n)
            word += alphabet[random() % (alphabet.size() - 1)];
        words.push_back(word);
    }
    words.push_back(G("啊")); // a repeat is one word
    const WordCheck check(words);
    std::vector<std::pair<std::size_t, std::string>> found;
    for (const WordCheck::Hit& hit : check.find(text))
        found.emplace_back(hit.offset, check.words()[hit.word]);
    // Searches the checker's own list, not the one passed in, because the repeated 啊 would
    // otherwise be counted twice here.
    auto expected = NaiveHits(text, check.words());
    // Several words can start at one offset, as 啊 and 啊阿 do; sorting both lists leaves the order
    // of such hits out of the comparison.
    std::sort(found.begin(), found.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
    EXPECT_TRUE(WordCheck({ G("“") }).find(G("啊阿")).empty());

    // Lines and columns count from 1, and columns count characters, not bytes: 面条 after 吃 is at
    // column 2. On the second line the tab is column 1, "ab" starts at 2 and 面条 at 4.
    const auto hits = WordCheck({ G("面条"), "ab" }).find(G("吃面条\r\n\tab面条"));
    ASSERT_EQ(hits.size(), 3u);
    EXPECT_EQ(std::make_pair(hits[0].line, hits[0].column), std::make_pair(1, 2));
    EXPECT_EQ(std::make_pair(hits[1].line, hits[1].column), std::make_pair(2, 2));
    EXPECT_EQ(std::make_pair(hits[2].line, hits[2].column), std::make_pair(2, 4));
}

TEST(WordCheck, ListsAreLinesWithCommentsInUtf8OrGbk)
{
    std::vector<std::string> words;
    int skipped = 0;
    std::string error;
    // The byte order mark must go before the first "#" is seen as a comment. Spaces around a word
    // are trimmed, the one inside 两个 词 stays, and blank lines do not count as skipped.
    ASSERT_TRUE(WordCheck::ParseList(
        "\xEF\xBB\xBF# 注释\r\n 面条 \r\n\r\n两个 词\n😀\n\xEF\xBF\xBD\n  # 也是注释\n", words,
        skipped, error));
    // An emoji is stored as GB18030 like any character GBK lacks; a replacement mark is not.
    EXPECT_EQ(words, (std::vector<std::string> { G("面条"), G("两个 词"), G("😀") }));
    EXPECT_EQ(skipped, 1);
    // Cleared so that the two words counted next can come from the GBK list alone.
    words.clear();
    ASSERT_TRUE(WordCheck::ParseList(G("面条\n里面\n"), words, skipped, error));
    EXPECT_EQ(words.size(), 2u);
    // These bytes are neither valid UTF-8 nor valid GBK, so the whole list is refused.
    EXPECT_FALSE(WordCheck::ParseList("\x81\x20\xFF", words, skipped, error));
}

// The author's angle brackets must be escaped in the package file, and the cover must be stored
// byte for byte.
TEST_F(PublishTest, EpubNamesItsAuthorAndShowsItsCover)
{
    // The smallest PNG: one transparent pixel.
    const std::string png = std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x06"
                                        "\0\0\0\x1F\x15\xC4\x89\0\0\0\rIDATx\x9C"
                                        "c\0\x01\0\0\x05\0\x01\r\n-\xB4\0\0\0\0IEND\xAE"
                                        "B`\x82",
        67);
    // The image holds zero bytes, so its length is given above; built as a plain C string it would
    // end at the first of them.
    WriteFile(folder + "/cover.png", png);
    BookExport::Options options;
    options.format = BookExport::Format::Epub;
    options.author = "作者<甲>";
    options.cover = folder + "/cover.png";
    std::string path;
    std::string error;
    ASSERT_EQ(BookExport::ExportBook(story, out, options, path, error), 0) << error;
    // The macro has to be a string literal, as it is joined to the next one at compile time. The
    // checker's messages go to a file so that a failure can print them.
    const std::string check = VELMORA_EPUBCHECK " -q '" + path + "' >" + out + "/check.txt 2>&1";
    EXPECT_EQ(std::system(check.c_str()), 0) << ReadFile(out + "/check.txt");
    const std::string opf = Entry(path, "OEBPS/content.opf");
    EXPECT_NE(opf.find("<dc:creator>作者&lt;甲&gt;</dc:creator>"), std::string::npos) << opf;
    EXPECT_NE(opf.find("properties=\"cover-image\""), std::string::npos) << opf;
    EXPECT_EQ(Entry(path, "OEBPS/images/cover.png"), png);

    // The name still ends in .png, so this refusal has to come from the file's content.
    WriteFile(folder + "/cover.png", "not an image");
    EXPECT_EQ(BookExport::ExportBook(story, out, options, path, error), -1);
    EXPECT_NE(error.find("不是 PNG、JPEG 或 GIF 格式"), std::string::npos) << error;
    options.cover = folder + "/missing.png";
    EXPECT_EQ(BookExport::ExportBook(story, out, options, path, error), -1);
}

TEST(GoalLock, HoldsUntilItsGoalAndOpensToItsPhrase)
{
    struct Case {
        GoalLock::Kind kind;
        // Characters for the first two kinds, minutes for Minutes.
        long long amount;
        long long today;
        long long written;
        std::time_t after; // seconds since the lock began
        // Characters still to write, or seconds still to wait for Minutes.
        long long remaining;
    };
    // A daily goal counts what was written before the lock: 10 - 2 - 3 leaves 5. A Characters goal
    // ignores it: 5 - 4 leaves 1, whatever today holds. Two minutes less 60 seconds leave 60, and
    // a goal that is passed gives 0, not a negative number.
    for (const Case& c : std::vector<Case> {
             { GoalLock::Kind::DailyGoal, 10, 2, 3, 0, 5 },
             { GoalLock::Kind::DailyGoal, 10, 12, 0, 0, 0 }, // already reached today
             { GoalLock::Kind::Characters, 5, 100, 4, 0, 1 },
             { GoalLock::Kind::Characters, 5, 0, -3, 0, 8 }, // deleting adds to what remains
             { GoalLock::Kind::Characters, 5, 0, 7, 0, 0 },
             { GoalLock::Kind::Minutes, 2, 0, 0, 60, 60 },
             { GoalLock::Kind::Minutes, 2, 0, 0, 121, 0 },
         }) {
        // The lock begins at time 1000, so the current time passed below is 1000 plus the seconds
        // gone by.
        const GoalLock lock(c.kind, c.amount, c.today, 1000);
        EXPECT_EQ(lock.remaining(c.written, 1000 + c.after), c.remaining)
            << int(c.kind) << " " << c.amount;
        EXPECT_EQ(lock.reached(c.written, 1000 + c.after), c.remaining == 0);
    }
    const std::string phrase = GoalLock::ExitPhrase();
    // Spaces and tabs around the phrase are forgiven, but a phrase cut short or left empty does
    // not open the lock.
    EXPECT_TRUE(GoalLock::IsExitPhrase(" " + phrase + "\t"));
    EXPECT_FALSE(GoalLock::IsExitPhrase(phrase.substr(0, phrase.size() - 3)));
    EXPECT_FALSE(GoalLock::IsExitPhrase(""));
}

// Saving and loading go through separate objects, so the values can come back from the file alone.
// The story files are never created here; their paths just tell the stories apart.
TEST(PublishSettings, RemembersPerStoryInTheUserFolder)
{
    TempDir home;
    PublishSettings first(home.path(), home.file("a.db"));
    first.author = "作者";
    first.cover = "/封面.png";
    first.variant = "hk";
    std::string error;
    ASSERT_EQ(first.Save(error), 0) << error;
    EXPECT_EQ(fs::path(first.FilePath()).parent_path(), fs::path(home.path()) / "publish");

    PublishSettings again(home.path(), home.file("a.db"));
    again.Load();
    EXPECT_EQ(again.author, "作者");
    EXPECT_EQ(again.cover, "/封面.png");
    EXPECT_EQ(again.variant, "hk");
    PublishSettings other(home.path(), home.file("b.db"));
    other.Load();
    EXPECT_TRUE(other.author.empty()) << "another story remembers nothing yet";

    // A settings file that cannot be parsed must leave the fields empty, as if nothing had been
    // saved.
    std::ofstream(first.FilePath()) << "{ not json";
    PublishSettings damaged(home.path(), home.file("a.db"));
    damaged.Load();
    EXPECT_TRUE(damaged.author.empty());
}

} // namespace
