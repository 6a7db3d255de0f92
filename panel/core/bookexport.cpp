/*
 * Reads a story's GBK names and chapter texts, turns them into UTF-8 and lays them out as one book
 * or as a file per chapter. Both exports and BookText go through a BookReader, which fixes the
 * range of parts and applies the optional character conversion. Its ready() has to succeed before
 * the part range is used as an index or a text is converted. Chapters are then visited in stored
 * order, and those whose hasText is not 1 are passed over. A whole-book export stops at the first
 * failure, while the per-chapter export notes the failure and goes on.
 */
#include "panel/core/bookexport.h"

#include <algorithm>
#include <memory>
#include <set>

#include "panel/core/chineseconverter.h"
#include "panel/core/docxwriter.h"
#include "panel/core/epubwriter.h"
#include "panel/core/filebatch.h"
#include "panel/core/filewriter.h"
#include "panel/core/markdownescaper.h"
#include "panel/core/portablefilename.h"
#include "panel/core/storyexport.h"
#include "story/gbkcodec.h"
#include "story/story.h"

namespace {

// The texts of the book in reading order, UTF-8, converted as the options ask.
class BookReader {
public:
    // Both arguments are held by reference, so the story and the options must outlive the reader.
    // With both directions set, a converter for Traditional is made here, but ready() then refuses
    // the request.
    BookReader(CStory& story, const BookExport::Options& options)
        : m_story(story)
        , m_options(options)
    {
        if (options.traditional)
            m_converter = std::make_unique<ChineseConverter>(
                ChineseConverter::Direction::ToTraditional, options.variant);
        else if (options.simplified)
            m_converter = std::make_unique<ChineseConverter>(
                ChineseConverter::Direction::ToSimplified, options.variant);
    }

    bool ready(std::string& error) const
    {
        const StoryData& data = m_story.Data();
        // With 3 parts, -1 to 2 pass and 3 is refused. The callers index data.parts with this
        // value, so nothing may do so before this check.
        if (m_options.part >= data.partCount || m_options.part < -1) {
            error = "作品没有第 " + std::to_string(m_options.part + 1) + " 部";
            return false;
        }
        if (m_options.traditional && m_options.simplified) {
            error = "文字只能转成繁体或简体之一";
            return false;
        }
        if (m_converter && !m_converter->ok()) {
            error = "无法载入简繁转换（OpenCC）";
            return false;
        }
        return true;
    }

    int firstPart() const { return m_options.part < 0 ? 0 : m_options.part; }
    // One past the last part to visit. For part 2 the loops run from 2 to below 3, so once; for -1
    // they run from 0 to partCount.
    int endPart() const
    {
        return m_options.part < 0 ? m_story.Data().partCount : m_options.part + 1;
    }

    bool convert(std::string utf8, std::string& out, std::string& error) const
    {
        if (!m_converter) {
            out = std::move(utf8);
            return true;
        }
        if (m_converter->Convert(utf8, out))
            return true;
        error = "无法把文字转成繁体";
        return false;
    }
    bool name(const Text64& field, std::string& out, std::string& error) const
    {
        return convert(GbkCodec::toUtf8(field.view()), out, error);
    }
    // Line ends are normalised before the conversion, so the converter sees the text in the form
    // ChapterUtf8 gives it.
    bool text(const StoryChapter& chapter, std::string& out, std::string& error) const
    {
        // A record that cannot be read is an error: written empty, the book would lose it.
        const StoryResult<std::string> gbk = m_story.ReadChapterText(chapter.key.view());
        if (!gbk.ok()) {
            error = gbk.error().message;
            return false;
        }
        return convert(BookExport::ChapterUtf8(gbk.value()), out, error);
    }

private:
    CStory& m_story;
    const BookExport::Options& m_options;
    // Null when neither direction was asked for; convert() then hands the text through unchanged.
    std::unique_ptr<ChineseConverter> m_converter;
};

std::string SafeFileName(std::string name, std::string_view extension)
{
    std::replace(name.begin(), name.end(), ' ', '_');
    // An empty name would leave only the extension, and "." and ".." name folders, so all three
    // become "story".
    if (name.empty() || name == "." || name == "..")
        name = "story";
    return PortableFileName::Of(name, extension);
}

// The target is touched only by the final write: a chapter that cannot be read or converted
// returns -1 before that.
int WriteDocxBook(
    CStory& story, const BookReader& reader, const std::string& target, std::string& error)
{
    const StoryData& data = story.Data();
    DocxWriter document;
    std::string title;
    if (!reader.name(data.title, title, error))
        return -1;
    document.title(title);
    for (int i = reader.firstPart(); i < reader.endPart(); ++i) {
        std::string name;
        if (!reader.name(data.parts[i].name, name, error))
            return -1;
        document.heading(1, name);
        for (int j = 0; j < data.parts[i].chapterCount; ++j) {
            const StoryChapter& chapter = data.parts[i].chapters[j];
            // The heading goes with the text, so a skipped chapter leaves no trace. Its part's
            // heading has already been added and stays, even if no chapter follows.
            if (chapter.hasText != 1)
                continue;
            std::string body;
            if (!reader.name(chapter.name, name, error) || !reader.text(chapter, body, error))
                return -1;
            document.heading(2, name);
            document.paragraphs(body);
        }
    }
    return document.write(target, error) ? 0 : -1;
}

// The text arrives already converted by the caller; only the chapter's name still goes through the
// reader here.
bool WriteDocxChapter(const BookReader& reader, const StoryChapter& chapter,
    const std::string& text, const std::string& path, std::string& error)
{
    std::string name;
    if (!reader.name(chapter.name, name, error))
        return false;
    DocxWriter document;
    document.heading(1, name);
    document.paragraphs(text);
    return document.write(path, error);
}

} // namespace

