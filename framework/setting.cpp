/*
 * Turns configuration text into typed values and back: Value passes a key's stored text to Parse,
 * which substitutes the default for text it rejects, while Set stores text without a range check.
 */
#include "framework/setting.h"

#include <cerrno>
#include <cstdlib>

#include "framework/config.h"

namespace Tovask {

namespace {

void Store(const char* key, const std::string& text)
{
    ConfigHolder::Instance().Set(key, text);
}

} // namespace

template <class T> T Setting<T>::Value() const
{
    return Parse(ConfigHolder::Instance().Get(m_key));
}

template <> long long Setting<long long>::Parse(const std::string& text) const
{
    if (text.empty())
        return m_default;
    char* end = nullptr;
    // strtoll sets errno on overflow but never clears it, so an old value would reject a good
    // number.
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    // A range of 1 to 65535 with default 80 turns 70000 into 80.
    if (errno != 0 || !end || *end != '\0' || value < m_least || value > m_most)
        return m_default;
    return value;
}

template <> bool Setting<bool>::Parse(const std::string& text) const
{
    if (text == "true")
        return true;
    if (text == "false")
        return false;
    return m_default;
}

template <> std::string Setting<std::string>::Parse(const std::string& text) const
{
    return text.empty() ? m_default : text;
}

template <> void Setting<long long>::Set(const long long& value) const
{
    Store(m_key, std::to_string(value));
}

template <> void Setting<bool>::Set(const bool& value) const
{
    Store(m_key, value ? "true" : "false");
}

template <> void Setting<std::string>::Set(const std::string& value) const
{
    Store(m_key, value);
}

// The header declares these instantiations extern, so they must be emitted here for callers to
// link.
template class Setting<long long>;
template class Setting<bool>;
template class Setting<std::string>;

} // namespace Tovask
