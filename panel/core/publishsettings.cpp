/*
 * Keeps one small JSON record per story, in a file named by a hash of the story's path. The
 * constructor fixes both the path and the file name, Load fills the public fields from the record,
 * and Save writes them back together with the story path, which Load compares before it trusts the
 * rest.
 */
#include "panel/core/publishsettings.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "panel/core/filewriter.h"

namespace fs = std::filesystem;

namespace {

// FNV-1a of the path, so that every story file has a record of its own.
std::string HashName(const std::string& text)
{
    // Changing either constant renames every record, and settings already saved would no longer be
    // found.
    unsigned long long hash = 1469598103934665603ULL;
    for (const unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    // Sixteen hex digits, ".json" and the terminator take 22 bytes.
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.json", hash);
    return name;
}

} // namespace

PublishSettings::PublishSettings(const std::string& folder, const std::string& storyPath)
{
    std::error_code error;
    // Resolves links and ".." so that different spellings of one path share a record. On failure
    // the path is used as given.
    const fs::path absolute = fs::weakly_canonical(fs::absolute(storyPath, error), error);
    m_story = error ? storyPath : absolute.string();
    m_file = (fs::path(folder) / "publish" / HashName(m_story)).string();
}

void PublishSettings::Load()
{
    std::ifstream in(m_file, std::ios::binary);
    if (!in)
        return;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // With exceptions off, malformed JSON yields a discarded value, which the is_object test below
    // turns away.
    const nlohmann::json record = nlohmann::json::parse(bytes.str(), nullptr, false);
    // Another story's record under a colliding name is not this one's.
    if (!record.is_object() || record.value("story", std::string()) != m_story)
        return;
    // A missing key or a value that is not a string reads as empty.
    const auto text = [&record](const char* key) {
        const auto found = record.find(key);
        return found != record.end() && found->is_string() ? found->get<std::string>()
                                                           : std::string();
    };
    author = text("author");
    cover = text("cover");
    variant = text("variant");
}

int PublishSettings::Save(std::string& error) const
{
    // The publish folder may not exist before the first save.
    if (!FileWriter::MakeFolders(fs::path(m_file).parent_path().string(), error))
        return -1;
    const nlohmann::json record = { { "story", m_story }, { "author", author }, { "cover", cover },
        { "variant", variant } };
    // The replace handler puts U+FFFD for bytes that are not valid UTF-8, where the default
    // handler would throw.
    return FileWriter::Replace(m_file,
               record.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n", error)
        ? 0
        : -1;
}
