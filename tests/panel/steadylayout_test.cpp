#include "panelfixture.h"

#include "panel/core/writingstats.h"
#include "panel/findresultsmodel.h"
#include "panel/replacepreview.h"
#include "panel/storyfindpanel.h"
#include "panel/writingstatsdialog.h"
#include "panel/writingtools.h"

#include <QBarCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QHeaderView>
#include <QValueAxis>

#include <QLabel>
#include <QPlainTextEdit>
#include <QTreeView>
#include <cmath>

namespace {

// Columns and panes that keep their place: nothing the program writes pushes a column out of
// view or makes the editor jump.
class SteadyLayoutTest : public PanelTest {
protected:
    void typeInto(int part, int chapter, const QString& text)
    {
        select(chapterItem(part, chapter));
        typeText(editorOf(panel), text);
    }
};

TEST_F(SteadyLayoutTest, TheFirstSaveStatusDoesNotWidenTheTreeOrMoveTheEditor)
{
    QApplication::processEvents();
    const int treeWidth = treeOf(panel)->width();
    const QRect editor = editorOf(panel)->geometry();
    createSmallStory(file("steady.db"));
    QApplication::processEvents();
    auto* status = panel->findChild<QLabel*>(QStringLiteral("saveStatus"));
    ASSERT_NE(status, nullptr);
    ASSERT_TRUE(status->text().startsWith(QStringLiteral("已保存")))
        << status->text().toStdString();
    EXPECT_EQ(treeOf(panel)->width(), treeWidth);
    EXPECT_EQ(editorOf(panel)->geometry(), editor);
}

// A long line before the change leaves 替换后 in view, each context column taking half the room.
TEST_F(SteadyLayoutTest, ThePreviewKeepsTheReplacedTextInView)
{
    const QString longLine = QString(400, QChar(0x6797));
    ReplacePreview preview({ { QStringLiteral("第1部 第1章"), 1, longLine, longLine } });
    preview.show();
    QApplication::processEvents();
    QHeaderView* header = preview.list()->header();
    const int after = header->sectionViewportPosition(ReplacePreviewModel::ColumnAfter);
    EXPECT_GE(after, 0);
    EXPECT_LT(after + 20, preview.list()->viewport()->width());
    EXPECT_EQ(header->sectionSize(ReplacePreviewModel::ColumnBefore),
        header->sectionSize(ReplacePreviewModel::ColumnAfter));
}

TEST_F(SteadyLayoutTest, FindResultsShowLongChapterNamesWhole)
{
    createSmallStory(file("names.db"));
    // A chapter name of 30 characters, renamed in the tree.
    const QString name
        = QStringLiteral("这一章的名字相当的长以至于旧的列宽放不下它全部的字还要再长一点");
    QTreeWidgetItem* item = chapterItem(0, 1);
    item->setText(0, name);
    typeInto(0, 1, QStringLiteral("林风在此"));
    StoryFindPanel* find = writingToolsOf(panel)->storyFind();
    find->resize(900, 480);
    find->activate(QStringLiteral("林风在此"));
    ASSERT_EQ(find->search(), 1);
    FindResultsModel* results = find->resultsModel();
    const QString title = results->index(0, 0).data().toString();
    ASSERT_TRUE(title.endsWith(name)) << title.toStdString();
    const QTreeView* view = find->results();
    EXPECT_GE(view->header()->sectionSize(FindResultsModel::ColumnWhere),
        view->fontMetrics().horizontalAdvance(title) + view->indentation());
}

// A month without writing: the count axis steps by whole numbers (not 1, 0, 0, 0, 0) and the
// dates stand on end, so that each shows whole rather than as "…".
TEST_F(SteadyLayoutTest, TheStatisticsOfAnEmptyMonthReadPlainly)
{
    WritingStats stats(dir.path().toStdString(), file("none.db").toStdString());
    WritingStatsDialog dialog(stats);
    QChart* chart = dialog.findChild<QChartView*>(QStringLiteral("chart"))->chart();
    auto* counts = qobject_cast<QValueAxis*>(chart->axes(Qt::Vertical).value(0));
    ASSERT_NE(counts, nullptr);
    const double step = counts->max() / (counts->tickCount() - 1);
    EXPECT_GE(step, 1.0);
    EXPECT_EQ(step, std::floor(step));
    auto* dates = qobject_cast<QBarCategoryAxis*>(chart->axes(Qt::Horizontal).value(0));
    ASSERT_NE(dates, nullptr);
    EXPECT_EQ(dates->count(), 30);
    EXPECT_EQ(dates->labelsAngle(), -90);
}

} // namespace
