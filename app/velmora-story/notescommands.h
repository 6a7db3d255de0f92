#pragma once

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "panel/core/storynotes.h"

class CStory;

// The subcommands of what the writer keeps beside the block: card (a record's whole description)
// and outline (a chapter's status, synopsis and note). Failures throw CommandError.
class NotesCommands {
public:
    struct Context {
        CStory& story;
        std::ostream& out;
        std::function<void(const std::string& path, bool readOnly)> open;
        std::function<void()> save;
        // A TEXTFILE argument ("-": standard input) as stored bytes.
        std::function<std::string(const std::string& path)> readText;
    };

    // Runs card or outline and returns true; false leaves the command to the caller.
    static bool Run(
        const std::string& command, const std::vector<std::string>& rest, const Context& context);

    static const char* Usage();

    // A description for the block's field: itself when it fits, else its first characters that
    // fit with the whole of it kept as the record's card. The card is written here, before the
    // caller saves the block; undo() puts back the card it had when that save fails.
    struct LongDescription {
        std::string field;
        bool carded = false;
        std::string previousCard;
    };
    static LongDescription KeepWhole(
        CStory& story, StoryNotes::Kind kind, const std::string& name, const std::string& desc);
    static void Undo(
        CStory& story, StoryNotes::Kind kind, const std::string& name, const LongDescription& kept);

    // The story's cards and outlines for dump as a "notes" array, null when it has none:
    // {"card": "person", "name": N, "text": T} and {"outline": KEY, "status": S, "synopsis": T,
    // "note": T}, texts UTF-8.
    static nlohmann::json DumpNotes(CStory& story);
    // Takes a dump's "notes" out of document (bad input for a malformed one); after the block
    // was saved, WriteNotes makes them the story's notes, replacing the ones it had.
    static std::vector<StoryNotes::Record> TakeNotes(nlohmann::json& document, bool& present);
    static void WriteNotes(CStory& story, const std::vector<StoryNotes::Record>& records);

private:
    static void Card(const std::vector<std::string>& words, const Context& context);
    static void Outline(const std::vector<std::string>& words, const Context& context);
    static void ListOutlines(const Context& context);
};