// For example "a\r\n\r\nb\r\n \r\n" becomes "a\n\nb\n": each pair gives one line end, the blank
// tail is cut, and a single line end is put back. A lone "\r" also counts as a line end.
std::string BookExport::ChapterUtf8(std::string_view gbk)
{
    std::string utf8 = GbkCodec::toUtf8(gbk);
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        if (utf8[i] == '\r') {
            out.push_back('\n');
            if (i + 1 < utf8.size() && utf8[i + 1] == '\n')
                ++i;
            continue;
        }
        out.push_back(utf8[i]);
    }
    while (!out.empty() && (out.back() == '\n' || out.back() == ' ' || out.back() == '\t'))
        out.pop_back();
    // A text of nothing but blanks and line ends stays empty instead of becoming one blank line.
    if (!out.empty())
        out.push_back('\n');
    return out;
}

bool BookExport::BookText(
    CStory& story, const Options& options, std::string& text, std::string& error)
{
    // After a failure the text may hold the chapters added so far, so a caller should use it only
    // when true is returned.
    text.clear();
    BookReader reader(story, options);
    if (!reader.ready(error))
        return false;
    // Every format other than Markdown gives plain text here.
    const bool markdown = options.format == Format::Markdown;
    const StoryData& data = story.Data();
    std::string title;
    if (!reader.name(data.title, title, error))
        return false;
    text += markdown ? "# " + MarkdownEscaper::Line(title) + "\n" : title + "\n";
    for (int i = reader.firstPart(); i < reader.endPart(); ++i) {
        const StoryPart& part = data.parts[i];
        std::string name;
        if (!reader.name(part.name, name, error))
            return false;
        text += markdown ? "\n## " + MarkdownEscaper::Line(name) + "\n" : "\n" + name + "\n";
        for (int j = 0; j < part.chapterCount; ++j) {
            const StoryChapter& chapter = part.chapters[j];
            if (chapter.hasText != 1)
                continue;
            std::string chapterName;
            std::string body;
            if (!reader.name(chapter.name, chapterName, error)
                || !reader.text(chapter, body, error))
                return false;
            // The body ends in one line end, so the "\n" before the next heading makes the blank
            // line between chapters: title T, part P and chapter C give "T\n\nP\n\nC\n" and then
            // the body. Markdown has one more blank line below the chapter heading.
            if (markdown)
                text += "\n### " + MarkdownEscaper::Line(chapterName) + "\n\n"
                    + MarkdownEscaper::Paragraphs(body);
            else
                text += "\n" + chapterName + "\n" + body;
        }
    }
    return true;
}

