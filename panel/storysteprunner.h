#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <string>
#include <thread>

class CStory;
class QProgressDialog;
class QWidget;

// Runs a long step over the story (a story-wide replace, its undo, formatting every chapter) in
// short slices on the GUI thread, so that the window keeps answering while it works: between two
// slices the event loop paints, scrolls and takes the author's typing. A progress dialog that does
// not block the window shows how far it got and offers to cancel; a cancelled or failed step
// reverses the units it did, so that the story is as it was before or as the whole step leaves
// it, never in between.
//
// Units write through the same CStory as the rest of the window, one at a time, so no second
// thread ever touches the story file.
class StoryStepRunner : public QObject {
    Q_OBJECT

public:
    struct Step {
        QString title; // what the progress dialog says, e.g. "正在替换…"
        int total = 0; // units
        // False for a step that shows its progress itself (a find fills its list as it goes).
        bool showProgress = true;
        // Does unit index (0 .. total-1); false when it failed: the step stops and reverses.
        std::function<bool(int index)> unit;
        // The story the units write, if any: during the step its saves return at the commit
        // (the journal holds them), and the file is made whole once after the step, on a thread
        // of its own, instead of after every chapter.
        CStory* writes = nullptr;
        // Reverses unit index (called for the done units, last first, after a cancel or failure).
        std::function<void(int index)> reverse;
    };
    enum Outcome { Done, Cancelled, Failed };

    explicit StoryStepRunner(QWidget* window);
    // Waits until the file of the last step is whole.
    ~StoryStepRunner() override;

    // Runs the step to its end and returns how it ended; events are processed meanwhile. A step
    // asked for while another runs is refused (Failed) without doing anything.
    Outcome run(const Step& step);
    // Runs work on a thread of its own while the window keeps answering, with a busy progress
    // dialog (no cancel: work must leave all or nothing itself), and returns its result. work
    // must not touch the window's CStory or widgets: it opens the story file itself. -1 when a
    // step runs already.
    int runOnWorker(const QString& title, const std::function<int()>& work);
    bool running() const { return m_running; }
    // How long a step runs before its progress dialog shows (a short step ends before).
    void setProgressDelay(int milliseconds) { m_progressDelay = milliseconds; }
    // Asks the running step to stop after the unit it does now and to reverse what it did.
    void cancel() { m_cancel = true; }

    // How long one slice may work before the events get their turn.
    static constexpr int kSliceMilliseconds = 8;

signals:
    // After each slice: units done (during a reversal, units still to reverse) of total.
    void progressed(int done, int total);

protected:
    // While a step runs, no window but a dialog closes: the step would write a closed story.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void makeWhole(const std::string& path);

    QWidget* m_window = nullptr;
    int m_progressDelay = 300;
    std::thread m_whole;
    bool m_running = false;
    QProgressDialog* m_pProgress = nullptr;
    bool m_cancel = false;
};
