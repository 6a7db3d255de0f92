#pragma once

#include <functional>

#include <QString>

#include "panel/core/storysession.h"

class PanelPrompts;
class QWidget;

// What the window does with a story whose last save failed when it closes: the text is not on
// disk, so it asks to save it elsewhere (any other disk) or keeps it as a recovery copy in the
// user folder (RecoveryCopy), and says where it went, or plainly that it went nowhere. The next
// start offers the copies kept.
class UnsavedWork {
public:
    UnsavedWork(PanelPrompts& prompts, QWidget* parent);

    // failed: the result of the close. Returns where the story went (empty: nowhere).
    QString rescue(
        StorySession& session, const SessionResult& failed, const StorySession::AskFileName& ask);
    // Offers each recovery copy no start has offered yet; open opens the one the user takes.
    void offerRecovery(const std::function<void(const QString& path)>& open);

private:
    PanelPrompts& m_prompts;
    QWidget* m_pParent;
};
