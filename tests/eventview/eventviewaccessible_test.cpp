/*
 * Reads and operates a shown CEventViewView through Qt's accessibility interfaces, as a screen
 * reader would. The fixture shows the view, lets pending events run and asks Qt for the chart's
 * interface; the tests then walk from the chart to its rows and their bars. Names, spans and
 * positions are compared with the story and the current layout. A changed story, period or
 * selection reaches the items after refresh, and press actions come back through the callback into
 * selected.
 */
#include "eventview/ceventviewview.h"

#include "storyfixture.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QTest>

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using Date = StoryFixture::Date;
using Selected = std::pair<SelectKind, int>;

constexpr Date kJan1 { 2020, 1, 1 };
constexpr Date kApr10 { 2020, 4, 10 };

// Two people who both take part in one event, and an organisation, in a shown view.
class ViewAccessibleTest : public ::testing::Test {
protected:
    // A failed ASSERT here makes the framework skip the test body, so the tests can use chart
    // without checking it for null.
    void SetUp() override
    {
        f.addPerson("甲", kJan1, { 2020, 12, 31 });
        second = f.addPerson("乙", { 2019, 5, 2 }, { 2020, 12, 31 });
        meeting = f.addEvent("会盟", { 2020, 1, 11 }, { 2020, 1, 21 }, { "甲", "乙" });
        f.setPeriod(kJan1, kApr10);
        active = f.selection.get();
        // The view gets the address of active, not the selection itself, so a test can set active
        // to null and the view sees it at the next refresh.
        view = std::make_unique<CEventViewView>(f.story.get(), &active,
            [this](SelectKind kind, int index) { selected.emplace_back(kind, index); });
        view->resize(800, 300);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        settle();
        // Qt caches this interface and owns it, so the fixture keeps a plain pointer and must not
        // delete it.
        chart = QAccessible::queryAccessibleInterface(view.get());
        ASSERT_NE(nullptr, chart);
    }

    static void settle()
    {
        // Handling one event can post another, so several rounds are run.
        for (int i = 0; i < 3; ++i)
            QCoreApplication::processEvents();
    }

    StoryFixture f;
    const CompositeSelection* active = nullptr;
    // Members are destroyed in reverse order, so the view goes before the story and the active
    // pointer it was given.
    std::unique_ptr<CEventViewView> view;
    QAccessibleInterface* chart = nullptr;
    std::vector<Selected> selected;
    int second = -1;
    int meeting = -1;
};

QString name(QAccessibleInterface* node)
{
    // A missing node yields a text that fails the comparison instead of crashing the test.
    return node ? node->text(QAccessible::Name) : QStringLiteral("(none)");
}

QString span(QAccessibleInterface* node)
{
    return node ? node->text(QAccessible::Description) : QStringLiteral("(none)");
}

TEST_F(ViewAccessibleTest, RowsAndTheirBarsAreItemsWithNameAndSpan)
{
    EXPECT_EQ(name(chart), QStringLiteral("\"长河\"综合视图"));
    EXPECT_EQ(chart->role(), QAccessible::Chart);
    ASSERT_GE(chart->childCount(), 2);

    // The spans give whole lives: 乙 is read from May 2019 although the period starts in 2020,
    // unlike a drawn life line, which is cut.
    const struct {
        const char* name;
        const char* span;
    } rows[] = {
        { "人物 甲", "生存期 2020年1月1日至2020年12月31日" },
        { "人物 乙", "生存期 2019年5月2日至2020年12月31日" },
    };
    const EventLayout layout = view->currentLayout();
    for (int r = 0; r < 2; ++r) {
        QAccessibleInterface* row = chart->child(r);
        ASSERT_NE(nullptr, row) << r;
        EXPECT_EQ(name(row), QString::fromUtf8(rows[r].name));
        EXPECT_EQ(span(row), QString::fromUtf8(rows[r].span));
        EXPECT_EQ(row->parent(), chart);
        EXPECT_EQ(chart->indexOfChild(row), r);
        EXPECT_EQ(chart->child(r), row) << "the same interface every time";

        ASSERT_EQ(row->childCount(), 1);
        QAccessibleInterface* bar = row->child(0);
        EXPECT_EQ(name(bar), QStringLiteral("会盟"));
        EXPECT_EQ(span(bar), QStringLiteral("2020年1月11日至2020年1月21日"));
        EXPECT_EQ(bar->role(), QAccessible::ListItem);
        EXPECT_EQ(bar->parent(), row);
        EXPECT_EQ(row->indexOfChild(bar), 0);
        // Where the bar is drawn, on the screen: a screen reader's pointer finds it there.
        const QRect drawn = layout.rows()[r].bars[0].rect;
        // Layout coordinates are mapped straight through the viewport, which works because nothing
        // has been scrolled.
        EXPECT_EQ(bar->rect(), QRect(view->viewport()->mapToGlobal(drawn.topLeft()), drawn.size()));
        EXPECT_EQ(row->childAt(bar->rect().center().x(), bar->rect().center().y()), bar);
        // Each level answers for its direct children only: the chart finds the row at this point,
        // and the row finds the bar.
        EXPECT_EQ(chart->childAt(bar->rect().center().x(), bar->rect().center().y()), row);
    }
    // After the rows come the view's own parts.
    EXPECT_EQ(chart->child(2)->object(), view->viewport());
}

