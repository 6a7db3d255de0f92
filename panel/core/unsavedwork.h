#pragma once

#include <functional>
#include <string>

#include "panel/core/storycontroller.h"

// What the window does with a story whose last save failed when it closes: the text is not on
// disk, so it asks to save it elsewhere (any other disk) or keeps it as a recovery copy in the
// user folder (RecoveryCopy), and says where it went, or plainly that it went nowhere. The next
// start offers the copies kept. Questions and messages go through the controller's host.
class UnsavedWork {
public:
    // failed: the result of the close. Returns where the story went (empty: nowhere).
    static std::string Rescue(StorySession& session, const SessionResult& failed,
        StoryController::Host& host, const StorySession::AskFileName& ask);
    // Offers each recovery copy no start has offered yet; open opens the one the user takes.
    static void OfferRecovery(
        StoryController::Host& host, const std::function<void(const std::string& path)>& open);
};
