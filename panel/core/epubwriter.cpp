/*
 * Builds an EPUB book in memory and writes it as a zip archive that replaces the target in one
 * rename. Write collects the entries while it grows the manifest, the spine and the table of
 * contents side by side, then makes the navigation and package documents from them. These strings
 * refer to the same file names and ids, so a page has to be added to each of them consistently.
 * The archive is built in a temporary folder, and failures before the rename leave an existing
 * target as it was. The entries must outlive the archive, because libzip reads their bytes only
 * when it is closed.
 */
#include "panel/core/epubwriter.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

#include <zip.h>

#include "framework/systemreason.h"
#include "panel/core/filewriter.h"
#include "panel/core/textparagraphs.h"
#include "panel/core/zipreason.h"

namespace fs = std::filesystem;

namespace {

// Readers open this entry first to find the package document, so full-path must match the name
// under which Write adds content.opf.
constexpr const char* kContainer = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                                   "<container version=\"1.0\" "
                                   "xmlns=\"urn:oasis:names:tc:opendocument:xmlns:container\">\n"
                                   "  <rootfiles>\n"
                                   "    <rootfile full-path=\"OEBPS/content.opf\" "
                                   "media-type=\"application/oebps-package+xml\"/>\n"
                                   "  </rootfiles>\n"
                                   "</container>\n";

// Leaves the html element open; whoever starts a page with it has to add head and body and close
// html.
constexpr const char* kHead = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<!DOCTYPE html>\n"
                              "<html xmlns=\"http://www.w3.org/1999/xhtml\" "
                              "xmlns:epub=\"http://www.idpf.org/2007/ops\" xml:lang=\"zh-CN\" "
                              "lang=\"zh-CN\">\n";

// Makes a random (version 4) UUID. The literal 4 is the version digit, and 0x8000 with the 0x3FFF
// mask sets the variant, so the fourth group starts with 8, 9, a or b. For example, low bits 0xABC
// in high give the third group "4abc". The text takes 36 characters and a terminator.
std::string RandomUuid()
{
    std::random_device device;
    std::mt19937_64 generator((static_cast<uint64_t>(device()) << 32) ^ device());
    const uint64_t high = generator();
    const uint64_t low = generator();
    char text[48];
    std::snprintf(text, sizeof text, "%08x-%04x-4%03x-%04x-%012llx",
        static_cast<unsigned>(high >> 32), static_cast<unsigned>((high >> 16) & 0xFFFF),
        static_cast<unsigned>(high & 0xFFF), static_cast<unsigned>(0x8000 | ((low >> 48) & 0x3FFF)),
        static_cast<unsigned long long>(low & 0xFFFFFFFFFFFFull));
    return text;
}

// EPUB wants the modification time in UTC, in whole seconds and with a closing Z, hence gmtime_r
// and not local time.
std::string ModifiedStamp()
{
    const std::time_t now = std::time(nullptr);
    std::tm utc {};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

// The entries of the archive, which must stay alive until it is closed.
struct Entry {
    std::string name;
    std::string data;
    // False stores the bytes as they are; the mimetype entry requires that.
    bool compress;
};

// part counts from 0, but chapter counts from 1, with 0 standing for the part's own page: (0, 0)
// gives text/p01.xhtml and (0, 1) gives text/p01_c00001.xhtml. The widths are minimums, so larger
// numbers stay distinct. The result is relative to OEBPS.
std::string FileName(std::size_t part, std::size_t chapter)
{
    char text[64];
    if (chapter == 0)
        std::snprintf(text, sizeof text, "text/p%02zu.xhtml", part + 1);
    else
        std::snprintf(text, sizeof text, "text/p%02zu_c%05zu.xhtml", part + 1, chapter);
    return text;
}

// Owns the libzip handle. If it is destroyed without a successful close, the pending changes are
// discarded, so early returns in Write need no cleanup of the handle.
class Archive {
public:
    explicit Archive(zip_t* archive)
        : m_archive(archive)
    {
    }
    ~Archive()
    {
        if (m_archive)
            zip_discard(m_archive);
    }
    Archive(const Archive&) = delete;
    Archive& operator=(const Archive&) = delete;
    zip_t* get() const { return m_archive; }
    // Closes (writes) the archive; false with libzip's reason.
    bool close(std::string& error)
    {
        if (zip_close(m_archive) == 0) {
            // A successful zip_close frees the handle, so it is forgotten here to keep the
            // destructor from discarding it again. After a failure the handle is still valid,
            // which lets the reason be read from it.
            m_archive = nullptr;
            return true;
        }
        error = ZipReason::Of(m_archive);
        return false;
    }

private:
    zip_t* m_archive;
};

// The cover page: the image alone, scaled to the screen.
std::string CoverDocument(const std::string& image)
{
    std::string page = kHead;
    page += "<head>\n<meta charset=\"UTF-8\"/>\n<title>封面</title>\n"
            "<style>body{margin:0;text-align:center}img{max-width:100%;max-height:100%}</style>\n"
            "</head>\n<body>\n<section epub:type=\"cover\">\n<img src=\""
        + image + "\" alt=\"封面\"/>\n</section>\n</body>\n</html>\n";
    return page;
}

// Cover images bigger than this are refused: a book's cover is a few hundred kilobytes.
constexpr std::uintmax_t kMaxCoverBytes = 32 * 1024 * 1024;

// Checks the size before allocating the buffer, so an oversized file is never loaded. A file that
// yields fewer bytes than its reported size fails, and an empty one is refused because no image
// signature matches.
bool ReadCover(const std::string& path, std::string& image, std::string& error)
{
    std::error_code sizeError;
    const std::uintmax_t size = fs::file_size(path, sizeError);
    std::ifstream in(path, std::ios::binary);
    if (sizeError || !in) {
        error = "无法读取封面图片 " + path;
        return false;
    }
    if (size > kMaxCoverBytes) {
        error = "封面图片 " + path + " 大于 32 MB";
        return false;
    }
    image.assign(static_cast<std::size_t>(size), '\0');
    if (!in.read(image.data(), static_cast<std::streamsize>(size))) {
        error = "无法读取封面图片 " + path;
        return false;
    }
    if (EpubWriter::ImageType(image).empty()) {
        error = "封面图片 " + path + " 不是 PNG、JPEG 或 GIF 格式";
        return false;
    }
    return true;
}

} // namespace

// Quotes are escaped too, so the result fits inside a double-quoted attribute as well as in
// element text. Line breaks are dropped like other controls, so text must be split into lines
// beforehand.
std::string EpubWriter::Escape(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        default:
            // Control characters other than tab are not allowed in XML; nor are U+FFFE and
            // U+FFFF (EF BF BE, EF BF BF).
            if (c < 0x20 && c != '\t')
                break;
            // Clearing the lowest bit of the third byte matches BE and BF in one test. Skipping
            // two bytes here and one in the loop drops the whole character, so no partial UTF-8
            // sequence remains.
            if (c == 0xEF && i + 2 < text.size() && static_cast<unsigned char>(text[i + 1]) == 0xBF
                && (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE) {
                i += 2;
                break;
            }
            out.push_back(static_cast<char>(c));
        }
    }
    return out;
}

