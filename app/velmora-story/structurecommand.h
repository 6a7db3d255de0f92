#pragma once

#include <string>
#include <vector>

struct CommandContext;

// add chapter, add part, remove chapter and move chapter. Parts and chapters are numbered from
// 1 as the tree shows them.
class StructureCommand {
public:
    static void AddChapter(const std::vector<std::string>& words, const CommandContext& context);
    static void AddPart(const std::vector<std::string>& words, const CommandContext& context);
    static void RemoveChapter(const std::vector<std::string>& words, const CommandContext& context);
    static void MoveChapter(const std::vector<std::string>& words, const CommandContext& context);
};
