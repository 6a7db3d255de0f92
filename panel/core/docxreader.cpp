/*
 * Unpacks the document and style parts of the ZIP, parses both as XML and walks the body into a
 * flat list of paragraphs. ReadStyles first maps style ids to a kind and level; CollectParagraphs
 * then looks each paragraph's style up there and lets the paragraph's own outline level override
 * it. The list is filled only in the last step, so a failed read leaves it empty.
 */
#include "panel/core/docxreader.h"

#include <cstdlib>
#include <cstring>
#include <map>

#include <pugixml.hpp>
#include <zip.h>

#include "panel/core/zipreason.h"

namespace {

// A document part larger than this once unpacked is refused: a small archive can unpack to
// gigabytes.
constexpr zip_uint64_t kMaxPartBytes = 1024ull * 1024 * 1024;

// Releases the archive on each way out of Read. zip_discard closes without writing anything back,
// which suits a file opened read-only.
struct ArchiveOwner {
    zip_t* archive;
    ~ArchiveOwner()
    {
        if (archive)
            zip_discard(archive);
    }
};

// 0 read, 1 absent, -1 failed (error says why).
int ReadEntry(zip_t* archive, const char* name, std::string& data, std::string& error)
{
    zip_stat_t info;
    zip_stat_init(&info);
    if (zip_stat(archive, name, 0, &info) != 0)
        return 1;
    // The size has to be known, since the buffer is allocated from it and the read is checked
    // against it.
    if (!(info.valid & ZIP_STAT_SIZE) || info.size > kMaxPartBytes) {
        error = std::string(name) + " 太大";
        return -1;
    }
    zip_file_t* file = zip_fopen(archive, name, 0);
    if (!file) {
        error = std::string("无法读取 ") + name + "：" + ZipReason::Of(archive);
        return -1;
    }
    data.assign(info.size, '\0');
    const zip_int64_t read = zip_fread(file, data.data(), info.size);
    zip_fclose(file);
    // A short read counts as a failure too, so a part padded with zero bytes is never reported as
    // read.
    if (read < 0 || static_cast<zip_uint64_t>(read) != info.size) {
        error = std::string("无法读取 ") + name;
        return -1;
    }
    return 0;
}

// The local name of an element or attribute ("w:p" → "p"): prefixes vary between writers.
const char* Local(const char* name)
{
    const char* colon = std::strchr(name, ':');
    return colon ? colon + 1 : name;
}

bool Is(const pugi::xml_node& node, const char* local)
{
    return std::strcmp(Local(node.name()), local) == 0;
}

// The first matching child, or a null node. pugixml allows calls on null nodes, so lookups can be
// nested without checking each step.
pugi::xml_node Child(const pugi::xml_node& node, const char* local)
{
    for (pugi::xml_node child : node.children())
        if (Is(child, local))
            return child;
    return {};
}

const char* Value(const pugi::xml_node& node)
{
    for (pugi::xml_attribute attribute : node.attributes())
        if (std::strcmp(Local(attribute.name()), "val") == 0)
            return attribute.value();
    return "";
}

struct Style {
    DocxReader::Paragraph::Kind kind = DocxReader::Paragraph::Body;
    int level = 0;
};

// What each paragraph style id means, from its name or its outline level.
std::map<std::string, Style> ReadStyles(const pugi::xml_document& document)
{
    std::map<std::string, Style> styles;
    for (pugi::xml_node style : document.document_element().children()) {
        if (!Is(style, "style"))
            continue;
        std::string id;
        for (pugi::xml_attribute attribute : style.attributes())
            if (std::strcmp(Local(attribute.name()), "styleId") == 0)
                id = attribute.value();
        std::string name = Value(Child(style, "name"));
        for (char& c : name)
            c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        Style meaning;
        const pugi::xml_node outline = Child(Child(style, "pPr"), "outlineLvl");
        // rfind at position 0 tests for a prefix, and 8 is its length: "heading 2" gives level 2.
        // The name is lower-cased above because the comparison is exact.
        if (name.rfind("heading ", 0) == 0) {
            meaning.kind = DocxReader::Paragraph::Heading;
            meaning.level = std::atoi(name.c_str() + 8);
        } else if (name == "title") {
            meaning.kind = DocxReader::Paragraph::Title;
        } else if (outline && std::atoi(Value(outline)) < 9) {
            // Outline levels count from 0 and 9 means body text, so 0 becomes level 1 and 8
            // becomes level 9.
            meaning.kind = DocxReader::Paragraph::Heading;
            meaning.level = std::atoi(Value(outline)) + 1;
        }
        // atoi gives 0 for a name such as "heading x"; levels start at 1, and DocxImport takes
        // level 0 to mean no headings.
        if (meaning.kind == DocxReader::Paragraph::Heading && meaning.level < 1)
            meaning.level = 1;
        styles[id] = meaning;
    }
    return styles;
}

// The text of a paragraph's runs, also inside insertions, links and fields; deletions (and the
// old place of moved text) are left out.
void CollectText(const pugi::xml_node& node, std::string& text)
{
    // pPr has to be skipped: its tab stops are also elements named tab and would be read as tab
    // characters. A paragraph nested in this one, as in a text box, adds its text here and gets no
    // entry of its own.
    for (pugi::xml_node child : node.children()) {
        if (Is(child, "t"))
            text += child.text().get();
        else if (Is(child, "tab"))
            text += '\t';
        else if (Is(child, "br") || Is(child, "cr"))
            text += '\n';
        else if (!Is(child, "del") && !Is(child, "moveFrom") && !Is(child, "pPr")
            && !Is(child, "rPr") && !Is(child, "instrText"))
            CollectText(child, text);
    }
}

void CollectParagraphs(const pugi::xml_node& node, const std::map<std::string, Style>& styles,
    std::vector<DocxReader::Paragraph>& paragraphs)
{
    for (pugi::xml_node child : node.children()) {
        if (!Is(child, "p")) {
            // Tables, content controls and the like hold paragraphs of their own.
            if (!Is(child, "sectPr"))
                CollectParagraphs(child, styles, paragraphs);
            continue;
        }
        DocxReader::Paragraph paragraph;
        const pugi::xml_node properties = Child(child, "pPr");
        const auto style = styles.find(Value(Child(properties, "pStyle")));
        if (style != styles.end()) {
            paragraph.kind = style->second.kind;
            paragraph.level = style->second.level;
        }
        const pugi::xml_node outline = Child(properties, "outlineLvl");
        // The paragraph's own level wins over its style's; a value of 9 leaves the style's in
        // place.
        if (outline && std::atoi(Value(outline)) < 9) {
            paragraph.kind = DocxReader::Paragraph::Heading;
            paragraph.level = std::atoi(Value(outline)) + 1;
        }
        for (pugi::xml_attribute attribute : Child(properties, "ind").attributes()) {
            const char* name = Local(attribute.name());
            if ((std::strcmp(name, "firstLine") == 0 || std::strcmp(name, "firstLineChars") == 0)
                && std::atoi(attribute.value()) > 0)
                paragraph.indented = true;
        }
        CollectText(child, paragraph.text);
        paragraphs.push_back(std::move(paragraph));
    }
}

} // namespace

