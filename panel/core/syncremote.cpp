/*
 * Fetches and stores a story's objects and manifest by running rclone. Fetched objects are hashed
 * again and refused on a mismatch. Batches pass through a LocalFolder, which goes away on return
 * or exception, while a single object is read or written directly. A push sends its objects with
 * Send or SendAll and calls Publish last, because the manifest names objects that must already be
 * in place. One tag marks all temporaries of a push, and RemoveTemporaries finds them by it.
 */
#include "panel/core/syncremote.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "panel/core/contenthash.h"
#include "panel/core/filewriter.h"
#include "panel/core/syncfiles.h"
#include "panel/core/syncrefusal.h"

namespace fs = std::filesystem;

SyncRemote::LocalFolder::LocalFolder(const std::string& userFolder)
{
    std::string error;
    // This error isn't looked at: if the folder can't be made, MakeTempFolder gives an empty path
    // and the check below refuses.
    FileWriter::MakeFolders(userFolder + "/sync", error);
    path = FileWriter::MakeTempFolder(userFolder + "/sync");
    if (path.empty())
        throw SyncRefusal { "无法在用户文件夹 " + userFolder + "/sync 建立临时文件夹" };
}

SyncRemote::LocalFolder::~LocalFolder()
{
    // The overload with an error code doesn't throw, which matters as this also runs while a
    // SyncRefusal is on its way up.
    std::error_code error;
    fs::remove_all(path, error);
}

SyncRemote::SyncRemote(const StorySync::Options& options)
    : m_rclone(options.userFolder + "/rclone.conf", options.timeoutSeconds)
    , m_remote(options.remote)
    , m_userFolder(options.userFolder)
    , m_timeoutSeconds(options.timeoutSeconds)
    , m_progress(options.progress)
{
}

bool SyncRemote::Manifest(SyncManifest& manifest) const
{
    std::string text;
    std::string error;
    const int read = m_rclone.Read(Rclone::Join(m_remote, "manifest.json"), text, error);
    // 1 means the file isn't there, which is normal for a new remote. Other failures must throw,
    // or an unreachable remote would pass for an empty one.
    if (read == 1)
        return false;
    if (read != 0)
        throw SyncRefusal { error };
    if (!SyncManifest::FromJson(text, manifest, error))
        throw SyncRefusal { error };
    return true;
}

std::string SyncRemote::Object(const std::string& hash) const
{
    Tell("取来 " + hash.substr(0, 12));
    std::string content;
    std::string error;
    const int read = m_rclone.Read(ObjectPath(hash), content, error);
    // Unlike a missing manifest, a missing object is an error, since its hash was given as one the
    // remote holds.
    if (read == 1)
        throw SyncRefusal { "远程缺少数据 " + hash.substr(0, 12) + "：远程的作品不完整" };
    if (read != 0)
        throw SyncRefusal { error };
    if (ContentHash::Of(content) != hash)
        throw SyncRefusal { "远程的数据 " + hash.substr(0, 12) + " 已损坏（校验不符）" };
    return content;
}

std::map<std::string, std::string> SyncRemote::Objects(const std::set<std::string>& hashes) const
{
    std::map<std::string, std::string> contents;
    // One object needs no list or folder, and an empty set returns an empty map without calling
    // rclone.
    if (hashes.size() <= 1) {
        for (const std::string& hash : hashes)
            contents[hash] = Object(hash);
        return contents;
    }
    Tell("取来 " + std::to_string(hashes.size()) + " 项");
    const LocalFolder folder(m_userFolder);
    std::string list;
    std::set<std::string> folders;
    for (const std::string& hash : hashes) {
        // Paths in the list are relative to "objects", and the copy keeps them, so each file is
        // found below under the same RelativePath.
        list += RelativePath(hash) + "\n";
        folders.insert(FolderOf(hash));
    }
    SyncFiles::WriteWhole(folder.path + "/list", list);
    std::vector<std::string> call { "copy", "--files-from", folder.path + "/list",
        Rclone::Join(m_remote, "objects"), folder.path + "/objects" };
    // Options go in right after the "copy" command.
    if (AskForEach(hashes.size(), folders.size()))
        call.insert(call.begin() + 1, "--no-traverse");
    const Rclone::Result result = m_rclone.Run(call, nullptr, BatchTimeout(hashes.size()));
    // A not-found result is let through so that the loop below can name the object that is
    // missing.
    if (result.exitCode != 0 && !Rclone::SaysNotFound(result))
        throw SyncRefusal { Rclone::Explain(result) };
    for (const std::string& hash : hashes) {
        std::string content;
        if (!SyncFiles::Read(folder.path + "/objects/" + RelativePath(hash), content))
            throw SyncRefusal { "远程缺少数据 " + hash.substr(0, 12) + "：远程的作品不完整" };
        if (ContentHash::Of(content) != hash)
            throw SyncRefusal { "远程的数据 " + hash.substr(0, 12) + " 已损坏（校验不符）" };
        contents[hash] = std::move(content);
    }
    return contents;
}

