// What a screen reader finds in the main window with a story open: every control it can reach
// has a name, the story tree says where a chapter belongs, and the composite view shows its rows
// and bars.
#include "app/velmora/writingside.h"
#include "commands/commandids.h"
#include "commands/postedmessage.h"
#include "eventview/ceventviewview.h"
#include "panel/cstorydiabar.h"
#include "shell/browsetoolbar.h"
#include "shell/qttranslations.h"
#include "story/gbkcodec.h"
#include "story/newstorybuilder.h"
#include "story/story.h"
#include "story/storymodel.h"
#include "tests/shell/shellfixture.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QSet>
#include <QTabBar>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <functional>

namespace {

// Every interface below root, depth first; dialogs and hidden parts are not walked.
void walk(QAccessibleInterface* root, const std::function<void(QAccessibleInterface*)>& visit)
{
    // A null, invalid or invisible item ends its branch here, so nothing below a hidden page is
    // reached.
    if (!root || !root->isValid() || root->state().invisible)
        return;
    visit(root);
    for (int i = 0; i < root->childCount(); ++i)
        walk(root->child(i), visit);
}

// Text for one line of a failure report. The first arg call fills %1 and %2 together and leaves %3
// for the role, printed as its number.
QString describe(QAccessibleInterface* item)
{
    // An interface need not stand for a QObject (the cells of an item view do not); the class name
    // then becomes "-" and the object name stays empty.
    QObject* object = item->object();
    return QStringLiteral("%1 \"%2\" role %3")
        .arg(object ? QString::fromLatin1(object->metaObject()->className()) : QStringLiteral("-"),
            object ? object->objectName() : QString())
        .arg(item->role());
}

} // namespace

// Runs against the real writing panel and composite view with one saved story that initTestCase
// builds. The cases rely on its shape: two parts of three chapters, 李白 as the lead and one event
// he takes part in.
class AccessibilityTest : public ShellTest {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void everyFocusableControlHasAName();
    void windowButtonsSayWhatTheyDo();
    void chaptersSayWhichPartTheyAreIn();
    void compositeViewShowsItsRowsAndBars();
    void dockAndTabTextsAreChinese();

private:
    // Gives null unless the frame's panel is a CStoryDiaBar. The cases use the result directly and
    // so depend on the wiring done in initTestCase.
    CStoryDiaBar* writingPanel() const
    {
        return qobject_cast<CStoryDiaBar*>(frame->writingPanel());
    }
};

void AccessibilityTest::initTestCase()
{
    // Qt's own texts as the program installs them, before any window exists.
    QVERIFY(QtTranslations::install() >= 1);
    ShellFixture::Options options;
    options.attach = [](CMainFrame& created) {
        WritingSideOptions writing;
        writing.showPanel = true;
        writing.unattended = true;
        attachWritingSide(created, writing);
    };
    QVERIFY(startProgram(options));
    // Qt holds back accessibility updates while no assistive tool is active, so the test switches
    // them on itself.
    QAccessible::setActive(true);

    NewStoryAnswers answers;
    QVERIFY(GbkCodec::fromUtf8("无障碍", answers.title));
    QVERIFY(GbkCodec::fromUtf8("长安", answers.place));
    QVERIFY(GbkCodec::fromUtf8("李白", answers.lead));
    answers.parts = 2;
    answers.chaptersPerPart = 3;
    CStory story;
    NewStoryBuilder::Build(answers, story.Data());
    // The time line shows the people of custom events.
    EventFields event;
    QVERIFY(GbkCodec::fromUtf8("出发", event.name));
    event.place = answers.place;
    event.start = answers.start + 10;
    event.end = answers.start + 40;
    QCOMPARE(StoryModel(story.Data()).AddEvent(event), ModelResult::Ok);
    // The new event is taken to be the last one. Its member is written straight into the story
    // data, with the name of the first role so that the two match.
    StoryEvent& added = story.Data().events[story.Data().eventCount - 1];
    added.members[0] = story.Data().roles[0].name;
    added.memberCount = 1;
    const QString path = home.filePath("story.db");
    story.SetPath(path.toStdString());
    // The save needs the path set above and returns 0 when it worked. The panel then opens the
    // file by its path and does not depend on the local story, which ends with this method.
    QCOMPARE(story.SaveStory(), 0);
    QVERIFY(writingPanel()->openStory(path));
    // The refresh is only queued here; the next line runs the event loop until the frame's event
    // view is a CEventViewView.
    postMessage(frame, UM_COMPOSITE_REFRESH);
    QTRY_VERIFY(qobject_cast<CEventViewView*>(frame->GetEventView()));
}

void AccessibilityTest::cleanupTestCase()
{
    stopProgram();
}

void AccessibilityTest::everyFocusableControlHasAName()
{
    QStringList unnamed;
    QSet<QObject*> focusable;
    // Each page of the panel in turn, since the hidden ones are not in the tree.
    QTabBar* tabs = writingPanel()->findChild<QTabBar*>(QStringLiteral("tabs"));
    QVERIFY(tabs);
    for (int page = 0; page < tabs->count(); ++page) {
        tabs->setCurrentIndex(page);
        QCoreApplication::processEvents();
        walk(QAccessible::queryAccessibleInterface(frame), [&](QAccessibleInterface* item) {
            // Controls outside the tabs turn up again on every page; keying on the object checks
            // and counts them once.
            if (!item->state().focusable || focusable.contains(item->object()))
                return;
            focusable.insert(item->object());
            if (item->text(QAccessible::Name).trimmed().isEmpty())
                unnamed << describe(item);
        });
    }
    // Guards the check below, which would also pass on an empty walk: at least 61 distinct
    // controls must have been seen.
    QVERIFY(focusable.size() > 60);
    QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join('\n')));

    // A field's label is linked to it, as a screen reader expects.
    int linked = 0;
    for (QLabel* label : writingPanel()->findChildren<QLabel*>()) {
        if (label->buddy())
            ++linked;
    }
    QVERIFY2(linked >= 20, qPrintable(QString::number(linked)));
}

