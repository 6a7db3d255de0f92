#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <type_traits>

// A 64-byte GBK text field of the story block: at most 62 bytes of text, then NUL bytes.
// Only the bytes before the first NUL count; later bytes are ignored when reading.
struct Text64 {
    static constexpr std::size_t kSize = 64;
    static constexpr std::size_t kMaxBytes = 62;

    char bytes[kSize];

    // The stored text: the bytes before the first NUL (at most 64).
    std::string_view view() const;
    std::string str() const { return std::string(view()); }
    bool empty() const { return bytes[0] == '\0'; }

    // Zero-fills the field, then stores Cut(text).
    void assign(std::string_view text);
    void clear();

    // True when the stored text equals the stored form of text (Cut), byte for byte.
    bool equals(std::string_view text) const;
    // True when the stored text is exactly stored (a text already in its stored form); cheaper
    // than comparing view() for the scans over many records.
    bool is(std::string_view stored) const
    {
        const std::size_t n = stored.size();
        if (n > kSize || (n < kSize && bytes[n] != '\0'))
            return false;
        // Names and keys of one story often share their first bytes: test the last ones first.
        if (n > 0 && bytes[n - 1] != stored[n - 1])
            return false;
        if (n >= 8) {
            uint64_t mine, theirs;
            std::memcpy(&mine, bytes + n - 8, 8);
            std::memcpy(&theirs, stored.data() + n - 8, 8);
            if (mine != theirs)
                return false;
        }
        return std::memcmp(bytes, stored.data(), n) == 0;
    }

    // The stored form of a text: up to its first NUL, cut to 62 bytes, or fewer where byte 62
    // would split a character (GbkCodec::characterLength: two bytes, or GB18030's four).
    static std::string_view Cut(std::string_view text);
};

// A point in time: the 14 characters "%04d%02d%02d%02d%02d%02d" in a Text64.
using StampText = Text64;

static_assert(sizeof(Text64) == 64);
static_assert(std::is_trivially_copyable_v<Text64> && std::is_standard_layout_v<Text64>);
