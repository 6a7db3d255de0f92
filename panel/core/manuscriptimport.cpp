#include "panel/core/manuscriptimport.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <memory>
#include <set>

#include <db_cxx.h>

#include <iconv.h>

#include "framework/diskroom.h"
#include "panel/core/charactercount.h"
#include "panel/core/manuscriptfile.h"
#include "panel/core/textrefusal.h"
#include "panel/core/unicodetext.h"
#include "panel/core/userpattern.h"
#include "story/chapterlimit.h"
#include "story/gbkcodec.h"
#include "story/story.h"

namespace {

constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// The offset of the first byte that is not part of a UTF-8 character, or npos.
std::size_t Utf8Fault(std::string_view bytes)
{
    const auto* begin = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* p = begin;
    const auto* end = p + bytes.size();
    while (p < end) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        const int length = *p >= 0xC2 && *p < 0xE0 ? 2
            : *p >= 0xE0 && *p < 0xF0              ? 3
            : *p >= 0xF0 && *p < 0xF5              ? 4
                                                   : 0;
        if (length == 0 || end - p < length)
            return static_cast<std::size_t>(p - begin);
        for (int i = 1; i < length; ++i)
            if ((p[i] & 0xC0) != 0x80)
                return static_cast<std::size_t>(p - begin);
        // Overlong three- and four-byte forms and surrogates.
        if ((*p == 0xE0 && p[1] < 0xA0) || (*p == 0xED && p[1] >= 0xA0)
            || (*p == 0xF0 && p[1] < 0x90) || (*p == 0xF4 && p[1] >= 0x90)) {
            return static_cast<std::size_t>(p - begin);
        }
        p += length;
    }
    return std::string_view::npos;
}

// The offset of the first character of stored text that does not read back as itself (a byte
// that is part of no character), or npos. Line feeds never lie inside a character, so the text
// is checked a line at a time and only the first bad line character by character.
std::size_t GbkFault(std::string_view bytes)
{
    std::size_t line = 0;
    while (line < bytes.size()) {
        std::size_t end = bytes.find('\n', line);
        end = end == std::string_view::npos ? bytes.size() : end + 1;
        if (!GbkCodec::isCleanGbk(bytes.substr(line, end - line))) {
            for (std::size_t at = line; at < end;) {
                const std::size_t length = GbkCodec::characterLength(bytes, at);
                if (!GbkCodec::isCleanGbk(bytes.substr(at, length)))
                    return at;
                at += length;
            }
        }
        line = end;
    }
    return std::string_view::npos;
}

// "line L, column C: the byte 0xXX …" for a byte at offset that decoding stopped at, with the
// text decoded before it (UTF-8) giving line and column.
std::string ByteFault(std::string_view bytes, std::size_t offset, std::string_view decodedBefore,
    const std::string& why)
{
    std::size_t line = 0, column = 0;
    TextRefusal::Locate(decodedBefore, decodedBefore.size(), line, column);
    char byte[8];
    std::snprintf(byte, sizeof byte, "0x%02X",
        offset < bytes.size() ? static_cast<unsigned>(static_cast<unsigned char>(bytes[offset]))
                              : 0U);
    return "第 " + std::to_string(line) + " 行第 " + std::to_string(column) + " 列：字节 " + byte
        + "（偏移 " + std::to_string(offset) + "）" + why;
}

// The offset where UTF-16 stops being UTF-16, with what came before it as UTF-8.
bool FromUtf16(std::string_view bytes, const char* encoding, std::string& utf8, std::size_t& fault)
{
    iconv_t handle = iconv_open("UTF-8", encoding);
    if (handle == reinterpret_cast<iconv_t>(-1))
        return false;
    utf8.assign(bytes.size() * 2 + 16, '\0');
    char* in = const_cast<char*>(bytes.data());
    std::size_t inLeft = bytes.size();
    char* out = utf8.data();
    std::size_t outLeft = utf8.size();
    const std::size_t result = iconv(handle, &in, &inLeft, &out, &outLeft);
    iconv_close(handle);
    utf8.resize(utf8.size() - outLeft);
    fault = bytes.size() - inLeft;
    return result != static_cast<std::size_t>(-1) && inLeft == 0;
}

