/*
 * Plans a replacement over all chapter texts, stores it and takes it back. Plan keeps each hit's
 * chapter text beside the changes, and Apply builds the new texts from those copies instead of
 * reading the story again, so a plan must be applied while the chapters still hold them. Apply
 * also fills the ReplaceUndo that Undo later compares with the story, chapter by chapter.
 */
#include "panel/core/storyreplace.h"

#include <algorithm>

#include "panel/core/chapterhistory.h"
#include "story/story.h"

namespace {

// Sets the flag in the memory block only; storing is the caller's work. A key that is not in the
// block changes nothing.
void MarkHasText(StoryData& data, const std::string& key)
{
    for (int p = 0; p < data.partCount; ++p) {
        for (int c = 0; c < data.parts[p].chapterCount; ++c) {
            if (data.parts[p].chapters[c].key.is(key))
                data.parts[p].chapters[c].hasText = 1;
        }
    }
}

} // namespace

std::string StoryReplace::ApplyToText(
    std::string_view text, const std::vector<TextHit>& hits, std::string_view replacement)
{
    std::string result;
    result.reserve(text.size());
    std::size_t from = 0;
    for (const TextHit& hit : hits) {
        // Skips a hit that overlaps the previous one or runs past the end. In "aaaa" with hits of
        // length 2 at 0 and 1, the first moves from to 2 and the second is dropped.
        if (hit.offset < from || hit.offset + hit.length > text.size())
            continue;
        result.append(text.substr(from, hit.offset - from));
        result.append(replacement);
        from = hit.offset + hit.length;
    }
    result.append(text.substr(from));
    return result;
}

ReplacePlan StoryReplace::Plan(CStory& story, std::string_view needle, std::string_view replacement,
    const FindOptions& options, std::string* error)
{
    ReplacePlan plan;
    plan.replacement.assign(replacement);
    if (needle.empty())
        return plan;
    const bool found = StoryFind::FindInChapters(story, needle, options, error,
        [&plan](const StoryChapter& chapter, const std::string& text, std::vector<StoryHit>& hits) {
            AddChanges(plan, chapter.key.str(), text, hits);
        });
    // Chapters gathered before the search failed are dropped, so that half a plan cannot be
    // applied.
    if (!found)
        return ReplacePlan { plan.replacement, {}, {} };
    return plan;
}

void StoryReplace::AddChanges(
    ReplacePlan& plan, const std::string& key, const std::string& text, std::vector<StoryHit>& hits)
{
    for (StoryHit& hit : hits) {
        ReplaceChange change;
        change.before = hit.context;
        const std::size_t at = hit.contextOffset;
        // A context may end inside its hit, and substr throws past the end. With 10 bytes of
        // context, offset 8 and length 5, the start 13 becomes 10 and nothing follows the
        // replacement.
        change.after = hit.context.substr(0, at) + plan.replacement
            + hit.context.substr(std::min(hit.context.size(), at + hit.hit.length));
        // Moving the hit empties its context, so before and after must be built first.
        change.where = std::move(hit);
        plan.changes.push_back(std::move(change));
    }
    plan.texts[key] = text;
}

int StoryReplace::Apply(
    CStory& story, const ReplacePlan& plan, ReplaceUndo& undo, const std::function<bool()>& stop)
{
    undo.chapters.clear();
    std::map<std::string, std::vector<TextHit>> byKey;
    // Hits keep the plan's order within a chapter, which ApplyToText needs to be text order.
    for (const ReplaceChange& change : plan.changes) {
        if (change.enabled)
            byKey[change.where.key].push_back(change.where.hit);
    }
    std::vector<CStory::ChapterText> texts;
    for (const auto& [key, hits] : byKey) {
        const auto text = plan.texts.find(key);
        if (text == plan.texts.end())
            continue;
        std::string after = ApplyToText(text->second, hits, plan.replacement);
        texts.push_back({ key, after });
        undo.chapters.push_back({ key, text->second, std::move(after) });
    }
    // Every chapter in one step, the texts before the replace kept in the chapters' history.
    if (ChapterHistory::SaveChapterTexts(story, texts, false, stop) != 0) {
        undo.chapters.clear();
        return -1;
    }
    for (const CStory::ChapterText& text : texts)
        MarkHasText(story.Data(), text.key);
    return 0;
}

int StoryReplace::Undo(CStory& story, const ReplaceUndo& undo, int* changedSince)
{
    int result = 0;
    if (changedSince)
        *changedSince = 0;
    std::string now;
    for (auto it = undo.chapters.rbegin(); it != undo.chapters.rend(); ++it) {
        story.LoadChapterText(it->key, now);
        // Only a chapter that still holds exactly what Apply stored goes back.
        if (now != it->after) {
            if (changedSince)
                ++*changedSince;
            continue;
        }
        // Each chapter is its own save here, so one failure does not stop the others.
        if (ChapterHistory::SaveChapterText(story, it->key, it->before) != 0)
            result = -1;
    }
    return result;
}
