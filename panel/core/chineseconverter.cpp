#include "panel/core/chineseconverter.h"

#include <opencc/opencc.h>

ChineseConverter::ChineseConverter(Direction direction)
{
    const opencc_t handle
        = opencc_open(direction == Direction::ToTraditional ? OPENCC_DEFAULT_CONFIG_SIMP_TO_TRAD
                                                            : OPENCC_DEFAULT_CONFIG_TRAD_TO_SIMP);
    if (handle != reinterpret_cast<opencc_t>(-1))
        m_handle = handle;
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
    if (utf8.empty())
        return true;
    char* converted
        = opencc_convert_utf8(static_cast<opencc_t>(m_handle), utf8.data(), utf8.size());
    if (!converted)
        return false;
    out = converted;
    opencc_convert_utf8_free(converted);
    return true;
}
