/*
 * Prints a per-day table of the characters added to and removed from one story, and feeds that
 * table by recording how far a stored edit changed the live count. The figures are kept by
 * WritingStats in its default folder under the story's path, apart from the story file. Both sides
 * of a change are counted under the same full-width space setting, so the setting alone cannot
 * show up as writing.
 */
#include "app/velmora-story/statscommand.h"

#include <cstdio>
#include <ostream>

#include "app/velmora-story/arguments.h"
#include "app/velmora-story/commandcontext.h"
#include "panel/core/livecount.h"
#include "panel/core/writingsettings.h"
#include "panel/core/writingstats.h"

void StatsCommand::Stats(const std::vector<std::string>& words, const CommandContext& context)
{
    const Arguments args(words, { {}, { "--days", "--goal" }, {}, {} });
    args.ExpectPositional(1, 1);
    const int days
        = static_cast<int>(Arguments::ParseInteger(args.Value("--days", "30"), 1, 36500));
    const long long goal = Arguments::ParseInteger(args.Value("--goal", "0"), 0, INT32_MAX);
    const std::string path = args.Positional()[0];
    // Opened read-only and before the statistics are loaded, so a path that cannot be opened as a
    // story ends the command instead of printing an empty table.
    context.open(path, true);
    WritingStats stats(WritingStats::DefaultFolder(), path);
    if (stats.Load() != 0)
        throw CommandError(1, "无法读取写作统计 " + stats.FilePath());
    long long added = 0, removed = 0;
    context.out << "date        added  removed      net\n";
    for (const WritingStats::Day& day : stats.LastDays(days)) {
        char row[96];
        std::snprintf(row, sizeof row, "%s %8lld %8lld %8lld\n", day.date.c_str(), day.added,
            day.removed, day.net());
        context.out << row;
        added += day.added;
        removed += day.removed;
    }
    context.out << "total: " << added << " added, " << removed << " removed, " << added - removed
                << " net\n";
    // The default goal of 0 leaves this line out.
    if (goal > 0)
        context.out << "goal " << goal << ": today " << stats.Today().net() << ", longest streak "
                    << stats.LongestStreak(goal) << " days\n";
}

void StatsCommand::Record(
    const std::string& storyPath, const std::string& before, const std::string& after)
{
    Record(storyPath, Change(before, after));
}

long long StatsCommand::Change(const std::string& before, const std::string& after)
{
    const bool spaces = WritingSettings::CountFullWidthSpaces();
    // Negative when the text shrank: from 500 counted characters to 480 gives -20.
    return LiveCount::Count(after, spaces) - LiveCount::Count(before, spaces);
}

void StatsCommand::Record(const std::string& storyPath, long long delta)
{
    std::string file;
    if (WritingStats::RecordChange(WritingStats::DefaultFolder(), storyPath, delta, &file) != 0)
        std::fprintf(stderr, "velmora-story: 文字已保存，但无法记入写作统计 %s\n", file.c_str());
}
