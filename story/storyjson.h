#pragma once

#include <string>

#include <nlohmann/json.hpp>

#include "story/storydata.h"

// The whole story block as JSON (the format is documented in README.md): texts as UTF-8 (a text
// that is not clean GBK as {"gbkHex": "..."}), stamps as their stored text, counts implied by
// array lengths.
class StoryJson {
public:
    static nlohmann::json Dump(const StoryData& story);
    // Fills block (zero-filled first) from json. False with a message (UTF-8) on bad input: a
    // missing or mistyped field, a text GBK cannot hold or longer than 62 bytes, a stamp that is
    // not 14 characters of digits and minus signs, an array over its capacity.
    static bool Load(const nlohmann::json& json, StoryData& block, std::string& error);
};
