#include "panel/core/storyfind.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <memory>

#include "panel/core/userpattern.h"
#include "story/gbkcodec.h"
#include "story/story.h"

namespace {

bool IsWordByte(unsigned char byte)
{
    return (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'z')
        || (byte >= 'A' && byte <= 'Z') || byte == '_';
}

// The text with the ASCII letters of its one-byte characters lowered; other bytes stay.
std::string FoldCase(std::string_view text)
{
    std::string folded(text);
    std::size_t i = 0;
    while (i < folded.size()) {
        const unsigned char byte = static_cast<unsigned char>(folded[i]);
        if (byte >= 'A' && byte <= 'Z')
            folded[i] = static_cast<char>(byte + 32);
        i += GbkCodec::characterLength(folded, i);
    }
    return folded;
}

// From a place where a character starts, the first place past a run of two-byte characters
// whose bytes all lie in 81-FE, taken eight bytes (four characters) at a time, and never past
// limit: no such byte starts a one-byte character or a four-byte sequence (its second byte would
// be 30-39), so each eight of them are four whole characters. Chinese prose is mostly such runs.
std::size_t SkipWideRun(std::string_view text, std::size_t from, std::size_t limit)
{
    constexpr std::uint64_t kHigh = 0x8080808080808080ull;
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    const auto hasZeroByte
        = [](std::uint64_t word) { return ((word - kOnes) & ~word & kHigh) != 0; };
    while (from + 8 <= limit) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + from, sizeof word);
        // Every byte at or above 81 and below FF: its high bit set, and none equal to 80 or FF.
        if ((word & kHigh) != kHigh || hasZeroByte(word ^ kHigh) || hasZeroByte(~word))
            break;
        from += 8;
    }
    return from;
}

// The start of the character that holds byte at, given a place known (at or before at) where
// a character starts. The walk starts after the last byte before at that surely ends a
// character: a byte below 0x80 that is no digit, or one after another byte below 0x80 (a digit
// after a byte of 0x80 or above may be inside a two- or four-byte character).
std::size_t CharacterAt(std::string_view text, std::size_t at, std::size_t known)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t start = at;
    while (start > known) {
        const unsigned char byte = bytes[start - 1];
        const bool digit = byte >= '0' && byte <= '9';
        if (byte < 0x80 && (!digit || start == 1 || bytes[start - 2] < 0x80))
            break;
        --start;
    }
    for (std::size_t length;;) {
        start = SkipWideRun(text, start, at);
        if ((length = GbkCodec::characterLength(text, start)) + start > at)
            return start;
        start += length;
    }
}

bool WholeWord(std::string_view text, std::size_t at, std::size_t length, std::size_t known)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    // Only a one-byte character before the hit can be part of a word.
    if (at > 0 && IsWordByte(bytes[at - 1]) && CharacterAt(text, at - 1, known) == at - 1)
        return false;
    const std::size_t end = at + length;
    return end >= text.size() || !IsWordByte(bytes[end]);
}

std::vector<TextHit> FindBytes(
    std::string_view text, std::string_view needle, const FindOptions& options)
{
    std::vector<TextHit> hits;
    std::string foldedText, foldedNeedle;
    if (!options.matchCase) {
        foldedText = FoldCase(text);
        foldedNeedle = FoldCase(needle);
        text = foldedText;
        needle = foldedNeedle;
    }
    std::size_t known = 0; // a character starts here
    std::size_t from = 0;
    while (from + needle.size() <= text.size()) {
        const void* found
            = memmem(text.data() + from, text.size() - from, needle.data(), needle.size());
        if (!found)
            break;
        const std::size_t at = static_cast<const char*>(found) - text.data();
        // Every earlier place looked at lies before at, so before is a start below at.
        const std::size_t before = known;
        const std::size_t start = CharacterAt(text, at, known);
        known = start;
        if (start != at) {
            // A match inside a character: look again from the next character.
            from = start + GbkCodec::characterLength(text, start);
            continue;
        }
        if (options.wholeWord && !WholeWord(text, at, needle.size(), before)) {
            from = at + GbkCodec::characterLength(text, at);
            continue;
        }
        hits.push_back({ at, needle.size() });
        from = at + needle.size();
    }
    return hits;
}

// The compiled pattern of the last regular expression this thread looked for: a story-wide find
// matches the same one against every chapter and record.
const UserPattern& Compiled(std::string_view needle, bool matchCase)
{
    thread_local std::unique_ptr<UserPattern> last;
    thread_local std::string lastNeedle;
    thread_local bool lastCase = true;
    if (!last || lastNeedle != needle || lastCase != matchCase) {
        last = std::make_unique<UserPattern>(GbkCodec::toUtf8(needle), matchCase);
        lastNeedle.assign(needle);
        lastCase = matchCase;
    }
    return *last;
}

std::vector<TextHit> FindRegex(
    std::string_view text, std::string_view needle, const FindOptions& options, std::string* error)
{
    const UserPattern& pattern = Compiled(needle, options.matchCase);
    if (!pattern.ok()) {
        if (error)
            *error = pattern.error();
        return {};
    }
    std::vector<TextHit> hits;
    for (const UserPattern::Match& match : pattern.FindInGbk(text))
        hits.push_back({ match.offset, match.length });
    return hits;
}

const char* const kRecordKinds[] = { "地点", "人物", "组织", "事件" };

} // namespace

std::vector<TextHit> StoryFind::FindInText(
    std::string_view text, std::string_view needle, const FindOptions& options, std::string* error)
{
    if (needle.empty())
        return {};
    if (options.regex)
        return FindRegex(text, needle, options, error);
    return FindBytes(text, needle, options);
}

