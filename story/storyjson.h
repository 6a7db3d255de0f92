#pragma once

#include <istream>
#include <string>

#include <nlohmann/json.hpp>

#include "story/storydata.h"

// The whole story block as JSON (the format is documented in README.md): texts as UTF-8 (a text
// that does not read back to the same bytes as {"gbkHex": "..."}), stamps as their stored text,
// counts implied by array lengths.
class StoryJson {
public:
    // Texts that load would refuse as text (a name the editors refuse, a reference to nothing, a
    // repeated key, an odd stamp, 63 or 64 bytes without a NUL) are written as gbkHex, which load
    // takes as the stored bytes, so that a dump always loads back to the same block.
    static nlohmann::json Dump(const StoryData& story);
    // Reads one JSON document from in, refusing an array past its capacity, an over-long text or
    // deep nesting while reading, so that memory stays bounded. False with a message on failure.
    static bool Parse(std::istream& in, nlohmann::json& document, std::string& error);
    // Fills block (zero-filled first) from json. False with a message (UTF-8) naming the first
    // fault's path on bad input: a missing, unknown or mistyped field, a text that cannot be stored
    // or longer than 62 bytes, a stamp that is not a valid date, an array over its capacity, a name
    // the editors refuse (empty, repeated, too long for its system events), an hq or place naming
    // no place, a member naming no person (or organisation), a repeated chapter key. A text given
    // as gbkHex is stored as it is.
    static bool Load(const nlohmann::json& json, StoryData& block, std::string& error);
};