bool IsNumeral(char32_t c)
{
    static const std::u32string numerals
        = U"0123456789０１２３４５６７８９"
          U"零〇一二三四五六七八九十百千万两壹贰叁肆伍陆柒捌玖拾佰仟";
    return numerals.find(c) != std::u32string::npos;
}

std::u32string TrimmedLine(std::u32string_view line)
{
    std::size_t start = 0;
    while (start < line.size() && UnicodeText::IsSpace(line[start]))
        ++start;
    std::size_t end = line.size();
    while (end > start && (UnicodeText::IsSpace(line[end - 1]) || line[end - 1] == U'\r'))
        --end;
    return std::u32string(line.substr(start, end - start));
}

// A heading is a short line: a sentence that happens to begin "第三回合" is text.
constexpr std::size_t kMaxHeadingCharacters = 30;

bool IsHeadingLine(const std::u32string& line)
{
    if (line.empty() || line.size() > kMaxHeadingCharacters)
        return false;
    std::size_t i = 0;
    if (line[0] == U'第') {
        for (i = 1; i < line.size() && IsNumeral(line[i]); ++i) { }
        if (i == 1 || i >= line.size())
            return false;
        const char32_t marker = line[i];
        if (marker != U'章' && marker != U'回' && marker != U'节' && marker != U'節')
            return false;
        ++i;
    } else {
        static const std::u32string chapter = U"chapter";
        if (line.size() < chapter.size() + 2)
            return false;
        for (; i < chapter.size(); ++i) {
            const char32_t c = line[i] >= U'A' && line[i] <= U'Z' ? line[i] + 32 : line[i];
            if (c != chapter[i])
                return false;
        }
        if (!UnicodeText::IsSpace(line[i]))
            return false;
        while (i < line.size() && UnicodeText::IsSpace(line[i]))
            ++i;
        const std::size_t digits = i;
        while (i < line.size() && line[i] >= U'0' && line[i] <= U'9')
            ++i;
        if (i == digits)
            return false;
    }
    // The number ends the line or is followed by a separator and a title; "第二章的结尾。" is a
    // sentence.
    if (i == line.size())
        return true;
    const char32_t next = line[i];
    return UnicodeText::IsSpace(next) || next == U':' || next == U'\uFF1A' || next == U'.'
        || next == U'\u3001' || next == U'-' || next == U'\u2014' || next == U'\u00B7';
}

bool IsBlank(const std::string& utf8)
{
    for (const char c : utf8)
        if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
            return false;
    return true;
}

std::string WithoutOuterBlankLines(std::string text)
{
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos || !IsBlank(text.substr(start, end - start)))
            break;
        start = end + 2;
    }
    text.erase(0, start);
    // The last line keeps its indentation but loses its line end and what blank lines follow.
    while (!text.empty()
        && (text.back() == '\r' || text.back() == '\n' || text.back() == ' '
            || text.back() == '\t'))
        text.pop_back();
    return text;
}

std::string FreeKey(const StoryData& data, int part, int chapter, std::set<std::string>& used)
{
    char text[96];
    if (data.relativeNumbering)
        std::snprintf(text, sizeof text, "第%d部第%d章", part, chapter);
    else
        std::snprintf(text, sizeof text, "第%d章", chapter);
    const std::string base = GbkCodec::literal(text);
    std::string key = base;
    for (int n = 2; used.count(key) > 0; ++n)
        key = base + "-" + std::to_string(n);
    used.insert(key);
    return key;
}

std::string TooLarge(const std::string& name)
{
    return "章节“" + name + "”的正文超过了 " + ChapterLimit::Text() + " 的上限，没有导入";
}

// Turns lines into chapters: a heading line starts one, the lines after it are its text. Each
// chapter is handed on when the next heading (or the end) completes it, so that only one
// chapter's text is held.
class Splitter {
public:
    Splitter(const UserPattern* custom, ManuscriptImport::Split& split,
        const ManuscriptImport::Take& take)
        : m_custom(custom)
        , m_split(split)
        , m_take(take)
    {
    }

