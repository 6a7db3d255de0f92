/*
 * Cuts one chapter into two, joins two neighbours, and takes either change back, across the text
 * records of the story file, the history and the notes. Split and Merge first load the texts they
 * need and copy the whole block, since story.Data() is edited in place. They then change the block
 * through StructureEdit and commit outwards: history, texts, a merge's outlines, and the block
 * last, so a late failure can be reversed from values still in memory. Revert feeds the Undo they
 * filled through the same WriteTexts.
 */
#include "panel/core/chaptersplit.h"

#include <memory>
#include <utility>
#include <vector>

#include <db_cxx.h>

#include "framework/dbcircuit.h"
#include "framework/dbtransaction.h"
#include "framework/devicemanager.h"
#include "panel/core/chapterhistory.h"
#include "panel/core/charactercount.h"
#include "panel/core/storynotes.h"
#include "panel/core/storystructure.h"
#include "story/spantext.h"
#include "story/story.h"

namespace {

constexpr std::string_view kLineBreak = "\r\n";

// Texts written (an empty one: its record removed) in one transaction of the story file.
struct TextWrite {
    TextWrite(std::string k, std::string t, bool r = false)
        : key(std::move(k))
        , text(std::move(t))
        , remove(r)
    {
    }
    std::string key;
    std::string text;
    // This flag alone decides on removal: an empty text without it is stored as an empty record,
    // as when Merge joins two empty chapters.
    bool remove;
};

// Opens its own circuit on the story file for the one transaction; every early return leaves
// before Commit. False means that the texts cannot be counted as stored.
bool WriteTexts(CStory& story, const std::vector<TextWrite>& writes)
{
    int err = 0;
    std::unique_ptr<Tovask::CircuitInterface> circuit(
        Tovask::DeviceManagerHolder::Instance().CreateCircuit(
            Tovask::kDbDevicePath, story.Path(), 0, nullptr, &err));
    auto* file = dynamic_cast<Tovask::DbCircuit*>(circuit.get());
    if (!file || !file->m_pDb)
        return false;
    // Declared after circuit, so it is destroyed first on every return, while the circuit it was
    // begun on still exists.
    Tovask::DbTransaction txn(file->m_pEnv);
    for (const TextWrite& write : writes) {
        Dbt key(const_cast<char*>(write.key.data()), static_cast<u_int32_t>(write.key.size()));
        if (write.remove) {
            const int result = file->m_pDb->del(txn.get(), &key, 0);
            // A record that is already absent counts as removed, so taking back a text that was
            // never stored does not fail.
            if (result != 0 && result != DB_NOTFOUND)
                return false;
            continue;
        }
        Dbt value(const_cast<char*>(write.text.data()), static_cast<u_int32_t>(write.text.size()));
        if (file->m_pDb->put(txn.get(), &key, &value, 0) != 0)
            return false;
    }
    // With no environment there is no transaction log to make the writes durable, so the result
    // then also depends on sync.
    return txn.Commit() == 0 && (file->m_pEnv || file->m_pDb->sync(0) == 0);
}

// The point that divides span in the proportion share (0 to 1), on whole seconds.
DayTime Between(const SpanText& span, double share)
{
    const DayTime start = SpanText::ParseStamp(span.start);
    const DayTime end = SpanText::ParseStamp(span.end);
    // Without a usable span there is nothing to divide: the first chapter keeps its end and the
    // second starts and ends there.
    if (!start.IsValid() || !end.IsValid() || end < start)
        return end;
    // The difference is in days. A span of 10 seconds with share 0.25 gives 2.5 seconds, cut to 2,
    // so the point never falls after the true proportion.
    const double seconds = (end - start) * 86400.0 * share;
    return start + static_cast<double>(static_cast<long long>(seconds)) / 86400.0;
}

// The break goes only between two texts that both have content; an empty side would otherwise
// leave a blank line at the start or end.
std::string Joined(const std::string& first, const std::string& second)
{
    if (first.empty() || second.empty())
        return first + second;
    return first + std::string(kLineBreak) + second;
}

// Only a reported fault stops the caller: a nonzero result with fault None passes as success, and
// error is left as it was.
bool Load(CStory& story, const StoryChapter& chapter, std::string& text, std::string& error)
{
    if (story.LoadChapterText(chapter.key.view(), text) == 0
        || story.LastError().fault == StoryError::None)
        return true;
    error = "无法读取本章正文：" + story.LastError().message;
    return false;
}

} // namespace

std::size_t ChapterSplit::LineStart(std::string_view text, int line)
{
    if (line < 2)
        return std::string_view::npos;
    std::size_t at = 0;
    for (int n = 1; n < line; ++n) {
        const std::size_t feed = text.find('\n', at);
        if (feed == std::string_view::npos)
            return std::string_view::npos;
        at = feed + 1;
    }
    return at;
}

