#pragma once

#include <string>
#include <string_view>

#include "panel/core/docxreader.h"
#include "panel/core/manuscriptimport.h"

// A Word manuscript split into chapters as a text manuscript is: at its headings (the level
// with the most of them: with parts as "heading 1" and chapters as "heading 2", the chapters),
// or, when it has no headings, at the usual heading lines. Paragraphs become lines; one with a
// first-line indent of its own starts with two ideographic spaces.
class DocxImport {
public:
    // True for a name ending in ".docx" (any case).
    static bool IsDocx(std::string_view path);
    // pattern as for text manuscripts; given, it splits the paragraphs as lines and the heading
    // styles do not count.
    static bool SplitParagraphs(const std::vector<DocxReader::Paragraph>& paragraphs,
        const std::string& pattern, ManuscriptImport::Split& split, std::string& error);
};