int BookExport::ExportBook(CStory& story, const std::string& folder, const Options& options,
    std::string& path, std::string& error)
{
    path.clear();
    BookReader reader(story, options);
    if (!reader.ready(error))
        return -1;
    const StoryData& data = story.Data();
    // The file name keeps the story's stored characters even when the contents are converted.
    // Title "A B" with part "C" gives "A B-C", whose space SafeFileName turns into an underscore.
    std::string name = GbkCodec::toUtf8(data.title.view());
    if (options.part >= 0)
        name += "-" + GbkCodec::toUtf8(data.parts[options.part].name.view());
    const char* extension = options.format == Format::Epub ? ".epub"
        : options.format == Format::Markdown               ? ".md"
        : options.format == Format::Docx                   ? ".docx"
                                                           : ".txt";
    const std::string target = StoryExport::NormaliseFolder(folder) + SafeFileName(name, extension);

    if (options.format == Format::Docx) {
        if (WriteDocxBook(story, reader, target, error) != 0)
            return -1;
        path = target;
        return 0;
    }
    if (options.format != Format::Epub) {
        std::string text;
        // The whole text is built before Replace is called, so a failed read or conversion leaves
        // an existing file of that name alone.
        if (!BookText(story, options, text, error) || !FileWriter::Replace(target, text, error))
            return -1;
        path = target;
        return 0;
    }

    std::string title;
    if (!reader.name(data.title, title, error))
        return -1;
    std::vector<EpubWriter::Part> parts;
    for (int i = reader.firstPart(); i < reader.endPart(); ++i) {
        EpubWriter::Part part;
        if (!reader.name(data.parts[i].name, part.title, error))
            return -1;
        for (int j = 0; j < data.parts[i].chapterCount; ++j) {
            const StoryChapter& chapter = data.parts[i].chapters[j];
            if (chapter.hasText != 1)
                continue;
            EpubWriter::Chapter out;
            if (!reader.name(chapter.name, out.title, error)
                || !reader.text(chapter, out.text, error))
                return -1;
            part.chapters.push_back(std::move(out));
        }
        // A part is added even when none of its chapters has a text.
        parts.push_back(std::move(part));
    }
    EpubWriter::Metadata metadata;
    metadata.author = options.author;
    metadata.cover = options.cover;
    if (!EpubWriter::Write(target, title, parts, error, options.compress, metadata))
        return -1;
    path = target;
    return 0;
}

int BookExport::ExportChaptersUtf8(
    CStory& story, const std::string& folder, const Options& options, std::string& error)
{
    BookReader reader(story, options);
    if (!reader.ready(error))
        return 0;
    const std::string normalised = StoryExport::NormaliseFolder(folder);
    const StoryData& data = story.Data();
    // Kept across all parts and chapters, since two chapters with the same name in one part would
    // ask for the same path.
    std::set<std::string> used;
    // Every chapter file is synced in one go at the end, not one by one.
    FileBatch batch;
    int files = 0;
    const bool docx = options.format == Format::Docx;
    const std::string extension = docx ? ".docx" : ".txt";
    for (int i = reader.firstPart(); i < reader.endPart(); ++i) {
        for (int j = 0; j < data.parts[i].chapterCount; ++j) {
            const StoryChapter& chapter = data.parts[i].chapters[j];
            if (chapter.hasText != 1)
                continue;
            const std::string path
                = StoryExport::ChapterFilePath(normalised, i + 1, chapter.name.view());
            // ChapterFilePath must end in a four-byte extension such as ".txt", which is cut off
            // here before the wanted one is added: "x.txt" becomes "x.docx" for Word and stays
            // "x.txt" for text.
            const std::string candidate = PortableFileName::Unused(
                path.substr(0, path.size() - 4) + extension, extension, used);
            std::string text;
            std::string failure;
            // A Word document is written at once, while a text file is handed to the batch. A
            // chapter that cannot be read reaches neither.
            if (!reader.text(chapter, text, failure)
                || !(docx ? WriteDocxChapter(reader, chapter, text, candidate, failure)
                          : batch.Add(candidate, text, failure))) {
                // Reasons are appended and error is not cleared at the start, so the caller should
                // pass it in empty. A positive result can still come with reasons in error.
                error += (error.empty() ? "" : "\n") + failure;
                continue;
            }
            ++files;
        }
    }
    std::string failure;
    // Text files counted so far depend on this commit, so its failure reports 0 and not the count.
    if (!batch.Commit(failure)) {
        error += (error.empty() ? "" : "\n") + failure;
        return 0;
    }
    return files;
}
