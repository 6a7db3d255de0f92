#include "story/gbkcodec.h"

#include <cerrno>
#include <iconv.h>

namespace {

// An iconv descriptor, closed with its owner. Each thread keeps one per direction (opening one
// costs more than converting a name), reset to its initial state before every conversion.
class Converter {
public:
    Converter(const char* to, const char* from)
        : m_handle(iconv_open(to, from))
    {
    }
    ~Converter()
    {
        if (ok())
            iconv_close(m_handle);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool ok() const { return m_handle != reinterpret_cast<iconv_t>(-1); }

    // Converts as much of in as possible; returns false at the first byte that cannot be
    // converted, with in advanced to it.
    bool convert(std::string_view& in, std::string& out)
    {
        iconv(m_handle, nullptr, nullptr, nullptr, nullptr);
        char buffer[4096];
        while (!in.empty()) {
            char* source = const_cast<char*>(in.data());
            std::size_t sourceLeft = in.size();
            char* target = buffer;
            std::size_t targetLeft = sizeof buffer;
            const std::size_t result = iconv(m_handle, &source, &sourceLeft, &target, &targetLeft);
            out.append(buffer, target - buffer);
            in.remove_prefix(in.size() - sourceLeft);
            if (result == static_cast<std::size_t>(-1) && errno != E2BIG)
                return false;
        }
        return true;
    }

private:
    iconv_t m_handle;
};

Converter& ToUtf8()
{
    thread_local Converter converter("UTF-8", "GBK");
    return converter;
}

Converter& FromUtf8()
{
    thread_local Converter converter("GBK", "UTF-8");
    return converter;
}

// GB18030 only for what GBK cannot convert: its two-byte codes agree with GBK's wherever GBK has
// one, and it adds the four-byte sequences and the codes GBK leaves empty.
Converter& Gb18030ToUtf8()
{
    thread_local Converter converter("UTF-8", "GB18030");
    return converter;
}

Converter& Gb18030FromUtf8()
{
    thread_local Converter converter("GB18030", "UTF-8");
    return converter;
}

constexpr char32_t kPuaFirst = 0xE000;
constexpr char32_t kPuaSecond = kPuaFirst + 6 * 94; // F8A1-FEFE
constexpr char32_t kPuaThird = kPuaSecond + 7 * 94; // A140-A7A0
constexpr char32_t kPuaEnd = kPuaThird + 7 * 96;
// The tag characters (in emoji flags of regions).
constexpr char32_t kTagFirst = 0xE0000;
constexpr char32_t kTagLast = 0xE007F;

// The private use character of a user-defined GBK code, or 0.
char32_t UserDefined(unsigned char lead, unsigned char trail)
{
    if (trail >= 0xA1 && trail <= 0xFE) {
        if (lead >= 0xAA && lead <= 0xAF)
            return kPuaFirst + (lead - 0xAA) * 94 + (trail - 0xA1);
        if (lead >= 0xF8 && lead <= 0xFE)
            return kPuaSecond + (lead - 0xF8) * 94 + (trail - 0xA1);
    }
    if (lead >= 0xA1 && lead <= 0xA7 && trail >= 0x40 && trail <= 0xA0 && trail != 0x7F)
        return kPuaThird + (lead - 0xA1) * 96 + (trail - 0x40) - (trail > 0x7F ? 1 : 0);
    return 0;
}

// The GBK code of a private use character (two bytes), or false.
bool UserDefinedCode(char32_t c, std::string& out)
{
    if (c < kPuaFirst || c >= kPuaEnd)
        return false;
    unsigned lead, trail;
    if (c < kPuaSecond) {
        lead = 0xAA + (c - kPuaFirst) / 94;
        trail = 0xA1 + (c - kPuaFirst) % 94;
    } else if (c < kPuaThird) {
        lead = 0xF8 + (c - kPuaSecond) / 94;
        trail = 0xA1 + (c - kPuaSecond) % 94;
    } else {
        lead = 0xA1 + (c - kPuaThird) / 96;
        trail = 0x40 + (c - kPuaThird) % 96;
        if (trail >= 0x7F)
            ++trail;
    }
    out += static_cast<char>(lead);
    out += static_cast<char>(trail);
    return true;
}

void AppendUtf8(char32_t c, std::string& out)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Length of the UTF-8 character at the start of text and its value; 0 when it is not UTF-8.
std::size_t NextUtf8(std::string_view text, char32_t& c)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char first = byte(0);
    std::size_t length;
    char32_t min;
    if (first < 0x80) {
        c = first;
        return 1;
    } else if (first >= 0xC2 && first <= 0xDF) {
        length = 2, c = first & 0x1F, min = 0x80;
    } else if (first >= 0xE0 && first <= 0xEF) {
        length = 3, c = first & 0x0F, min = 0x800;
    } else if (first >= 0xF0 && first <= 0xF4) {
        length = 4, c = first & 0x07, min = 0x10000;
    } else {
        return 0;
    }
    if (text.size() < length)
        return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return 0;
        c = (c << 6) | (byte(i) & 0x3F);
    }
    if (c < min || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return 0;
    return length;
}

// The length of the character at i: 4 for a four-byte sequence, 2 for a lead byte with a trail
// byte, else 1.
std::size_t CharacterLength(std::string_view gbk, std::size_t i)
{
    const auto lead = static_cast<unsigned char>(gbk[i]);
    if (lead < 0x81 || lead == 0xFF || i + 1 >= gbk.size())
        return 1;
    if (i + 4 <= gbk.size()
        && GbkCodec::isFourByte(reinterpret_cast<const unsigned char*>(&gbk[i])))
        return 4;
    const auto trail = static_cast<unsigned char>(gbk[i + 1]);
    return trail >= 0x40 && trail != 0x7F && trail != 0xFF ? 2 : 1;
}

// Decodes the character at the start of text that GBK cannot read by GB18030's table; the
// bytes it took, 0 when GB18030 cannot read it either.
std::size_t DecodeBeyondGbk(std::string_view text, std::string& out)
{
    const std::size_t length = CharacterLength(text, 0);
    if (length == 1)
        return 0;
    std::string_view character = text.substr(0, length);
    std::string decoded;
    if (!Gb18030ToUtf8().convert(character, decoded))
        return 0;
    out += decoded;
    return length;
}

// Decodes a run without user-defined codes; U+FFFD for each byte neither table reads.
void DecodeRun(std::string_view run, std::string& out)
{
    Converter& converter = ToUtf8();
    while (!run.empty() && !converter.convert(run, out)) {
        const std::size_t taken = DecodeBeyondGbk(run, out);
        if (taken == 0) {
            out += "\xEF\xBF\xBD";
            run.remove_prefix(1);
        } else {
            run.remove_prefix(taken);
        }
    }
}

// Encodes the one character at the start of utf8 (length bytes) that GBK lacks by GB18030's
// table; false for U+FFFD, which stands for a character that could not be read.
bool EncodeBeyondGbk(std::string_view utf8, std::size_t length, std::string& out)
{
    if (utf8.substr(0, length) == "\xEF\xBF\xBD")
        return false;
    std::string_view character = utf8.substr(0, length);
    return Gb18030FromUtf8().convert(character, out);
}

} // namespace

