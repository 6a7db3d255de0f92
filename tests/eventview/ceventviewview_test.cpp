#include "eventview/cdiasetupview.h"
#include "eventview/ceventviewview.h"
#include "eventview/eventpainter.h"

#include "commands/commandids.h"
#include "pixels.h"
#include "storyfixture.h"

#include <QDateTimeEdit>
#include <QFile>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <ctime>
#include <utility>
#include <vector>

namespace {

using Date = StoryFixture::Date;
using Selected = std::pair<SelectKind, int>;

constexpr Date kJan1 { 2020, 1, 1 };
constexpr Date kApr10 { 2020, 4, 10 }; // 100 days later

// A story with two people who both take part in one event, shown in a view 800 pixels wide.
class ViewTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        first = f.addPerson("甲", kJan1, { 2020, 12, 31 });
        second = f.addPerson("乙", kJan1, { 2020, 12, 31 });
        meeting = f.addEvent("会盟", { 2020, 1, 11 }, { 2020, 1, 21 }, { "甲", "乙" });
        f.setPeriod(kJan1, kApr10);
        active = f.selection.get();
    }

    // Thirty people in one event over six years: more than a small view shows either way.
    void addCrowd()
    {
        for (int i = 0; i < 30; ++i)
            f.addPerson("人" + std::to_string(i), kJan1, { 2030, 1, 1 });
        StoryEvent& crowd = f.story->events[f.addEvent("大会", { 2020, 2, 1 }, { 2020, 3, 1 }, {})];
        for (int i = 0; i < 30; ++i)
            crowd.members[crowd.memberCount++].assign(StoryFixture::gbk("人" + std::to_string(i)));
        f.setPeriod(kJan1, { 2026, 1, 1 });
    }

    // Shows the view and lets it paint and apply its content size.
    void show(CEventViewView& view, QSize size = QSize(800, 300))
    {
        view.resize(size);
        view.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&view));
        settle();
    }

    static void settle()
    {
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    std::unique_ptr<CEventViewView> makeView()
    {
        return std::make_unique<CEventViewView>(f.story.get(), &active,
            [this](SelectKind kind, int index) { selected.emplace_back(kind, index); });
    }

    // The bar of the meeting in a row, in viewport coordinates (nothing is scrolled).
    QRect barInRow(const CEventViewView& view, int row) const
    {
        return view.currentLayout().rows().at(row).bars.at(0).rect;
    }

    static QImage grab(CEventViewView& view) { return view.viewport()->grab().toImage(); }

    // The bump edge's dark bottom-right line marks the framed bar.
    static bool framed(const QImage& image, const QRect& bar)
    {
        return pixel(image, bar.right(), bar.center().y()) == EventPainter::kEdgeDarkShadow;
    }

    StoryFixture f;
    const CompositeSelection* active = nullptr;
    std::vector<Selected> selected;
    int first = -1;
    int second = -1;
    int meeting = -1;
};

TEST_F(ViewTest, ClickingABarInTheSecondRowFramesItThereAndSelectsTheEvent)
{
    auto view = makeView();
    show(*view);
    const QRect top = barInRow(*view, 0);
    const QRect bottom = barInRow(*view, 1);
    ASSERT_EQ(bottom.top(), 67);

    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, bottom.center());
    settle();
    EXPECT_EQ(selected, (std::vector<Selected> { { SelectKind::Event, meeting } }));
    QImage image = grab(*view);
    EXPECT_TRUE(framed(image, bottom));
    EXPECT_FALSE(framed(image, top));
    EXPECT_EQ(pixel(image, top.right(), top.center().y()), EventPainter::kBarColour);

    // A click on empty space selects nothing and drops the frame; it is not kept for whatever
    // comes to lie under that point later.
    const QPoint empty(700, 50);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, empty);
    settle();
    EXPECT_EQ(selected.size(), 1u);
    image = grab(*view);
    EXPECT_FALSE(framed(image, bottom));
    f.addEvent("夜奔", { 2020, 3, 20 }, { 2020, 4, 5 }, { "甲" });
    f.setPeriod(kJan1, kApr10);
    view->refresh();
    settle();
    image = grab(*view);
    settle();
    ASSERT_TRUE(view->currentLayout().hitTest(empty));
    EXPECT_EQ(selected.size(), 1u);
}

TEST_F(ViewTest, ClickingANameSelectsThePersonWithoutAFrame)
{
    auto view = makeView();
    show(*view);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, QPoint(20, 66 + 10));
    settle();
    EXPECT_EQ(selected, (std::vector<Selected> { { SelectKind::Person, second } }));
    const QImage image = grab(*view);
    EXPECT_FALSE(framed(image, barInRow(*view, 0)));
    EXPECT_FALSE(framed(image, barInRow(*view, 1)));
}

struct DragCase {
    const char* what;
    QPoint move;
    bool selects;
};

class DragTest : public ViewTest, public ::testing::WithParamInterface<DragCase> { };

