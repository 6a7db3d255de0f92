#pragma once

#include <cstring>
#include <memory>
#include <string>

#include "story/gbkcodec.h"
#include "story/storydata.h"

// GBK of a UTF-8 literal, for readable tests.
inline std::string G(const char* utf8)
{
    return GbkCodec::literal(utf8);
}
inline std::string G(const std::string& utf8)
{
    return GbkCodec::literal(utf8);
}

// UTF-8 of a stored text.
inline std::string U(const Text64& text)
{
    return GbkCodec::toUtf8(text.view());
}

inline std::unique_ptr<StoryData> EmptyBlock()
{
    return std::make_unique<StoryData>(); // value-initialised: zero-filled
}

inline DayTime Day(int year, int month, int day)
{
    return DayTime::FromFields(year, month, day);
}

inline DayTime DateTimeAt(int year, int month, int day, int hour)
{
    return DayTime::FromFields(year, month, day, hour);
}
