#pragma once

#include <string>
#include <vector>

struct CommandContext;

// split chapter FILE PART CHAPTER --at LINE and merge chapter FILE PART CHAPTER.
class SplitCommands {
public:
    // Runs the command when it is one of these and returns true; false leaves it to the caller.
    static bool Run(const std::string& command, const std::vector<std::string>& rest,
        const CommandContext& context);

    static const char* Usage();
};
