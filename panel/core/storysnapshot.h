#pragma once

#include <map>
#include <string>

#include "panel/core/contenthash.h"

class CStory;

// The story as it is now, as a sync sends it: the block as JSON, every chapter text, every card
// and outline.
struct StorySnapshot {
    std::string storyJson;
    std::map<std::string, std::string> texts; // key -> GBK text
    std::map<std::string, std::string> hashes; // key -> hash of the text
    std::map<std::string, std::string> notes; // card or outline record key -> its value
    std::map<std::string, std::string> noteHashes;

    void Add(const std::string& key, const std::string& text)
    {
        texts[key] = text;
        hashes[key] = ContentHash::Of(text);
    }
    void AddNote(const std::string& key, const std::string& value)
    {
        notes[key] = value;
        noteHashes[key] = ContentHash::Of(value);
    }
    void RemoveNote(const std::string& key)
    {
        notes.erase(key);
        noteHashes.erase(key);
    }

    // Reads the open story. Throws SyncRefusal when a text or the notes cannot be read.
    static StorySnapshot Take(CStory& story);
};
