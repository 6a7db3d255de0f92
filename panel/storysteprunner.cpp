/*
 * Keeps the window answering during long work in two ways that share one busy flag, one progress
 * pointer and one application-wide event filter. run() does a step's units on the GUI thread, in
 * short slices fired by a timer inside a nested event loop, and turns round to reverse them after
 * a cancel or failure. runOnWorker() gives the work to a thread and spins a nested loop until that
 * thread asks it to quit. After a step that writes a saved story, makeWhole() finishes the file on
 * a background thread.
 */
#include "panel/storysteprunner.h"

#include "story/story.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <memory>

namespace {

// Clears a flag when the scope ends, whichever way it ends.
struct FlagScope {
    bool& flag;
    explicit FlagScope(bool& on)
        : flag(on)
    {
        flag = true;
    }
    ~FlagScope() { flag = false; }
};

} // namespace

StoryStepRunner::StoryStepRunner(QWidget* window)
    : QObject(window)
    , m_window(window)
{
}

StoryStepRunner::~StoryStepRunner()
{
    // Destroying a std::thread that is still joinable terminates the program.
    if (m_whole.joinable())
        m_whole.join();
}

void StoryStepRunner::makeWhole(const std::string& path)
{
    // Assigning over a joinable std::thread would also terminate, so an earlier run is waited for
    // here, on the caller's thread.
    if (m_whole.joinable())
        m_whole.join();
    // A checkpoint after a thousand chapters takes seconds: the window must not wait for it.
    m_whole = std::thread([path] { CStory::MakeFileWhole(path); });
}

bool StoryStepRunner::eventFilter(QObject* watched, QEvent* event)
{
    // Dialogs (a message, the progress itself) still close; the windows that hold the story wait.
    auto* widget = qobject_cast<QWidget*>(watched);
    if (m_running && event->type() == QEvent::Close && widget && widget->isWindow()
        && !qobject_cast<QDialog*>(widget)) {
        // Ignoring the event keeps the window open, and returning true keeps the event from
        // reaching the window's own close handling.
        event->ignore();
        if (m_pProgress) {
            m_pProgress->show();
            m_pProgress->raise();
        }
        return true;
    }
    return QObject::eventFilter(watched, event);
}

int StoryStepRunner::runOnWorker(const QString& title, const std::function<int()>& work)
{
    if (m_running)
        return -1;
    FlagScope running(m_running);
    // The null cancel text leaves out the button, and the range 0 to 0 makes the bar a busy
    // indicator.
    QProgressDialog progress(title, QString(), 0, 0, m_window);
    progress.setObjectName(QStringLiteral("stepProgress"));
    progress.setWindowTitle(QStringLiteral("请稍候"));
    progress.setAccessibleName(title);
    progress.setWindowModality(Qt::NonModal);
    progress.setMinimumDuration(m_progressDelay);
    progress.setValue(0);
    m_pProgress = &progress;
    qApp->installEventFilter(this);
    QEventLoop loop;
    int result = -1;
    std::thread worker([&] {
        result = work();
        // Queued to the loop's own thread: if work returns before loop.exec() starts, the quit
        // waits in the event queue and is not lost.
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    // The dialog shows after its delay only when its value moves: a timer moves it.
    QTimer tick;
    connect(&tick, &QTimer::timeout, &progress, [&progress] { progress.setValue(0); });
    tick.start(50);
    loop.exec();
    // Joined before result is read and before the locals that the worker holds by reference go
    // away.
    worker.join();
    qApp->removeEventFilter(this);
    m_pProgress = nullptr;
    return result;
}

StoryStepRunner::Outcome StoryStepRunner::run(const Step& step)
{
    if (m_running)
        return Failed;
    FlagScope running(m_running);
    m_cancel = false;
    if (step.writes)
        step.writes->SetCheckpointAfterSave(false);

    std::unique_ptr<QProgressDialog> progress;
    if (step.showProgress) {
        progress = std::make_unique<QProgressDialog>(
            step.title, QStringLiteral("取消"), 0, step.total, m_window);
        progress->setObjectName(QStringLiteral("stepProgress"));
        progress->setWindowTitle(QStringLiteral("请稍候"));
        progress->setAccessibleName(step.title);
        progress->setWindowModality(Qt::NonModal);
        // Without these two, reaching the maximum would reset and hide the dialog by itself,
        // before the step has ended.
        progress->setAutoClose(false);
        progress->setAutoReset(false);
        progress->setMinimumDuration(m_progressDelay);
        progress->setValue(0);
        connect(progress.get(), &QProgressDialog::canceled, this, &StoryStepRunner::cancel);
    }
    m_pProgress = progress.get();
    qApp->installEventFilter(this);

    int done = 0;
    bool failed = false;
    bool reversing = false;
    QEventLoop loop;
    QTimer slice;
    // An interval of 0 fires again as soon as the pending events have been handled.
    slice.setInterval(0);
    connect(&slice, &QTimer::timeout, this, [&] {
        QElapsedTimer clock;
        clock.start();
        do {
            // Checked before the end test, so a cancel that arrives after the last unit still
            // reverses the step. If unit 5 fails, done stays 5 and units 4 to 0 are reversed; the
            // failed unit itself is not.
            if (!reversing && (m_cancel || failed)) {
                reversing = true;
                if (progress) {
                    progress->setLabelText(QStringLiteral("正在撤销已做的改动…"));
                    if (auto* button = progress->findChild<QPushButton*>())
                        button->setEnabled(false);
                }
            }
            if (reversing) {
                if (done == 0) {
                    loop.quit();
                    return;
                }
                --done;
                if (step.reverse)
                    step.reverse(done);
            } else {
                if (done == step.total) {
                    loop.quit();
                    return;
                }
                if (!step.unit(done))
                    failed = true;
                else
                    ++done;
            }
        } while (clock.elapsed() < kSliceMilliseconds);
        if (progress)
            progress->setValue(done);
        emit progressed(done, step.total);
    });
    slice.start();
    loop.exec();
    slice.stop();
    // Reached after a reversal too, since the reversed units may have written as well.
    if (step.writes) {
        step.writes->SetCheckpointAfterSave(true);
        if (!step.writes->Path().empty())
            makeWhole(step.writes->Path());
    }
    // The slice that quits the loop returns before its own signal, so the final count is sent
    // here.
    emit progressed(done, step.total);
    qApp->removeEventFilter(this);
    m_pProgress = nullptr;
    // A failed step has been reversing too, so failure is tested first.
    if (failed)
        return Failed;
    return reversing ? Cancelled : Done;
}
