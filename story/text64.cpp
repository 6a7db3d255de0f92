/*
 * Reading stops at the first NUL, while assign() and equals() both reduce their argument with
 * Cut(), so a text too long for the field still equals what was stored of it.
 */
#include "story/text64.h"

#include "story/gbkcodec.h"

#include <cstring>

std::string_view Text64::view() const
{
    const void* nul = std::memchr(bytes, '\0', kSize);
    const std::size_t length = nul ? static_cast<const char*>(nul) - bytes : kSize;
    return std::string_view(bytes, length);
}

void Text64::assign(std::string_view text)
{
    // text must not point into this field, whose bytes are zeroed before text is read.
    clear();
    const std::string_view stored = Cut(text);
    std::memcpy(bytes, stored.data(), stored.size());
}

void Text64::clear()
{
    std::memset(bytes, 0, kSize);
}

bool Text64::equals(std::string_view text) const
{
    return view() == Cut(text);
}

std::string_view Text64::Cut(std::string_view text)
{
    const std::size_t nul = text.find('\0');
    if (nul != std::string_view::npos)
        text = text.substr(0, nul);
    if (text.size() <= kMaxBytes)
        return text;
    // Walk the characters so that no character is split at the limit.
    std::size_t length = 0;
    // 61 single-byte characters followed by a two-byte one stop at 61, since 61 + 2 exceeds 62.
    while (length < kMaxBytes) {
        const std::size_t width = GbkCodec::characterLength(text, length);
        if (length + width > kMaxBytes)
            break;
        length += width;
    }
    return text.substr(0, length);
}