// The title is used both as the page title and as the visible heading. heading is inserted as a
// tag name without escaping, so it must be a plain element name such as "h1".
std::string EpubWriter::ChapterDocument(
    const std::string& title, const std::string& text, const char* heading)
{
    std::string page = kHead;
    const std::string escapedTitle = Escape(title);
    page += "<head>\n<meta charset=\"UTF-8\"/>\n<title>" + escapedTitle + "</title>\n</head>\n";
    page += "<body>\n<section epub:type=\"chapter\">\n<";
    page += heading;
    page += ">" + escapedTitle + "</" + heading + ">\n";
    TextParagraphs::ForEach(
        text, [&page](std::string& line) { page += "<p>" + Escape(line) + "</p>\n"; });
    page += "</section>\n</body>\n</html>\n";
    return page;
}

// Compares leading signatures and ignores the file name. Bytes shorter than a signature simply
// compare unequal, so short or empty input is fine.
std::string EpubWriter::ImageType(const std::string& bytes)
{
    if (bytes.compare(0, 8, "\x89PNG\r\n\x1A\n") == 0)
        return "image/png";
    if (bytes.compare(0, 3, "\xFF\xD8\xFF") == 0)
        return "image/jpeg";
    if (bytes.compare(0, 6, "GIF87a") == 0 || bytes.compare(0, 6, "GIF89a") == 0)
        return "image/gif";
    return std::string();
}

