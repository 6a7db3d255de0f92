#pragma once

#include <QObject>

#include <string>

#include "panel/core/storysync.h"

class CStoryDiaBar;
class QMenu;
class QProgressDialog;
class QThread;
class VersionActions;

// 同步 in the writing menu: the open story kept in step with its remote (SyncRemotes) through
// StorySync, on a worker thread. The story's file is closed (saved first) before the sync
// writes it and opened again afterwards; meanwhile the panel takes no input and a progress
// window says what the sync is doing. Conflicts are listed with a way to each chapter's
// history. With "/config/sync/auto" a sync also follows the opening of a story and the closing
// of the window.
class SyncActions : public QObject {
    Q_OBJECT

public:
    SyncActions(CStoryDiaBar& panel, VersionActions& versions);
    ~SyncActions() override;

    void addToMenu(QMenu* menu);
    bool busy() const { return m_pWorker != nullptr; }

    // 同步: asks for the remote when the story has none yet.
    void syncNow();
    // 同步远程…: asks for the story's remote and remembers it. False when cancelled or not kept.
    bool chooseRemote();
    // A story was opened: with "/config/sync/auto", a sync follows (it asks nothing).
    void storyOpened();
    // Before the window closes: a running sync is waited for.
    void waitForSync();
    // The window closes, its story closed already: with "/config/sync/auto", a last sync,
    // waited for.
    void windowClosing();

signals:
    // A sync ended (its StorySync::Code) and the story is open again.
    void finished(int code);

private:
    enum class Mode { Asked, Automatic, Closing };

    void start(Mode mode);
    void finish(const StorySync::Report& report);
    void showProgress(const QString& text);
    void showResult(const StorySync::Report& report);
    void openHistory(int part, int chapter);
    bool findChapter(const std::string& key, int& part, int& chapter) const;

    CStoryDiaBar& m_panel;
    VersionActions& m_versions;
    QThread* m_pWorker = nullptr;
    QProgressDialog* m_pProgress = nullptr;
    Mode m_mode = Mode::Asked;
    int m_part = -1;
    int m_chapter = -1;
    bool m_reopening = false;
};