// The pointers in objects must stay valid until the call returns. An empty map sends nothing and
// returns 0.
std::uint64_t SyncRemote::SendAll(
    const std::map<std::string, const std::string*>& objects, const std::string& tag) const
{
    std::uint64_t bytes = 0;
    if (objects.size() <= 1) {
        for (const auto& [hash, content] : objects)
            bytes += Send(hash, *content, tag);
        return bytes;
    }
    Tell("发送 " + std::to_string(objects.size()) + " 项");
    const LocalFolder folder(m_userFolder);
    for (const auto& [hash, content] : objects) {
        // The local tree has the layout of the remote "objects" folder, so the copy and the move
        // both keep the relative paths.
        const std::string path = folder.path + "/objects/" + RelativePath(hash);
        std::error_code error;
        fs::create_directories(fs::path(path).parent_path(), error);
        std::ofstream out(path, std::ios::binary);
        out.write(content->data(), static_cast<std::streamsize>(content->size()));
        // Also catches a folder that couldn't be made or a file that couldn't be opened, as the
        // stream then stays in its failed state.
        if (!out.flush())
            throw SyncRefusal { "无法在用户文件夹写入要发送的数据 " + folder.path };
        bytes += content->size();
    }
    const std::string incoming = Incoming(tag);
    const int timeout = BatchTimeout(objects.size());
    // The temporary folder is new: listing it is one request, asking for each object one each.
    // Into the objects, whichever takes fewer requests.
    std::set<std::string> folders;
    for (const auto& entry : objects)
        folders.insert(FolderOf(entry.first));
    // With --ignore-times rclone doesn't skip a file because its size and time match one already
    // at the target.
    std::vector<std::string> move { "move", "--ignore-times", "--delete-empty-src-dirs", incoming,
        Rclone::Join(m_remote, "objects") };
    if (AskForEach(objects.size(), folders.size()))
        move.insert(move.begin() + 1, "--no-traverse");
    for (const std::vector<std::string>& call :
        { std::vector<std::string> { "copy", folder.path + "/objects", incoming }, move }) {
        const Rclone::Result result = m_rclone.Run(call, nullptr, timeout);
        // A failed copy stops the loop before the move. What already lies in the incoming folder
        // stays there until RemoveTemporaries is called with the same tag.
        if (result.exitCode != 0)
            throw SyncRefusal { Rclone::Explain(result) };
    }
    // The result is ignored: the objects are in place by now, and an empty folder left behind does
    // no harm to them.
    m_rclone.Run({ "rmdir", incoming });
    return bytes;
}

// Clears both kinds of leftovers: the incoming folder of SendAll, and the ".part-" files of Send
// and Publish. Finding nothing counts as success.
bool SyncRemote::RemoveTemporaries(const std::string& tag) const
{
    const Rclone::Result incoming = m_rclone.Run({ "purge", Incoming(tag) });
    if (incoming.exitCode != 0 && !Rclone::SaysNotFound(incoming))
        return false;
    std::string pattern = "*.part-";
    for (char c : tag) {
        // These characters have a meaning in rclone's filter patterns, so a tag like "a[1]"
        // becomes "a\[1\]" and matches only itself.
        if (std::strchr("\\*?[]{}", c))
            pattern += '\\';
        pattern += c;
    }
    // A pattern without a leading slash matches at any depth, so this reaches the manifest's
    // temporary and those in the object folders.
    const Rclone::Result result = m_rclone.Run({ "delete", m_remote, "--include", pattern });
    return result.exitCode == 0 || Rclone::SaysNotFound(result);
}

std::uint64_t SyncRemote::Send(
    const std::string& hash, const std::string& content, const std::string& tag) const
{
    Tell("发送 " + hash.substr(0, 12));
    const std::string temporary = ObjectPath(hash) + ".part-" + tag;
    std::string error;
    // The move runs only after a complete write, so a failed write never touches the final name.
    if (m_rclone.Write(temporary, content, error) != 0
        || m_rclone.Move(temporary, ObjectPath(hash), error) != 0) {
        // The clean-up gets a string of its own, so that its outcome can't replace the error that
        // is reported.
        std::string ignored;
        m_rclone.Remove(temporary, ignored);
        throw SyncRefusal { error };
    }
    return content.size();
}

// Call it only when every object the manifest names is on the remote: other machines can read the
// new generation as soon as the move is done.
std::uint64_t SyncRemote::Publish(const SyncManifest& manifest, const std::string& tag) const
{
    const std::string temporary = Rclone::Join(m_remote, "manifest.json.part-" + tag);
    const std::string text = manifest.ToJson();
    std::string error;
    if (m_rclone.Write(temporary, text, error) != 0
        || m_rclone.Move(temporary, Rclone::Join(m_remote, "manifest.json"), error) != 0) {
        std::string ignored;
        m_rclone.Remove(temporary, ignored);
        throw SyncRefusal { error };
    }
    return text.size();
}

std::string SyncRemote::FolderOf(const std::string& hash)
{
    return hash.substr(0, 2);
}

// A hash starting with 3fa9 lies at "3f/3fa9…"; two hex digits spread the objects over at most 256
// folders.
std::string SyncRemote::RelativePath(const std::string& hash)
{
    return FolderOf(hash) + "/" + hash;
}

bool SyncRemote::AskForEach(std::size_t objects, std::size_t folders)
{
    // 1,000 objects in 256 folders give 512 < 1,000, so the folders are listed; 10 objects in 10
    // folders give 20 >= 10, so each is asked for.
    return folders * 2 >= objects;
}

std::string SyncRemote::ObjectPath(const std::string& hash) const
{
    return Rclone::Join(m_remote, "objects/" + RelativePath(hash));
}

std::string SyncRemote::Incoming(const std::string& tag) const
{
    return Rclone::Join(m_remote, "incoming/" + tag);
}

int SyncRemote::BatchTimeout(std::size_t files) const
{
    // The division drops the remainder: with 60 seconds, 1,000 files get 160 and 9 files stay at
    // 60.
    return m_timeoutSeconds + static_cast<int>(files / 10);
}

void SyncRemote::Tell(const std::string& what) const
{
    // Calling an empty std::function would throw, and progress may be left empty.
    if (m_progress)
        m_progress(what);
}
