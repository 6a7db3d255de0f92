#pragma once

#include <string>
#include <vector>

// The paragraphs of a Word document (.docx) in reading order, with their outline level: a
// heading style ("heading 1" ... "heading 9", or a style or paragraph with an outline level),
// the title style, or body text. Tracked deletions are left out, tabs and breaks kept.
class DocxReader {
public:
    struct Paragraph {
        enum Kind { Body, Title, Heading };
        Kind kind = Body;
        int level = 0; // 1 for the top headings
        bool indented = false; // a first-line indent of its own
        std::string text; // UTF-8, "\n" for a line break inside it
    };

    // False with a reason when the file is not a Word document or cannot be read.
    static bool Read(
        const std::string& path, std::vector<Paragraph>& paragraphs, std::string& error);
};
