#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>

#include "panel/core/rclone.h"
#include "panel/core/storysync.h"
#include "panel/core/syncmanifest.h"

// The remote side of a sync, through rclone: its manifest, and objects named by their hash under
// "objects/", each sent under a temporary name first. Failures throw SyncRefusal.
class SyncRemote {
public:
    explicit SyncRemote(const StorySync::Options& options);

    // The remote's manifest; false when it has none yet.
    bool Manifest(SyncManifest& manifest) const;

    // An object, checked against its hash.
    std::string Object(const std::string& hash) const;

    // Many objects in one call of rclone, copied into a private folder of the user folder and
    // checked there: a process and a round trip for each of a thousand chapters cost a minute.
    std::map<std::string, std::string> Objects(const std::set<std::string>& hashes) const;

    // Many objects in three calls: copied into a folder of this push's own on the remote, then
    // moved into place (a rename on the remote each, as for one object), so that no object
    // ever has its name before it is whole. Returns the bytes sent.
    std::uint64_t SendAll(
        const std::map<std::string, const std::string*>& objects, const std::string& tag) const;

    // Removes every temporary object of tag, in one call however many there are. False when
    // the remote could not be asked.
    bool RemoveTemporaries(const std::string& tag) const;

    // Sends an object under a name of its own first, so that a half-sent one never has the name
    // the manifest gives.
    std::uint64_t Send(
        const std::string& hash, const std::string& content, const std::string& tag) const;

    // The manifest last: the remote holds the new generation from this rename on.
    // The bytes sent.
    std::uint64_t Publish(const SyncManifest& manifest, const std::string& tag) const;

private:
    // A private folder in the user folder for the files of one batch, removed with it.
    struct LocalFolder {
        explicit LocalFolder(const std::string& userFolder);
        ~LocalFolder();
        LocalFolder(const LocalFolder&) = delete;
        LocalFolder& operator=(const LocalFolder&) = delete;
        std::string path;
    };

    // An object lies in the folder named by the first two digits of its hash.
    static std::string FolderOf(const std::string& hash);
    static std::string RelativePath(const std::string& hash);
    // Whether rclone asks for each of a batch's objects on its own (--no-traverse) rather than
    // listing the folders that hold them, one request a folder: fewer when many objects share
    // them (a first fetch: 1,000 objects in 256 folders). WebDAV servers answer requests slowly.
    static bool AskForEach(std::size_t objects, std::size_t folders);
    std::string ObjectPath(const std::string& hash) const;
    std::string Incoming(const std::string& tag) const;
    // The bound of one call of rclone, and a second more for every ten files it moves.
    int BatchTimeout(std::size_t files) const;
    void Tell(const std::string& what) const;

    Rclone m_rclone;
    std::string m_remote;
    std::string m_userFolder;
    int m_timeoutSeconds;
    std::function<void(const std::string&)> m_progress;
};
