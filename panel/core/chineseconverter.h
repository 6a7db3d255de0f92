#pragma once

#include <string>
#include <string_view>

// Simplified to Traditional Chinese (and back) with OpenCC's standard configurations.
class ChineseConverter {
public:
    enum class Direction { ToTraditional, ToSimplified };
    // Which Traditional: OpenCC's standard form, Taiwan's characters, Taiwan's characters and
    // phrases (软件 → 軟體), or Hong Kong's characters.
    enum class Variant { Standard, Taiwan, TaiwanPhrases, HongKong };

    explicit ChineseConverter(Direction direction, Variant variant = Variant::Standard);
    ~ChineseConverter();
    ChineseConverter(const ChineseConverter&) = delete;
    ChineseConverter& operator=(const ChineseConverter&) = delete;

    // OpenCC's configuration file for the conversion ("s2tw.json", "hk2s.json", ...).
    static const char* ConfigFile(Direction direction, Variant variant);
    // The variant that a name of the command line gives ("", "tw", "twp", "hk"); false for
    // another name.
    static bool ParseVariant(std::string_view name, Variant& variant);

    // False when OpenCC or its configuration could not be loaded.
    bool ok() const { return m_handle != nullptr; }
    // The converted UTF-8 text; false (out empty) when the conversion failed.
    bool Convert(std::string_view utf8, std::string& out) const;

private:
    void* m_handle = nullptr;
};
