/*
 * Builds a Word document paragraph by paragraph. title, heading and paragraphs append elements to
 * a pending tree; flush prints that tree onto the body string and empties it, which keeps the text
 * in the order of the calls. write flushes the rest, wraps the body in a document element and
 * packs it with the content types, relationships, properties and styles. Text passes through
 * XmlSafe before it enters the tree, as pugixml escapes markup but does not leave out characters
 * that XML forbids.
 */
#include "panel/core/docxwriter.h"

#include <sstream>

#include <pugixml.hpp>

#include "panel/core/textparagraphs.h"
#include "panel/core/zippackage.h"

namespace {

constexpr const char* kMain = "http://schemas.openxmlformats.org/wordprocessingml/2006/main";
constexpr const char* kRelationships
    = "http://schemas.openxmlformats.org/package/2006/relationships";
constexpr const char* kOfficeRelationship
    = "http://schemas.openxmlformats.org/officeDocument/2006/relationships";
constexpr const char* kIdeographicSpace = "\xE3\x80\x80";

// Paragraphs are printed in batches, so that a long book never holds its whole tree at once.
constexpr int kBatch = 1024;

// Has to be the first call on a new document, since the declaration must precede the root element.
void Declare(pugi::xml_document& document)
{
    pugi::xml_node declaration = document.append_child(pugi::node_declaration);
    declaration.append_attribute("version") = "1.0";
    declaration.append_attribute("encoding") = "UTF-8";
    declaration.append_attribute("standalone") = "yes";
}

std::string Print(const pugi::xml_document& document)
{
    std::ostringstream out;
    document.save(out, "", pugi::format_raw);
    return out.str();
}

// Prints the children without the parent's own tags, so the result is a fragment that fits between
// the body tags.
std::string PrintChildren(const pugi::xml_node& parent)
{
    std::ostringstream out;
    for (pugi::xml_node child : parent.children())
        child.print(out, "", pugi::format_raw);
    return out.str();
}

// Writes the text as one run, with a w:tab element for each tab: "a", tab, "b" gives w:t, w:tab,
// w:t. Adjacent tabs, or one at the end, leave an empty piece, which gets no w:t.
void AddText(pugi::xml_node paragraph, const std::string& text)
{
    pugi::xml_node run = paragraph.append_child("w:r");
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find('\t', start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start) {
            pugi::xml_node t = run.append_child("w:t");
            // Without this, Word drops spaces at the start and end of the piece.
            t.append_attribute("xml:space") = "preserve";
            t.text().set(text.substr(start, end - start).c_str());
        }
        if (end == text.size())
            break;
        run.append_child("w:tab");
        start = end + 1;
    }
}

std::string WithoutLeadingSpaces(const std::string& line)
{
    std::size_t start = 0;
    while (start < line.size()) {
        // An ideographic space takes three bytes in UTF-8, so it is compared and skipped as a
        // whole; the kinds of space may be mixed.
        if (line[start] == ' ' || line[start] == '\t')
            ++start;
        else if (line.compare(start, 3, kIdeographicSpace) == 0)
            start += 3;
        else
            break;
    }
    return line.substr(start);
}

// Each part that write adds needs a type here, by extension or by name. A new XML part without its
// own Override would count as plain application/xml.
std::string ContentTypes()
{
    pugi::xml_document document;
    Declare(document);
    pugi::xml_node types = document.append_child("Types");
    types.append_attribute("xmlns")
        = "http://schemas.openxmlformats.org/package/2006/content-types";
    const auto byExtension = [&](const char* extension, const char* type) {
        pugi::xml_node item = types.append_child("Default");
        item.append_attribute("Extension") = extension;
        item.append_attribute("ContentType") = type;
    };
    const auto byPart = [&](const char* part, const char* type) {
        pugi::xml_node item = types.append_child("Override");
        item.append_attribute("PartName") = part;
        item.append_attribute("ContentType") = type;
    };
    byExtension("rels", "application/vnd.openxmlformats-package.relationships+xml");
    byExtension("xml", "application/xml");
    byPart("/word/document.xml",
        "application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml");
    byPart("/word/styles.xml",
        "application/vnd.openxmlformats-officedocument.wordprocessingml.styles+xml");
    byPart("/docProps/core.xml", "application/vnd.openxmlformats-package.core-properties+xml");
    return Print(document);
}

