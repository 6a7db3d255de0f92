#include "panel/core/userpattern.h"

#include <re2/re2.h>

#include "story/gbkcodec.h"

namespace {

// RE2's own words for a refusal, in Chinese.
const char* Reason(re2::RE2::ErrorCode code)
{
    switch (code) {
    case re2::RE2::ErrorBadEscape:
        return "无效的转义序列";
    case re2::RE2::ErrorBadCharClass:
        return "无效的字符类";
    case re2::RE2::ErrorBadCharRange:
        return "无效的字符范围";
    case re2::RE2::ErrorMissingBracket:
        return "缺少右方括号“]”";
    case re2::RE2::ErrorMissingParen:
        return "缺少右括号“)”";
    case re2::RE2::ErrorUnexpectedParen:
        return "多了右括号“)”";
    case re2::RE2::ErrorTrailingBackslash:
        return "末尾多了反斜杠“\\”";
    case re2::RE2::ErrorRepeatArgument:
        return "重复符号前面没有内容";
    case re2::RE2::ErrorRepeatSize:
        return "重复次数无效（最多1000次，嵌套的重复按乘积计）";
    case re2::RE2::ErrorRepeatOp:
        return "重复符号用法有误";
    case re2::RE2::ErrorBadPerlOp:
        return "不支持这种“(?”写法（例如前瞻、后顾）";
    case re2::RE2::ErrorBadUTF8:
        return "含有无效的UTF-8字符";
    case re2::RE2::ErrorBadNamedCapture:
        return "命名分组无效";
    default:
        return "无法编译";
    }
}

// \1 to \9, \k<name> and \g{n} name an earlier group: RE2 refuses them as unknown escapes.
bool IsBackreference(const std::string& argument)
{
    if (argument.size() < 2 || argument[0] != '\\')
        return false;
    const char what = argument[1];
    return (what >= '1' && what <= '9') || what == 'k' || what == 'g';
}

std::string Refusal(const re2::RE2& pattern)
{
    const std::string why = "（RE2 的说明：" + pattern.error() + "）";
    if (pattern.error_code() == re2::RE2::ErrorPatternTooLarge)
        return "正则表达式太大：编译后超过了 " + std::to_string(UserPattern::kMaxMemory >> 20)
            + " MB 的上限，请写得简单些" + why;
    if (pattern.error_code() == re2::RE2::ErrorBadEscape && IsBackreference(pattern.error_arg()))
        return "正则表达式不支持反向引用“" + pattern.error_arg() + "”" + why;
    return std::string("正则表达式有误：") + Reason(pattern.error_code()) + why;
}

std::size_t Utf8Length(unsigned char lead)
{
    return lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
}

// Walks a GBK text and its UTF-8 form together, one character at a time; positions only move
// forward, so mapping every match of a text costs one walk.
class OffsetWalk {
public:
    OffsetWalk(std::string_view gbk, std::string_view utf8)
        : m_gbk(gbk)
        , m_utf8(utf8)
    {
    }
    // The GBK offset of the character that starts at UTF-8 offset target (at or after the last).
    std::size_t To(std::size_t target)
    {
        while (m_u < target && m_u < m_utf8.size() && m_g < m_gbk.size()) {
            m_u += Utf8Length(static_cast<unsigned char>(m_utf8[m_u]));
            m_g += GbkCodec::characterLength(m_gbk, m_g);
        }
        return m_g;
    }
    // True when both texts hold the same number of characters, so every offset given was right.
    bool Consistent()
    {
        To(m_utf8.size());
        return m_u == m_utf8.size() && m_g == m_gbk.size();
    }

private:
    std::string_view m_gbk, m_utf8;
    std::size_t m_g = 0, m_u = 0;
};

} // namespace

UserPattern::UserPattern(std::string_view pattern, bool matchCase)
{
    re2::RE2::Options options;
    options.set_encoding(re2::RE2::Options::EncodingUTF8);
    options.set_case_sensitive(matchCase);
    options.set_max_mem(kMaxMemory);
    // Refusals reach the user as m_error, not as lines on the error stream.
    options.set_log_errors(false);
    m_pattern
        = std::make_unique<re2::RE2>(re2::StringPiece(pattern.data(), pattern.size()), options);
    if (!m_pattern->ok())
        m_error = Refusal(*m_pattern);
}

UserPattern::~UserPattern() = default;

bool UserPattern::FullMatch(std::string_view utf8) const
{
    return ok() && re2::RE2::FullMatch(re2::StringPiece(utf8.data(), utf8.size()), *m_pattern);
}

std::vector<UserPattern::Match> UserPattern::FindInUtf8(std::string_view utf8) const
{
    std::vector<Match> matches;
    if (!ok())
        return matches;
    const re2::StringPiece text(utf8.data(), utf8.size());
    re2::StringPiece found;
    std::size_t from = 0;
    while (from <= utf8.size()
        && m_pattern->Match(text, from, utf8.size(), re2::RE2::UNANCHORED, &found, 1)) {
        const auto at = static_cast<std::size_t>(found.data() - utf8.data());
        if (found.empty()) {
            // An empty match replaces nothing: look again from the next character.
            if (at >= utf8.size())
                break;
            from = at + Utf8Length(static_cast<unsigned char>(utf8[at]));
            continue;
        }
        matches.push_back({ at, found.size() });
        from = at + found.size();
    }
    return matches;
}

std::vector<UserPattern::Match> UserPattern::FindInGbk(std::string_view gbk) const
{
    if (!ok() || !GbkCodec::isCleanGbk(gbk))
        return {};
    const std::string utf8 = GbkCodec::toUtf8(gbk);
    std::vector<Match> matches = FindInUtf8(utf8);
    OffsetWalk walk(gbk, utf8);
    for (Match& match : matches) {
        const std::size_t start = walk.To(match.offset);
        const std::size_t end = walk.To(match.offset + match.length);
        match = { start, end - start };
    }
    if (!walk.Consistent())
        return {};
    return matches;
}
