#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

class CStory;

// A text manuscript split into chapters at its heading lines: "第X章", "第X回", "第X节" (X in
// Chinese or Arabic numerals), "Chapter N", or the lines a user's pattern matches. The file may
// be UTF-8 (with or without a byte-order mark), UTF-16 with a byte-order mark, or GBK (GB18030),
// with CR LF or LF line ends. Text before the first heading becomes a chapter "前言" when it is not
// blank.
class ManuscriptImport {
public:
    struct Chapter {
        std::string name; // GBK, at most 62 bytes, cut at a character boundary
        std::string text; // GBK, "\r\n" line ends, without the heading line
        long long count = 0; // its CharacterCount
    };
    struct Split {
        std::string encoding; // "UTF-8", "UTF-8 BOM", "UTF-16LE", "UTF-16BE" or "GBK"
        std::vector<Chapter> chapters;
        int headings = 0; // heading lines found
    };

    // Finds the encoding and splits. pattern: a regular expression (UTF-8, RE2 syntax) that a
    // whole heading line must match; empty for the built-in headings. False with a reason when
    // the pattern is bad, a chapter is longer than a stored chapter may be (ChapterLimit), or
    // "line L, column C: …" naming the byte where the bytes stop being in any known encoding, or
    // the character that cannot be stored (U+FFFD).
    static bool SplitText(
        std::string_view bytes, const std::string& pattern, Split& split, std::string& error);
    // Receives each chapter when it is complete; false, with a reason, stops the split.
    using Take = std::function<bool(Chapter& chapter, std::string& error)>;
    // As SplitText, but reads the file a line at a time, never whole: each chapter goes to take
    // as soon as it is complete, and split keeps the chapters without their texts (all of them
    // when take is empty). A chapter whose text is longer than a stored chapter may be is refused,
    // its heading named, before it is read further.
    static bool SplitFile(const std::string& path, const std::string& pattern, Split& split,
        std::string& error, const Take& take = nullptr);
    // The manuscript as UTF-8 without a byte-order mark; encoding as above.
    static bool Decode(
        std::string_view bytes, std::string& utf8, std::string& encoding, std::string& error);
    // True when the line (UTF-8, without its line end) is a built-in heading.
    static bool IsHeading(std::string_view line);

    // Appends the chapters to part (0-based) of the story: new keys unused in the story, the
    // names of the split, the texts and the story block stored in one transaction. stop, when
    // it answers true, ends the import before it commits. 0, or -1 with a reason (the part does
    // not exist, it cannot take that many chapters, there is no room, a write failed or was
    // stopped); the story is then as it was.
    static int Append(CStory& story, int part, const Split& split, std::string& error,
        const std::function<bool()>& stop = nullptr);
    // As Append with the split that SplitFile made of path: the texts are read from the file
    // again and stored one at a time. Refused when the file no longer splits the same way.
    static int AppendFile(CStory& story, int part, const std::string& path,
        const std::string& pattern, const Split& split, std::string& error,
        const std::function<bool()>& stop = nullptr);

private:
    // Hands each chapter's text to put, in the order of split; false with a reason stops.
    using Produce = std::function<bool(const Take& put, std::string& error)>;
    // bytes: about what the texts take, for the room they need.
    static int Store(CStory& story, int part, const Split& split, std::uint64_t bytes,
        const Produce& produce, std::string& error, const std::function<bool()>& stop);
};
