#include "app/velmora/screenshot.h"

#include <QImage>

#include <gtest/gtest.h>

// The screenshot is taken once the page shows anything: a view that is still blank is one
// colour all over.
TEST(ScreenshotTest, APageIsPaintedOnceItShowsMoreThanOneColour)
{
    QImage blank(40, 30, QImage::Format_ARGB32);
    blank.fill(Qt::white);
    EXPECT_FALSE(Screenshot::isPainted(blank));
    EXPECT_FALSE(Screenshot::isPainted(QImage()));

    QImage oneDot = blank;
    oneDot.setPixel(39, 29, qRgb(0, 0, 255));
    EXPECT_TRUE(Screenshot::isPainted(oneDot));
}
