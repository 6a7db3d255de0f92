/*
 * Turns a manifest into JSON and back. Record keys are GBK bytes, which JSON strings can't carry,
 * so both maps are written with hex keys and decoded on reading. FromJson fills a manifest of its
 * own and hands it over only after the last check, so a rejected text leaves the caller's manifest
 * untouched.
 */
#include "panel/core/syncmanifest.h"

#include <nlohmann/json.hpp>

namespace {

// The digit's value from 0 to 15, or -1 for any other character, which IsHash and FromHex use to
// reject text.
int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Hashes read from the remote become object paths in SyncRemote, so only exactly 64 hex digits
// pass, which also keeps out slashes and dots.
bool IsHash(const std::string& text)
{
    if (text.size() != 64)
        return false;
    for (char c : text)
        if (HexValue(c) < 0)
            return false;
    return true;
}

} // namespace

std::string SyncManifest::HexOf(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    // Read as unsigned: a GBK byte such as 0xB5 would be negative as a signed char and index
    // outside the digits. It gives "b5".
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex;
}

// The reverse of HexOf, taking capitals too. An empty string is valid and gives no bytes; after a
// bad digit, bytes holds the part decoded so far.
bool SyncManifest::FromHex(const std::string& hex, std::string& bytes)
{
    if (hex.size() % 2 != 0)
        return false;
    bytes.clear();
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = HexValue(hex[i]);
        const int low = HexValue(hex[i + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes += static_cast<char>(high * 16 + low);
    }
    return true;
}

std::string SyncManifest::ToJson() const
{
    nlohmann::json chapterHashes = nlohmann::json::object();
    for (const auto& [key, hash] : chapters)
        chapterHashes[HexOf(key)] = hash;
    nlohmann::json noteHashes = nlohmann::json::object();
    for (const auto& [key, hash] : notes)
        noteHashes[HexOf(key)] = hash;
    const nlohmann::json json = { { "format", kFormat }, { "story", story },
        { "generation", generation }, { "base", base }, { "machine", machine },
        { "storyObject", storyObject }, { "chapters", chapterHashes }, { "notes", noteHashes } };
    // The library throws when a string isn't valid UTF-8, so story and machine must be UTF-8.
    return json.dump(1) + "\n";
}

bool SyncManifest::FromJson(const std::string& text, SyncManifest& manifest, std::string& error)
{
    // With exceptions turned off, broken JSON gives a discarded value, which is_object then
    // rejects.
    const nlohmann::json json = nlohmann::json::parse(text, nullptr, false);
    // Set in advance, so each early return below carries the reason; success clears it.
    error = "远程的清单文件已损坏";
    if (!json.is_object() || json.value("format", 0) != kFormat)
        return false;
    try {
        SyncManifest read;
        read.story = json.at("story").get<std::string>();
        read.generation = json.at("generation").get<std::int64_t>();
        read.base = json.at("base").get<std::int64_t>();
        read.machine = json.at("machine").get<std::string>();
        read.storyObject = json.at("storyObject").get<std::string>();
        // Generation 0 stands for no generation at all, so a written manifest starts at 1.
        if (read.story.empty() || read.generation < 1 || !IsHash(read.storyObject))
            return false;
        for (const auto& [hexKey, hash] : json.at("chapters").items()) {
            std::string key;
            if (!FromHex(hexKey, key) || !hash.is_string() || !IsHash(hash.get<std::string>()))
                return false;
            read.chapters[key] = hash.get<std::string>();
        }
        // A manifest from before cards and outlines were synced has none.
        const nlohmann::json noteHashes = json.value("notes", nlohmann::json::object());
        if (!noteHashes.is_object())
            return false;
        for (const auto& [hexKey, hash] : noteHashes.items()) {
            std::string key;
            if (!FromHex(hexKey, key) || !hash.is_string() || !IsHash(hash.get<std::string>()))
                return false;
            read.notes[key] = hash.get<std::string>();
        }
        // A missing field or a wrong type throws before this point and ends in the catch.
        manifest = read;
    } catch (const nlohmann::json::exception&) {
        return false;
    }
    error.clear();
    return true;
}
