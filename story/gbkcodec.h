#pragma once

#include <string>
#include <string_view>

// GBK (code page 936) to and from UTF-8, with glibc iconv. The story keeps GBK bytes; convert
// only at the edges (widgets, command line, JSON, file names).
class GbkCodec {
public:
    // GBK bytes as UTF-8. A byte sequence that is not GBK (a half character cut off at the end of
    // a text, a stray byte) becomes U+FFFD for each undecodable byte.
    static std::string toUtf8(std::string_view gbk);
    // UTF-8 as GBK bytes. False (and gbk left empty) when the text is not valid UTF-8 or holds a
    // character GBK cannot hold (an emoji, for example): tell the user, never store "?".
    static bool fromUtf8(std::string_view utf8, std::string& gbk);
    // A built-in text of this program (UTF-8 in the source) as GBK; every such text fits GBK.
    static std::string literal(std::string_view utf8);
    // True when the bytes are GBK throughout, so that toUtf8 loses nothing.
    static bool isCleanGbk(std::string_view gbk);
};