void StoryFind::Locate(std::string_view text, std::vector<StoryHit>& hits)
{
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    std::size_t at = 0;
    int line = 1, column = 1;
    // Where the context of the last hit began, and its column: hits come in order, so the
    // context's start only moves forward and the whole walk stays linear in the text.
    std::size_t begin = 0;
    int beginColumn = 1;
    for (StoryHit& hit : hits) {
        const std::size_t offset = std::min(hit.hit.offset, text.size());
        // A line feed always ends a character, so a character starts after each one.
        while (at < offset) {
            const void* feed = std::memchr(text.data() + at, '\n', offset - at);
            if (!feed)
                break;
            at = begin = static_cast<const char*>(feed) - text.data() + 1;
            ++line;
            column = beginColumn = 1;
        }
        while (at < offset) {
            const std::size_t run = SkipWideRun(text, at, offset);
            column += static_cast<int>((run - at) / 2);
            at = run;
            if (at < offset) {
                at += GbkCodec::characterLength(text, at);
                ++column;
            }
        }
        hit.line = line;
        hit.column = column;
        // Context: up to kContext characters before the hit on its line, the hit, and up to
        // kContext characters after it, without the line break.
        while (column - beginColumn > kContext) {
            begin += GbkCodec::characterLength(text, begin);
            ++beginColumn;
        }
        std::size_t end = hit.hit.offset + hit.hit.length;
        for (int n = 0;
             n < kContext && end < text.size() && bytes[end] != '\n' && bytes[end] != '\r'; ++n)
            end += GbkCodec::characterLength(text, end);
        end = std::min(end, text.size());
        hit.context.assign(text.substr(begin, end - begin));
        hit.contextOffset = hit.hit.offset - begin;
    }
}

std::vector<StoryHit> StoryFind::FindInRecords(
    const StoryData& data, std::string_view needle, const FindOptions& options)
{
    std::vector<StoryHit> hits;
    auto look = [&](int kind, int index, const Text64& field) {
        const std::vector<TextHit> found = FindInText(field.view(), needle, options);
        if (found.empty())
            return;
        StoryHit hit;
        hit.record = GbkCodec::literal(kRecordKinds[kind]);
        hit.recordIndex = index;
        hit.line = 1;
        hit.hit = found.front();
        hit.context = field.str();
        std::vector<StoryHit> one { hit };
        Locate(field.view(), one);
        hits.push_back(one.front());
    };
    for (int i = 0; i < data.spaceCount; ++i) {
        look(0, i, data.spaces[i].name);
        look(0, i, data.spaces[i].desc);
    }
    for (int i = 0; i < data.roleCount; ++i) {
        look(1, i, data.roles[i].name);
        look(1, i, data.roles[i].desc);
    }
    for (int i = 0; i < data.groupCount; ++i) {
        look(2, i, data.groups[i].name);
        look(2, i, data.groups[i].desc);
    }
    for (int i = 0; i < data.eventCount; ++i) {
        if (data.events[i].kind == kEventSystem)
            continue;
        look(3, i, data.events[i].name);
        look(3, i, data.events[i].desc);
    }
    return hits;
}

std::vector<StoryHit> StoryFind::FindInChapter(std::string_view text, int part, int chapter,
    std::string_view key, std::string_view needle, const FindOptions& options, std::string* error)
{
    std::vector<StoryHit> hits;
    for (const TextHit& hit : FindInText(text, needle, options, error)) {
        StoryHit entry;
        entry.part = part;
        entry.chapter = chapter;
        entry.key.assign(key);
        entry.hit = hit;
        hits.push_back(std::move(entry));
    }
    Locate(text, hits);
    return hits;
}

bool StoryFind::FindInChapters(CStory& story, std::string_view needle, const FindOptions& options,
    std::string* error, const ChapterVisit& visit)
{
    const StoryData& data = story.Data();
    std::vector<std::pair<int, int>> places;
    std::vector<std::string_view> keys;
    for (int p = 0; p < data.partCount; ++p) {
        for (int c = 0; c < data.parts[p].chapterCount; ++c) {
            places.push_back({ p, c });
            keys.push_back(data.parts[p].chapters[c].key.view());
        }
    }
    std::string failure;
    const int read = story.ReadChapterTexts(keys, [&](std::size_t i, std::string& text, bool) {
        if (text.empty())
            return true;
        const auto [p, c] = places[i];
        const StoryChapter& chapter = data.parts[p].chapters[c];
        std::vector<StoryHit> hits
            = FindInChapter(text, p, c, chapter.key.view(), needle, options, &failure);
        if (!failure.empty())
            return false;
        if (!hits.empty())
            visit(chapter, text, hits);
        return true;
    });
    // A damaged text stops the walk, so that no find or replace claims to have covered it; an
    // empty one (or one never stored) has nothing to find.
    if (read != 0)
        failure = story.LastError().message;
    if (failure.empty())
        return true;
    if (error)
        *error = failure;
    return false;
}

std::vector<StoryHit> StoryFind::FindInStory(
    CStory& story, std::string_view needle, const FindOptions& options, std::string* error)
{
    std::vector<StoryHit> hits;
    if (needle.empty())
        return hits;
    const bool found = FindInChapters(story, needle, options, error,
        [&hits](const StoryChapter&, const std::string&, std::vector<StoryHit>& mine) {
            hits.insert(hits.end(), std::make_move_iterator(mine.begin()),
                std::make_move_iterator(mine.end()));
        });
    if (!found)
        return {};
    const std::vector<StoryHit> records = FindInRecords(story.Data(), needle, options);
    hits.insert(hits.end(), records.begin(), records.end());
    return hits;
}
