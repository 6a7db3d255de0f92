/*
 * Checks which parts of the window a change to the story makes stale: whether the composite view
 * is redrawn and which pages are reloaded. Each case builds a change with added, saved or removed
 * and compares both answers with the expected ones.
 */
#include <gtest/gtest.h>

#include "panel/core/storychange.h"
#include "tests/common/casename.h"

namespace {

struct ChangeCase {
    const char* what;
    StoryChange change;
    bool composite;
    // Page bits joined with |; 0 means that no page is reloaded.
    unsigned reload;
};

class StoryChangeTest : public ::testing::TestWithParam<ChangeCase> { };

} // namespace

// The composite view draws no places and no texts; a removal reloads the pages that referred to
// what it removed.
TEST_P(StoryChangeTest, RefreshesWhatTheChangeReached)
{
    const ChangeCase& c = GetParam();
    EXPECT_EQ(c.composite, c.change.refreshesComposite());
    EXPECT_EQ(c.reload, c.change.pagesToReload());
}

// Removing a place reaches groups, through their headquarters, and events, through their location.
// Removing a group reaches events only, and the cases that add or save reload nothing.
INSTANTIATE_TEST_SUITE_P(Changes, StoryChangeTest,
    ::testing::Values(
        ChangeCase { "PlaceAdded", StoryChange::added(StoryChange::Places), false, 0 },
        ChangeCase { "PlaceRemoved", StoryChange::removed(StoryChange::Places), false,
            StoryChange::Organisations | StoryChange::Events },
        ChangeCase { "PersonSaved", StoryChange::saved(StoryChange::People), true, 0 },
        ChangeCase { "PersonRemoved", StoryChange::removed(StoryChange::People), true,
            StoryChange::Organisations | StoryChange::Events },
        ChangeCase { "OrganisationRemoved", StoryChange::removed(StoryChange::Organisations), true,
            StoryChange::Events },
        ChangeCase { "EventRemoved", StoryChange::removed(StoryChange::Events), true, 0 },
        ChangeCase { "TimesSaved", StoryChange::saved(StoryChange::Times), true, 0 },
        ChangeCase { "TextSaved", StoryChange::saved(StoryChange::Texts), false, 0 }),
    CaseNameOfWhat());