// Ids run rId1, rId2 and so on in list order. Targets are relative to the folder of the part they
// belong to, so word/document.xml refers to styles.xml without a folder.
std::string Relationships(const std::vector<std::pair<std::string, std::string>>& targets)
{
    pugi::xml_document document;
    Declare(document);
    pugi::xml_node list = document.append_child("Relationships");
    list.append_attribute("xmlns") = kRelationships;
    int id = 1;
    for (const auto& [type, target] : targets) {
        pugi::xml_node item = list.append_child("Relationship");
        item.append_attribute("Id") = ("rId" + std::to_string(id++)).c_str();
        item.append_attribute("Type") = type.c_str();
        item.append_attribute("Target") = target.c_str();
    }
    return Print(document);
}

std::string CoreProperties(const std::string& title)
{
    pugi::xml_document document;
    Declare(document);
    pugi::xml_node core = document.append_child("cp:coreProperties");
    core.append_attribute("xmlns:cp")
        = "http://schemas.openxmlformats.org/package/2006/metadata/core-properties";
    core.append_attribute("xmlns:dc") = "http://purl.org/dc/elements/1.1/";
    core.append_child("dc:title").text().set(title.c_str());
    return Print(document);
}

// The children follow the order that the WordprocessingML schema sets (name, basedOn, next,
// qFormat, pPr, rPr); keep to it when adding one. Sizes are half-points, so 36 is 18 pt. A
// negative outline writes no level.
void AddStyle(pugi::xml_node styles, const char* id, const char* name, int outline, int size)
{
    pugi::xml_node style = styles.append_child("w:style");
    style.append_attribute("w:type") = "paragraph";
    style.append_attribute("w:styleId") = id;
    style.append_child("w:name").append_attribute("w:val") = name;
    style.append_child("w:basedOn").append_attribute("w:val") = "Normal";
    style.append_child("w:next").append_attribute("w:val") = "Normal";
    style.append_child("w:qFormat");
    pugi::xml_node paragraph = style.append_child("w:pPr");
    paragraph.append_child("w:keepNext");
    pugi::xml_node spacing = paragraph.append_child("w:spacing");
    // Twentieths of a point: 12 pt before and 6 pt after.
    spacing.append_attribute("w:before") = "240";
    spacing.append_attribute("w:after") = "120";
    if (outline >= 0)
        paragraph.append_child("w:outlineLvl").append_attribute("w:val") = outline;
    pugi::xml_node run = style.append_child("w:rPr");
    run.append_child("w:b");
    run.append_child("w:sz").append_attribute("w:val") = size;
}

std::string Styles()
{
    pugi::xml_document document;
    Declare(document);
    pugi::xml_node styles = document.append_child("w:styles");
    styles.append_attribute("xmlns:w") = kMain;
    pugi::xml_node normal = styles.append_child("w:style");
    normal.append_attribute("w:type") = "paragraph";
    normal.append_attribute("w:default") = "1";
    normal.append_attribute("w:styleId") = "Normal";
    normal.append_child("w:name").append_attribute("w:val") = "Normal";
    normal.append_child("w:qFormat");
    pugi::xml_node language = normal.append_child("w:rPr").append_child("w:lang");
    language.append_attribute("w:eastAsia") = "zh-CN";
    // DocxReader recognises these names after lower-casing them, so a written book reads back with
    // its title and headings. Outline 0 belongs to heading 1, as outline levels count from 0.
    AddStyle(styles, "Title", "Title", -1, 44);
    AddStyle(styles, "Heading1", "heading 1", 0, 36);
    AddStyle(styles, "Heading2", "heading 2", 1, 30);
    return Print(document);
}

} // namespace

// The paragraphs not printed yet. root is made from document, so it must stay declared after it;
// count is the number of paragraphs under root.
struct DocxWriter::Pending {
    pugi::xml_document document;
    pugi::xml_node root = document.append_child("pending");
    int count = 0;
};

DocxWriter::DocxWriter()
    : m_pPending(new Pending)
{
}

DocxWriter::~DocxWriter()
{
    delete m_pPending;
}

