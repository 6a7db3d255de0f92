#pragma once

#include <string>
#include <vector>

struct CommandContext;

// stats: the characters written per day into one story, from the user folder.
class StatsCommand {
public:
    static void Stats(const std::vector<std::string>& words, const CommandContext& context);
};
