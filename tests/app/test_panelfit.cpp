// The writing panel in the smallest window: at 800 x 600 every page shows all its fields and
// buttons in the panel's part of the window, without scrolling, and the window area above stays
// usable.
#include "app/velmora/writingside.h"
#include "panel/cstorydiabar.h"
#include "panel/findbar.h"
#include "shell/cmainframe.h"
#include "story/newstorybuilder.h"
#include "story/story.h"
#include "tests/common/storytestutil.h"
#include "tests/panel/panelparts.h"
#include "tests/shell/shellfixture.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QDockWidget>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>

class PanelFitTest : public ShellTest {
    Q_OBJECT

private slots:
    // Runs even when a check has ended the test function early.
    void cleanup() { stopProgram(); }

    void everyPageFitsTheSmallestWindow();

private:
    QString writeStory();
};

// Returns the path of the saved story, or an empty string when saving failed. Two parts of three
// chapters give the pages something to show.
QString PanelFitTest::writeStory()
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

namespace {

// Labels and plain containers don't count. QPlainTextEdit is listed beside QTextEdit because
// neither class derives from the other.
bool isControl(const QWidget* widget)
{
    return qobject_cast<const QAbstractButton*>(widget) || qobject_cast<const QLineEdit*>(widget)
        || qobject_cast<const QComboBox*>(widget) || qobject_cast<const QAbstractSpinBox*>(widget)
        || qobject_cast<const QAbstractItemView*>(widget)
        || qobject_cast<const QPlainTextEdit*>(widget) || qobject_cast<const QTextEdit*>(widget);
}

// Builds the text for a failure message: the class, then the accessible name or, without one, the
// object name, and for a button also its caption.
QString describe(const QWidget* widget)
{
    QString name = widget->accessibleName();
    if (name.isEmpty())
        name = widget->objectName();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
        name += QLatin1Char(' ') + button->text();
    return QStringLiteral("%1 \"%2\"")
        .arg(QString::fromLatin1(widget->metaObject()->className()), name);
}

} // namespace

void PanelFitTest::everyPageFitsTheSmallestWindow()
{
    CStoryDiaBar* writing = nullptr;
    ShellFixture::Options options;
    // writing is filled in during startProgram(), hence the check after that call.
    options.writingSide = [&writing](CMainFrame& created) {
        attachWritingSide(created, WritingSideOptions());
        writing = created.findChild<CStoryDiaBar*>();
    };
    QVERIFY(startProgram(options));
    QVERIFY(writing);
    // The size follows from the 800 x 600 screen set up in main(); the measurements below would
    // prove nothing in a larger window.
    QCOMPARE(frame->size(), QSize(800, 600));
    const QString path = writeStory();
    QVERIFY(!path.isEmpty());
    QVERIFY(writing->openStory(path));
    frame->setPanelVisible(true);
    QTRY_VERIFY(frame->writingDock()->isVisible());
    // The editor with everything it can show under and above it.
    limitLabelOf(writing)->setText(QStringLiteral("还可输入 10 字"));
    limitLabelOf(writing)->show();
    const QList<FindBar*> findBars = writing->findChildren<FindBar*>();
    // Checked before first(), which must not be called on an empty list.
    QCOMPARE(findBars.size(), 1);
    findBars.first()->activate();
    // Gives the layout time to make room for the label and the find bar before anything is
    // measured.
    QTest::qWait(200);
    auto* scroller = qobject_cast<QScrollArea*>(frame->writingDock()->widget());
    QVERIFY(scroller);
    // The viewport is the part of the panel that can be seen without scrolling, so positions are
    // measured against it.
    QWidget* viewport = scroller->viewport();
    QVERIFY2(
        frame->mdiArea()->height() >= 200, qPrintable(QString::number(frame->mdiArea()->height())));
    for (int tab = 0; tab < tabsOf(writing)->count(); ++tab) {
        tabsOf(writing)->setCurrentIndex(tab);
        // A page gets its final layout once it is shown, so pending events run before its controls
        // are measured.
        QCoreApplication::processEvents();
        const QString page = tabsOf(writing)->tabText(tab);
        QStringList outside;
        for (QWidget* widget : writing->findChildren<QWidget*>()) {
            // Controls on the other tabs are not visible and drop out here, so each pass judges
            // the current page and whatever stands outside the tabs.
            if (!widget->isVisible() || !isControl(widget))
                continue;
            // The rectangle is in viewport coordinates. In a viewport 200 high, a control at y 180
            // with height 26 covers rows 180 to 205 and counts as outside.
            const QRect shown(widget->mapTo(viewport, QPoint(0, 0)), widget->size());
            // Squeezed below a line it would be there but of no use.
            if (!viewport->rect().contains(shown) || widget->height() < 16)
                outside << describe(widget) + QStringLiteral(" at ")
                        + QStringLiteral("%1,%2 %3x%4")
                              .arg(shown.x())
                              .arg(shown.y())
                              .arg(shown.width())
                              .arg(shown.height());
        }
        // Checked after the loop, so that one failure lists every misplaced control of the page.
        QVERIFY2(outside.isEmpty(),
            qPrintable(page + QLatin1Char('\n') + outside.join(QLatin1Char('\n'))));
        // A maximum of 0 means there is nothing to scroll, which also covers labels and margins
        // that isControl() leaves out.
        QCOMPARE(scroller->verticalScrollBar()->maximum(), 0);
        QCOMPARE(scroller->horizontalScrollBar()->maximum(), 0);
    }

    // A panel left taller in a bigger window comes back at 800 x 600 without squeezing the
    // window area above it.
    frame->resize(800, 1000);
    QTest::qWait(100);
    // With Qt::Vertical the 700 is a height, which only the window of 1000 has room for.
    frame->resizeDocks({ frame->writingDock() }, { 700 }, Qt::Vertical);
    QTest::qWait(100);
    // The order matters: the panel is hidden while the window shrinks, so it has to be fitted anew
    // when it is shown again.
    frame->setPanelVisible(false);
    frame->resize(800, 600);
    QTest::qWait(100);
    frame->setPanelVisible(true);
    QTest::qWait(200);
    // A panel that insisted on its old height could push the window beyond 800 x 600; the size is
    // checked before the area above the panel.
    QCOMPARE(frame->size(), QSize(800, 600));
    QVERIFY2(
        frame->mdiArea()->height() >= 200, qPrintable(QString::number(frame->mdiArea()->height())));
}

// The smallest screen the window is made for, as the offscreen platform's only screen.
int main(int argc, char** argv)
{
    // Lives until main() returns, so the screen description exists for the whole run.
    QTemporaryDir screens;
    QFile config(screens.filePath(QStringLiteral("screens.json")));
    if (!screens.isValid() || !config.open(QIODevice::WriteOnly))
        return 1;
    config.write(R"({"screens": [{"name": "screen", "x": 0, "y": 0, "width": 800, )"
                 R"("height": 600, "logicalDpi": 96}]})");
    // Closing writes out the buffered text, which must be in the file before the platform plugin
    // reads it.
    config.close();
    // Must precede QApplication, whose constructor loads the platform plugin; this is why the test
    // has its own main() instead of QTEST_MAIN.
    qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + QFile::encodeName(config.fileName()));
    QApplication application(argc, argv);
    PanelFitTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}
#include "test_panelfit.moc"
