/*
 * Builds file names for an export in two steps. Of cleans a stem and adds the extension, then
 * Unused takes the full path and numbers it if an earlier one has the same letters in either case.
 * The caller owns the set of used paths and must pass the same set throughout one export, or
 * clashes go unseen.
 */
#include "panel/core/portablefilename.h"

#include <algorithm>
#include <cstring>

namespace {

bool IsControl(const std::string& name, std::size_t i)
{
    // Unsigned, because where char is signed the bytes of a Chinese character are negative and
    // would pass as below 0x20.
    const auto byte = static_cast<unsigned char>(name[i]);
    return byte < 0x20 || byte == 0x7F;
}

// U+0080 to U+009F, in UTF-8 C2 80 to C2 9F.
bool IsC1Control(const std::string& name, std::size_t i)
{
    return static_cast<unsigned char>(name[i]) == 0xC2 && i + 1 < name.size()
        && static_cast<unsigned char>(name[i + 1]) >= 0x80
        && static_cast<unsigned char>(name[i + 1]) < 0xA0;
}

// Changes ASCII letters only, so UTF-8 bytes stay whole and the locale plays no part.
std::string Lowered(std::string_view text)
{
    std::string lowered(text);
    for (char& c : lowered) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lowered;
}

// The other system reserves these names before the first dot, whatever follows.
bool IsDeviceName(std::string_view name)
{
    // "nul.tar" gives "nul", and "COM1 .x" gives "com1" once the space is dropped.
    std::string base = Lowered(name.substr(0, name.find('.')));
    while (!base.empty() && base.back() == ' ')
        base.pop_back();
    if (base == "con" || base == "prn" || base == "aux" || base == "nul")
        return true;
    // Takes com1 to com9 and lpt1 to lpt9; "com0" and "com10" are ordinary names.
    return base.size() == 4 && (base.compare(0, 3, "com") == 0 || base.compare(0, 3, "lpt") == 0)
        && base[3] >= '1' && base[3] <= '9';
}

} // namespace

std::string PortableFileName::Of(std::string_view stem, std::string_view extension)
{
    const std::string in(stem);
    std::string name;
    name.reserve(in.size());
    for (std::size_t i = 0; i < in.size(); ++i) {
        if (IsControl(in, i))
            continue;
        if (IsC1Control(in, i)) {
            ++i;
            continue;
        }
        // strchr also matches the terminating zero of its list, so a zero byte must already have
        // been skipped as a control.
        name += std::strchr("\\/:*?\"<>|", in[i]) ? '_' : in[i];
    }
    // Trimmed before the device check, so that "con." is caught as "con". The stem "a/b. ." ends
    // as "a_b".
    while (!name.empty() && (name.back() == '.' || name.back() == ' '))
        name.pop_back();
    if (name.empty() || IsDeviceName(name))
        name.insert(0, "_");
    return name + std::string(extension);
}

std::string PortableFileName::Unused(
    const std::string& path, std::string_view extension, std::set<std::string>& used)
{
    // Cut by length alone, so path must really end in extension.
    const std::string stem = path.substr(0, path.size() - extension.size());
    std::string candidate = path;
    // The set holds lowered paths while the result keeps its case: with "a.txt" taken, "A.txt"
    // becomes "A(2).txt". Numbered names are recorded too, so a later "a(2).txt" becomes
    // "a(2)(2).txt".
    for (int copy = 2; !used.insert(Lowered(candidate)).second; ++copy)
        candidate = stem + "(" + std::to_string(copy) + ")" + std::string(extension);
    return candidate;
}
