#include "app/velmora/writingside.h"

#include "commands/commandids.h"
#include "commands/postedmessage.h"
#include "eventview/ceventviewview.h"
#include "framework/journaltrust.h"
#include "panel/cstorydiabar.h"
#include "panel/panelprompts.h"
#include "panel/printedprompts.h"
#include "shell/cmainframe.h"

#include <QCoreApplication>
#include <QMenu>
#include <QPointer>

#include <memory>

void attachWritingSide(CMainFrame& frame, const WritingSideOptions& options)
{
    auto* panel = new CStoryDiaBar;
    panel->setMessageTarget(&frame);
    // Nobody could answer a modal box: a story that does not open must not hold the run up.
    if (options.unattended)
        panel->setPrompts(std::make_unique<PrintedPrompts>());
    panel->setWritingMenu(frame.popupMenu(POPUP_WRITING_MENU));
    frame.setWritingPanel(panel, panel);

    const QPointer<CStoryDiaBar> guardedPanel(panel);
    const QPointer<CMainFrame> guardedFrame(&frame);
    // What the database device tells the user (a journal from elsewhere set aside) comes while it
    // holds its lock, maybe on a worker thread: shown afterwards, on the GUI thread.
    Tovask::JournalTrust::SetNoticeHandler([guardedPanel](const std::string& text) {
        QMetaObject::invokeMethod(
            qApp,
            [guardedPanel, text]() {
                if (guardedPanel)
                    guardedPanel->prompts().message(guardedPanel, QString::fromStdString(text));
            },
            Qt::QueuedConnection);
    });
    frame.setEventViewFactory([guardedPanel, guardedFrame]() -> QWidget* {
        const auto story = [guardedPanel]() -> const StoryData* {
            return guardedPanel ? &guardedPanel->data() : nullptr;
        };
        const auto selection = [guardedPanel]() -> const CompositeSelection* {
            return guardedPanel ? guardedPanel->activeSelection() : nullptr;
        };
        // A click on the view selects on the panel, which comes into sight for it.
        const auto select = [guardedPanel, guardedFrame](SelectKind kind, int index) {
            if (!guardedPanel)
                return;
            if (guardedFrame)
                guardedFrame->setPanelVisible(true);
            guardedPanel->selectFromComposite(static_cast<int>(kind), index);
        };
        return new CEventViewView(story, selection, select);
    });

    if (options.showPanel)
        frame.setPanelVisible(true);
    if (!options.storyPath.isEmpty())
        panel->openStory(options.storyPath);
    else if (!options.unattended)
        panel->offerRecoveryCopies();
    // The browser windows open after this; the frame shows the composite view when it handles
    // the message, once they are there, so that the view is the active window.
    if (options.openComposite)
        postMessage(&frame, UM_COMPOSITE_REFRESH);
}
