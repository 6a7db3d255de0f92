// The panel as a screen reader reads it: fields named by their labels, tree items that say
// where they stand.
#include "panelfixture.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QLabel>
#include <QPlainTextEdit>

#include "panel/cdiaevent.h"
#include "panel/cdiagroup.h"
#include "panel/cdiarole.h"
#include "panel/cdiaspace.h"
#include "panel/cdiatime.h"

namespace {

class PanelAccessibilityTest : public PanelTest { };

QAccessibleInterface* accessible(QWidget* widget)
{
    return QAccessible::queryAccessibleInterface(widget);
}

// The tree's cell that reads name, among the rows the tree shows now.
QAccessibleInterface* treeCell(QTreeWidget* tree, const QString& name)
{
    QAccessibleInterface* view = accessible(tree);
    for (int i = 0; i < view->childCount(); ++i) {
        QAccessibleInterface* cell = view->child(i);
        if (cell && cell->role() == QAccessible::TreeItem && cell->text(QAccessible::Name) == name)
            return cell;
    }
    return nullptr;
}

TEST_F(PanelAccessibilityTest, TreeItemsSayWhichPartTheyAreIn)
{
    createSmallStory(file("tree.db"));
    QTreeWidget* tree = treeOf(panel);
    EXPECT_EQ(accessible(tree)->text(QAccessible::Name), QStringLiteral("部和章节"));
    QTreeWidgetItem* secondPart = tree->topLevelItem(1);
    tree->expandItem(secondPart);
    // The tree lays its rows out on the event loop's next turn.
    QApplication::processEvents();
    const QString partName = secondPart->text(0);

    QAccessibleInterface* part = treeCell(tree, partName);
    ASSERT_NE(nullptr, part);
    EXPECT_EQ(part->text(QAccessible::Description), QStringLiteral("第2部"));
    EXPECT_TRUE(part->state().expanded);
    QTreeWidgetItem* third = secondPart->child(2);
    // Chapter names repeat from part to part; the description tells them apart.
    const QString expected = QStringLiteral("第2部“%1”的第3章").arg(partName);
    bool found = false;
    QAccessibleInterface* view = accessible(tree);
    for (int i = 0; i < view->childCount(); ++i) {
        QAccessibleInterface* cell = view->child(i);
        if (cell && cell->text(QAccessible::Name) == third->text(0)
            && cell->text(QAccessible::Description) == expected)
            found = true;
    }
    EXPECT_TRUE(found) << qPrintable(expected);

    // A renamed part is said by its new name at once.
    secondPart->setText(0, QStringLiteral("下卷"));
    EXPECT_EQ(third->data(0, Qt::AccessibleDescriptionRole).toString(),
        QStringLiteral("第2部“下卷”的第3章"));
}

TEST_F(PanelAccessibilityTest, FieldsAreNamedAndLabelledByTheCaptionBesideThem)
{
    const struct {
        QWidget* page;
        const char* field;
        const char* name;
        // The caption beside it is reported as its label (not for the second field of a pair;
        // Qt's list views report no label at all).
        bool labelled;
    } cases[] = {
        { spacePageOf(panel), "name", "地名", true },
        { spacePageOf(panel), "desc", "描述", true },
        { rolePageOf(panel), "ability", "能力", true },
        { rolePageOf(panel), "wealth", "财富", true },
        { rolePageOf(panel), "birthday", "生日", true },
        { rolePageOf(panel), "lifeStart", "生存期起", true },
        { rolePageOf(panel), "lifeEnd", "生存期止", false },
        { groupPageOf(panel), "hq", "地点(总部)", true },
        { groupPageOf(panel), "members", "人物", false },
        { eventPageOf(panel), "members", "人物/组织", false },
        { eventPageOf(panel), "place", "地点", true },
        { eventPageOf(panel), "end", "生存期止", false },
        { timePageOf(panel), "start", "开始时间", false },
        { timePageOf(panel), "end", "结束时间", false },
        { eventPageOf(panel), "list", "事件列表", false },
    };
    for (const auto& c : cases) {
        auto* field = c.page->findChild<QWidget*>(QString::fromLatin1(c.field));
        ASSERT_NE(nullptr, field) << c.field;
        QAccessibleInterface* node = accessible(field);
        EXPECT_EQ(node->text(QAccessible::Name), QString::fromUtf8(c.name)) << c.field;
        const auto labels = node->relations(QAccessible::Label);
        EXPECT_EQ(labels.size(), c.labelled ? 1 : 0) << c.field;
        if (c.labelled && !labels.isEmpty()) {
            EXPECT_EQ(qobject_cast<QLabel*>(labels.first().first->object())->buddy(), field);
        }
    }
    EXPECT_EQ(accessible(editorOf(panel))->text(QAccessible::Name), QStringLiteral("章节文字"));
    EXPECT_EQ(accessible(overviewOf(panel))->text(QAccessible::Name), QStringLiteral("章节概况"));
}

} // namespace
