/*
 * Sorts a subcommand's words into positional words, flags and option values, and turns single
 * values into dates, integers or stored GBK bytes. The constructor does all the sorting against
 * the caller's Spec; the const lookups afterwards only read its three containers. The static
 * converters keep no state and can be called without an Arguments object. Bad input leaves as a
 * CommandError, with exit code 2 for wrong usage and 1 for a value that cannot be used.
 */
#include "app/velmora-story/arguments.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "panel/core/textrefusal.h"
#include "story/gbkcodec.h"
#include "story/story.h"
#include "story/text64.h"

namespace {

bool Contains(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

Arguments::Arguments(const std::vector<std::string>& words, const Spec& spec)
{
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::string& word = words[i];
        // A lone "-", a short "-x" and a bare "--" are positional words too: an option needs two
        // dashes and at least one more character.
        if (word.size() < 3 || word.compare(0, 2, "--") != 0) {
            m_positional.push_back(word);
            continue;
        }
        int needed = 0;
        if (Contains(spec.flags, word)) {
            m_flags[word] = 1;
            continue;
        }
        if (Contains(spec.single, word) || Contains(spec.repeated, word))
            needed = 1;
        else if (Contains(spec.pairs, word))
            needed = 2;
        else
            throw CommandError(2, "未知选项 " + word);
        // With "--title" as the last of three words, i is 2 and 2 + 1 reaches the size, so this
        // throws before anything is read past the end. The values themselves are not inspected: a
        // following word that starts with "--" is taken as the value.
        if (i + needed >= words.size())
            throw CommandError(2, "选项 " + word + " 需要 " + std::to_string(needed) + " 个值");
        if (Contains(spec.single, word) && m_values.count(word))
            throw CommandError(2, "选项 " + word + " 给了两次");
        // Creates the entry only after the count check, so a name found in m_values has at least
        // one value. Flags are kept apart in m_flags, and Has does not see them.
        std::vector<std::string>& values = m_values[word];
        for (int k = 0; k < needed; ++k)
            values.push_back(words[++i]);
    }
}

void Arguments::ExpectPositional(std::size_t min, std::size_t max) const
{
    if (m_positional.size() < min)
        throw CommandError(2, "缺少参数");
    if (m_positional.size() > max)
        throw CommandError(2, "多余的参数 " + m_positional[max]);
}

bool Arguments::Has(const std::string& name) const
{
    return m_values.count(name) > 0;
}

std::string Arguments::Value(const std::string& name, const std::string& fallback) const
{
    const auto found = m_values.find(name);
    // front() relies on the constructor never leaving an empty list here.
    return found == m_values.end() ? fallback : found->second.front();
}

std::vector<std::string> Arguments::Pair(const std::string& name) const
{
    const auto found = m_values.find(name);
    return found == m_values.end() ? std::vector<std::string>() : found->second;
}

std::vector<std::string> Arguments::All(const std::string& name) const
{
    return Pair(name);
}

DayTime Arguments::ParseDate(const std::string& text)
{
    // Digits in fixed places: YYYY-MM-DD, optionally Thh:mm:ss.
    const std::string shape = text.size() == 10 ? "dddd-dd-dd" : "dddd-dd-ddTdd:dd:dd";
    // Equal lengths are required first, which keeps both indexes in range in the loop below.
    bool matches = text.size() == shape.size();
    for (std::size_t i = 0; matches && i < shape.size(); ++i)
        matches = shape[i] == 'd' ? (text[i] >= '0' && text[i] <= '9') : text[i] == shape[i];
    if (matches) {
        auto field = [&text](std::size_t at, std::size_t length) {
            return std::atoi(text.substr(at, length).c_str());
        };
        const bool withTime = text.size() > 10;
        // For 2024-05-06T07:08:09 the offsets 11, 14 and 17 give 7, 8 and 9; a date alone means
        // midnight.
        const DayTime value = DayTime::FromFields(field(0, 4), field(5, 2), field(8, 2),
            withTime ? field(11, 2) : 0, withTime ? field(14, 2) : 0, withTime ? field(17, 2) : 0);
        // 2024-13-40 has the right shape, so the field values need this separate check.
        if (value.IsValid())
            return value;
    }
    throw CommandError(
        1, "不是日期：“" + text + "”（请用 YYYY-MM-DD 或 YYYY-MM-DDThh:mm:ss，年份 100 到 9999）");
}

int64_t Arguments::ParseInteger(const std::string& text, int64_t min, int64_t max)
{
    // strtoll leaves errno alone on success, so an old ERANGE would make a good number look out of
    // range.
    errno = 0;
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // strtoll skips leading blanks and reads an empty text as 0; testing the first character
    // refuses both.
    const bool signOrDigit
        = !text.empty() && (text[0] == '-' || text[0] == '+' || (text[0] >= '0' && text[0] <= '9'));
    // "12a" stops at the "a", short of the end, and is refused.
    const bool whole = signOrDigit && end == text.c_str() + text.size();
    if (!whole || errno == ERANGE || value < min || value > max)
        throw CommandError(1,
            "应是 " + std::to_string(min) + " 到 " + std::to_string(max) + " 之间的整数：\"" + text
                + "\"");
    return value;
}

std::string Arguments::ToGbk(const std::string& utf8)
{
    std::string gbk;
    GbkCodec::Failure failure;
    if (GbkCodec::fromUtf8(utf8, gbk, &failure))
        return gbk;
    if (failure.invalidUtf8)
        throw CommandError(1, "参数不是 UTF-8（第 " + std::to_string(failure.offset) + " 字节）");
    std::string code;
    const std::string character = TextRefusal::CharacterAt(utf8, failure.offset, code);
    // A text of more than 64 bytes is not repeated in the message; only the offending character
    // is.
    const std::string shown = utf8.size() <= 64 ? "“" + utf8 + "”" : "参数";
    throw CommandError(1, shown + "含有无法保存的字符：“" + character + "”（" + code + "）");
}

std::string Arguments::FieldToGbk(const std::string& utf8, const std::string& what)
{
    const std::string gbk = ToGbk(utf8);
    // The limit counts converted bytes: 31 Chinese characters take 62 in GBK, though 93 in UTF-8.
    if (gbk.size() > Text64::kMaxBytes)
        throw CommandError(1,
            what + "“" + utf8 + "”占 " + std::to_string(gbk.size())
                + " 字节；此栏最多 62 字节（31 个汉字）");
    return gbk;
}

std::string Arguments::TextToGbk(std::string_view utf8, const std::string& source)
{
    const std::size_t bom = utf8.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    const std::string_view text = utf8.substr(bom);
    std::string gbk;
    GbkCodec::Failure failure;
    if (GbkCodec::fromUtf8(text, gbk, &failure))
        return gbk;
    // The codec counts from after the mark, so its offset 5 is byte 8 of a file that has one.
    const std::size_t offset = failure.offset + bom;
    if (failure.invalidUtf8)
        throw CommandError(1,
            source + " 不是 UTF-8：偏移 " + std::to_string(offset)
                + " 处的字节不属于任何 UTF-8 字符");
    // Takes the shortened text with the unshifted offset; the two must match.
    throw CommandError(1, TextRefusal::Describe(text, failure, source));
}

CommandError CommandError::CannotOpen(const std::string& path, const StoryError& error)
{
    const bool unreadable = error.fault == StoryError::None || error.fault == StoryError::Damaged
        || error.fault == StoryError::NotAStory;
    const std::string lead
        = unreadable ? "无法打开数据库，可能数据库损坏或者不是有效的类型: " : "无法打开 ";
    return CommandError(1, lead + path + "：" + error.message);
}
