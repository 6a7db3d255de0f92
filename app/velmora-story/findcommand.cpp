/*
 * Searches the story for a text and, for replace, rewrites the chapters that contain it. Both
 * commands parse their words with one Spec, convert the search text to GBK and only then open the
 * story through the context. Replace works in two stages: Plan computes every change, and Apply
 * stores them. Output and statistics wait until the context's save has returned, since a failure
 * there throws.
 */
#include "app/velmora-story/findcommand.h"

#include <ostream>
#include <set>
#include <sstream>

#include "app/velmora-story/arguments.h"
#include "app/velmora-story/commandcontext.h"
#include "app/velmora-story/interruption.h"
#include "app/velmora-story/statscommand.h"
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
    // An empty search text is refused here, before the story is opened.
    if (utf8.empty())
        throw CommandError(1, "没有要找的内容：文字为空");
    return Arguments::ToGbk(utf8);
}

} // namespace

void FindCommand::Find(const std::vector<std::string>& words, const CommandContext& context)
{
    const Arguments args(words, kFindSpec);
    args.ExpectPositional(2, 2);
    // The Spec is shared with Replace and accepts --dry-run, so Find has to refuse it itself.
    if (args.Flag("--dry-run"))
        throw CommandError(2, "未知选项 --dry-run");
    const FindOptions options = Options(args);
    const std::string needle = Needle(args.Positional()[1]);
    context.open(args.Positional()[0], true);
    std::string error;
    const std::vector<StoryHit> hits
        = StoryFind::FindInStory(context.story, needle, options, &error);
    // An empty hit list can simply mean no match; only the error text tells a failed search apart.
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
    const bool dryRun = args.Flag("--dry-run");
    // A dry run opens the story for reading only.
    context.open(args.Positional()[0], dryRun);
    std::string error;
    const ReplacePlan plan
        = StoryReplace::Plan(context.story, needle, replacement, options, &error);
    if (!error.empty())
        throw CommandError(1, error);
    // A set counts each chapter once: changes in chapters a, a and b give "3 replacements in 2
    // chapters".
    std::set<std::string> chapters;
    // Lines are collected here, not printed at once, because Apply or save can still fail.
    std::ostringstream lines;
    for (const ReplaceChange& change : plan.changes) {
        lines << Where(change.where) << ": " << TerminalText::PlainGbk(change.before) << " => "
              << TerminalText::PlainGbk(change.after) << "\n";
        chapters.insert(change.where.key);
    }
    const std::string summary = std::to_string(plan.changes.size()) + " replacements in "
        + std::to_string(chapters.size()) + " chapters";
    // Only what was stored is reported as done.
    if (dryRun || plan.changes.empty()) {
        context.out << lines.str() << summary << (dryRun ? " (dry run, nothing written)" : "")
                    << "\n";
        return;
    }
    ReplaceUndo undo;
    // Interruption::Requested is passed in so that Apply can be stopped. When the story's error is
    // Interrupted its message is shown as it stands; other failures get the file path and the
    // reason wrapped around it.
    if (StoryReplace::Apply(context.story, plan, undo, Interruption::Requested) != 0)
        throw CommandError(Interruption::Requested() ? Interruption::ExitCode() : 1,
            context.story.LastError().fault == StoryError::Interrupted
                ? context.story.LastError().message
                : "无法把章节正文存入 " + context.story.Path() + "："
                    + context.story.LastError().message + "；什么也没有替换");
    context.save();
    context.out << lines.str() << summary << "\n";
    // Each changed chapter is recorded with its texts before and after, which undo holds once
    // Apply has succeeded.
    for (const ReplaceUndo::Chapter& chapter : undo.chapters)
        StatsCommand::Record(context.story.Path(), chapter.before, chapter.after);
}