TEST_P(DragTest, OnlyTheHorizontalDistanceDecidesWhetherItIsAClick)
{
    const DragCase& c = GetParam();
    auto view = makeView();
    show(*view);
    const QPoint start = barInRow(*view, 0).center();
    QTest::mousePress(view->viewport(), Qt::LeftButton, {}, start);
    QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, start + c.move);
    settle();
    EXPECT_EQ(!selected.empty(), c.selects) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Drags, DragTest,
    ::testing::Values(DragCase { "2 pixels right", QPoint(2, 0), true },
        DragCase { "3 pixels right", QPoint(3, 0), false },
        DragCase { "3 pixels left", QPoint(-3, 0), false },
        DragCase { "one row down", QPoint(1, 22), true }));

TEST_F(ViewTest, ContentOf500DaysIn300PixelsIs565WideAndScrollsSideways)
{
    f.setPeriod(kJan1, { 2021, 5, 15 });
    auto view = makeView();
    show(*view, QSize(300, 200));
    ASSERT_LE(view->viewport()->width(), 300);
    EXPECT_EQ(view->contentSize(), QSize(565, 88));
    EXPECT_TRUE(view->horizontalScrollBar()->isVisible());
    EXPECT_EQ(view->horizontalScrollBar()->maximum(), 565 - view->viewport()->width());
}

TEST_F(ViewTest, WheelScrollsVerticallyAndWithShiftHorizontally)
{
    addCrowd();
    auto view = makeView();
    show(*view, QSize(400, 200));
    QScrollBar* vertical = view->verticalScrollBar();
    QScrollBar* horizontal = view->horizontalScrollBar();
    ASSERT_GT(vertical->maximum(), 0);
    ASSERT_GT(horizontal->maximum(), 0);

    auto turn = [&](Qt::KeyboardModifiers modifiers, QPoint angle) {
        QWheelEvent wheel(QPointF(100, 100), view->viewport()->mapToGlobal(QPointF(100, 100)),
            QPoint(), angle, Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(view->viewport(), &wheel);
    };
    turn(Qt::NoModifier, QPoint(0, -120));
    EXPECT_GT(vertical->value(), 0);
    EXPECT_EQ(horizontal->value(), 0);
    const int down = vertical->value();
    turn(Qt::ShiftModifier, QPoint(0, -120));
    EXPECT_GT(horizontal->value(), 0);
    EXPECT_EQ(vertical->value(), down);
    const int right = horizontal->value();
    turn(Qt::NoModifier, QPoint(-120, 0));
    EXPECT_GT(horizontal->value(), right);
    EXPECT_EQ(vertical->value(), down);
}

TEST_F(ViewTest, ScrolledClickSelectsTheBarUnderThePoint)
{
    f.setPeriod(kJan1, { 2026, 1, 1 });
    auto view = makeView();
    show(*view, QSize(300, 200));
    const QRect bar = barInRow(*view, 1);
    view->horizontalScrollBar()->setValue(5);
    settle();
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, bar.topLeft() - QPoint(5, 0));
    settle();
    EXPECT_EQ(selected, (std::vector<Selected> { { SelectKind::Event, meeting } }));
}

// Scrolled right and down, the date rows and the name column stay where they were, and a click
// on a name still selects its person.
TEST_F(ViewTest, DatesAndNamesStayInViewWhileScrolled)
{
    addCrowd();
    auto view = makeView();
    show(*view, QSize(400, 200));
    ASSERT_GT(view->verticalScrollBar()->maximum(), 3 * EventLayout::kBandHeight);
    ASSERT_GT(view->horizontalScrollBar()->maximum(), 150);
    const QImage before = grab(*view);
    const int headerBottom = EventLayout::kHeaderHeight;
    view->horizontalScrollBar()->setValue(150);
    settle();
    const QImage right = grab(*view);
    for (int y = headerBottom; y < 150; y += 3) {
        for (int x = 0; x < EventLayout::kNameCellWidth; x += 3)
            ASSERT_EQ(pixel(right, x, y), pixel(before, x, y)) << x << "," << y;
    }
    view->horizontalScrollBar()->setValue(0);
    view->verticalScrollBar()->setValue(3 * EventLayout::kBandHeight);
    settle();
    const QImage down = grab(*view);
    for (int y = 0; y < headerBottom; y += 2) {
        for (int x = 0; x < 390; x += 5)
            ASSERT_EQ(pixel(down, x, y), pixel(before, x, y)) << x << "," << y;
    }
    view->horizontalScrollBar()->setValue(150);
    settle();
    const QRect name = view->currentLayout().rows().at(5).nameCell;
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
        QPoint(name.center().x(), name.center().y() - view->verticalScrollBar()->value()));
    settle();
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_EQ(selected.front().first, SelectKind::Person);
}

