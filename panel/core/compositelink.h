#pragma once

#include <functional>
#include <memory>

#include "panel/core/compositeselection.h"

class StorySession;

// The writing side of the composite view: the selection of the period it shows, rebuilt from the
// open story when that changes, and the refresh it asks of the view (a message the window posts).
// The selection (8 MB) is made when a story first needs one, not before.
class CompositeLink {
public:
    CompositeLink(StorySession& session, std::function<void()> askRefresh);
    ~CompositeLink();

    // Null until a story was created or opened or a view period was set.
    const CompositeSelection* active() const { return m_pActive; }

    // The story was replaced: nothing is shown until the whole of the new one is.
    void forget() { m_pActive = nullptr; }
    // Shows the whole span of the story.
    void showWholeStory();
    // Shows the period from..to, clamped to the story.
    void showPeriod(const DayTime& from, const DayTime& to);
    // The story changed: the selection shown follows (nothing when none is shown).
    void refresh();

private:
    CompositeSelection& selection();

    StorySession& m_session;
    std::function<void()> m_askRefresh;
    std::unique_ptr<CompositeSelection> m_pSelection;
    const CompositeSelection* m_pActive = nullptr;
};
