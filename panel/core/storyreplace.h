#pragma once

#include <functional>

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "panel/core/storyfind.h"

class CStory;

// One change a replace would make: where, the line around it before and after, and whether the
// author keeps it ticked.
struct ReplaceChange {
    StoryHit where;
    std::string before; // GBK context as it is
    std::string after; // GBK context with the replacement
    bool enabled = true;
};

// A story-wide replace: its changes, grouped by chapter, with the texts they were found in.
struct ReplacePlan {
    std::string replacement; // GBK
    std::vector<ReplaceChange> changes;
    std::map<std::string, std::string> texts; // key -> the text the changes were found in
};

// What a story-wide replace changed, so that one step can undo it: each chapter's text before
// and after.
struct ReplaceUndo {
    struct Chapter {
        std::string key;
        std::string before;
        std::string after;
    };
    std::vector<Chapter> chapters;
    bool empty() const { return chapters.empty(); }
};

// Replacing in GBK chapter texts, with the same hits as StoryFind.
class StoryReplace {
public:
    // The text with the enabled hits replaced by replacement; hits in text order.
    static std::string ApplyToText(
        std::string_view text, const std::vector<TextHit>& hits, std::string_view replacement);
    // The changes of replacing needle by replacement in every chapter text, ticked.
    static ReplacePlan Plan(CStory& story, std::string_view needle, std::string_view replacement,
        const FindOptions& options, std::string* error = nullptr);
    // Adds the changes of one chapter's hits (found in text) to the plan, ticked.
    static void AddChanges(ReplacePlan& plan, const std::string& key, const std::string& text,
        std::vector<StoryHit>& hits);
    // Stores every chapter text with ticked changes (and marks the chapter as having text, the
    // block written with the texts when a flag changed), keeping the texts it replaces in the
    // chapter history: all in one step (ChapterHistory::SaveChapterTexts), so that a failure, or
    // stop answering true, leaves every chapter as it was. 0, or -1 when nothing was stored.
    static int Apply(CStory& story, const ReplacePlan& plan, ReplaceUndo& undo,
        const std::function<bool()>& stop = nullptr);
    // Stores the texts before the replace again, except in chapters whose text changed since
    // (counted in changedSince): those keep the later text. 0 on success, -1 when one failed.
    static int Undo(CStory& story, const ReplaceUndo& undo, int* changedSince = nullptr);
};
