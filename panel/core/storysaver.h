#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "story/story.h"

// Writes a story to its file, on a worker thread of its own or (without one) at once: the
// block from a snapshot taken when the save was asked for, and chapter texts. Writes run one
// after the other in the order asked; a block waiting behind another write gives way to a newer
// one. When nothing waits, the file is made whole (the file alone then holds the last save).
// All writes go through one CStory, so it knows what the file holds.
class StorySaver {
public:
    struct Done {
        enum Kind { Block, Text, Whole };
        Kind kind = Block;
        std::string path;
        // Text: the chapter key and the text written.
        std::string key;
        std::string text;
        bool ok = true;
        StoryError error;
        // Text: false when the text it replaced could not be kept in the chapter history.
        bool historyKept = true;
        std::string historyReason;
    };
    // Called on the worker thread after a write or a checkpoint ended; takeDone has it.
    using Notify = std::function<void()>;
    // Makes the file at path hold its committed saves on its own. 0, or -1 with error set. The
    // worker's is CStory::MakeFileWhole; without a worker every save does it itself.
    using MakeWhole = std::function<int(const std::string& path, StoryError& error)>;

    // background: a worker thread writes; otherwise every write runs at once on the caller's
    // thread.
    explicit StorySaver(bool background);
    // Finishes every write and checkpoint asked for, then stops the worker.
    ~StorySaver();
    StorySaver(const StorySaver&) = delete;
    StorySaver& operator=(const StorySaver&) = delete;

    bool background() const { return m_background; }
    void setNotify(Notify notify);
    void setMakeWhole(MakeWhole makeWhole);

    void saveBlock(const std::string& path, std::unique_ptr<StoryData> block);
    void saveText(const std::string& path, const std::string& key, const std::string& text);
    // Runs a first save on the caller's thread after the worker went idle: the block is
    // written through the writer's SaveStory with ask (a new file, chosen now). 0 or -1 with
    // error; path is the file it went to.
    int saveNow(const StoryData& block, std::string& path, const CStory::AskFileName& ask,
        StoryError& error);

    // Waits until no write runs or waits (a checkpoint may still run).
    void waitWritten();
    // Waits until every write and checkpoint has ended.
    void waitAll();
    // A write or checkpoint runs or waits.
    bool busy() const;
    // Waits for everything, then forgets what the writer knew of the file: someone else is
    // about to write it, so the next write starts from the file as it is then.
    void releaseFile();
    std::vector<Done> takeDone();

private:
    void adopt(const std::string& path);
    struct Job {
        Done::Kind kind = Done::Block;
        std::string path;
        std::unique_ptr<StoryData> block;
        std::string key;
        std::string text;
    };

    void submit(Job job);
    void run();
    Done write(Job& job);
    Done makeWhole(const std::string& path);
    void finish(Done done);

    const bool m_background;
    CStory m_writer;
    // The file whose block the writer holds (what it holds or a newer snapshot of it).
    std::string m_writerBlockOf;
    MakeWhole m_makeWhole;
    Notify m_notify;

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<Job> m_jobs;
    std::vector<Done> m_done;
    // The file that has commits the checkpoint has not made whole yet.
    std::string m_wholePending;
    bool m_writing = false;
    bool m_makingWhole = false;
    bool m_stopping = false;
    std::thread m_thread;
};
