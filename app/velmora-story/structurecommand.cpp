/*
 * Edits a story's parts and chapters for four subcommands, in one fixed order. The words are
 * parsed first, the story is opened for writing through the context, and the user's numbers from 1
 * become indexes from 0, checked against the loaded data. The edit then runs, its result goes
 * through Check, and only after that is the story saved. Refusals are thrown as CommandError, so
 * one raised earlier never reaches the save.
 */
#include "app/velmora-story/structurecommand.h"

#include <ostream>

#include "app/velmora-story/arguments.h"
#include "app/velmora-story/commandcontext.h"
#include "app/velmora-story/terminaltext.h"
#include "panel/core/storystructure.h"
#include "story/gbkcodec.h"
#include "story/story.h"

namespace {

// Turns "2" into index 1. ParseInteger enforces the fixed range 1 to kMaxParts; the second test
// compares with the parts this story has, so the story must be open already.
int Part(const StoryData& data, const std::string& word)
{
    const int part = static_cast<int>(Arguments::ParseInteger(word, 1, kMaxParts)) - 1;
    if (part >= data.partCount)
        throw CommandError(1, "作品没有第 " + word + " 部");
    return part;
}

// Works like Part, but within one part. The part index is used here without a check, so it must
// have come from Part.
int Chapter(const StoryData& data, int part, const std::string& word)
{
    const int chapter = static_cast<int>(Arguments::ParseInteger(word, 1, kMaxChapters)) - 1;
    if (chapter >= data.parts[part].chapterCount)
        throw CommandError(1, "第 " + std::to_string(part + 1) + " 部没有第 " + word + " 章");
    return chapter;
}

void Check(StructureResult result)
{
    if (result != StructureResult::Ok)
        throw CommandError(1, StoryStructure::Message(result));
}

} // namespace

void StructureCommand::AddChapter(
    const std::vector<std::string>& words, const CommandContext& context)
{
    const Arguments args(words, { {}, { "--after", "--name" }, {}, {} });
    args.ExpectPositional(2, 2);
    const std::string name = Arguments::FieldToGbk(args.Value("--name"), "章名");
    context.open(args.Positional()[0], false);
    StoryData& data = context.story.Data();
    const int part = Part(data, args.Positional()[1]);
    int after = StructureEdit::kAtEnd;
    if (args.Has("--after")) {
        // --after 0 puts the chapter first.
        after
            = static_cast<int>(Arguments::ParseInteger(args.Value("--after"), 0, kMaxChapters)) - 1;
        // An --after of 3 gives index 2 and needs at least three chapters in the part; 0 gives -1,
        // which passes.
        if (after >= data.parts[part].chapterCount)
            throw CommandError(
                1, "第 " + args.Positional()[1] + " 部没有第 " + args.Value("--after") + " 章");
    }
    StructureEdit edit(data, StoryStructure::TextRecordExists(context.story));
    int index = -1;
    // The edit sets index, which is read only once Check has let the result through; the number
    // printed is index plus 1.
    Check(edit.AddChapter(part, after, name, index));
    context.save();
    context.out << index + 1 << " "
                << TerminalText::PlainGbk(data.parts[part].chapters[index].key.view()) << "\n";
}

void StructureCommand::AddPart(const std::vector<std::string>& words, const CommandContext& context)
{
    const Arguments args(words, { {}, { "--name" }, {}, {} });
    args.ExpectPositional(1, 1);
    const std::string name = Arguments::FieldToGbk(args.Value("--name"), "部名");
    context.open(args.Positional()[0], false);
    StructureEdit edit(context.story.Data());
    Check(edit.AddPart(name));
    context.save();
    // Read after the edit, so the count includes the new part.
    context.out << context.story.Data().partCount << "\n";
}

void StructureCommand::RemoveChapter(
    const std::vector<std::string>& words, const CommandContext& context)
{
    const Arguments args(words, {});
    args.ExpectPositional(3, 3);
    context.open(args.Positional()[0], false);
    const StoryData& data = context.story.Data();
    const int part = Part(data, args.Positional()[1]);
    const int chapter = Chapter(data, part, args.Positional()[2]);
    Check(StoryStructure::RemoveChapter(context.story, part, chapter));
    context.save();
}

void StructureCommand::MoveChapter(
    const std::vector<std::string>& words, const CommandContext& context)
{
    const Arguments args(words, { {}, { "--to" }, {}, {} });
    args.ExpectPositional(3, 4);
    // Tested before the story is opened, so a missing --to ends with code 2 and the file
    // untouched.
    if (!args.Has("--to"))
        throw CommandError(2, "缺少选项 --to PART");
    const std::vector<std::string>& p = args.Positional();
    context.open(p[0], false);
    StoryData& data = context.story.Data();
    const int part = Part(data, p[1]);
    const int chapter = Chapter(data, part, p[2]);
    const int toPart = Part(data, args.Value("--to"));
    int to = StructureEdit::kAtEnd;
    // Without a position the chapter goes to the end. With one, a move inside a part of five
    // chapters allows 1 to 5, as the chapter gives up its own place; a move into another part of
    // five allows 1 to 6.
    if (p.size() == 4) {
        // The position the chapter takes in its new part.
        const int room = data.parts[toPart].chapterCount + (toPart == part ? 0 : 1);
        to = static_cast<int>(Arguments::ParseInteger(p[3], 1, kMaxChapters)) - 1;
        if (to >= room)
            throw CommandError(1,
                "第 " + args.Value("--to") + " 部只能放到第 1 到 " + std::to_string(room) + " 章");
    }
    StructureEdit edit(data);
    Check(edit.MoveChapter(part, chapter, toPart, to));
    context.save();
}
