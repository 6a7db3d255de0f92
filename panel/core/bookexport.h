#pragma once

#include <string>
#include <string_view>

#include "panel/core/chineseconverter.h"

class CStory;

// The whole story, or one part, as one book: a UTF-8 text file (title, part and chapter
// headings, a blank line between chapters: the form web-novel sites take for upload), Markdown,
// EPUB 3 or a Word document; and the chapters as files of their own in UTF-8 or as Word documents.
// Optionally in Traditional (or Simplified) characters. Only chapters that have a text are written;
// line ends become "\n".
class BookExport {
public:
    enum class Format { Text, Markdown, Epub, Docx };
    struct Options {
        Format format = Format::Text;
        int part = -1; // 0-based; -1 for the whole story
        bool traditional = false; // Simplified to Traditional characters
        bool simplified = false; // Traditional to Simplified characters
        ChineseConverter::Variant variant = ChineseConverter::Variant::Standard;
        bool compress = true; // EPUB chapter files deflated (else stored)
        std::string author; // EPUB: the book's creator
        std::string cover; // EPUB: a PNG, JPEG or GIF image file for the cover
    };

    // Writes "<folder>/<title>.txt" (".md", ".epub", ".docx"; for one part "<title>-<part
    // name>..."), replacing a file of that name. 0 and the path written, or -1 with a reason.
    static int ExportBook(CStory& story, const std::string& folder, const Options& options,
        std::string& path, std::string& error);
    // Each chapter with a text to "<folder>第<part>部<chapter name>.txt" in UTF-8 (names as the
    // GBK export gives them), or ".docx" for Format Docx. Returns the number of files written;
    // error holds the reason for each one that failed, a line each.
    // Of the options only format (Docx or not), part and the conversion count.
    static int ExportChaptersUtf8(
        CStory& story, const std::string& folder, const Options& options, std::string& error);

    // A stored chapter text as UTF-8 with "\n" line ends and no blank lines at its end.
    static std::string ChapterUtf8(std::string_view gbk);
    // The book as one text (Format Text or Markdown), UTF-8; false with a reason when a
    // conversion failed.
    static bool BookText(
        CStory& story, const Options& options, std::string& text, std::string& error);
};
