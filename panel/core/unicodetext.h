#pragma once

#include <string>
#include <string_view>

// UTF-8 to and from code points, for the passes that look at characters rather than bytes
// (formatting, differences, headings). Invalid UTF-8 bytes become U+FFFD.
class UnicodeText {
public:
    static std::u32string Decode(std::string_view utf8);
    static std::string Encode(std::u32string_view text);
    static void Append(std::string& utf8, char32_t c);
    // Han ideographs (the unified blocks and their extensions, the compatibility block).
    static bool IsHan(char32_t c);
    // ASCII white space and the ideographic space U+3000.
    static bool IsSpace(char32_t c) { return c == U' ' || c == U'\t' || c == U'\u3000'; }
    // The bytes of a stored text cut to at most maxBytes without splitting a character.
    static std::string_view CutGbk(std::string_view gbk, std::size_t maxBytes);
};
