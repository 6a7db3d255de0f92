/*
 * Hands a story path and a remote to StorySync together with the user folder and the machine
 * setting, then turns the report into output lines and an exit code.
 */
#include "app/velmora-story/synccommand.h"

#include <ostream>

#include "app/velmora-story/arguments.h"
#include "framework/settings.h"
#include "panel/core/storybackup.h"
#include "panel/core/storysync.h"

SyncCommand::SyncCommand(std::ostream& out)
    : m_out(out)
{
}

const char* SyncCommand::Usage()
{
    return "  velmora-story sync FILE REMOTE           （REMOTE：rclone 路径，名称:文件夹）\n";
}

int SyncCommand::Run(const std::vector<std::string>& words)
{
    const Arguments args(words, {});
    args.ExpectPositional(2, 2);
    StorySync::Options options;
    options.storyPath = args.Positional()[0];
    options.remote = args.Positional()[1];
    // A leading dash is refused because a command-line tool could read such a word as an option,
    // not a path.
    if (options.remote.empty() || options.remote.front() == '-')
        throw CommandError(2, "REMOTE 应是 rclone 的远程路径，如 网盘:小说");
    options.userFolder = StoryBackup::UserFolder();
    options.machine = Settings::syncMachine.Value();
    const StorySync::Report report = StorySync::Run(options);
    // A refusal becomes an error before anything is printed to m_out; other codes are returned as
    // the exit code.
    if (report.code == StorySync::Refused)
        throw CommandError(1, "无法同步：" + report.reason + "（本地什么也没有改）");
    for (const std::string& line : report.done)
        m_out << line << "\n";
    for (const std::string& line : report.conflicts)
        m_out << "冲突：" << line << "\n";
    return report.code;
}
