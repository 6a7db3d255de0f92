#include "panel/core/markdownescaper.h"

namespace {

bool IsAsciiPunctuation(char c)
{
    return (c >= '!' && c <= '/') || (c >= ':' && c <= '@') || (c >= '[' && c <= '`')
        || (c >= '{' && c <= '~');
}

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

} // namespace

std::string MarkdownEscaper::Line(const std::string& line)
{
    std::string out;
    out.reserve(line.size() + line.size() / 4);
    for (std::size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (c == '\t') {
            out += "&#9;";
            continue;
        }
        if (c == ' ') {
            // A single space between two other characters is kept as it is; Markdown drops
            // or joins the others (and four leading ones start a code block).
            const bool lone
                = i > 0 && i + 1 < line.size() && !IsBlank(line[i - 1]) && !IsBlank(line[i + 1]);
            out += lone ? " " : "&#32;";
            continue;
        }
        if (IsAsciiPunctuation(c))
            out.push_back('\\');
        out.push_back(c);
    }
    return out;
}

std::string MarkdownEscaper::Paragraphs(const std::string& text)
{
    std::string out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (line.find_first_not_of(" \t") == std::string::npos)
            continue;
        // Each line is a paragraph of its own: Markdown joins lines that no blank line parts.
        if (!out.empty())
            out += "\n";
        out += Line(line) + "\n";
    }
    return out;
}