int ChapterSplit::Split(
    CStory& story, int part, int chapter, std::size_t at, std::string& error, Undo* undo)
{
    StoryData& data = story.Data();
    if (part < 0 || part >= data.partCount || chapter < 0
        || chapter >= data.parts[part].chapterCount) {
        error = "没有这一章";
        return -1;
    }
    if (story.Path().empty()) {
        error = "作品还没有文件";
        return -1;
    }
    std::string text;
    if (!Load(story, data.parts[part].chapters[chapter], text, error))
        return -1;
    // LineStart's npos is larger than any size and is refused here too. An empty text never
    // passes, so text.size() below is not zero; at equal to the size gives an empty second
    // chapter.
    if (at == 0 || at > text.size()) {
        error = "本章正文没有这一行";
        return -1;
    }
    std::string head = text.substr(0, at);
    const std::string tail = text.substr(at);
    // Takes off one break only: "ab\r\n\r\n" becomes "ab\r\n", so blank lines before the cut
    // survive. The size test keeps the subtraction from wrapping on a short head.
    if (head.size() >= kLineBreak.size()
        && head.compare(head.size() - kLineBreak.size(), kLineBreak.size(), kLineBreak) == 0)
        head.resize(head.size() - kLineBreak.size());
    else if (!head.empty() && head.back() == '\n')
        head.pop_back();

    // 20 MB: the copy to put back lives on the heap.
    const auto before = std::make_unique<StoryData>(data);
    StructureEdit edit(data, StoryStructure::TextRecordExists(story));
    int index = -1;
    const StructureResult added = edit.AddChapter(part, chapter, "", index);
    if (added != StructureResult::Ok) {
        error = StoryStructure::Message(added);
        return -1;
    }
    StoryChapter& first = data.parts[part].chapters[chapter];
    StoryChapter& second = data.parts[part].chapters[index];
    // CountSimple skips ASCII bytes and common full-width punctuation, so whole can be 0 for a
    // text that is not empty; the share then goes by bytes. With 100 of 300 counted characters in
    // head it is 1/3; for 40 ASCII bytes cut at 10 it is about 0.25.
    const long long whole = CharacterCount::CountSimple(text);
    const double share = whole > 0
        ? static_cast<double>(CharacterCount::CountSimple(head)) / static_cast<double>(whole)
        : static_cast<double>(head.size()) / static_cast<double>(text.size());
    const DayTime middle = Between(first.span, share);
    // Must come before first.span.end is overwritten below, or the second chapter would end at
    // middle as well.
    second.span.end = first.span.end;
    SpanText::FormatStamp(second.span.start, middle);
    SpanText::FormatStamp(first.span.end, middle);
    first.hasText = 1;
    second.hasText = 1;

    const std::string oldKey = first.key.str();
    const std::string newKey = second.key.str();
    ChapterHistory history(story.Path());
    // The whole text goes into the history before its record is shortened. That version stays
    // there even if the write or the save below fails.
    if (history.Keep(oldKey, text) != 0
        || !WriteTexts(story, { TextWrite(oldKey, head), TextWrite(newKey, tail) })) {
        data = *before;
        error = "无法把章节正文存入 " + story.Path();
        return -1;
    }
    if (story.SaveStory() != 0) {
        // The new texts are already committed, so a second transaction reverses them: the whole
        // text under oldKey again, and the record of newKey removed rather than left empty.
        WriteTexts(story, { TextWrite(oldKey, text), TextWrite(newKey, std::string(), true) });
        data = *before;
        error = "无法把作品保存到 " + story.Path();
        return -1;
    }
    if (undo) {
        // The empty text for newKey is what makes Revert remove that record. Outlines are cleared
        // because the caller's Undo may still hold those of an earlier merge.
        undo->texts = { { oldKey, text }, { newKey, std::string() } };
        undo->outlines.clear();
        undo->block = std::make_unique<StoryData>(*before);
    }
    return 0;
}

