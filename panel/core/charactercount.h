#pragma once

#include <string_view>

// The "本章字数共%d汉字" count: two-byte GBK characters, leaving out 12 full-width punctuation
// marks, and GB18030's four-byte characters. A byte below 0x80 is passed over alone; a
// four-byte sequence is one character; any other byte of 0x80 or above starts a two-byte
// character (also a lone last byte, which counts).
class CharacterCount {
public:
    static long long Count(std::string_view gbk);
    // With true, Count takes the SSE2 walk also where the processor has AVX2, so that tests and
    // benchmarks run that walk on any x86-64 machine. Process-wide; false by default.
    static void ForceSse2(bool force);
    // The plain byte-by-byte walk, kept to check the fast one.
    static long long CountSimple(std::string_view gbk);
};
