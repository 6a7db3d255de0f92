#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// GBK (code page 936) to and from UTF-8, with glibc iconv. The story keeps GBK bytes; convert
// only at the edges (widgets, command line, JSON, file names).
//
// The code page's user-defined areas, which glibc's GBK does not know, map to the private use
// area from U+E000 upward as the platform that wrote the stories maps them: AAA1-AFFE, then
// F8A1-FEFE, then A140-A7A0 (trail bytes 40-7E and 80-A0).
class GbkCodec {
public:
    // Where and why an encoding failed.
    struct Failure {
        std::size_t offset = 0; // byte offset in the UTF-8 input
        bool invalidUtf8 = false; // the input is not UTF-8 there (else: a character GBK lacks)
    };

    // GBK bytes as UTF-8. A byte that is not part of a GBK character (a half character cut off at
    // the end of a text, a stray byte) becomes U+FFFD.
    static std::string toUtf8(std::string_view gbk);
    // UTF-8 as GBK bytes. False (and gbk left empty) when the text is not valid UTF-8 or holds a
    // character GBK cannot hold (an emoji, for example): tell the user, never store "?".
    static bool fromUtf8(std::string_view utf8, std::string& gbk, Failure* failure = nullptr);
    // A built-in text of this program (UTF-8 in the source) as GBK; every such text fits GBK.
    static std::string literal(std::string_view utf8);
    // True when the bytes come back unchanged through toUtf8 and fromUtf8.
    static bool isCleanGbk(std::string_view gbk);
    // True when the one Unicode character has a GBK code.
    static bool canEncode(char32_t character);
};
