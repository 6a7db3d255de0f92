/*
 * Turns the paragraphs of a Word document into chapters stored as GBK. It first picks the heading
 * level that marks chapters; with no headings, or with a pattern given, it joins all paragraphs
 * into lines and leaves the splitting to ManuscriptImport::SplitText. Otherwise it gathers text
 * under the current name and hands it to AddChapter when the next chapter heading or the end
 * comes. There, a name or text that GBK cannot hold ends the split with an error.
 */
#include "panel/core/docximport.h"

#include <algorithm>
#include <map>

#include "panel/core/charactercount.h"
#include "panel/core/unicodetext.h"
#include "story/gbkcodec.h"

namespace {

constexpr const char* kIndent = "\xE3\x80\x80\xE3\x80\x80";

std::string Line(const DocxReader::Paragraph& paragraph)
{
    std::string text = paragraph.text;
    // A line break inside a paragraph is a line of the chapter text too.
    std::string out;
    if (paragraph.indented)
        out = kIndent;
    for (const char c : text)
        out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

// Strips ASCII blanks only; ideographic spaces stay, so a line made of them does not count as
// blank.
std::string Trimmed(const std::string& text)
{
    const std::size_t start = text.find_first_not_of(" \t\r\n");
    if (start == std::string::npos)
        return std::string();
    const std::size_t end = text.find_last_not_of(" \t\r\n");
    return text.substr(start, end - start + 1);
}

bool AddChapter(
    const std::string& name, std::string text, ManuscriptImport::Split& split, std::string& error)
{
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    ManuscriptImport::Chapter chapter;
    std::string gbkName;
    if (!GbkCodec::fromUtf8(name, gbkName)) {
        error = "标题“" + name + "”含有 GBK 无法保存的字符";
        return false;
    }
    // Cut after the conversion, because the limit of 62 applies to the GBK form, not to the UTF-8
    // one.
    chapter.name = std::string(UnicodeText::CutGbk(gbkName, 62));
    if (!GbkCodec::fromUtf8(text, chapter.text)) {
        error = "章节“" + name + "”含有 GBK 无法保存的字符";
        return false;
    }
    chapter.count = CharacterCount::Count(chapter.text);
    split.chapters.push_back(std::move(chapter));
    return true;
}

} // namespace

bool DocxImport::IsDocx(std::string_view path)
{
    if (path.size() < 5)
        return false;
    std::string extension(path.substr(path.size() - 5));
    std::transform(extension.begin(), extension.end(), extension.begin(),
        [](char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return extension == ".docx";
}

bool DocxImport::SplitParagraphs(const std::vector<DocxReader::Paragraph>& paragraphs,
    const std::string& pattern, ManuscriptImport::Split& split, std::string& error)
{
    split = ManuscriptImport::Split();
    // Chapters are the level with the most headings (the deeper one of a tie): parts above
    // them are fewer, and a scene heading now and then below them stays a line of text.
    std::map<int, int> headingsAt;
    for (const DocxReader::Paragraph& paragraph : paragraphs)
        if (paragraph.kind == DocxReader::Paragraph::Heading && !Trimmed(paragraph.text).empty())
            ++headingsAt[paragraph.level];
    int level = 0;
    int most = 0;
    for (const auto& [at, count] : headingsAt) {
        // The map runs from the lowest level up, so >= lets a deeper level win a tie: 3 headings
        // at level 1, 20 at level 2 and 20 at level 3 choose level 3.
        if (count >= most) {
            level = at;
            most = count;
        }
    }

    if (level == 0 || !pattern.empty()) {
        std::string text;
        for (const DocxReader::Paragraph& paragraph : paragraphs)
            text += Line(paragraph) + "\r\n";
        if (!ManuscriptImport::SplitText(text, pattern, split, error))
            return false;
        split.encoding = "DOCX";
        return true;
    }

    split.encoding = "DOCX";
    std::string name = "前言";
    std::string text;
    bool preface = true;
    for (const DocxReader::Paragraph& paragraph : paragraphs) {
        const bool heading
            = paragraph.kind == DocxReader::Paragraph::Heading && paragraph.level == level;
        if (heading && !Trimmed(paragraph.text).empty()) {
            // Text before the first chapter heading becomes a chapter only when it is not blank; a
            // later chapter is kept even when empty.
            if ((!preface || !Trimmed(text).empty()) && !AddChapter(name, text, split, error))
                return false;
            name = Trimmed(paragraph.text);
            text.clear();
            preface = false;
            ++split.headings;
            continue;
        }
        // The title and the part headings above the chapters are not chapter text.
        const bool below
            = paragraph.kind == DocxReader::Paragraph::Heading && paragraph.level > level;
        // Blank paragraphs are skipped only until the chapter has text; after that they stay as
        // empty lines.
        if ((paragraph.kind != DocxReader::Paragraph::Body && !below)
            || (text.empty() && Trimmed(paragraph.text).empty()))
            continue;
        text += Line(paragraph) + "\r\n";
    }
    // No heading follows the last chapter, so it is closed here; without this its text would be
    // lost.
    return AddChapter(name, text, split, error);
}
