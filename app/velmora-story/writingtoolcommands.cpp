/*
 * Routes a command, and for some its first word, to the class that carries it out, and returns
 * false when none matches. The add, remove and move branches drop the kind word before passing the
 * rest on; find, replace and stats pass every word.
 */
#include "app/velmora-story/writingtoolcommands.h"

#include "app/velmora-story/arguments.h"
#include "app/velmora-story/findcommand.h"
#include "app/velmora-story/statscommand.h"
#include "app/velmora-story/structurecommand.h"

bool WritingToolCommands::Run(
    const std::string& command, const std::vector<std::string>& rest, const CommandContext& context)
{
    const std::string kind = rest.empty() ? std::string() : rest[0];
    // With no words, begin() + 1 would step past the end, so an empty list is copied as empty.
    const std::vector<std::string> after(
        rest.empty() ? rest.begin() : rest.begin() + 1, rest.end());
    // Another kind of add or remove falls through to false, while move knows chapter alone and
    // throws.
    if (command == "add" && kind == "chapter")
        StructureCommand::AddChapter(after, context);
    else if (command == "add" && kind == "part")
        StructureCommand::AddPart(after, context);
    else if (command == "remove" && kind == "chapter")
        StructureCommand::RemoveChapter(after, context);
    else if (command == "move" && kind == "chapter")
        StructureCommand::MoveChapter(after, context);
    else if (command == "move")
        throw CommandError(2, "移动什么？只能是 chapter（章节）");
    else if (command == "find")
        FindCommand::Find(rest, context);
    else if (command == "replace")
        FindCommand::Replace(rest, context);
    else if (command == "stats")
        StatsCommand::Stats(rest, context);
    else
        return false;
    return true;
}
