/*
 * Replaces control characters in UTF-8 text with visible escapes, in a byte-by-byte pass that the
 * public functions share. They differ in which line breaks and tabs they let through, and Body
 * skips the pass when the output is no terminal.
 */
#include "app/velmora-story/terminaltext.h"

#include <cstdio>
#include <iostream>

#include <unistd.h>

#include "story/gbkcodec.h"

namespace {

void AppendEscape(std::string& out, const char* form, unsigned value)
{
    char escape[8];
    std::snprintf(escape, sizeof escape, form, value);
    out += escape;
}

enum class Keep { Nothing, LineFeeds, Layout };

std::string Escaped(std::string_view utf8, Keep keep)
{
    std::string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size(); ++i) {
        const auto byte = static_cast<unsigned char>(utf8[i]);
        // A CR counts as layout only right before an LF; alone or at the end of the text it is
        // escaped even for Layout.
        const bool layout
            = byte == '\t' || (byte == '\r' && i + 1 < utf8.size() && utf8[i + 1] == '\n');
        if ((keep != Keep::Nothing && byte == '\n') || (keep == Keep::Layout && layout)) {
            out += static_cast<char>(byte);
        } else if (byte < 0x20 || byte == 0x7F) {
            AppendEscape(out, "\\x%02x", byte);
        } else if (byte == 0xC2 && i + 1 < utf8.size()
            && static_cast<unsigned char>(utf8[i + 1]) < 0xA0) {
            // U+0080 to U+009F, in UTF-8 C2 80 to C2 9F.
            AppendEscape(out, "\\u%04x", static_cast<unsigned char>(utf8[++i]));
        } else {
            out += static_cast<char>(byte);
        }
    }
    return out;
}

} // namespace

std::string TerminalText::Plain(std::string_view utf8)
{
    return Escaped(utf8, Keep::Nothing);
}

std::string TerminalText::Lines(std::string_view utf8)
{
    return Escaped(utf8, Keep::LineFeeds);
}

std::string TerminalText::PlainGbk(std::string_view gbk)
{
    // Converted before escaping: a GBK character can have the bytes C2 85, which the pass would
    // take for a C1 control.
    return Escaped(GbkCodec::toUtf8(gbk), Keep::Nothing);
}

std::string TerminalText::Body(std::string_view utf8, bool terminal)
{
    return terminal ? Escaped(utf8, Keep::Layout) : std::string(utf8);
}

std::string TerminalText::Body(std::string_view utf8, const std::ostream& out)
{
    // The stream is recognised by its address, so a string or file stream counts as no terminal.
    const bool terminal = (&out == &std::cout && ::isatty(STDOUT_FILENO))
        || (&out == &std::cerr && ::isatty(STDERR_FILENO));
    return Body(utf8, terminal);
}
