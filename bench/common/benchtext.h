#pragma once

#include <cstddef>
#include <random>
#include <string>

// A GBK chapter of about size bytes for benchmarks: common characters in lines of about 100,
// with needle about every spacing bytes.
inline std::string BenchChapter(std::size_t size, std::mt19937& random, const std::string& needle,
    std::size_t spacing, bool lineBreaks = true)
{
    std::string text;
    text.reserve(size + 64);
    // D7FA..D7FE hold no character: the leads stop at D6.
    std::uniform_int_distribution<int> lead(0xB0, 0xD6), trail(0xA1, 0xFE);
    std::size_t nextHit = spacing, nextBreak = 100;
    while (text.size() < size) {
        if (text.size() >= nextHit) {
            text += needle;
            nextHit += spacing;
        } else if (lineBreaks && text.size() >= nextBreak) {
            text += "\r\n";
            nextBreak += 100;
        } else {
            text += static_cast<char>(lead(random));
            text += static_cast<char>(trail(random));
        }
    }
    return text;
}