    // One line (UTF-8) without its line feed. False with a reason when the chapter it belongs
    // to cannot be taken.
    bool Line(std::string_view line, std::string& error)
    {
        ++m_line;
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (IsHeading(line)) {
            if (!Flush(error))
                return false;
            m_nameLine = m_line;
            m_name = UnicodeText::Encode(TrimmedLine(UnicodeText::Decode(line)));
            m_preface = false;
            ++m_split.headings;
            return true;
        }
        std::string gbk;
        GbkCodec::Failure failure;
        if (!GbkCodec::fromUtf8(line, gbk, &failure)) {
            error = TextRefusal::Describe(line, failure, "", m_line);
            return false;
        }
        // The text and its line end must fit the limit of a stored chapter.
        if (m_text.size() + gbk.size() + 2 > ChapterLimit::Bytes()) {
            error = TooLarge(Name());
            return false;
        }
        m_text += gbk;
        m_text += "\r\n";
        return true;
    }
    bool Finish(std::string& error) { return Flush(error); }
    // The chapter being read: its heading, or "前言" before the first.
    std::string Name() const { return m_preface ? "前言" : m_name; }

private:
    bool IsHeading(std::string_view line) const
    {
        if (m_custom)
            return m_custom->FullMatch(line);
        // Cheap test first: every built-in heading starts with "第" or "C"/"c" after spaces.
        std::size_t first = line.find_first_not_of(" \t");
        while (first != std::string_view::npos && line.substr(first, 3) == "\xE3\x80\x80")
            first = line.find_first_not_of(" \t", first + 3);
        return first != std::string_view::npos
            && (line.substr(first, 3) == "第" || line[first] == 'C' || line[first] == 'c')
            && ManuscriptImport::IsHeading(line);
    }

    bool Flush(std::string& error)
    {
        // Blank lines around a text are no part of it (spaces, tabs and line ends are single
        // bytes in GBK, never the second byte of a character).
        std::string text = WithoutOuterBlankLines(std::move(m_text));
        m_text.clear();
        if (m_preface && IsBlank(text))
            return true;
        ManuscriptImport::Chapter out;
        std::string name;
        GbkCodec::Failure failure;
        if (!GbkCodec::fromUtf8(Name(), name, &failure)) {
            error = TextRefusal::Describe(Name(), failure, "", m_nameLine);
            return false;
        }
        out.name = std::string(UnicodeText::CutGbk(name, 62));
        out.text = std::move(text);
        out.count = CharacterCount::Count(out.text);
        if (!m_take) {
            m_split.chapters.push_back(std::move(out));
            return true;
        }
        m_split.chapters.push_back({ out.name, {}, out.count });
        return m_take(out, error);
    }

    const UserPattern* m_custom;
    ManuscriptImport::Split& m_split;
    const ManuscriptImport::Take& m_take;
    std::string m_name; // UTF-8
    std::string m_text; // GBK, "\r\n" line ends
    bool m_preface = true;
    std::size_t m_line = 0; // lines read, for refusals
    std::size_t m_nameLine = 0; // the heading's line
};

bool Compile(const std::string& pattern, std::unique_ptr<UserPattern>& custom, std::string& error)
{
    if (pattern.empty())
        return true;
    custom = std::make_unique<UserPattern>(pattern);
    if (custom->ok())
        return true;
    error = custom->error();
    return false;
}

} // namespace

