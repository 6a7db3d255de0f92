/*
 * Converts between UTF-8 and code points and answers simple questions about characters. Decode
 * accepts any bytes and puts U+FFFD where they are malformed, so damaged input still gives a text,
 * though encoding it again does not restore the original bytes. CutGbk works directly on stored
 * GBK bytes and needs no conversion.
 */
#include "panel/core/unicodetext.h"

#include "story/gbkcodec.h"

std::u32string UnicodeText::Decode(std::string_view utf8)
{
    std::u32string out;
    out.reserve(utf8.size());
    const auto* p = reinterpret_cast<const unsigned char*>(utf8.data());
    const auto* end = p + utf8.size();
    while (p < end) {
        const unsigned char b = *p;
        if (b < 0x80) {
            out.push_back(b);
            ++p;
            continue;
        }
        // C0 and C1 get length 0, as they could only begin overlong forms. Bytes from F5 up match
        // the three-byte case here and are set to 0 next.
        int length = b >= 0xF0 && b < 0xF5 ? 4 : b >= 0xE0 ? 3 : b >= 0xC2 && b < 0xE0 ? 2 : 0;
        if (b >= 0xF5)
            length = 0;
        char32_t c = length == 2 ? b & 0x1F : length == 3 ? b & 0x0F : b & 0x07;
        // A sequence cut off by the end of the text is invalid; testing this first keeps p[i] in
        // bounds.
        bool valid = length > 0 && end - p >= length;
        for (int i = 1; valid && i < length; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                valid = false;
            else
                c = (c << 6) | (p[i] & 0x3F);
        }
        // Overlong forms, surrogates and code points beyond U+10FFFF are not characters.
        if (valid
            && ((length == 3 && c < 0x800) || (length == 4 && (c < 0x10000 || c > 0x10FFFF))
                || (c >= 0xD800 && c <= 0xDFFF))) {
            valid = false;
        }
        if (!valid) {
            // Only one byte is skipped, so a good character right after a damaged one survives: E5
            // A5 61 gives U+FFFD, U+FFFD, "a".
            out.push_back(U'\uFFFD');
            ++p;
            continue;
        }
        out.push_back(c);
        p += length;
    }
    return out;
}

void UnicodeText::Append(std::string& utf8, char32_t c)
{
    // The top bits go into the lead byte and six bits into each following one: U+597D becomes E5
    // A5 BD.
    if (c < 0x80) {
        utf8.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        utf8.push_back(static_cast<char>(0xC0 | (c >> 6)));
        utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        utf8.push_back(static_cast<char>(0xE0 | (c >> 12)));
        utf8.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        utf8.push_back(static_cast<char>(0xF0 | (c >> 18)));
        utf8.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        utf8.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        utf8.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

std::string UnicodeText::Encode(std::u32string_view text)
{
    std::string out;
    out.reserve(text.size() * 3);
    for (const char32_t c : text)
        Append(out, c);
    return out;
}

bool UnicodeText::IsHan(char32_t c)
{
    // U+3007 (〇) is listed by itself because it lies outside the ideograph blocks.
    return (c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF)
        || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0x20000 && c <= 0x3134F) || c == 0x3007;
}

std::string_view UnicodeText::CutGbk(std::string_view gbk, std::size_t maxBytes)
{
    std::size_t at = 0;
    while (at < gbk.size()) {
        // A lone last byte of a two-byte character is not kept.
        const std::size_t length = GbkCodec::characterLength(gbk, at);
        // Such a byte counts as two, so at the very end next passes the size and the byte is
        // dropped.
        const bool lone = length == 1 && static_cast<unsigned char>(gbk[at]) > 0x80
            && static_cast<unsigned char>(gbk[at]) != 0xFF;
        const std::size_t next = at + (lone ? 2 : length);
        // With two two-byte characters and maxBytes 3, the second would end at 4, so 2 bytes are
        // kept.
        if (next > maxBytes || next > gbk.size())
            break;
        at = next;
    }
    return gbk.substr(0, at);
}