void AccessibilityTest::windowButtonsSayWhatTheyDo()
{
    BrowseToolBar* bar = frame->toolBar();
    const auto name = [bar](int id) {
        return QAccessible::queryAccessibleInterface(bar->button(id))->text(QAccessible::Name);
    };
    QCOMPARE(name(ID_WINDOW_CLOSE_BUTTON), QStringLiteral("关闭"));
    QCOMPARE(name(ID_WINDOW_MINIMIZE_BUTTON), QStringLiteral("最小化"));
    // The middle one says what a press does now.
    QCOMPARE(name(ID_WINDOW_MAXIMIZE_BUTTON),
        frame->isZoomed() ? QStringLiteral("还原") : QStringLiteral("最大化"));
    QCOMPARE(QAccessible::queryAccessibleInterface(bar->addressBox())->text(QAccessible::Name),
        QStringLiteral("地址栏"));
}

void AccessibilityTest::chaptersSayWhichPartTheyAreIn()
{
    QTreeWidget* tree = writingPanel()->tree();
    QAccessibleInterface* treeInterface = QAccessible::queryAccessibleInterface(tree);
    QCOMPARE(treeInterface->text(QAccessible::Name), QStringLiteral("作品结构"));
    // A part's chapters are made when it is first expanded.
    QCOMPARE(tree->topLevelItem(1)->childCount(), 0);
    tree->topLevelItem(1)->setExpanded(true);
    // Indexes count from 0, so this is the third chapter of the second part. Without the expansion
    // above there would be no such child.
    QTreeWidgetItem* chapter = tree->topLevelItem(1)->child(2);
    QVERIFY(chapter);
    const QModelIndex index = tree->indexFromItem(chapter);
    QCOMPARE(index.data(Qt::AccessibleDescriptionRole).toString(),
        QStringLiteral("%1 的第 3 章").arg(tree->topLevelItem(1)->text(0)));
    // The accessible cells carry it, once the tree has laid the new rows out.
    const auto found = [&] {
        // Each poll walks the tree afresh. Name and part must match on the same item, since a name
        // alone would not show where the chapter belongs.
        bool seen = false;
        walk(treeInterface, [&](QAccessibleInterface* item) {
            if (item->text(QAccessible::Name) == chapter->text(0)
                && item->text(QAccessible::Description).contains(tree->topLevelItem(1)->text(0)))
                seen = true;
        });
        return seen;
    };
    QTRY_VERIFY(found());
}

void AccessibilityTest::compositeViewShowsItsRowsAndBars()
{
    auto* view = qobject_cast<CEventViewView*>(frame->GetEventView());
    QVERIFY(view);
    // The view's parent is its MDI window. Showing that gives the view a size, and the rows and
    // bars can be checked only once the layout is filled.
    view->parentWidget()->showMaximized();
    QTRY_VERIFY(!view->currentLayout().isEmpty());
    QAccessibleInterface* timeline = QAccessible::queryAccessibleInterface(view);
    QCOMPARE(timeline->text(QAccessible::Name), QStringLiteral("综合视图"));
    QCOMPARE(timeline->childCount(), static_cast<int>(view->currentLayout().rows().size()));
    QAccessibleInterface* row = timeline->child(0);
    QCOMPARE(row->role(), QAccessible::Row);
    QCOMPARE(row->text(QAccessible::Name), QStringLiteral("李白"));
    QVERIFY2(row->text(QAccessible::Description).startsWith(QStringLiteral("人物，")),
        qPrintable(row->text(QAccessible::Description)));
    // Pointers are compared here, so parent(), child() and childAt() must hand back the same
    // interface object for the same row or bar each time.
    QCOMPARE(row->parent(), timeline);
    QCOMPARE(timeline->indexOfChild(row), 0);
    QVERIFY(row->childCount() >= 1);
    QAccessibleInterface* bar = row->child(0);
    QCOMPARE(bar->parent(), row);
    QVERIFY(!bar->text(QAccessible::Name).isEmpty());
    QVERIFY2(bar->text(QAccessible::Description).contains(QStringLiteral(" 至 ")),
        qPrintable(bar->text(QAccessible::Description)));
    // Both rect() and childAt() use screen coordinates, so the centre of a bar must lead back to
    // that bar. An empty rectangle would make that check meaningless.
    QVERIFY(!bar->rect().isEmpty());
    QCOMPARE(row->childAt(bar->rect().center().x(), bar->rect().center().y()), bar);
}

void AccessibilityTest::dockAndTabTextsAreChinese()
{
    QDockWidget* dock = frame->writingDock();
    QStringList names;
    for (QAbstractButton* button : dock->findChildren<QAbstractButton*>())
        names << QAccessible::queryAccessibleInterface(button)->text(QAccessible::Name);
    QVERIFY(!names.isEmpty());
    // An empty name passes here; only Latin letters fail, and the message then lists the names of
    // all the buttons.
    for (const QString& name : names)
        QVERIFY2(!name.contains(QRegularExpression("[A-Za-z]")), qPrintable(names.join(',')));
}

QTEST_MAIN(AccessibilityTest)
#include "test_accessibility.moc"
