#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The story's text (GBK, code page 936, widened to GB18030) to and from UTF-8, with glibc iconv.
// The story keeps these bytes; convert only at the edges (widgets, command line, JSON, files).
//
// Every character GBK holds keeps its GBK code, so every stored text reads as before. The code
// page's user-defined areas, which glibc's GBK does not know, map to the private use area from
// U+E000 upward as the platform that wrote the stories maps them: AAA1-AFFE, then F8A1-FEFE,
// then A140-A7A0 (trail bytes 40-7E and 80-A0). Only a character that GBK lacks takes its
// GB18030 code (glibc's table): a four-byte sequence (an emoji, CJK extension B), or one of the
// two-byte codes that GBK leaves empty and GB18030 fills (FE9F for U+4DAE, for example).
class GbkCodec {
public:
    // Where and why an encoding failed.
    struct Failure {
        std::size_t offset = 0; // byte offset in the UTF-8 input
        // The input is not UTF-8 there (a stray byte, a lone surrogate); else it holds U+FFFD,
        // the mark of a character that could not be read, which is never stored as a character.
        bool invalidUtf8 = false;
    };

    // Stored bytes as UTF-8. A byte that is not part of a character (a half character cut off
    // at the end of a text, a stray byte) becomes U+FFFD.
    static std::string toUtf8(std::string_view gbk);
    // UTF-8 as stored bytes. False (and gbk left empty) when the text is not valid UTF-8 or
    // holds U+FFFD: tell the user, never store "?".
    static bool fromUtf8(std::string_view utf8, std::string& gbk, Failure* failure = nullptr);
    // A built-in text of this program (UTF-8 in the source) as GBK; every such text fits GBK.
    static std::string literal(std::string_view utf8);
    // True when the bytes come back unchanged through toUtf8 and fromUtf8.
    static bool isCleanGbk(std::string_view gbk);
    // True when the one Unicode character can be stored.
    static bool canEncode(char32_t character);

    // The bytes of the stored character that starts at byte at, as every walk over stored text
    // takes them: 1 for a byte below 0x80 (and 0x80, the euro sign, and 0xFF), 4 for a GB18030
    // four-byte sequence, else 2 (a lead byte and the byte after it); never more than the bytes
    // left. (The character count keeps its own rule for 0x80 and 0xFF: two bytes.)
    static std::size_t characterLength(std::string_view gbk, std::size_t at)
    {
        const auto* p = reinterpret_cast<const unsigned char*>(gbk.data()) + at;
        const std::size_t left = gbk.size() - at;
        if (p[0] <= 0x80 || p[0] == 0xFF)
            return 1;
        if (left >= 4 && isFourByte(p))
            return 4;
        return left >= 2 ? 2 : left;
    }
    // True when the four bytes at p are a GB18030 four-byte sequence: 81-FE, 30-39, 81-FE, 30-39.
    static bool isFourByte(const unsigned char* p)
    {
        return p[0] >= 0x81 && p[0] <= 0xFE && p[1] >= 0x30 && p[1] <= 0x39 && p[2] >= 0x81
            && p[2] <= 0xFE && p[3] >= 0x30 && p[3] <= 0x39;
    }
};
