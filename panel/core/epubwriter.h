#pragma once

#include <string>
#include <vector>

// An EPUB 3 book: a title, parts with their chapters, one XHTML file per part title page and per
// chapter, a navigation document with the table of contents by part and chapter. Texts are
// UTF-8; each line of a chapter text becomes a paragraph.
class EpubWriter {
public:
    struct Chapter {
        std::string title;
        std::string text;
    };
    struct Part {
        std::string title;
        std::vector<Chapter> chapters;
    };

    struct Metadata {
        std::string author; // dc:creator, left out when empty
        std::string cover; // an image file (PNG, JPEG or GIF) for the cover; empty for none
    };

    // Writes the book to path, replacing a file there (never writing through a link). With
    // compress false the chapter files are stored, which is several times faster for a long
    // book. False with a reason in error; nothing is left behind then.
    static bool Write(const std::string& path, const std::string& title,
        const std::vector<Part>& parts, std::string& error, bool compress = true,
        const Metadata& metadata = {});
    // The media type of an image by its first bytes; empty when it is none EPUB readers must
    // show.
    static std::string ImageType(const std::string& bytes);

    // text with &, <, > and " as entities and the characters XML does not allow left out.
    static std::string Escape(const std::string& text);
    // The XHTML document of a chapter (also used for part title pages, with no text).
    static std::string ChapterDocument(
        const std::string& title, const std::string& text, const char* heading = "h2");
};