std::string GbkCodec::toUtf8(std::string_view gbk)
{
    std::string utf8;
    if (!ToUtf8().ok())
        return utf8;
    utf8.reserve(gbk.size() * 3 / 2);
    std::size_t runStart = 0;
    std::size_t i = 0;
    while (i < gbk.size()) {
        const std::size_t length = CharacterLength(gbk, i);
        const char32_t pua = length == 2 ? UserDefined(gbk[i], gbk[i + 1]) : 0;
        if (pua != 0) {
            DecodeRun(gbk.substr(runStart, i - runStart), utf8);
            AppendUtf8(pua, utf8);
            runStart = i + 2;
        }
        i += length;
    }
    DecodeRun(gbk.substr(runStart), utf8);
    return utf8;
}

bool GbkCodec::fromUtf8(std::string_view utf8, std::string& gbk, Failure* failure)
{
    gbk.clear();
    Converter& converter = FromUtf8();
    if (!converter.ok())
        return false;
    std::string result;
    result.reserve(utf8.size());
    std::size_t runStart = 0;
    std::size_t i = 0;
    // Converts the characters from runStart up to i, each that GBK lacks by GB18030; false at
    // the first one that cannot be stored.
    const auto flush = [&] {
        std::string_view run = utf8.substr(runStart, i - runStart);
        while (!converter.convert(run, result)) {
            char32_t c = 0;
            const std::size_t length = NextUtf8(run, c);
            if (length == 0 || !EncodeBeyondGbk(run, length, result)) {
                if (failure)
                    *failure
                        = Failure { static_cast<std::size_t>(run.data() - utf8.data()), false };
                return false;
            }
            run.remove_prefix(length);
        }
        return true;
    };
    while (i < utf8.size()) {
        char32_t c = 0;
        const std::size_t length = NextUtf8(utf8.substr(i), c);
        if (length == 0) {
            if (flush() && failure)
                *failure = Failure { i, true };
            return false;
        }
        if (c >= kPuaFirst && c < kPuaEnd) {
            if (!flush())
                return false;
            UserDefinedCode(c, result);
            runStart = i + length;
        } else if (c >= kTagFirst && c <= kTagLast) {
            // glibc's GBK drops tag characters without a word: take GB18030's code at once.
            if (!flush())
                return false;
            EncodeBeyondGbk(utf8.substr(i), length, result);
            runStart = i + length;
        }
        i += length;
    }
    if (!flush())
        return false;
    gbk = std::move(result);
    return true;
}

bool GbkCodec::isCleanGbk(std::string_view gbk)
{
    std::string back;
    return fromUtf8(toUtf8(gbk), back) && back == gbk;
}

bool GbkCodec::canEncode(char32_t character)
{
    std::string utf8;
    std::string ignored;
    AppendUtf8(character, utf8);
    return character != 0xFFFD && fromUtf8(utf8, ignored);
}

std::string GbkCodec::literal(std::string_view utf8)
{
    std::string gbk;
    fromUtf8(utf8, gbk);
    return gbk;
}
