#pragma once

#include <string>
#include <vector>

struct CommandContext;

// find and replace over the chapter texts (find also looks in the names and descriptions of
// places, people, organisations and events).
class FindCommand {
public:
    static void Find(const std::vector<std::string>& words, const CommandContext& context);
    static void Replace(const std::vector<std::string>& words, const CommandContext& context);
};
