#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// One story on several machines through a remote that rclone reaches. What is exchanged is a
// consistent snapshot of the story, never its live files: the block as JSON and each chapter
// text, as objects named by their hash, with a manifest (SyncManifest) written last. Only
// objects the remote lacks are sent, each under a temporary name first, so that a sync cut short
// at any moment leaves the remote at its old generation or its new one.
//
// The last generation both sides shared is kept in the user folder ("sync/"); against it the two
// sides merge (StoryMerge). A chapter both changed keeps this machine's text; the other's becomes
// a version in that chapter's history, named in the report.
class StorySync {
public:
    enum Code { InStep = 0, Refused = 1, Conflicts = 3 };

    struct Options {
        std::string storyPath; // a story file, or one to fetch from the remote when missing
        std::string remote; // an rclone path: "name:folder", ":webdav,url=…:folder", a folder
        std::string userFolder; // $VELMORA_HOME: rclone.conf and the sync state live there
        std::string machine; // this machine's name in manifests and reports; empty: its own id
        int timeoutSeconds = 60; // for each call of rclone
        // Told what is going on (UTF-8), for a progress line; may be empty.
        std::function<void(const std::string&)> progress;
    };

    struct Report {
        Code code = Refused;
        std::string reason; // why it was refused (UTF-8)
        std::vector<std::string> done; // what happened, a line each
        std::vector<std::string> conflicts; // every conflict, a line each
        // The chapters (GBK keys) whose other text went into their history, for the window.
        std::vector<std::string> conflictChapters;
        std::int64_t generation = 0; // the generation both sides now share
        std::uint64_t bytesSent = 0;
        int objectsSent = 0;
    };

    static Report Run(const Options& options);

    // This machine's name for the user folder: "/config/sync/machine" is passed in as machine;
    // otherwise the host name and a random suffix, made once and kept in "sync/machine".
    static std::string MachineName(const std::string& userFolder);
};