bool EpubWriter::Write(const std::string& path, const std::string& title,
    const std::vector<Part>& parts, std::string& error, bool compress, const Metadata& metadata)
{
    std::vector<Entry> entries;
    // EPUB requires mimetype to be the first entry and uncompressed, so nothing may be added
    // before it.
    entries.push_back({ "mimetype", "application/epub+zip", false });
    entries.push_back({ "META-INF/container.xml", kContainer, true });

    std::string manifest
        = "    <item id=\"nav\" href=\"nav.xhtml\" media-type=\"application/xhtml+xml\" "
          "properties=\"nav\"/>\n";
    std::string spine;
    std::string coverMeta;
    if (!metadata.cover.empty()) {
        std::string image;
        if (!ReadCover(metadata.cover, image, error))
            return false;
        const std::string type = ImageType(image);
        // Drops the six characters of "image/": image/png becomes images/cover.png and image/jpeg
        // becomes images/cover.jpeg.
        const std::string file = "images/cover." + type.substr(6);
        // The image formats accepted are compressed already, so deflating them would cost time for
        // little gain.
        entries.push_back({ "OEBPS/" + file, std::move(image), false });
        entries.push_back({ "OEBPS/text/cover.xhtml", CoverDocument("../" + file), compress });
        manifest += "    <item id=\"cover-image\" href=\"" + file + "\" media-type=\"" + type
            + "\" properties=\"cover-image\"/>\n"
              "    <item id=\"cover\" href=\"text/cover.xhtml\" "
              "media-type=\"application/xhtml+xml\"/>\n";
        spine += "    <itemref idref=\"cover\"/>\n";
        // Readers of EPUB 2 find the cover by this.
        coverMeta = "    <meta name=\"cover\" content=\"cover-image\"/>\n";
    }
    // The spine is the reading order: the cover if there is one, the table of contents, then each
    // part page followed by its chapters.
    spine += "    <itemref idref=\"nav\"/>\n";
    std::string toc;
    for (std::size_t p = 0; p < parts.size(); ++p) {
        const Part& part = parts[p];
        const std::string partFile = FileName(p, 0);
        // The ids are unique across the book: the second chapter of part 1 is p1c2.
        const std::string partId = "p" + std::to_string(p + 1);
        entries.push_back({ "OEBPS/" + partFile, ChapterDocument(part.title, "", "h1"), compress });
        manifest += "    <item id=\"" + partId + "\" href=\"" + partFile
            + "\" media-type=\"application/xhtml+xml\"/>\n";
        spine += "    <itemref idref=\"" + partId + "\"/>\n";
        toc += "      <li><a href=\"" + partFile + "\">" + Escape(part.title) + "</a>";
        // A navigation list may not be empty, so the inner list is opened only for a part with
        // chapters; the same test after the loop closes it.
        if (!part.chapters.empty())
            toc += "\n        <ol>\n";
        for (std::size_t c = 0; c < part.chapters.size(); ++c) {
            const Chapter& chapter = part.chapters[c];
            const std::string file = FileName(p, c + 1);
            const std::string id = partId + "c" + std::to_string(c + 1);
            entries.push_back(
                { "OEBPS/" + file, ChapterDocument(chapter.title, chapter.text), compress });
            manifest += "    <item id=\"" + id + "\" href=\"" + file
                + "\" media-type=\"application/xhtml+xml\"/>\n";
            spine += "    <itemref idref=\"" + id + "\"/>\n";
            toc += "          <li><a href=\"" + file + "\">" + Escape(chapter.title)
                + "</a></li>\n";
        }
        if (!part.chapters.empty())
            toc += "        </ol>\n      ";
        toc += "</li>\n";
    }
    const std::string escapedTitle = Escape(title);
    // A book without parts still needs a page and an entry in its table of contents.
    if (toc.empty()) {
        entries.push_back({ "OEBPS/text/title.xhtml", ChapterDocument(title, "", "h1"), compress });
        manifest += "    <item id=\"title\" href=\"text/title.xhtml\" "
                    "media-type=\"application/xhtml+xml\"/>\n";
        spine += "    <itemref idref=\"title\"/>\n";
        toc = "      <li><a href=\"text/title.xhtml\">" + escapedTitle + "</a></li>\n";
    }
    std::string nav = kHead;
    nav += "<head>\n<meta charset=\"UTF-8\"/>\n<title>" + escapedTitle + "</title>\n</head>\n"
        + "<body>\n<nav epub:type=\"toc\" id=\"toc\">\n<h1>" + escapedTitle + "</h1>\n";
    nav += "    <ol>\n" + toc + "    </ol>\n";
    nav += "</nav>\n</body>\n</html>\n";
    entries.push_back({ "OEBPS/nav.xhtml", nav, true });

    // Assembled last, since it needs the finished manifest and spine. The identifier is new on
    // every call, so writing the same book again gives it another identity.
    std::string opf = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                      "<package xmlns=\"http://www.idpf.org/2007/opf\" version=\"3.0\" "
                      "unique-identifier=\"bookid\" xml:lang=\"zh-CN\">\n"
                      "  <metadata xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
                      "    <dc:identifier id=\"bookid\">urn:uuid:"
        + RandomUuid() + "</dc:identifier>\n    <dc:title>" + escapedTitle
        + "</dc:title>\n    <dc:language>zh-CN</dc:language>\n"
        + (metadata.author.empty()
                ? std::string()
                : "    <dc:creator>" + Escape(metadata.author) + "</dc:creator>\n")
        + coverMeta + "    <meta property=\"dcterms:modified\">" + ModifiedStamp()
        + "</meta>\n  </metadata>\n  <manifest>\n" + manifest + "  </manifest>\n  <spine>\n" + spine
        + "  </spine>\n</package>\n";
    entries.push_back({ "OEBPS/content.opf", opf, true });

    // The archive is made in a private folder beside the target and then renamed over it.
    const std::string folder = fs::path(path).parent_path().empty()
        ? std::string(".")
        : fs::path(path).parent_path().string();
    // Being in the target's own folder keeps the temporary file on the same file system, which the
    // rename needs.
    const std::string temp = FileWriter::MakeTempFolder(folder);
    if (temp.empty()) {
        error = "无法在 " + folder + " 中写入";
        return false;
    }
    auto removeTemp = [&temp]() {
        std::error_code ignored;
        fs::remove_all(temp, ignored);
    };
    const std::string building = temp + "/book.epub";
    int code = 0;
    Archive archive(zip_open(building.c_str(), ZIP_CREATE | ZIP_EXCL, &code));
    if (!archive.get()) {
        // No archive exists here to ask for the reason, so a libzip error object is made from the
        // code alone.
        zip_error_t zipError;
        zip_error_init_with_code(&zipError, code);
        error = "无法创建 " + path + "：" + ZipReason::Of(&zipError);
        zip_error_fini(&zipError);
        removeTemp();
        return false;
    }
    for (const Entry& entry : entries) {
        zip_source_t* source
            = zip_source_buffer(archive.get(), entry.data.data(), entry.data.size(), 0);
        const zip_int64_t index = source
            ? zip_file_add(archive.get(), entry.name.c_str(), source, ZIP_FL_ENC_UTF_8)
            : -1;
        if (index < 0) {
            // zip_file_add takes over the source only when it succeeds, so after a failure it
            // still has to be freed here.
            if (source)
                zip_source_free(source);
            error = "无法加入 " + entry.name + "：" + ZipReason::Of(archive.get());
            removeTemp();
            return false;
        }
        // Level 1 is the fastest deflate setting, chosen over a smaller file.
        zip_set_file_compression(archive.get(), static_cast<zip_uint64_t>(index),
            entry.compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE, entry.compress ? 1 : 0);
    }
    if (!archive.close(error)) {
        error = "无法写入 " + path + "：" + error;
        removeTemp();
        return false;
    }
    std::error_code renameError;
    fs::rename(building, path, renameError);
    // After a successful rename only the empty folder is left to remove. removeTemp has its own
    // error code, so renameError survives for the check below.
    removeTemp();
    if (renameError) {
        error = "无法写入 " + path + "：" + Tovask::SystemReason(renameError.value());
        return false;
    }
    return true;
}
