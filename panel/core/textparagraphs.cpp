/*
 * Walks a text line by line and hands each non-blank line to the visitor as its own copy, so
 * changes made there do not reach the text.
 */
#include "panel/core/textparagraphs.h"

void TextParagraphs::ForEach(
    const std::string& text, const std::function<void(std::string& line)>& visit)
{
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.find_first_not_of(" \t") != std::string::npos)
            visit(line);
    }
}
