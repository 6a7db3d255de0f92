#pragma once

#include <string>

// Plain text as Markdown that reads back as the same text: every ASCII punctuation mark gets a
// backslash (Markdown lets any of them be escaped, and each can start markup somewhere:
// "~sub~", "^sup^", "$math$", "*em*", "# heading", "1. list", smart quotes and dashes), and
// spaces that Markdown would drop or read as indentation become character references, so that
// leading spaces never make a code block.
class MarkdownEscaper {
public:
    // One line (no line end) as the text of a paragraph or a heading.
    static std::string Line(const std::string& line);
    // A text of lines ("\n" ends) as paragraphs, one per line that is not blank, a blank line
    // between them.
    static std::string Paragraphs(const std::string& text);
};
