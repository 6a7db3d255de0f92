#pragma once

#include <string>
#include <string_view>

// One-key formatting of a chapter text (一键排版): each paragraph (a line with text) starts with
// two ideographic spaces, blank lines between paragraphs become none or one, spaces at line ends
// go, and half-width punctuation that stands between Chinese characters becomes full-width
// (，。！？：；) with straight double quotes paired as “”. Works on UTF-8; the GBK entry points
// convert at the edges.
class TextFormatter {
public:
    struct Options {
        // Blank lines between two paragraphs: 0 or 1.
        int blankLines = 0;
    };

    // The formatted text; line ends are "\r\n" when the text had any, else "\n". Leading and
    // trailing blank lines go. An empty or blank text formats to an empty text.
    static std::string FormatUtf8(std::string_view utf8, const Options& options);
    // GBK in and out. False when the text is not clean GBK (then formatted stays empty).
    static bool FormatGbk(std::string_view gbk, const Options& options, std::string& formatted);

    // The options configured in Settings::formatBlankLines ("0" or "1", else 0).
    static Options Configured();
};
