#pragma once

#include <cstdint>
#include <map>
#include <string>

// What one generation of a synced story is: its identity, its generation and the one it was made
// from, the machine that made it, and the hash of each object (the story block as JSON, each
// chapter text). The manifest is written last, so a remote holds one whole generation or the
// one before it.
struct SyncManifest {
    static constexpr int kFormat = 1;

    std::string story; // a random id, the same on every machine that shares the story
    std::int64_t generation = 0; // 0: nothing yet
    std::int64_t base = 0; // the generation the machine merged with
    std::string machine;
    std::string storyObject; // hash of the block's JSON
    std::map<std::string, std::string> chapters; // chapter key (GBK) -> hash of its text
    std::map<std::string, std::string> notes; // card or outline record key -> hash of its value

    std::string ToJson() const;
    // False with a reason (Chinese) when text is not a manifest of this format.
    static bool FromJson(const std::string& text, SyncManifest& manifest, std::string& error);

    // Hex of GBK bytes, so that every key stays a plain JSON string.
    static std::string HexOf(const std::string& bytes);
    static bool FromHex(const std::string& hex, std::string& bytes);
};