bool DocxReader::Read(
    const std::string& path, std::vector<Paragraph>& paragraphs, std::string& error)
{
    paragraphs.clear();
    int code = 0;
    const ArchiveOwner owner { zip_open(path.c_str(), ZIP_RDONLY, &code) };
    if (!owner.archive) {
        error = path + " 不是 Word 文档（.docx）：不是 ZIP 压缩包";
        return false;
    }
    std::string documentXml;
    std::string stylesXml;
    const int found = ReadEntry(owner.archive, "word/document.xml", documentXml, error);
    if (found != 0) {
        if (found == 1)
            error = path + " 不是 Word 文档（.docx）：没有 word/document.xml";
        return false;
    }
    // Only a failed read stops here. An absent styles part leaves stylesXml empty, and headings
    // are then known by the paragraphs' own outline levels alone.
    if (ReadEntry(owner.archive, "word/styles.xml", stylesXml, error) < 0)
        return false;

    std::map<std::string, Style> styles;
    pugi::xml_document stylesDocument;
    if (!stylesXml.empty()
        && stylesDocument.load_buffer(stylesXml.data(), stylesXml.size(), pugi::parse_default))
        styles = ReadStyles(stylesDocument);
    pugi::xml_document document;
    // Parses inside documentXml's own memory, so that string must outlive document and stay
    // unchanged; it is declared first and so destroyed after it. parse_ws_pcdata keeps text that
    // is only spaces, which would otherwise vanish between two runs.
    const pugi::xml_parse_result parsed = document.load_buffer_inplace(
        documentXml.data(), documentXml.size(), pugi::parse_default | pugi::parse_ws_pcdata);
    if (!parsed) {
        error = path + "：word/document.xml 不是格式正确的 XML（第 " + std::to_string(parsed.offset)
            + " 字节）";
        return false;
    }
    const pugi::xml_node body = Child(document.document_element(), "body");
    if (!body) {
        error = path + "：word/document.xml 没有正文（body）";
        return false;
    }
    CollectParagraphs(body, styles, paragraphs);
    return true;
}
