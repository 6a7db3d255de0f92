#pragma once

#include <functional>
#include <string>

// The paragraphs of a chapter as the exports write them: each line that holds more than spaces
// and tabs, without the "\r" of a "\r\n" line end.
class TextParagraphs {
public:
    static void ForEach(
        const std::string& text, const std::function<void(std::string& line)>& visit);
};
