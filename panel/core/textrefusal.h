#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "story/gbkcodec.h"

// Where a UTF-8 text holds what cannot be stored, for messages that name the line, the column
// and the character (or the byte that is not UTF-8), never echoing the text.
class TextRefusal {
public:
    // Line and column (in characters) of byte offset, both from 1.
    static void Locate(
        std::string_view utf8, std::size_t offset, std::size_t& line, std::size_t& column);
    // The character at offset and its code ("U+FFFD").
    static std::string CharacterAt(std::string_view utf8, std::size_t offset, std::string& code);
    // "SOURCE, line L, column C: the character "X" (U+XXXX) cannot be stored (…)" or "SOURCE,
    // line L, column C: the byte 0xFF is not part of a UTF-8 character", from the failure of
    // GbkCodec::fromUtf8 on utf8; without "SOURCE, " when source is empty.
    // firstLine: the line number of utf8's first line (a line of a longer text).
    static std::string Describe(std::string_view utf8, const GbkCodec::Failure& failure,
        const std::string& source, std::size_t firstLine = 1);
    // "line L, column C: the byte 0xXX (offset N) WHY" for the first byte of stored text
    // (line number line of a longer text) that is part of no character; empty when none is.
    static std::string DescribeStored(
        std::string_view gbk, std::size_t line, const std::string& why);
};
