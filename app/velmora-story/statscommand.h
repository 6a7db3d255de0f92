#pragma once

#include <string>
#include <vector>

struct CommandContext;

// stats: the characters written per day into one story, from the user folder.
class StatsCommand {
public:
    static void Stats(const std::vector<std::string>& words, const CommandContext& context);

    // Counts a change of the story's chapter texts into today's statistics, as the window counts
    // typing: the live count after less the one before (GBK texts). A record that cannot be
    // written is said on standard error; the change itself stays stored.
    static void Record(
        const std::string& storyPath, const std::string& before, const std::string& after);
    static void Record(const std::string& storyPath, long long delta);
    // The change of the live count from before to after.
    static long long Change(const std::string& before, const std::string& after);
};