TEST_F(ViewTest, WithoutSelectionOnlyTheBackgroundShowsAndTheCaptionNamesTheStory)
{
    active = nullptr;
    QMdiArea area;
    auto* view = makeView().release();
    QMdiSubWindow* frame = area.addSubWindow(view);
    area.resize(600, 400);
    area.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&area));
    settle();
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("\"长河\"综合视图"));
    EXPECT_TRUE(allWhite(grab(*view)));
    EXPECT_EQ(view->contentSize(), QSize(0, 0));

    f.story->title.assign(StoryFixture::gbk("新书"));
    active = f.selection.get();
    view->refresh();
    settle();
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("\"新书\"综合视图"));
    EXPECT_FALSE(allWhite(grab(*view)));

    // No title (no story yet): the plain name, not a pair of empty quotes.
    f.story->title.assign("");
    view->refresh();
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("综合视图"));
}

TEST_F(ViewTest, PrintingProducesAPageWithTheTimeLine)
{
    auto view = makeView();
    show(*view);
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("composite.pdf"));
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    ASSERT_TRUE(view->printTo(&printer));

    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray pdf = file.readAll();
    const auto pages = QRegularExpression(QStringLiteral("/Type\\s*/Page(?!s)"))
                           .globalMatch(QString::fromLatin1(pdf));
    int count = 0;
    for (auto it = pages; it.hasNext(); it.next())
        ++count;
    EXPECT_EQ(count, 2); // 800 pixels are more than a portrait A4 page holds across
    EXPECT_TRUE(pdf.contains("/Image") || pdf.size() > 4000);
}

TEST_F(ViewTest, PrintPreviewCommandShowsThePreview)
{
    auto view = makeView();
    show(*view);
    bool enabled = false;
    bool checked = true;
    EXPECT_TRUE(view->onUpdateCommand(ID_FILE_PRINT_PREVIEW, enabled, checked));
    EXPECT_TRUE(enabled);

    bool shown = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* preview = qobject_cast<QPrintPreviewDialog*>(widget);
            if (preview && preview->isVisible()) {
                shown = true;
                preview->reject();
            }
        }
    });
    poll.start(10);
    EXPECT_TRUE(view->onCommand(ID_FILE_PRINT_PREVIEW));
    EXPECT_TRUE(shown);
}

TEST(CDiaSetupViewTest, StartsFromTheStorySpanThenFromTheLastConfirmedPeriod)
{
    CDiaSetupView::forgetPeriod();
    StoryFixture f;
    f.setPeriod(kJan1, { 2020, 12, 31 });
    auto dateOf = [](const DayTime& value) {
        int y, m, d, h, mi, s;
        return value.ToFields(y, m, d, h, mi, s) ? QDate(y, m, d) : QDate();
    };
    auto editor = [](CDiaSetupView& dialog, const char* name) {
        return dialog.findChild<QDateTimeEdit*>(QString::fromLatin1(name));
    };

    {
        CDiaSetupView dialog(f.story.get());
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("设置综合视图"));
        EXPECT_EQ(editor(dialog, "viewStart")->date(), QDate(2020, 1, 1));
        EXPECT_EQ(editor(dialog, "viewEnd")->date(), QDate(2020, 12, 31));
        editor(dialog, "viewStart")->setDate(QDate(2020, 3, 1));
        editor(dialog, "viewEnd")->setDate(QDate(2020, 5, 1));
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(dateOf(dialog.viewStart()), QDate(2020, 3, 1));
        EXPECT_EQ(dateOf(dialog.viewEnd()), QDate(2020, 5, 1));
    }
    f.setPeriod({ 1990, 1, 1 }, { 1999, 1, 1 }); // another story: the remembered period stays
    {
        CDiaSetupView dialog(f.story.get());
        EXPECT_EQ(editor(dialog, "viewStart")->date(), QDate(2020, 3, 1));
        editor(dialog, "viewEnd")->setDate(QDate(2021, 1, 1));
        dialog.reject();
    }
    CDiaSetupView dialog(f.story.get());
    EXPECT_EQ(editor(dialog, "viewEnd")->date(), QDate(2020, 5, 1));
}

// A zone whose summer time starts at midnight has no local 2018-11-04 00:00: the period's dates
// must not pass through local time.
TEST(CDiaSetupViewTest, DatesKeepTheirDayWhereSummerTimeStartsAtMidnight)
{
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "America/Sao_Paulo");
    tzset();
    CDiaSetupView::forgetPeriod();
    StoryFixture f;
    f.setPeriod({ 2018, 11, 1 }, { 2018, 11, 4 });
    {
        CDiaSetupView dialog(f.story.get());
        auto* end = dialog.findChild<QDateTimeEdit*>(QStringLiteral("viewEnd"));
        EXPECT_EQ(end->date(), QDate(2018, 11, 4));
        dialog.accept();
        EXPECT_EQ(dialog.viewStart().Stamp(), "20181101000000");
        EXPECT_EQ(dialog.viewEnd().Stamp(), "20181104000000");
        end->setDate(QDate(2018, 11, 5));
        end->setDate(QDate(2018, 11, 4));
        dialog.accept();
        EXPECT_EQ(dialog.viewEnd().Stamp(), "20181104000000");
    }
    CDiaSetupView::forgetPeriod();
    if (zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
    tzset();
}

} // namespace
