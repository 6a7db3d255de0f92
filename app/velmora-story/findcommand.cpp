#include "app/velmora-story/findcommand.h"

#include <ostream>
#include <set>

#include "app/velmora-story/arguments.h"
#include "app/velmora-story/commandcontext.h"
#include "app/velmora-story/terminaltext.h"
#include "panel/core/storyreplace.h"
#include "story/gbkcodec.h"
#include "story/story.h"

namespace {

const Arguments::Spec kFindSpec { { "--regex", "--ignore-case", "--whole-word", "--dry-run" }, {},
    {}, {} };

FindOptions Options(const Arguments& args)
{
    FindOptions options;
    options.regex = args.Flag("--regex");
    options.matchCase = !args.Flag("--ignore-case");
    options.wholeWord = args.Flag("--whole-word");
    return options;
}

// A hit's place: the chapter's key, or the kind and 1-based number of the record.
std::string Where(const StoryHit& hit)
{
    const std::string where = hit.record.empty()
        ? TerminalText::PlainGbk(hit.key)
        : TerminalText::PlainGbk(hit.record) + "#" + std::to_string(hit.recordIndex + 1);
    return where + ":" + std::to_string(hit.line) + ":" + std::to_string(hit.column);
}

std::string Needle(const std::string& utf8)
{
    if (utf8.empty())
        throw CommandError(1, "nothing to find: the text is empty");
    return Arguments::ToGbk(utf8);
}

} // namespace

void FindCommand::Find(const std::vector<std::string>& words, const CommandContext& context)
{
    const Arguments args(words, kFindSpec);
    args.ExpectPositional(2, 2);
    if (args.Flag("--dry-run"))
        throw CommandError(2, "unknown option --dry-run");
    const FindOptions options = Options(args);
    const std::string needle = Needle(args.Positional()[1]);
    context.open(args.Positional()[0]);
    std::string error;
    const std::vector<StoryHit> hits
        = StoryFind::FindInStory(context.story, needle, options, &error);
    if (!error.empty())
        throw CommandError(1, error);
    for (const StoryHit& hit : hits)
        context.out << Where(hit) << ": " << TerminalText::PlainGbk(hit.context) << "\n";
}

void FindCommand::Replace(const std::vector<std::string>& words, const CommandContext& context)
{
    const Arguments args(words, kFindSpec);
    args.ExpectPositional(3, 3);
    const FindOptions options = Options(args);
    const std::string needle = Needle(args.Positional()[1]);
    const std::string replacement = Arguments::ToGbk(args.Positional()[2]);
    context.open(args.Positional()[0]);
    std::string error;
    const ReplacePlan plan
        = StoryReplace::Plan(context.story, needle, replacement, options, &error);
    if (!error.empty())
        throw CommandError(1, error);
    std::set<std::string> chapters;
    for (const ReplaceChange& change : plan.changes) {
        context.out << Where(change.where) << ": " << TerminalText::PlainGbk(change.before)
                    << " => " << TerminalText::PlainGbk(change.after) << "\n";
        chapters.insert(change.where.key);
    }
    context.out << plan.changes.size() << " replacements in " << chapters.size() << " chapters"
                << (args.Flag("--dry-run") ? " (dry run, nothing written)" : "") << "\n";
    if (args.Flag("--dry-run") || plan.changes.empty())
        return;
    ReplaceUndo undo;
    if (StoryReplace::Apply(context.story, plan, undo) != 0)
        throw CommandError(1,
            "cannot store the chapter texts in " + context.story.Path() + "; nothing was replaced");
    context.save();
}