// Drops control characters except tab, line ends included, and the three-byte forms of U+FFFE and
// U+FFFF. The rest is copied byte for byte.
std::string DocxWriter::XmlSafe(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c < 0x20 && c != '\t')
            continue;
        // EF BF BE and EF BF BF differ in the last bit only, which the mask clears. Adding 2 here
        // and 1 in the loop passes over all three bytes.
        if (c == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF
            && (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE) {
            i += 2;
            continue;
        }
        out.push_back(static_cast<char>(c));
    }
    return out;
}

void DocxWriter::flush()
{
    m_body += PrintChildren(m_pPending->root);
    m_pPending->root.remove_children();
    m_pPending->count = 0;
}

void DocxWriter::title(const std::string& text)
{
    // Kept for the document properties too; a second call adds another paragraph but replaces
    // this.
    m_title = XmlSafe(text);
    pugi::xml_node paragraph = m_pPending->root.append_child("w:p");
    paragraph.append_child("w:pPr").append_child("w:pStyle").append_attribute("w:val") = "Title";
    AddText(paragraph, m_title);
    ++m_pPending->count;
}

void DocxWriter::heading(int level, const std::string& text)
{
    pugi::xml_node paragraph = m_pPending->root.append_child("w:p");
    // Only two heading styles are written: level 1 or less gives Heading1, 2 and deeper give
    // Heading2.
    paragraph.append_child("w:pPr").append_child("w:pStyle").append_attribute("w:val")
        = level <= 1 ? "Heading1" : "Heading2";
    AddText(paragraph, XmlSafe(text));
    ++m_pPending->count;
}

void DocxWriter::paragraphs(const std::string& text)
{
    TextParagraphs::ForEach(text, [this](std::string& raw) {
        // A line of control characters alone is no paragraph either.
        const std::string line = WithoutLeadingSpaces(XmlSafe(raw));
        // Cleaning comes before stripping, so that spaces behind a leading control character are
        // stripped as well.
        if (line.find_first_not_of(" \t") == std::string::npos)
            return;
        pugi::xml_node paragraph = m_pPending->root.append_child("w:p");
        // Two characters, whatever the font size (firstLine is for readers that ignore Chars).
        pugi::xml_node indent = paragraph.append_child("w:pPr").append_child("w:ind");
        indent.append_attribute("w:firstLineChars") = "200";
        indent.append_attribute("w:firstLine") = "420";
        AddText(paragraph, line);
        if (++m_pPending->count >= kBatch)
            flush();
    });
}

bool DocxWriter::write(const std::string& path, std::string& error)
{
    // Brings in the last partial batch, without which the end of the book would be missing.
    flush();
    pugi::xml_document document;
    Declare(document);
    pugi::xml_node root = document.append_child("w:document");
    root.append_attribute("xmlns:w") = kMain;
    root.append_attribute("xmlns:r") = kOfficeRelationship;
    // A4 pages; the paragraphs go into the body before its section properties.
    pugi::xml_node page
        = root.append_child("w:body").append_child("w:sectPr").append_child("w:pgSz");
    page.append_attribute("w:w") = "11906";
    page.append_attribute("w:h") = "16838";
    const std::string frame = Print(document);
    const std::string open = "<w:body>";
    // The frame is split just behind its opening body tag: that part, with the namespace
    // declaration the w: prefixes rely on, goes before the paragraphs, and the rest, starting with
    // sectPr, after them.
    const std::size_t at = frame.find(open) + open.size();
    // The body is most of a long book: it becomes the document in place, never copied whole.
    std::string xml = std::move(m_body);
    // A moved-from string has no specified content; cleared, it can take new paragraphs.
    m_body.clear();
    xml.insert(0, frame, 0, at);
    xml.append(frame, at, std::string::npos);

    ZipPackage package;
    package.add("[Content_Types].xml", ContentTypes());
    package.add("_rels/.rels",
        Relationships(
            { { std::string(kOfficeRelationship) + "/officeDocument", "word/document.xml" },
                { "http://schemas.openxmlformats.org/package/2006/relationships/metadata/"
                  "core-properties",
                    "docProps/core.xml" } }));
    package.add("docProps/core.xml", CoreProperties(m_title));
    package.add("word/_rels/document.xml.rels",
        Relationships({ { std::string(kOfficeRelationship) + "/styles", "styles.xml" } }));
    package.add("word/styles.xml", Styles());
    // The fastest deflate: a long book's text is most of the work, and level 1 already
    // shrinks XML several times.
    package.add("word/document.xml", std::move(xml), 1);
    return package.write(path, error);
}
