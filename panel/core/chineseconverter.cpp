/*
 * Opens one OpenCC converter in the constructor and passes each text through it until the
 * destructor closes it. A failed open leaves the handle null. ok() and Convert then return false.
 */
#include "panel/core/chineseconverter.h"

#include <opencc/opencc.h>

ChineseConverter::ChineseConverter(Direction direction, Variant variant)
{
    const opencc_t handle = opencc_open(ConfigFile(direction, variant));
    // OpenCC signals a failed open with -1 cast to a pointer, not with null; stored, that value
    // would pass the null tests below.
    if (handle != reinterpret_cast<opencc_t>(-1))
        m_handle = handle;
}

const char* ChineseConverter::ConfigFile(Direction direction, Variant variant)
{
    const bool traditional = direction == Direction::ToTraditional;
    switch (variant) {
    case Variant::Taiwan:
        return traditional ? "s2tw.json" : "tw2s.json";
    case Variant::TaiwanPhrases:
        return traditional ? "s2twp.json" : "tw2sp.json";
    case Variant::HongKong:
        return traditional ? "s2hk.json" : "hk2s.json";
    case Variant::Standard:
        break;
    }
    return traditional ? "s2t.json" : "t2s.json";
}

bool ChineseConverter::ParseVariant(std::string_view name, Variant& variant)
{
    if (name.empty())
        variant = Variant::Standard;
    else if (name == "tw")
        variant = Variant::Taiwan;
    else if (name == "twp")
        variant = Variant::TaiwanPhrases;
    else if (name == "hk")
        variant = Variant::HongKong;
    else
        return false;
    return true;
}

ChineseConverter::~ChineseConverter()
{
    if (m_handle)
        opencc_close(static_cast<opencc_t>(m_handle));
}

bool ChineseConverter::Convert(std::string_view utf8, std::string& out) const
{
    out.clear();
    if (!m_handle)
        return false;
    // Empty text counts as converted without a call to OpenCC.
    if (utf8.empty())
        return true;
    char* converted
        = opencc_convert_utf8(static_cast<opencc_t>(m_handle), utf8.data(), utf8.size());
    if (!converted)
        return false;
    // Copied first, since the buffer is OpenCC's and must go back to its own free function.
    out = converted;
    opencc_convert_utf8_free(converted);
    return true;
}
