#pragma once

#include <string>
#include <string_view>

// Simplified to Traditional Chinese (and back) with OpenCC's standard configurations.
class ChineseConverter {
public:
    enum class Direction { ToTraditional, ToSimplified };

    explicit ChineseConverter(Direction direction);
    ~ChineseConverter();
    ChineseConverter(const ChineseConverter&) = delete;
    ChineseConverter& operator=(const ChineseConverter&) = delete;

    // False when OpenCC or its configuration could not be loaded.
    bool ok() const { return m_handle != nullptr; }
    // The converted UTF-8 text; false (out empty) when the conversion failed.
    bool Convert(std::string_view utf8, std::string& out) const;

private:
    void* m_handle = nullptr;
};
