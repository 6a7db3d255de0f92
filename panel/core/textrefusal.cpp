/*
 * Turns a byte offset at which a conversion failed into a message for the user. Describe works on
 * UTF-8 and the offset reported with the failure, while DescribeStored searches stored GBK text
 * for the first bad character itself. Both get their column from Locate.
 */
#include "panel/core/textrefusal.h"

#include <cstdio>

void TextRefusal::Locate(
    std::string_view utf8, std::size_t offset, std::size_t& line, std::size_t& column)
{
    line = 1;
    column = 1;
    // Continuation bytes (10xxxxxx) do not advance the column, so in "好a" offset 3 is column 2. An
    // offset past the end stops at the end.
    for (std::size_t i = 0; i < offset && i < utf8.size(); ++i) {
        if (utf8[i] == '\n') {
            ++line;
            column = 1;
        } else if ((static_cast<unsigned char>(utf8[i]) & 0xC0) != 0x80) {
            ++column;
        }
    }
}

std::string TextRefusal::CharacterAt(std::string_view utf8, std::size_t offset, std::string& code)
{
    std::size_t length = 1;
    // offset must lie inside utf8. The lead byte alone decides the length.
    const auto first = static_cast<unsigned char>(utf8[offset]);
    if (first >= 0xF0)
        length = 4;
    else if (first >= 0xE0)
        length = 3;
    else if (first >= 0xC0)
        length = 2;
    const std::string character(utf8.substr(offset, length));
    // The mask keeps the payload bits of the lead byte. For E5 A5 BD the length is 3 and 0x7F >> 3
    // is 0x0F, giving 5, then 0x165, then 0x597D: "U+597D".
    char32_t value = length == 1 ? first : first & (0x7F >> length);
    for (std::size_t i = 1; i < character.size(); ++i)
        value = (value << 6) | (static_cast<unsigned char>(character[i]) & 0x3F);
    char text[16];
    std::snprintf(text, sizeof text, "U+%04X", static_cast<unsigned>(value));
    code = text;
    return character;
}

std::string TextRefusal::DescribeStored(
    std::string_view gbk, std::size_t line, const std::string& why)
{
    for (std::size_t at = 0; at < gbk.size();) {
        const std::size_t length = GbkCodec::characterLength(gbk, at);
        if (!GbkCodec::isCleanGbk(gbk.substr(at, length))) {
            std::size_t ignored = 0, column = 0;
            // Everything before at has passed the check, so it can be converted to count its
            // characters. Only the column is used; the line number comes from the caller.
            const std::string before = GbkCodec::toUtf8(gbk.substr(0, at));
            Locate(before, before.size(), ignored, column);
            char byte[8];
            std::snprintf(byte, sizeof byte, "0x%02X",
                static_cast<unsigned>(static_cast<unsigned char>(gbk[at])));
            return "第 " + std::to_string(line) + " 行第 " + std::to_string(column) + " 列：字节 "
                + byte + " " + why;
        }
        at += length;
    }
    return std::string();
}

std::string TextRefusal::Describe(std::string_view utf8, const GbkCodec::Failure& failure,
    const std::string& source, std::size_t firstLine)
{
    std::size_t line = 0, column = 0;
    Locate(utf8, failure.offset, line, column);
    line += firstLine - 1;
    const std::string where = (source.empty() ? "" : source + " ") + "第 " + std::to_string(line)
        + " 行第 " + std::to_string(column) + " 列：";
    // A byte that belongs to no character cannot be shown as one, so its value and offset are
    // given.
    if (failure.invalidUtf8) {
        char byte[8];
        std::snprintf(byte, sizeof byte, "0x%02X",
            static_cast<unsigned>(static_cast<unsigned char>(utf8[failure.offset])));
        return where + "字节 " + byte + "（偏移 " + std::to_string(failure.offset)
            + "）不属于任何 UTF-8 字符";
    }
    std::string code;
    const std::string character = CharacterAt(utf8, failure.offset, code);
    // The code text picks the reason: U+FFFD is the replacement character, and other characters
    // get the private-use explanation.
    const std::string why
        = code == "U+FFFD" ? "这是无法读出的字符的替代标记" : "这是没有 GB18030 编码的私用区字符";
    return where + "字符“" + character + "”（" + code + "）无法保存（" + why + "）";
}
