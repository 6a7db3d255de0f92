#pragma once

#include <string>
#include <vector>

struct CommandContext;

// The writing tools' subcommands: add chapter, add part, remove chapter, move chapter, find,
// replace and stats.
class WritingToolCommands {
public:
    // Runs the command when it is one of these and returns true; false leaves it to the caller.
    static bool Run(const std::string& command, const std::vector<std::string>& rest,
        const CommandContext& context);
};
