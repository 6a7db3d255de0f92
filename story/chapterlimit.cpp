/*
 * Works out the limit afresh from the environment on each call and words it as text.
 */
#include "story/chapterlimit.h"

#include <cstdlib>

std::size_t ChapterLimit::Bytes()
{
    const char* given = std::getenv("VELMORA_CHAPTER_LIMIT");
    if (!given || !*given)
        return kBytes;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(given, &end, 10);
    // Text after the digits, as in "10k", or an overflowing number gives kBytes; "0" is accepted.
    return *end == '\0' && value < kBytes ? static_cast<std::size_t>(value) : kBytes;
}

std::string ChapterLimit::Text()
{
    const std::size_t bytes = Bytes();
    if (bytes >= (std::size_t(1) << 20))
        return std::to_string(bytes >> 20) + " MB";
    return std::to_string(bytes) + " 字节";
}
