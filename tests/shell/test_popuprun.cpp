#include "shell/cbrowserview.h"
#include "shell/popuprun.h"

#include <gtest/gtest.h>

// Pages may open twenty windows in a row while the user does nothing; the twenty-first and any
// after it get none until the user clicks or types again.
TEST(PopupRun, TheTwentyFirstWindowInARowIsRefused)
{
    PopupRun run(CbrowserView::windowsWithoutActionLimit);
    ASSERT_EQ(CbrowserView::windowsWithoutActionLimit, 20);
    for (int window = 1; window <= 20; ++window)
        EXPECT_TRUE(run.admit()) << window;
    EXPECT_FALSE(run.admit()) << "the 21st";
    EXPECT_FALSE(run.admit()) << "the 22nd";
    run.noteUserAction();
    for (int window = 1; window <= 20; ++window)
        EXPECT_TRUE(run.admit()) << "after a click, " << window;
    EXPECT_FALSE(run.admit());
}
