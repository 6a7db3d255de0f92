// The window as a screen reader walks it: every control it can reach by keyboard has a name, and
// no name is one of Qt's English defaults.
#include "app/velmora/writingside.h"
#include "commands/apptitle.h"
#include "commands/commandids.h"
#include "panel/cstorydiabar.h"
#include "shell/browsetoolbar.h"
#include "shell/cmainframe.h"
#include "shell/qttranslations.h"
#include "story/newstorybuilder.h"
#include "story/story.h"
#include "tests/common/storytestutil.h"
#include "tests/shell/shellfixture.h"

#include <QAccessible>
#include <QAccessibleInterface>
#include <QApplication>
#include <QDockWidget>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QTest>
#include <QToolButton>
#include <QTreeWidget>

class AccessibilityTest : public ShellTest {
    Q_OBJECT

private slots:
    void cleanup() { stopProgram(); }

    void everyFocusableControlHasAChineseName();

private:
    struct Finding {
        QStringList unnamed;
        QStringList english;
        int focusable = 0;
    };
    static void walk(QAccessibleInterface* node, const QString& path, Finding& finding, int depth);
    QString writeStory();
};

namespace {

QString describe(QAccessibleInterface* node)
{
    QObject* object = node->object();
    QString what = QString::number(int(node->role()), 16);
    if (object)
        what += QStringLiteral(" %1 '%2'")
                    .arg(QString::fromLatin1(object->metaObject()->className()))
                    .arg(object->objectName());
    return what;
}

// A word of Latin letters, as Qt's untranslated defaults are ("Close", "Scroll Left"); the
// program's own name is one.
bool soundsEnglish(QString text)
{
    static const QRegularExpression word(QStringLiteral("[A-Za-z]{3,}"));
    return word.match(text.remove(appTitle())).hasMatch();
}

} // namespace

void AccessibilityTest::walk(
    QAccessibleInterface* node, const QString& path, Finding& finding, int depth)
{
    if (!node || !node->isValid() || depth > 40)
        return;
    const QString here = path + QStringLiteral(" > ") + describe(node);
    const QString name = node->text(QAccessible::Name);
    if (qEnvironmentVariableIsSet("VELMORA_DUMP_ACCESSIBLE"))
        qInfo("%s: %s", qPrintable(here), qPrintable(name));
    if (node->state().focusable) {
        ++finding.focusable;
        if (name.trimmed().isEmpty())
            finding.unnamed << here;
    }
    // The application's own name and windows nobody can see are not read out.
    const bool heard = node->role() != QAccessible::Application && !node->state().invisible;
    for (const QString& text : { name, node->text(QAccessible::Description) }) {
        if (heard && soundsEnglish(text))
            finding.english << here + QStringLiteral(": ") + text;
    }
    // What a page shows is the page's own business.
    if (node->role() == QAccessible::WebDocument)
        return;
    for (int i = 0; i < node->childCount(); ++i)
        walk(node->child(i), here, finding, depth + 1);
}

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
    const QString path = home.filePath(QStringLiteral("story.db"));
    story.SetPath(path.toStdString());
    return story.SaveStory() == 0 ? path : QString();
}

void AccessibilityTest::everyFocusableControlHasAChineseName()
{
    CStoryDiaBar* writing = nullptr;
    ShellFixture::Options options;
    options.writingSide = [&writing](CMainFrame& created) {
        attachWritingSide(created, WritingSideOptions());
        writing = created.findChild<CStoryDiaBar*>();
    };
    QtTranslations::install();
    QVERIFY(startProgram(options));
    QVERIFY(writing);
    const QString path = writeStory();
    QVERIFY(!path.isEmpty());
    QVERIFY(writing->openStory(path));
    frame->setPanelVisible(true);
    writing->tree()->expandAll();
    // The composite view comes up as an MDI child when the panel asks for a refresh.
    QVERIFY(QTest::qWaitFor([this] { return frame->GetEventView() != nullptr; }, loadTimeout));
    // A floating panel shows the dock's own title buttons.
    frame->writingDock()->setFloating(true);
    QCoreApplication::processEvents();

    Finding finding;
    // From the application: a floating panel is a window of its own.
    walk(QAccessible::queryAccessibleInterface(qApp), QString(), finding, 0);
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
    QCOMPARE(spoken(ID_WINDOW_MAXIMIZE_BUTTON),
        frame->isZoomed() ? QStringLiteral("还原") : QStringLiteral("最大化"));
}

QTEST_MAIN(AccessibilityTest)
#include "test_accessibility.moc"
