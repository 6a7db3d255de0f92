// The window as a screen reader walks it: every control it can reach by keyboard has a name, and
// no name is one of Qt's English defaults.
#include "app/velmora/writingside.h"
#include "commands/commandids.h"
#include "eventview/cdiasetupview.h"
#include "panel/cdiaselect.h"
#include "panel/cdiastorynew.h"
#include "panel/cstorydiabar.h"
#include "panel/panelprompts.h"
#include "shell/browsetoolbar.h"
#include "shell/caboutdlg.h"
#include "shell/ccancelfulldialog.h"
#include "shell/cmainframe.h"
#include "shell/diaaddscj.h"
#include "shell/qttranslations.h"
#include "story/newstorybuilder.h"
#include "story/story.h"
#include "tests/common/accessiblewalk.h"
#include "tests/common/storytestutil.h"
#include "tests/panel/panelparts.h"
#include "tests/shell/shellfixture.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QDockWidget>
#include <QMdiSubWindow>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

#include <memory>
#include <vector>

class AccessibilityTest : public ShellTest {
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function, also when a QVERIFY has returned early, so the
    // program never runs on into the next test.
    void cleanup() { stopProgram(); }

    void everyFocusableControlHasAChineseName();
    void everyDialogNamesItsControls();

private:
    QString writeStory();
};

// Saves a small story in the fixture's home folder and returns its path, or an empty string when
// SaveStory() reports anything but 0.
QString AccessibilityTest::writeStory()
{
    NewStoryAnswers answers;
    answers.title = G("山河");
    answers.place = G("青城");
    answers.lead = G("林风");
    answers.parts = 2;
    answers.chaptersPerPart = 3;
    CStory story;
    NewStoryBuilder::Build(answers, story.Data());
    // An event of the protagonist, so that the composite view has a row and a bar.
    StoryData& data = story.Data();
    // Appends by taking the slot at the old count; the reference stays good while the fields are
    // filled in.
    StoryEvent& meeting = data.events[data.eventCount++];
    meeting.kind = kEventCustom;
    meeting.name.assign(G("会盟"));
    meeting.span.Format(answers.start, answers.start + 10.0);
    // The member is matched by name, so it has to be the same text as the lead that the builder
    // was given.
    meeting.members[meeting.memberCount++].assign(answers.lead);
    const QString path = home.filePath(QStringLiteral("story.db"));
    story.SetPath(path.toStdString());
    return story.SaveStory() == 0 ? path : QString();
}

void AccessibilityTest::everyFocusableControlHasAChineseName()
{
    CStoryDiaBar* writing = nullptr;
    ShellFixture::Options options;
    // The callback sets writing while startProgram() runs; the local must therefore outlive that
    // call, and it is checked only afterwards.
    options.writingSide = [&writing](CMainFrame& created) {
        attachWritingSide(created, WritingSideOptions());
        writing = created.findChild<CStoryDiaBar*>();
    };
    // Comes before the window is built, because widgets pick up many of Qt's own texts when they
    // are created.
    QtTranslations::install();
    QVERIFY(startProgram(options));
    QVERIFY(writing);
    const QString path = writeStory();
    QVERIFY(!path.isEmpty());
    QVERIFY(writing->openStory(path));
    frame->setPanelVisible(true);
    // Opens the collapsed branches so that the rows below them are on view for the walk too.
    treeOf(writing)->expandAll();
    // The composite view comes up as an MDI child when the panel asks for a refresh.
    QVERIFY(QTest::qWaitFor([this] { return frame->GetEventView() != nullptr; }, loadTimeout));
    // A floating panel shows the dock's own title buttons.
    frame->writingDock()->setFloating(true);
    // Lets the events queued by the change to a floating window run before the names are read.
    QCoreApplication::processEvents();

    QAccessibleInterface* composite = QAccessible::queryAccessibleInterface(frame->GetEventView());
    // The count is checked first because child(0) gives a null pointer when there is no child.
    QVERIFY(composite && composite->childCount() > 0);
    // The view's first child is the row of a person, named by its kind and the person's name; the
    // row's first child is the bar of the event saved in writeStory().
    QCOMPARE(composite->child(0)->text(QAccessible::Name), QStringLiteral("人物 林风"));
    QCOMPARE(composite->child(0)->child(0)->text(QAccessible::Name), QStringLiteral("会盟"));

    AccessibleWalk finding;
    // From the application: a floating panel is a window of its own.
    finding.walk(QAccessible::queryAccessibleInterface(qApp));
    // Guards the two checks below: a walk that reached next to nothing would also leave both lists
    // empty.
    QVERIFY2(finding.focusable > 40, qPrintable(QString::number(finding.focusable)));
    QVERIFY2(finding.unnamed.isEmpty(), qPrintable(finding.unnamed.join(QLatin1Char('\n'))));
    QVERIFY2(finding.english.isEmpty(), qPrintable(finding.english.join(QLatin1Char('\n'))));

    // The window buttons show glyphs; they are read by what they do.
    auto* toolBar = frame->findChild<BrowseToolBar*>();
    QVERIFY(toolBar);
    const auto spoken = [toolBar](int id) {
        return QAccessible::queryAccessibleInterface(toolBar->button(id))->text(QAccessible::Name);
    };
    QCOMPARE(spoken(ID_WINDOW_CLOSE_BUTTON), QStringLiteral("关闭"));
    QCOMPARE(spoken(ID_WINDOW_MINIMIZE_BUTTON), QStringLiteral("最小化"));
    // This button has two names: on a maximized window it restores, otherwise it maximizes.
    QCOMPARE(spoken(ID_WINDOW_MAXIMIZE_BUTTON),
        frame->isZoomed() ? QStringLiteral("还原") : QStringLiteral("最大化"));
}

void AccessibilityTest::everyDialogNamesItsControls()
{
    QtTranslations::install();
    // Declared before dialogs and so destroyed after them, which keeps it alive for as long as the
    // dialog that was given it.
    PanelPrompts prompts;
    const QStringList names { QStringLiteral("青城"), QStringLiteral("白城") };
    std::vector<std::unique_ptr<QWidget>> dialogs;
    dialogs.push_back(std::make_unique<CDiaStoryNew>(prompts));
    // One dialog class serves three kinds, so each kind is built and walked as a dialog of its
    // own.
    for (const char* kind : { "space", "role", "group" })
        dialogs.push_back(std::make_unique<CDiaSelect>(QString::fromLatin1(kind), names));
    dialogs.push_back(std::make_unique<CDiaSetupView>(nullptr));
    dialogs.push_back(std::make_unique<DiaAddScj>(QStringLiteral("起始页")));
    dialogs.push_back(std::make_unique<CAboutDlg>());
    dialogs.push_back(std::make_unique<CCancelFullDialog>());
    for (const auto& dialog : dialogs) {
        // show() returns at once, where exec() would wait for somebody to close the dialog.
        dialog->show();
        // A new walk for each dialog: with a shared one, the controls of an earlier dialog would
        // satisfy the count for a later one that has none.
        AccessibleWalk finding;
        finding.walk(dialog.get());
        // Names the dialog in the message when the walk finds no focusable control in it.
        const char* which = dialog->metaObject()->className();
        QVERIFY2(finding.focusable > 0, which);
        QVERIFY2(finding.unnamed.isEmpty(), qPrintable(finding.unnamed.join(QLatin1Char('\n'))));
        QVERIFY2(finding.english.isEmpty(), qPrintable(finding.english.join(QLatin1Char('\n'))));
    }
}

QTEST_MAIN(AccessibilityTest)
#include "test_accessibility.moc"
