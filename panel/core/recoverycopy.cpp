/*
 * Keeps an unsaved story as a file of its own in the recovery folder and tracks which copies have
 * been offered. The state lives in the file name alone: Keep writes "….db", Pending lists the
 * files with that ending, and MarkOffered renames one to "….offered.db", which Pending passes
 * over. Keep names the file and leaves the writing to the session.
 */
#include "panel/core/recoverycopy.h"

#include <algorithm>
#include <filesystem>

#include <sys/stat.h>

#include "panel/core/filewriter.h"
#include "panel/core/storybackup.h"
#include "panel/core/storysession.h"
#include "story/gbkcodec.h"

namespace fs = std::filesystem;

namespace {

// This ends in ".db" as well, so a test for a copy not yet offered has to check both endings.
constexpr const char* kOffered = ".offered.db";

bool EndsWith(const std::string& text, const std::string& end)
{
    // The length is compared first; with a shorter text the unsigned subtraction would wrap
    // around.
    return text.size() >= end.size()
        && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The story's file name without ".db", else its title, else "未命名".
std::string NameOf(const StorySession& session)
{
    if (!session.path().empty())
        return StoryBackup::StoryName(session.path());
    const std::string title = GbkCodec::toUtf8(session.data().title.view());
    // A title with a slash would be read as a folder in the path, so it is replaced like an empty
    // one.
    return title.empty() || title.find('/') != std::string::npos ? "未命名" : title;
}

} // namespace

std::string RecoveryCopy::Folder()
{
    return StoryBackup::UserFolder() + "/recovery";
}

SessionResult RecoveryCopy::Keep(StorySession& session, std::string& made, std::time_t when)
{
    made.clear();
    SessionResult result;
    std::string error;
    if (!FileWriter::MakeFolders(Folder(), error)) {
        result.status = SessionResult::Status::Failed;
        result.kept = SessionResult::Kept::StoryInMemory;
        result.file = Folder();
        result.reason = error;
        return result;
    }
    const std::string base = Folder() + "/" + NameOf(session) + "-" + StoryBackup::Stamp(when);
    std::string target = base + ".db";
    struct stat info;
    // lstat also sees a symbolic link whose target is gone, so that name counts as taken. The
    // second copy within one second ends in "-2.db", the third in "-3.db".
    for (int n = 2; ::lstat(target.c_str(), &info) == 0; ++n)
        target = base + "-" + std::to_string(n) + ".db";
    result = session.saveElsewhere([&target](const std::string&, std::string& chosen) {
        chosen = target;
        return true;
    });
    if (result.ok())
        made = target;
    return result;
}

std::vector<std::string> RecoveryCopy::Pending()
{
    std::vector<std::string> copies;
    std::error_code error;
    // With the error code, a folder that does not exist gives an empty list and no exception.
    for (const auto& entry : fs::directory_iterator(Folder(), error)) {
        const std::string name = entry.path().filename().string();
        if (entry.is_regular_file(error) && !entry.is_symlink(error) && EndsWith(name, ".db")
            && !EndsWith(name, kOffered))
            copies.push_back(entry.path().string());
    }
    std::sort(copies.begin(), copies.end());
    return copies;
}

std::string RecoveryCopy::MarkOffered(const std::string& path)
{
    if (!EndsWith(path, ".db") || EndsWith(path, kOffered))
        return path;
    const std::string offered = path.substr(0, path.size() - 3) + kOffered;
    std::error_code error;
    fs::rename(path, offered, error);
    // When the rename fails the old path is still the valid one, and Pending will list the copy
    // again.
    return error ? path : offered;
}
