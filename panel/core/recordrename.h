#pragma once

#include <string_view>

#include "story/storydata.h"

enum class RenameResult {
    Ok = 0,
    EmptyName, // the new name is empty
    NotSelected, // no record at that index
    Unchanged, // the new name is the old one
    NameExists, // a record of the same kind has the new name
    NameIsRole, // an organisation would take a person's name
    NameIsGroup, // a person would take an organisation's name
    SystemEvent, // system events are named after their owner
};

// Renames a place, person, organisation or custom event and every reference to it by name:
// organisations' headquarters and events' places for a place; the members and participants
// lists and the two system events for a person or an organisation.
class RecordRename {
public:
    enum Kind { Place, Person, Organisation, Event };

    // name: GBK, stored cut to 62 bytes.
    static RenameResult Rename(StoryData& data, Kind kind, int index, std::string_view name);
    static const char* Message(RenameResult result);
};
