#include "panel/core/markdownescaper.h"

#include "panel/core/textparagraphs.h"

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
    TextParagraphs::ForEach(text, [&out](std::string& line) {
        // Each line is a paragraph of its own: Markdown joins lines that no blank line parts.
        if (!out.empty())
            out += "\n";
        out += Line(line) + "\n";
    });
    return out;
}
