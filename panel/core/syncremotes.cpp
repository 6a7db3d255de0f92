/*
 * Keeps the story-to-remote list as one JSON object on disk and reads it afresh for each lookup or
 * change, so no copy in memory can go stale. Lookups and changes go through Key, which makes
 * different spellings of one path meet in the same entry. The shared remote from the configuration
 * is only a fallback.
 */
#include "panel/core/syncremotes.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "framework/config.h"
#include "panel/core/filewriter.h"
#include "panel/core/rclone.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

json ReadList(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return json::object();
    std::ostringstream text;
    text << in.rdbuf();
    json list = json::parse(text.str(), nullptr, false);
    // With exceptions off, malformed text parses to a discarded value, which is no object, so it
    // gives the same empty list as a file that cannot be opened.
    return list.is_object() ? list : json::object();
}

} // namespace

SyncRemotes::SyncRemotes(std::string userFolder)
    : m_userFolder(std::move(userFolder))
{
}

std::string SyncRemotes::Key(const std::string& storyPath) const
{
    // Purely textual after absolute(): "/a/x/../b.txt" becomes "/a/b.txt", and symbolic links are
    // not resolved.
    std::error_code error;
    return fs::absolute(storyPath, error).lexically_normal().string();
}

std::string SyncRemotes::Of(const std::string& storyPath) const
{
    const json list = ReadList(FilePath());
    const auto found = list.find(Key(storyPath));
    // The type is tested before get, which would throw on a number or null.
    if (found != list.end() && found->is_string() && !found->get<std::string>().empty())
        return found->get<std::string>();
    const std::string shared = Tovask::ConfigHolder::Instance().Get("/config/sync/remote");
    const std::string name = fs::path(storyPath).stem().string();
    // With a shared remote, "/books/tale.txt" gets the folder "tale" inside it.
    return shared.empty() || name.empty() ? std::string() : Rclone::Join(shared, name);
}

bool SyncRemotes::Remember(
    const std::string& storyPath, const std::string& remote, std::string& error)
{
    json list = ReadList(FilePath());
    if (remote.empty())
        list.erase(Key(storyPath));
    else
        list[Key(storyPath)] = remote;
    // The folder has to exist before Replace can put the list there.
    if (!FileWriter::MakeFolders(m_userFolder + "/sync", error))
        return false;
    // A path that is not UTF-8 is written with replacement characters: its remote is asked for
    // again next time, nothing else is lost.
    const std::string text = list.dump(1, ' ', false, json::error_handler_t::replace) + "\n";
    return FileWriter::Replace(FilePath(), text, error);
}

std::string SyncRemotes::Machine()
{
    return Tovask::ConfigHolder::Instance().Get("/config/sync/machine");
}

bool SyncRemotes::Automatic()
{
    return Tovask::ConfigHolder::Instance().Get("/config/sync/auto") == "true";
}
