/*
 * Rebuilds a chapter from its non-blank lines: the text is decoded to code points, each line is
 * trimmed and its punctuation converted, and the results are joined with fresh indents and line
 * ends. The GBK path wraps the UTF-8 one with a conversion on either side. Nothing is kept between
 * calls.
 */
#include "panel/core/textformatter.h"

#include <vector>

#include "framework/settings.h"
#include "panel/core/unicodetext.h"
#include "story/gbkcodec.h"

namespace {

char32_t FullWidth(char32_t c)
{
    switch (c) {
    case U',':
        return U'\uFF0C';
    case U'.':
        return U'\u3002';
    case U'!':
        return U'\uFF01';
    case U'?':
        return U'\uFF1F';
    case U':':
        return U'\uFF1A';
    case U';':
        return U'\uFF1B';
    default:
        // 0 means that c has no full-width form here, which Punctuate tests for.
        return 0;
    }
}

// Punctuation counts as Chinese when a Chinese character (or a closing quote) stands before it
// and a Chinese character, a quote or the end of the line after it: "他走了." ends a sentence as
// much as one inside the line does, while "3.5" and "..." stay as they are.
bool ChineseBefore(const std::u32string& line, std::size_t i)
{
    return i > 0 && (UnicodeText::IsHan(line[i - 1]) || line[i - 1] == U'\u201D');
}

bool ChineseAfter(const std::u32string& line, std::size_t i)
{
    return i + 1 >= line.size() || UnicodeText::IsHan(line[i + 1]) || line[i + 1] == U'\u201C'
        || line[i + 1] == U'\u201D';
}

std::u32string Punctuate(std::u32string line)
{
    bool hasHan = false;
    int quotes = 0;
    for (const char32_t c : line) {
        hasHan = hasHan || UnicodeText::IsHan(c);
        quotes += c == U'"';
    }
    // A line without any Chinese character keeps its quotes and punctuation.
    if (!hasHan)
        return line;
    // Straight quotes pair up only when every one has its partner.
    if (quotes > 0 && quotes % 2 == 0) {
        // Quotes are converted before the marks because ChineseBefore and ChineseAfter look for
        // the curly forms.
        bool open = true;
        for (char32_t& c : line) {
            if (c != U'"')
                continue;
            c = open ? U'\u201C' : U'\u201D';
            open = !open;
        }
    }
    // Starts at 1 since nothing stands before the first character. In a run such as "好?!" neither
    // mark changes: the first is followed by a mark and the second preceded by one.
    for (std::size_t i = 1; i < line.size(); ++i) {
        const char32_t full = FullWidth(line[i]);
        if (full && ChineseBefore(line, i) && ChineseAfter(line, i))
            line[i] = full;
    }
    return line;
}

std::u32string Trimmed(std::u32string_view line)
{
    std::size_t start = 0;
    // "\r" is tested separately because IsSpace does not include it; this removes the rest of a
    // "\r\n" line end.
    while (start < line.size() && (UnicodeText::IsSpace(line[start]) || line[start] == U'\r'))
        ++start;
    std::size_t end = line.size();
    while (end > start && (UnicodeText::IsSpace(line[end - 1]) || line[end - 1] == U'\r'))
        --end;
    return std::u32string(line.substr(start, end - start));
}

} // namespace

std::string TextFormatter::FormatUtf8(std::string_view utf8, const Options& options)
{
    // One "\r\n" anywhere decides the line end of the whole result.
    const bool crlf = utf8.find("\r\n") != std::string_view::npos;
    const std::u32string text = UnicodeText::Decode(utf8);
    std::vector<std::u32string> paragraphs;
    std::size_t start = 0;
    // start may equal the size, which yields a last empty line that is dropped; end + 1 then
    // passes the size and ends the loop.
    while (start <= text.size()) {
        std::size_t end = text.find(U'\n', start);
        if (end == std::u32string::npos)
            end = text.size();
        std::u32string line = Trimmed(std::u32string_view(text).substr(start, end - start));
        if (!line.empty())
            paragraphs.push_back(Punctuate(std::move(line)));
        start = end + 1;
    }
    const std::u32string lineEnd = crlf ? U"\r\n" : U"\n";
    std::u32string out;
    out.reserve(text.size() + paragraphs.size() * 4);
    for (std::size_t i = 0; i < paragraphs.size(); ++i) {
        // Separators go before each paragraph but the first, so the result has no line end after
        // the last one.
        if (i > 0) {
            out += lineEnd;
            if (options.blankLines > 0)
                out += lineEnd;
        }
        out += U"\u3000\u3000";
        out += paragraphs[i];
    }
    return UnicodeText::Encode(out);
}

bool TextFormatter::FormatGbk(std::string_view gbk, const Options& options, std::string& formatted)
{
    // Cleared first, so that a refused text leaves no earlier result behind.
    formatted.clear();
    if (!GbkCodec::isCleanGbk(gbk))
        return false;
    return GbkCodec::fromUtf8(FormatUtf8(GbkCodec::toUtf8(gbk), options), formatted);
}

TextFormatter::Options TextFormatter::Configured()
{
    Options options;
    options.blankLines = static_cast<int>(Settings::formatBlankLines.Value());
    return options;
}
