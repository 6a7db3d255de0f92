#pragma once

#include <set>
#include <string>
#include <string_view>

// File names made from a story's names (UTF-8) that FAT, NTFS and Linux file systems all hold,
// so that an export can be copied to a USB stick: no control characters, none of \ / : * ? " <
// > |, no trailing dot or space, no device name of the other system (CON, PRN, AUX, NUL, COM1 to
// COM9, LPT1 to LPT9, in any case, also with an extension). The name is UTF-8, so replacing
// ASCII bytes never splits a character.
class PortableFileName {
public:
    // stem made portable, then extension (".txt", with its dot) appended.
    static std::string Of(std::string_view stem, std::string_view extension);
    // path, or when an earlier file of the same export took it (compared as FAT and NTFS
    // compare, ASCII letters in either case), the first free "stem(2)ext", "stem(3)ext", ....
    // extension is the one path ends in. The path returned is added to used.
    static std::string Unused(
        const std::string& path, std::string_view extension, std::set<std::string>& used);
};
