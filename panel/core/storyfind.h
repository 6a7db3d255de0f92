#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "story/storydata.h"

class CStory;

struct FindOptions {
    bool matchCase = true; // false: ASCII letters match either case
    bool wholeWord = false; // an ASCII letter, digit or '_' may not touch the hit on either side
    bool regex = false; // the needle is a regular expression (RE2 syntax), matched by characters
};

// One hit in a text: its byte offset and length in the GBK bytes.
struct TextHit {
    std::size_t offset = 0;
    std::size_t length = 0;
};

// A hit in the story: in a chapter text (part and chapter set, record empty) or in a name or
// description of a place, person, organisation or event (part -1, record names it).
struct StoryHit {
    int part = -1;
    int chapter = -1;
    std::string key; // the chapter's key (GBK)
    std::string record; // "地点", "人物", "组织" or "事件" (GBK) for a hit outside the texts
    int recordIndex = -1;
    int line = 0; // 1-based
    int column = 0; // 1-based, in characters
    TextHit hit;
    std::string context; // GBK: the line around the hit
    std::size_t contextOffset = 0; // where the hit starts in context
};

// Finding in stored texts. A text is walked as the character count walks it
// (GbkCodec::characterLength), and a hit must start on a character, so that the trail byte of
// one character and the lead byte of the next, or the middle of a four-byte character, never
// make a match.
class StoryFind {
public:
    // Every hit of needle (GBK) in text, in order, not overlapping. An empty needle, or a
    // regular expression that does not compile (error set to a Chinese reason), finds nothing.
    static std::vector<TextHit> FindInText(std::string_view text, std::string_view needle,
        const FindOptions& options, std::string* error = nullptr);
    // Every hit in every chapter text (chapter order), then in the names and descriptions of
    // places, people, organisations and custom events.
    static std::vector<StoryHit> FindInStory(CStory& story, std::string_view needle,
        const FindOptions& options, std::string* error = nullptr);
    // The located hits of one chapter's text. Empty, with error set, when the needle does not
    // compile.
    static std::vector<StoryHit> FindInChapter(std::string_view text, int part, int chapter,
        std::string_view key, std::string_view needle, const FindOptions& options,
        std::string* error = nullptr);
    // Line, column and context of each hit of one text, in place.
    static void Locate(std::string_view text, std::vector<StoryHit>& hits);
    // Calls visit with the text and the located hits of every chapter text (chapter order) that
    // holds a hit; chapters without a stored text are passed over. False, with error set and
    // the walk stopped, when the needle does not compile or a chapter's text cannot be read
    // (a damaged record: error names the chapter).
    using ChapterVisit = std::function<void(
        const StoryChapter& chapter, const std::string& text, std::vector<StoryHit>& hits)>;
    static bool FindInChapters(CStory& story, std::string_view needle, const FindOptions& options,
        std::string* error, const ChapterVisit& visit);

    // The hits of the other texts of the story (records), with a hit per text that matches.
    static std::vector<StoryHit> FindInRecords(
        const StoryData& data, std::string_view needle, const FindOptions& options);

    // Characters of context kept on either side of a hit.
    static constexpr int kContext = 20;
};
