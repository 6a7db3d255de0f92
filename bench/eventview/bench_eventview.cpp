// Layout and paint of a full-capacity story's composite view into a 1920 × 1080 image, against a
// plain fill of the same image. Prints rows: name  time  baseline  ratio.

#include "bench/common/benchtiming.h"
#include "eventview/eventlayout.h"
#include "eventview/eventpainter.h"
#include "panel/core/compositeselection.h"
#include "story/gbkcodec.h"
#include "story/storydata.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

std::string gbk(const std::string& utf8)
{
    std::string bytes;
    GbkCodec::fromUtf8(utf8, bytes);
    return bytes;
}

// 1024 people, 256 organisations and 1024 custom events of 32 participants each, over three years.
void buildStory(StoryData& story, CompositeSelection& selection)
{
    const DayTime start = DayTime::FromFields(2020, 1, 1);
    const DayTime end = DayTime::FromFields(2022, 12, 31);
    story.title.assign(gbk("满员的故事"));
    story.span.Format(start, end);
    // People and organisations share this list, in the same GBK bytes as in the story, so the
    // members drawn from it match their names exactly.
    std::vector<std::string> names;
    for (int i = 0; i < kMaxRoles; ++i) {
        StoryRole& role = story.roles[story.roleCount++];
        names.push_back(gbk("人物" + std::to_string(i)));
        role.name.assign(names.back());
        // Lives start 100 to 51 days before the period and end 0 to 199 days before its end:
        // person 120 begins 80 days early and stops 120 days short.
        role.life.Format(start - 100.0 + i % 50, end - static_cast<double>(i % 200));
    }
    for (int i = 0; i < kMaxGroups; ++i) {
        StoryGroup& group = story.groups[story.groupCount++];
        names.push_back(gbk("组织" + std::to_string(i)));
        group.name.assign(names.back());
        group.life.Format(start, end);
    }
    // The fixed seed gives the same story on each run. The latest start, day 1000, plus the
    // longest length, 90, is day 1090; the period runs to day 1095, so no event leaves it.
    std::mt19937 random(6);
    std::uniform_int_distribution<int> day(0, 1000);
    std::uniform_int_distribution<int> length(0, 90);
    for (int i = 0; i < kMaxEvents; ++i) {
        StoryEvent& event = story.events[story.eventCount++];
        event.kind = kEventCustom;
        event.name.assign(gbk("事件" + std::to_string(i) + "：长长的事件名称"));
        const DayTime from = start + static_cast<double>(day(random));
        event.span.Format(from, from + static_cast<double>(length(random)));
        for (int j = 0; j < kMaxMembers; ++j) {
            // 41 shares no factor with the 1280 names, so the 32 steps of one event reach 32
            // different names: event 0 takes 0, 41, 82 and so on to 1271, passing from people to
            // organisations at 1025.
            const std::string& member = names[(i * 37 + j * 41) % names.size()];
            event.members[event.memberCount++].assign(member);
        }
    }
    selection.periodSpan.Format(start, end);
    selection.RebuildSelection(story);
}

} // namespace

int main(int argc, char** argv)
{
    // Text painted into an image needs Qt's fonts, and those need a QGuiApplication.
    QGuiApplication app(argc, argv);
    auto story = std::make_unique<StoryData>();
    auto selection = std::make_unique<CompositeSelection>();
    buildStory(*story, *selection);

    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    // The baseline of all five rows; the median of 51 runs is the 26th of the sorted times.
    const double fill = medianMs(51, [&] { image.fill(Qt::white); });

    EventLayout layout;
    // The layout of the last run stays in the variable and is the one painted below.
    const double layoutTime = medianMs(
        21, [&] { layout = EventLayout::compute(story.get(), selection.get(), kWidth); });

    const EventPainter painter;
    // Moves the content so that offset lands on the image's top left corner, while the rectangle
    // to paint stays in content coordinates: at offset (0, 5000) something at y 5300 is drawn at
    // 300.
    auto paintAt = [&](const QPoint& offset) {
        QPainter device(&image);
        device.translate(-offset);
        painter.paint(device, layout, story.get(), QRect(offset, image.size()));
    };
    const double paintTop = medianMs(21, [&] { paintAt(QPoint(0, 0)); });
    const QPoint middle(0, layout.contentSize().height() / 2);
    const double paintMiddle = medianMs(21, [&] { paintAt(middle); });

    // The longest period the dates allow: 3.6 million days, as many pixels wide.
    auto longSelection = std::make_unique<CompositeSelection>(*selection);
    longSelection->periodSpan.Format(
        DayTime::FromFields(100, 1, 1), DayTime::FromFields(9999, 12, 31));
    longSelection->RebuildSelection(*story);
    EventLayout longLayout;
    const double longLayoutTime = medianMs(
        5, [&] { longLayout = EventLayout::compute(story.get(), longSelection.get(), kWidth); });
    const double longPaint = medianMs(5, [&] {
        // 400,000 pixels short of the right end is some 3.2 million pixels in, far beyond the
        // story's years, which begin around pixel 701,000: this times painting at large
        // coordinates rather than many events.
        const QPoint offset(longLayout.contentSize().width() - 400'000, 0);
        QPainter device(&image);
        device.translate(-offset);
        painter.paint(device, longLayout, story.get(), QRect(offset, image.size()));
    });

    // The counts are those of the three-year layout. The targets are only printed: a slow run
    // still returns 0.
    std::printf("# %d rows, %zu ticks, content %d x %d; targets: layout < 16 ms, paint < 50 ms\n",
        static_cast<int>(layout.rows().size()), layout.ticks().size(), layout.contentSize().width(),
        layout.contentSize().height());
    std::printf("%-28s %12s %12s %9s\n", "name", "time", "baseline", "ratio");
    row("layout_full_story", layoutTime, fill);
    row("paint_full_story_top", paintTop, fill);
    row("paint_full_story_middle", paintMiddle, fill);
    row("layout_longest_period", longLayoutTime, fill);
    row("paint_longest_period", longPaint, fill);
    return 0;
}
