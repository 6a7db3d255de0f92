#pragma once

#include <string>

#include "panel/core/storysession.h"

// The story's lifecycle as the writing panel runs it: new, open, save (at once or on the
// worker thread), read-only, export and close, and what the user is told about each. It owns
// the StorySession; everything it must ask, show or announce goes through its Host, which the
// window implements over its widgets and dialogs (and a test over plain answers). Texts are
// UTF-8, the story's texts GBK.
class StoryController {
public:
    // What the controller needs from the window. Only commitText, the questions and message
    // must be answered; the rest is news the window may show.
    class Host {
    public:
        virtual ~Host() = default;

        // Hands the typed text to the session. False when a text is still waiting in the
        // editor (it cannot be stored; the user has been told).
        virtual bool commitText() = 0;
        // The file to save a story to; false when the user cancelled.
        virtual bool askSavePath(const std::string& suggested, std::string& path) = 0;
        // The story file to open, or "" when cancelled.
        virtual std::string askOpenPath() = 0;
        // The folder to export the chapters to, or "" when cancelled.
        virtual std::string askExportFolder() = 0;
        virtual bool confirm(const std::string& question) = 0;
        virtual void message(const std::string& text) = 0;

        virtual void progress(int /*percent*/) { }
        // How the last save went ("正在保存…", "已保存 …", "保存失败 …").
        virtual void showSaveStatus(const std::string& /*text*/) { }
        virtual void showReadOnly(bool /*readOnly*/) { }
        // The story reached the file at path (opened or saved), or the file is gone.
        virtual void fileRemembered(const std::string& /*path*/) { }
        virtual void fileForgotten(const std::string& /*path*/) { }
        // The block was replaced (new or opened): the window shows the new story.
        virtual void showStory() { }
        // The new story is in place, saved when it could be: the last step of new and open.
        virtual void finishReplacing() { }
        virtual void storyOpened() { }
        virtual void storyClosing() { }
        // Something not yet in the file is about to be saved.
        virtual void changesNoted() { }
        // A save reached the file and nothing else waits to be saved.
        virtual void allSaved() { }
    };

    StoryController(Host& host, bool backgroundSaves);
    StoryController(const StoryController&) = delete;
    StoryController& operator=(const StoryController&) = delete;

    StorySession& session() { return m_session; }
    const StorySession& session() const { return m_session; }

    // Saves the story, asking for a file name when it has none (on the worker thread when it
    // has one, unless wait). Failures other than a cancelled file dialog are reported with
    // their reason. True when the story reached its file or is on its way there.
    bool save(bool wait = false);
    // Commits the typed text, then saves the story with progress (the button 保存, Ctrl+S).
    void saveAll();
    // The story has a file it may write: changes can be saved without asking.
    bool maySaveChanges() const;
    // Saves after changes without progress, once the typed text is committed: the block when
    // blockChanged (the typed text touched it) or it changed otherwise. True when saved or on
    // its way.
    bool saveChanges(bool blockChanged);
    // Shows what the worker finished.
    void collect();
    // Hands a chapter's typed text (GBK) to the session; without a file it waits there.
    void storeChapterText(int part, int chapter, const std::string& text);
    // Tells the user about a failure of result, with its reason and what was kept.
    void report(const SessionResult& result);

    // The save before the story is replaced; false when the user keeps the story open instead.
    bool saveBeforeReplacing();
    // Replaces the story with a new one of block, without a file, and saves it (asking for a
    // file). Call saveBeforeReplacing first.
    void startNew(const StoryData& block);
    // Saves the current story, then opens the one at path (openWithDialog: asks for it). False
    // when it could not be opened; the user has been told why and the current story stays.
    bool open(const std::string& path);
    void openWithDialog();
    // Writes every chapter with text to a folder the user chooses.
    void exportChapters();
    // Commits and saves what is not in the file yet, then closes the file.
    void close();

private:
    StorySession::AskFileName askFileName();
    // Shows the outcome of a save; true when the story reached its file.
    bool showSaved(const SessionResult& result);
    void showSaveState(const SessionResult& result);
    bool load(const std::string& path);
    void showProgress(int percent);
    void hideProgressForDialog();

    Host& m_host;
    StorySession m_session;
    // Whether the progress window is up, as far as this controller started it.
    bool m_progressShown = false;
};
