#pragma once

#include <functional>
#include <iosfwd>
#include <string>

class CStory;

// What a subcommand works with: the story, the output, and the dispatcher's open (for reading
// only when readOnly) and save (which report a failure by throwing CommandError).
struct CommandContext {
    CStory& story;
    std::ostream& out;
    std::function<void(const std::string& path, bool readOnly)> open;
    std::function<void()> save;
};
