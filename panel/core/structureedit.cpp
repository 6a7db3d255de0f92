/*
 * Edits the parts and chapters of a StoryData in place, in its fixed arrays. Each operation checks
 * its indices and the room left before it changes anything, so a refused call leaves the story as
 * it was. Chapters are shifted with memmove, the count is kept in step, and a slot given up by a
 * removal is zeroed. AddChapter takes its key from FreeKey, which tries numbers until KeyInUse
 * rejects none; MoveChapter builds on RemoveChapter.
 */
#include "panel/core/structureedit.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "story/gbkcodec.h"

namespace {

// Converts the pattern to GBK before filling in the numbers, as keys and names are stored in GBK.
// A pattern with one %d ignores b; a result longer than the buffer is cut.
std::string Format(const char* utf8Pattern, int a, int b = 0)
{
    const std::string pattern = GbkCodec::literal(utf8Pattern);
    char text[Text64::kSize];
    std::snprintf(text, sizeof text, pattern.c_str(), a, b);
    return text;
}

// Valid 14-digit stamps compare chronologically as text.
bool Before(const StampText& a, const StampText& b)
{
    return std::strncmp(a.bytes, b.bytes, Text64::kSize) < 0;
}

int ChaptersBefore(const StoryData& data, int part)
{
    int count = 0;
    for (int p = 0; p < part; ++p)
        count += data.parts[p].chapterCount;
    return count;
}

} // namespace

bool StructureEdit::KeyInUse(const std::string& key) const
{
    for (int p = 0; p < m_data.partCount; ++p) {
        const StoryPart& part = m_data.parts[p];
        for (int c = 0; c < part.chapterCount; ++c) {
            if (part.chapters[c].key.is(key))
                return true;
        }
    }
    // The callback is asked only once no chapter has the key; without a callback, the chapters
    // alone decide.
    return m_keyTaken && m_keyTaken(key);
}

std::string StructureEdit::FreeKey(int part) const
{
    // Start where the numbering of a new story would go on, so that keys stay in order.
    const bool relative = m_data.relativeNumbering != 0;
    int total = 0;
    for (int p = 0; p < m_data.partCount; ++p)
        total += m_data.parts[p].chapterCount;
    // Key numbers start at 0: with relative numbering, part 1 holding 3 chapters tries "第1部第3章"
    // first; otherwise the count over all parts is used.
    const int first = relative ? m_data.parts[part].chapterCount : total;
    // One candidate more than the story can hold chapters, so chapters alone can't use them all
    // up; only text records found by keyTaken can.
    const int limit = first + kMaxParts * kMaxChapters + 1;
    for (int n = first; n < limit; ++n) {
        const std::string key = relative ? Format("第%d部第%d章", part, n) : Format("第%d章", n);
        if (!KeyInUse(key))
            return key;
    }
    return {};
}

StructureResult StructureEdit::AddChapter(int part, int after, std::string_view name, int& index)
{
    if (part < 0 || part >= m_data.partCount)
        return StructureResult::NoSuchPart;
    StoryPart& target = m_data.parts[part];
    // kAtEnd lies far above any index, so it is exempted from the range check.
    if (after < -1 || (after >= target.chapterCount && after != kAtEnd))
        return StructureResult::NoSuchChapter;
    if (target.chapterCount >= kMaxChapters)
        return StructureResult::PartFull;
    const std::string key = FreeKey(part);
    if (key.empty())
        return StructureResult::NoFreeKey;

    // after = -1 gives position 0. The chapters from here on move up one slot, which the PartFull
    // check has made sure exists.
    const int at = after == kAtEnd ? target.chapterCount : after + 1;
    std::memmove(&target.chapters[at + 1], &target.chapters[at],
        sizeof(StoryChapter) * static_cast<std::size_t>(target.chapterCount - at));
    ++target.chapterCount;
    StoryChapter& chapter = target.chapters[at];
    // The slot still holds the bytes of the chapter that moved up. Zeroing also clears hasText, so
    // the new chapter counts as having no text.
    std::memset(&chapter, 0, sizeof chapter);
    chapter.key.assign(key);
    // Names count from 1, unlike keys. Inserting at index 1 of part 1 after a part of 3 chapters
    // gives 3 + 1 + 1 = 5, or 2 with relative numbering.
    const int number = m_data.relativeNumbering ? at + 1 : ChaptersBefore(m_data, part) + at + 1;
    chapter.name.assign(name.empty() ? std::string_view(Format("第%d章", number)) : name);

    chapter.span.start = at > 0 ? target.chapters[at - 1].span.end : target.span.start;
    chapter.span.end
        = at + 1 < target.chapterCount ? target.chapters[at + 1].span.start : target.span.end;
    // Neighbours may overlap in time; the span then shrinks to its start instead of ending before
    // it begins.
    if (Before(chapter.span.end, chapter.span.start))
        chapter.span.end = chapter.span.start;
    index = at;
    return StructureResult::Ok;
}

