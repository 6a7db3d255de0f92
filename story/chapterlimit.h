#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The largest chapter text the story reads or writes. No real chapter comes near it (a long one
// holds a few hundred thousand characters, under 1 MB); a larger record is taken as damaged or
// hostile and never read into memory, so every command stays within a small multiple of it.
class ChapterLimit {
public:
    static constexpr std::size_t kBytes = std::size_t(64) << 20;

    // kBytes, or less when the environment variable VELMORA_CHAPTER_LIMIT gives a smaller number
    // of bytes (for tests, which need not write 64 MB to reach it; it never raises the limit).
    static std::size_t Bytes();
    // "64 MB" (the limit in use, in whole megabytes, or in bytes below one).
    static std::string Text();
};