TEST_F(ViewAccessibleTest, ItemsFollowTheStoryAndThePeriod)
{
    // Both pointers are kept across the refreshes below, to see which items stay usable and which
    // become invalid.
    QAccessibleInterface* firstRow = chart->child(0);
    QAccessibleInterface* secondRow = chart->child(1);
    ASSERT_TRUE(firstRow && secondRow);

    f.addEvent("夜奔", { 2020, 3, 20 }, { 2020, 4, 5 }, { "甲" });
    f.setPeriod(kJan1, kApr10);
    view->refresh();
    settle();
    ASSERT_EQ(firstRow->childCount(), 2);
    EXPECT_EQ(name(firstRow->child(1)), QStringLiteral("夜奔"));

    // A period with only an event of 乙 leaves one row: the second row's item is gone.
    f.addEvent("旧约", { 2019, 6, 10 }, { 2019, 6, 20 }, { "乙" });
    // 甲 has no event in this period, so 乙 moves up to the first row. Items stand for positions,
    // not people: the second becomes invalid although the person it described is still shown.
    f.setPeriod({ 2019, 6, 1 }, { 2019, 8, 1 });
    view->refresh();
    settle();
    EXPECT_EQ(name(chart->child(0)), QStringLiteral("人物 乙"));
    EXPECT_FALSE(secondRow->isValid());
    EXPECT_EQ(chart->indexOfChild(secondRow), -1);

    // Without a selection there is nothing to read but the view's name.
    active = nullptr;
    // The checks follow without settle, so refresh itself must have dropped the row items.
    view->refresh();
    EXPECT_EQ(chart->child(0)->object(), view->viewport());
    EXPECT_FALSE(firstRow->isValid());
    EXPECT_EQ(name(chart), QStringLiteral("\"长河\"综合视图"));
}

TEST_F(ViewAccessibleTest, PressingAnItemSelectsItAsAClickDoes)
{
    QAccessibleInterface* row = chart->child(1);
    ASSERT_NE(nullptr, row);
    QAccessibleActionInterface* rowAction = row->actionInterface();
    QAccessibleActionInterface* barAction = row->child(0)->actionInterface();
    ASSERT_TRUE(rowAction && barAction);
    EXPECT_EQ(barAction->actionNames(), QStringList { QAccessibleActionInterface::pressAction() });

    // The bar must report the event and the row its person, in this order. The unknown action must
    // add nothing, so exactly two entries are expected.
    barAction->doAction(QAccessibleActionInterface::pressAction());
    rowAction->doAction(QAccessibleActionInterface::pressAction());
    rowAction->doAction(QStringLiteral("bogus"));
    settle();
    EXPECT_EQ(selected,
        (std::vector<Selected> { { SelectKind::Event, meeting }, { SelectKind::Person, second } }));
}

} // namespace