StructureResult StructureEdit::AddPart(std::string_view name)
{
    if (m_data.partCount < 0 || m_data.partCount >= kMaxParts)
        return StructureResult::TooManyParts;
    StoryPart& part = m_data.parts[m_data.partCount];
    std::memset(&part, 0, sizeof part);
    // The temporary string behind the view lives until the end of this statement, so assign can
    // still read it.
    part.name.assign(
        name.empty() ? std::string_view(Format("第%d部", m_data.partCount + 1)) : name);
    part.span.start
        = m_data.partCount > 0 ? m_data.parts[m_data.partCount - 1].span.end : m_data.span.start;
    part.span.end = m_data.span.end;
    if (Before(part.span.end, part.span.start))
        part.span.end = part.span.start;
    ++m_data.partCount;
    return StructureResult::Ok;
}

StructureResult StructureEdit::RemoveChapter(int part, int chapter, StoryChapter& removed)
{
    if (part < 0 || part >= m_data.partCount)
        return StructureResult::NoSuchPart;
    StoryPart& target = m_data.parts[part];
    if (chapter < 0 || chapter >= target.chapterCount)
        return StructureResult::NoSuchChapter;
    // Copied out first, since the shift overwrites this slot. For the last chapter the shift moves
    // zero bytes.
    removed = target.chapters[chapter];
    std::memmove(&target.chapters[chapter], &target.chapters[chapter + 1],
        sizeof(StoryChapter) * static_cast<std::size_t>(target.chapterCount - chapter - 1));
    --target.chapterCount;
    std::memset(&target.chapters[target.chapterCount], 0, sizeof(StoryChapter));
    return StructureResult::Ok;
}

StructureResult StructureEdit::MoveChapter(int part, int chapter, int toPart, int to)
{
    if (part < 0 || part >= m_data.partCount || toPart < 0 || toPart >= m_data.partCount)
        return StructureResult::NoSuchPart;
    if (chapter < 0 || chapter >= m_data.parts[part].chapterCount)
        return StructureResult::NoSuchChapter;
    // Positions are counted with the chapter already gone: in a part of four, 0 to 3 are valid,
    // and moving chapter 0 of A B C D to 2 gives B C A D.
    const int roomAfter = m_data.parts[toPart].chapterCount - (toPart == part ? 1 : 0);
    if (to != kAtEnd && (to < 0 || to > roomAfter))
        return StructureResult::NoSuchChapter;
    // Checked before the removal, or a full target would lose the chapter. Within one part the
    // removal itself makes the room.
    if (toPart != part && m_data.parts[toPart].chapterCount >= kMaxChapters)
        return StructureResult::PartFull;
    StoryChapter moving;
    RemoveChapter(part, chapter, moving);
    StoryPart& target = m_data.parts[toPart];
    // Read after the removal, so that kAtEnd is right for a move within the same part too.
    const int at = to == kAtEnd ? target.chapterCount : to;
    std::memmove(&target.chapters[at + 1], &target.chapters[at],
        sizeof(StoryChapter) * static_cast<std::size_t>(target.chapterCount - at));
    target.chapters[at] = moving;
    ++target.chapterCount;
    return StructureResult::Ok;
}