bool ManuscriptImport::Decode(
    std::string_view bytes, std::string& utf8, std::string& encoding, std::string& error)
{
    if (bytes.substr(0, 3) == kUtf8Bom) {
        const std::string_view whole = bytes;
        bytes.remove_prefix(3);
        encoding = "UTF-8 BOM";
        const std::size_t fault = Utf8Fault(bytes);
        if (fault != std::string_view::npos) {
            error = ByteFault(whole, fault + 3, bytes.substr(0, fault),
                "不属于任何 UTF-8 字符（稿件开头是 UTF-8）");
            return false;
        }
        utf8.assign(bytes);
        return true;
    }
    if (bytes.size() >= 2
        && (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF")) {
        const bool little = bytes[0] == '\xFF';
        encoding = little ? "UTF-16LE" : "UTF-16BE";
        std::size_t fault = 0;
        if (!FromUtf16(bytes.substr(2), encoding.c_str(), utf8, fault)) {
            error = ByteFault(bytes, fault + 2, utf8, "不属于任何 " + encoding + " 字符");
            return false;
        }
        return true;
    }
    const std::size_t utf8Fault = Utf8Fault(bytes);
    if (utf8Fault == std::string_view::npos) {
        encoding = "UTF-8";
        utf8.assign(bytes);
        return true;
    }
    const std::size_t gbkFault = GbkFault(bytes);
    if (gbkFault == std::string_view::npos) {
        encoding = "GBK"; // or GB18030, which only adds to it
        utf8 = GbkCodec::toUtf8(bytes);
        return true;
    }
    // Named where the likelier reading stops: the one that read further.
    if (utf8Fault >= gbkFault) {
        error = ByteFault(bytes, utf8Fault, bytes.substr(0, utf8Fault),
            "不属于任何 UTF-8 字符（稿件也不是 GB18030）");
    } else {
        error = ByteFault(bytes, gbkFault, GbkCodec::toUtf8(bytes.substr(0, gbkFault)),
            "不属于任何 GB18030 字符（稿件也不是 UTF-8）");
    }
    return false;
}

bool ManuscriptImport::IsHeading(std::string_view line)
{
    return IsHeadingLine(TrimmedLine(UnicodeText::Decode(line)));
}

bool ManuscriptImport::SplitText(
    std::string_view bytes, const std::string& pattern, Split& split, std::string& error)
{
    split = Split();
    std::string utf8;
    if (!Decode(bytes, utf8, split.encoding, error))
        return false;
    std::unique_ptr<UserPattern> custom;
    if (!Compile(pattern, custom, error))
        return false;
    const Take keep;
    Splitter splitter(custom.get(), split, keep);
    std::size_t start = 0;
    while (start < utf8.size()) {
        std::size_t end = utf8.find('\n', start);
        if (end == std::string::npos)
            end = utf8.size();
        if (!splitter.Line(std::string_view(utf8.data() + start, end - start), error))
            return false;
        start = end + 1;
    }
    return splitter.Finish(error);
}

bool ManuscriptImport::SplitFile(const std::string& path, const std::string& pattern, Split& split,
    std::string& error, const Take& take)
{
    split = Split();
    std::unique_ptr<UserPattern> custom;
    if (!Compile(pattern, custom, error))
        return false;
    // A UTF-8 line takes at most half as many bytes again as in GBK: a longer one cannot fit.
    ManuscriptFile file(path, ChapterLimit::Bytes() / 2 * 3 + 2);
    if (!file.Open(error))
        return false;
    split.encoding = file.Encoding();
    Splitter splitter(custom.get(), split, take);
    std::string line;
    for (;;) {
        switch (file.Next(line, error)) {
        case ManuscriptFile::Line:
            if (!splitter.Line(line, error))
                return false;
            continue;
        case ManuscriptFile::End:
            return splitter.Finish(error);
        case ManuscriptFile::TooLong:
            error = TooLarge(splitter.Name());
            return false;
        case ManuscriptFile::Failed:
            return false;
        }
    }
}

int ManuscriptImport::Append(CStory& story, int part, const Split& split, std::string& error,
    const std::function<bool()>& stop)
{
    std::uint64_t bytes = 0;
    for (const Chapter& chapter : split.chapters)
        bytes += chapter.text.size();
    return Store(
        story, part, split, bytes,
        [&split](const Take& put, std::string& failure) {
            for (const Chapter& chapter : split.chapters) {
                Chapter copy = chapter;
                if (!put(copy, failure))
                    return false;
            }
            return true;
        },
        error, stop);
}

int ManuscriptImport::AppendFile(CStory& story, int part, const std::string& path,
    const std::string& pattern, const Split& split, std::string& error,
    const std::function<bool()>& stop)
{
    // GBK takes no more bytes than the manuscript's own encoding.
    std::error_code sizeError;
    const std::uint64_t bytes = std::filesystem::file_size(path, sizeError);
    return Store(
        story, part, split, sizeError ? 0 : bytes,
        [&](const Take& put, std::string& failure) {
            Split again;
            return SplitFile(path, pattern, again, failure, put);
        },
        error, stop);
}

int ManuscriptImport::Store(CStory& story, int part, const Split& split, std::uint64_t bytes,
    const Produce& produce, std::string& error, const std::function<bool()>& stop)
{
    StoryData& data = story.Data();
    if (part < 0 || part >= data.partCount) {
        error = "作品没有第 " + std::to_string(part + 1) + " 部";
        return -1;
    }
    StoryPart& target = data.parts[part];
    if (target.chapterCount + static_cast<long long>(split.chapters.size()) > kMaxChapters) {
        error = "第 " + std::to_string(part + 1) + " 部只能再放 "
            + std::to_string(kMaxChapters - target.chapterCount) + " 章，放不下 "
            + std::to_string(split.chapters.size()) + " 章";
        return -1;
    }
    if (story.Path().empty()) {
        error = "作品还没有文件";
        return -1;
    }
    std::set<std::string> used;
    int absolute = 0;
    for (int i = 0; i < data.partCount; ++i) {
        for (int j = 0; j < data.parts[i].chapterCount; ++j)
            used.insert(data.parts[i].chapters[j].key.str());
        if (i <= part)
            absolute += data.parts[i].chapterCount;
    }
    std::vector<std::string> keys;
    for (std::size_t n = 0; n < split.chapters.size(); ++n) {
        const int index = target.chapterCount + static_cast<int>(n);
        keys.push_back(FreeKey(
            data, part, data.relativeNumbering ? index : absolute + static_cast<int>(n), used));
    }

    // A part is 2 MB: its copy lives on the heap.
    const auto before = std::make_unique<StoryPart>(target);
    const SpanText span = target.span;
    for (std::size_t n = 0; n < split.chapters.size(); ++n) {
        StoryChapter& chapter = target.chapters[target.chapterCount + n];
        std::memset(&chapter, 0, sizeof chapter);
        chapter.name.assign(split.chapters[n].name);
        chapter.key.assign(keys[n]);
        chapter.hasText = 1;
        // New chapters lie at the end of their part until the author re-times them.
        chapter.span.start = span.end;
        chapter.span.end = span.end;
    }
    target.chapterCount += static_cast<int>(split.chapters.size());

    // Every text and the block that lists their chapters in one transaction: an import cut
    // short, refused or failed stores none of them. Each text is stored as it comes, so that
    // only one is held at a time.
    std::string failure;
    const auto storeTexts = [&](DbEnv*, DbTxn* txn, Db* db, std::string& refusal) -> int {
        const std::uint64_t pages = (16u << 10) * split.chapters.size();
        if (Tovask::DiskRoom::Reserve(story.Path(), bytes + pages, bytes + pages, refusal) != 0)
            return -1;
        std::size_t n = 0;
        int result = 0;
        const Take put = [&](Chapter& chapter, std::string& why) {
            if (stop && stop()) {
                result = ECANCELED;
                return false;
            }
            if (n >= keys.size() || chapter.name != split.chapters[n].name) {
                why = "导入时稿件被改动了";
                return false;
            }
            Dbt key(keys[n].data(), static_cast<u_int32_t>(keys[n].size()));
            Dbt value(chapter.text.data(), static_cast<u_int32_t>(chapter.text.size()));
            if ((result = db->put(txn, &key, &value, 0)) != 0)
                return false;
            ++n;
            return true;
        };
        if (!produce(put, failure) || n != keys.size()) {
            if (failure.empty() && result == 0)
                failure = "导入时稿件被改动了";
            return result != 0 ? result : EINVAL;
        }
        return 0;
    };
    if (story.SaveChapterTexts({}, true, stop, storeTexts) != 0) {
        target = *before;
        error = !failure.empty()                ? failure
            : story.LastError().message.empty() ? "无法把章节正文存入 " + story.Path()
                                                : story.LastError().message;
        return -1;
    }
    return 0;
}