int ChapterSplit::Merge(CStory& story, int part, int chapter, std::string& error, Undo* undo)
{
    StoryData& data = story.Data();
    if (part < 0 || part >= data.partCount || chapter < 0
        || chapter + 1 >= data.parts[part].chapterCount) {
        error = "本章在所在的部里没有下一章";
        return -1;
    }
    if (story.Path().empty()) {
        error = "作品还没有文件";
        return -1;
    }
    std::string first, second;
    if (!Load(story, data.parts[part].chapters[chapter], first, error)
        || !Load(story, data.parts[part].chapters[chapter + 1], second, error))
        return -1;
    // Both keys are copied out before RemoveChapter, after which the second chapter is no longer
    // found at chapter + 1.
    const std::string firstKey = data.parts[part].chapters[chapter].key.str();
    const std::string secondKey = data.parts[part].chapters[chapter + 1].key.str();

    StoryNotes notes(story.Path());
    StoryNotes::Outline mine, theirs;
    if (notes.GetOutline(firstKey, mine) != 0 || notes.GetOutline(secondKey, theirs) != 0) {
        error = "无法读取 " + notes.Path();
        return -1;
    }
    // Starting from the first outline keeps whatever the two joins below do not replace.
    StoryNotes::Outline merged = mine;
    merged.synopsis = Joined(mine.synopsis, theirs.synopsis);
    merged.note = Joined(mine.note, theirs.note);

    // 20 MB: the copy to put back lives on the heap.
    const auto before = std::make_unique<StoryData>(data);
    const SpanText secondSpan = data.parts[part].chapters[chapter + 1].span;
    StructureEdit edit(data);
    StoryChapter removed;
    const StructureResult result = edit.RemoveChapter(part, chapter + 1, removed);
    if (result != StructureResult::Ok) {
        error = StoryStructure::Message(result);
        return -1;
    }
    StoryChapter& target = data.parts[part].chapters[chapter];
    target.span.end = secondSpan.end;
    target.hasText = 1;

    ChapterHistory history(story.Path());
    // The first text becomes an ordinary version, since its chapter lives on; the second is marked
    // removed. Empty texts have nothing to keep and count as kept.
    const bool kept = (first.empty() || history.Keep(firstKey, first) == 0)
        && (second.empty() || history.Keep(secondKey, second, true) == 0);
    const std::string text = Joined(first, second);
    if (!kept || !WriteTexts(story, { TextWrite(firstKey, text) })) {
        data = *before;
        error = "无法把章节正文存入 " + story.Path();
        return -1;
    }
    const std::vector<StoryNotes::Record> outlines
        = { { StoryNotes::OutlineKey(firstKey),
                merged.empty() ? "" : StoryNotes::OutlineValue(merged) },
              { StoryNotes::OutlineKey(secondKey), "" } };
    // When both outlines are empty the notes are not touched at all. Otherwise they are applied
    // first, and the block is saved only if that worked.
    if ((!(mine.empty() && theirs.empty()) && notes.Apply(outlines) != 0)
        || story.SaveStory() != 0) {
        // The text record of the second chapter was not written above, so only the first needs
        // putting back.
        WriteTexts(story, { TextWrite(firstKey, first) });
        if (!(mine.empty() && theirs.empty()))
            notes.Apply({ { StoryNotes::OutlineKey(firstKey),
                              mine.empty() ? "" : StoryNotes::OutlineValue(mine) },
                { StoryNotes::OutlineKey(secondKey),
                    theirs.empty() ? "" : StoryNotes::OutlineValue(theirs) } });
        data = *before;
        error = "无法把作品保存到 " + story.Path();
        return -1;
    }
    if (undo) {
        undo->texts = { { firstKey, first }, { secondKey, second } };
        undo->outlines = { { StoryNotes::OutlineKey(firstKey),
                               mine.empty() ? "" : StoryNotes::OutlineValue(mine) },
            { StoryNotes::OutlineKey(secondKey),
                theirs.empty() ? "" : StoryNotes::OutlineValue(theirs) } };
        undo->block = std::make_unique<StoryData>(*before);
    }
    return 0;
}

// A failure leaves undo filled, so the caller can try again with it.
int ChapterSplit::Revert(CStory& story, Undo& undo, std::string& error)
{
    if (!undo) {
        error = "没有可以撤销的操作";
        return -1;
    }
    std::vector<TextWrite> writes;
    ChapterHistory history(story.Path());
    for (const auto& [key, text] : undo.texts) {
        std::string current;
        // Keeps what is stored now, including edits made since. After splitting "A\r\nB", A is
        // kept under the old key and B under the new one before the whole text returns.
        if (story.LoadChapterText(key, current) == 0 && !current.empty() && current != text)
            history.Keep(key, current);
        writes.emplace_back(key, text, text.empty());
    }
    StoryNotes notes(story.Path());
    if (!WriteTexts(story, writes) || notes.Apply(undo.outlines) != 0) {
        error = "无法把章节正文存入 " + story.Path();
        return -1;
    }
    StoryData& data = story.Data();
    const auto after = std::make_unique<StoryData>(data);
    // Replaces the entire block, so any other change made to it since the split or merge goes too.
    data = *undo.block;
    if (story.SaveStory() != 0) {
        data = *after;
        error = "无法把作品保存到 " + story.Path();
        return -1;
    }
    // Emptied after success, so a second Revert with the same Undo stops at the first check.
    undo = Undo();
    return 0;
}
