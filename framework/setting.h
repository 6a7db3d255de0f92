#pragma once

#include <string>

namespace Tovask {

// One key of the configuration ("config.txt") with its type, its default and the values it
// takes. Reading a key through its Setting is the one place its text is parsed, so the window
// and velmora-story see the same value and a bad value falls back the same way everywhere.
//   long long:   a whole number in [least, most]; anything else (absent, "12abc", out of range)
//                reads as the default.
//   bool:        exactly "true" or "false"; anything else reads as the default.
//   std::string: the text as it stands; absent (empty) reads as the default.
template <class T> class Setting {
public:
    Setting(const char* key, T fallback, T least = T(), T most = T())
        : m_key(key)
        , m_default(std::move(fallback))
        , m_least(least)
        , m_most(most)
    {
    }

    const char* Key() const { return m_key; }
    const T& Default() const { return m_default; }
    // The value in the process's configuration.
    T Value() const;
    // What the text of this key means.
    T Parse(const std::string& text) const;
    // Stores value in memory (the file is never written).
    void Set(const T& value) const;

private:
    const char* m_key;
    T m_default;
    T m_least;
    T m_most;
};

template <> long long Setting<long long>::Parse(const std::string& text) const;
template <> bool Setting<bool>::Parse(const std::string& text) const;
template <> std::string Setting<std::string>::Parse(const std::string& text) const;
template <> void Setting<long long>::Set(const long long& value) const;
template <> void Setting<bool>::Set(const bool& value) const;
template <> void Setting<std::string>::Set(const std::string& value) const;

extern template class Setting<long long>;
extern template class Setting<bool>;
extern template class Setting<std::string>;

} // namespace Tovask
