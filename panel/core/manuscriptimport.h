#pragma once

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
    // the pattern is bad, or "line L, column C: …" naming the byte where the bytes stop being in
    // any known encoding, or the character that cannot be stored (U+FFFD).
    static bool SplitText(
        std::string_view bytes, const std::string& pattern, Split& split, std::string& error);
    // The manuscript as UTF-8 without a byte-order mark; encoding as above.
    static bool Decode(
        std::string_view bytes, std::string& utf8, std::string& encoding, std::string& error);
    // True when the line (UTF-8, without its line end) is a built-in heading.
    static bool IsHeading(std::string_view line);

    // Appends the chapters to part (0-based) of the story: new keys unused in the story, the
    // names of the split, texts stored first in one transaction, then the story saved. 0, or -1
    // with a reason (the part does not exist, it cannot take that many chapters, a write failed).
    static int Append(CStory& story, int part, const Split& split, std::string& error);
};
