#include "panelfixture.h"

#include "panel/cdiaimport.h"
#include "panel/findresultsmodel.h"
#include "panel/gbktext.h"
#include "panel/replacepreview.h"
#include "panel/storyfindpanel.h"
#include "panel/storysteprunner.h"
#include "panel/syncactions.h"
#include "panel/versionactions.h"
#include "panel/writingtools.h"

#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace {

// Long steps over a big story: the window answers while they run, shows how far they got, and
// a cancel leaves every chapter as it was.
class LongStepsTest : public PanelTest {
protected:
    WritingTools& tools() { return *writingToolsOf(panel); }

    // The runner of the panel's own long steps (formatting, import, backup); null when none.
    StoryStepRunner* panelRunner()
    {
        for (StoryStepRunner* candidate : panel->findChildren<StoryStepRunner*>()) {
            if (candidate->parent() == panel.get())
                return candidate;
        }
        return nullptr;
    }

    // parts × chapters, each chapter holding hitsPerChapter times "林风来了。".
    void createSerial(int parts, int chapters, int hitsPerChapter)
    {
        createStory(file("serial.db"), [parts, chapters](CDiaStoryNew& dialog) {
            setText(dialog.workEdit(), QStringLiteral("长篇"));
            setText(dialog.leadEdit(), QStringLiteral("主角"));
            setText(dialog.partsEdit(), QString::number(parts));
            setText(dialog.chaptersEdit(), QString::number(chapters));
        });
        ASSERT_EQ(panel->data().partCount, parts);
        ASSERT_EQ(panel->data().parts[parts - 1].chapterCount, chapters);
        CStory& story = panel->story();
        // The flags first, in one save of the block; then each text alone, with one checkpoint
        // for the whole fixture instead of one per chapter.
        for (int p = 0; p < parts; ++p) {
            for (int c = 0; c < chapters; ++c)
                panel->data().parts[p].chapters[c].hasText = 1;
        }
        ASSERT_EQ(story.SaveStory(), 0);
        story.SetCheckpointAfterSave(false);
        for (int p = 0; p < parts; ++p) {
            for (int c = 0; c < chapters; ++c) {
                std::string text = GbkText::encode(QStringLiteral("第%1章。").arg(c)).value();
                for (int i = 0; i < hitsPerChapter; ++i)
                    text += GbkText::encode(QStringLiteral("林风来了。\r\n")).value();
                ASSERT_EQ(
                    story.SaveChapterText(panel->data().parts[p].chapters[c].key.view(), text), 0);
            }
        }
        story.SetCheckpointAfterSave(true);
        ASSERT_EQ(CStory::MakeFileWhole(story.Path()), 0);
    }

    QString stored(int part, int chapter)
    {
        std::string text;
        panel->story().LoadChapterText(panel->data().parts[part].chapters[chapter].key.str(), text);
        return GbkText::decodeLines(text);
    }

    int storedCount(const QString& word)
    {
        int count = 0;
        for (int p = 0; p < panel->data().partCount; ++p) {
            for (int c = 0; c < panel->data().parts[p].chapterCount; ++c)
                count += stored(p, c).count(word);
        }
        return count;
    }

    void acceptPreview()
    {
        prompts->dialogs.push_back([](QDialog&) { return int(QDialog::Accepted); });
    }

    StoryFindPanel* openFind(const QString& needle, const QString& replacement)
    {
        StoryFindPanel* find = tools().storyFind();
        find->activate(needle);
        setText(find->replaceEdit(), replacement);
        return find;
    }
};

// Watches the GUI thread while a step runs: a short timer that records how often it got its
// turn and the longest wait between two turns, and whether the progress dialog was up.
struct Heartbeat {
    QTimer timer;
    QElapsedTimer clock;
    int beats = 0;
    qint64 longestGap = 0;
    qint64 last = 0;
    bool progressShown = false;
    std::function<void()> onBeat;

    explicit Heartbeat(QWidget* window)
    {
        timer.setInterval(10);
        QObject::connect(&timer, &QTimer::timeout, [this, window] {
            const qint64 now = clock.elapsed();
            longestGap = std::max(longestGap, now - last);
            last = now;
            ++beats;
            auto* progress = window->findChild<QProgressDialog*>(QStringLiteral("stepProgress"));
            progressShown = progressShown || (progress && progress->isVisible());
            if (onBeat)
                onBeat();
        });
        clock.start();
        timer.start();
    }
};

TEST_F(LongStepsTest, ReplaceAndUndoOfAThousandChaptersKeepTheWindowAnswering)
{
    createSerial(8, 125, 10);
    select(chapterItem(3, 7));
    StoryFindPanel* find = openFind(QStringLiteral("林风"), QStringLiteral("林峰"));
    QSignalSpy progress(find->runner(), &StoryStepRunner::progressed);

    acceptPreview();
    {
        Heartbeat heart(panel.get());
        EXPECT_EQ(find->replaceAll(), 10000);
        // The window got its turn again and again while the chapters were written (the timer
        // fires only when the event loop runs), and the dialog showed how far it got.
        EXPECT_GT(heart.beats, 20);
        EXPECT_TRUE(heart.progressShown);
        std::printf("replace: %d turns of the GUI thread, longest wait %lld ms\n", heart.beats,
            static_cast<long long>(heart.longestGap));
    }
    EXPECT_GT(progress.count(), 20);
    EXPECT_EQ(progress.last().at(0).toInt(), 1000) << "every chapter written";
    EXPECT_EQ(storedCount(QStringLiteral("林风")), 0);
    EXPECT_EQ(stored(7, 124).count(QStringLiteral("林峰")), 10);
    EXPECT_EQ(editorOf(panel)->toPlainText().count(QStringLiteral("林峰")), 10)
        << "the open chapter shows its replaced text";

    progress.clear();
    {
        Heartbeat heart(panel.get());
        ASSERT_TRUE(find->undoReplace());
        EXPECT_GT(heart.beats, 20);
        std::printf("undo: %d turns of the GUI thread, longest wait %lld ms\n", heart.beats,
            static_cast<long long>(heart.longestGap));
    }
    EXPECT_GT(progress.count(), 20);
    EXPECT_EQ(storedCount(QStringLiteral("林峰")), 0);
    EXPECT_EQ(stored(5, 60).count(QStringLiteral("林风")), 10);
    EXPECT_FALSE(find->canUndo());
}

TEST_F(LongStepsTest, ACancelledReplaceLeavesEveryChapterAsItWas)
{
    createSerial(2, 60, 3);
    StoryFindPanel* find = openFind(QStringLiteral("林风"), QStringLiteral("林峰"));
    // Click 取消 once a good part of the chapters is written (the dialog shows at once here).
    find->runner()->setProgressDelay(0);
    int written = 0;
    QObject::connect(find->runner(), &StoryStepRunner::progressed, find, [&](int done, int total) {
        auto* dialog = panel->findChild<QProgressDialog*>(QStringLiteral("stepProgress"));
        if (written > 0 || done < 30 || done == total || !dialog || !dialog->isVisible()
            || dialog->labelText() != QStringLiteral("正在替换…"))
            return;
        auto* cancel = dialog->findChild<QPushButton*>();
        ASSERT_NE(cancel, nullptr);
        written = done;
        QTest::mouseClick(cancel, Qt::LeftButton);
    });
    // Closing the window meanwhile waits for the step: it would write a closed story.
    bool closed = true;
    QObject::connect(find->runner(), &StoryStepRunner::progressed, find, [&](int done, int) {
        if (done >= 10 && closed)
            closed = panel->close();
    });
    acceptPreview();
    EXPECT_EQ(find->replaceAll(), 0);
    EXPECT_FALSE(closed);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_GE(written, 30);
    EXPECT_EQ(storedCount(QStringLiteral("林峰")), 0);
    EXPECT_EQ(storedCount(QStringLiteral("林风")), 360);
    EXPECT_FALSE(find->canUndo());
    ASSERT_FALSE(prompts->messages.empty());
    EXPECT_EQ(prompts->messages.back(), QStringLiteral("替换已取消，没有替换任何内容"));
}

// The author opens a chapter the replace has not reached yet and types in it: the typed text is
// kept, that chapter is left alone and the author is told.
TEST_F(LongStepsTest, AChapterEditedDuringTheReplaceKeepsItsText)
{
    createSerial(2, 60, 3);
    StoryFindPanel* find = openFind(QStringLiteral("林风"), QStringLiteral("林峰"));
    bool typed = false;
    QObject::connect(find->runner(), &StoryStepRunner::progressed, find, [&](int done, int) {
        auto* dialog = panel->findChild<QProgressDialog*>(QStringLiteral("stepProgress"));
        if (typed || done < 5 || !dialog || dialog->labelText() != QStringLiteral("正在替换…"))
            return;
        typed = true;
        select(chapterItem(1, 50));
        editorOf(panel)->moveCursor(QTextCursor::End);
        typeText(editorOf(panel), QStringLiteral("补一句"));
    });
    acceptPreview();
    EXPECT_EQ(find->replaceAll(), 357);
    ASSERT_TRUE(typed);
    EXPECT_TRUE(stored(1, 50).endsWith(QStringLiteral("补一句")));
    EXPECT_EQ(stored(1, 50).count(QStringLiteral("林风")), 3);
    EXPECT_EQ(editorOf(panel)->toPlainText(), stored(1, 50));
    EXPECT_EQ(stored(1, 49).count(QStringLiteral("林峰")), 3);
    ASSERT_FALSE(prompts->messages.empty());
    EXPECT_EQ(
        prompts->messages.back(), QStringLiteral("有1个章节在查找后又修改过，没有替换其中的文字"));
}

// 一键排版 of the whole book walks the chapters in slices with a progress of its own; the chapter
// open in the editor shows its new text, and its editor text is what is stored.
TEST_F(LongStepsTest, FormattingTheWholeBookShowsProgressAndTheOpenChapter)
{
    createSerial(2, 60, 3);
    select(chapterItem(1, 10));
    StoryStepRunner* runner = panelRunner();
    ASSERT_NE(runner, nullptr);
    QSignalSpy progress(runner, &StoryStepRunner::progressed);
    versionsOf(panel)->formatStory();
    EXPECT_GT(progress.count(), 1);
    ASSERT_FALSE(prompts->questions.empty());
    EXPECT_EQ(prompts->questions.back(),
        QStringLiteral(
            "一键排版将改动120章。排版前的文字保存在各章的章节历史中，可以恢复。继续吗？"));
    EXPECT_TRUE(stored(0, 0).startsWith(QStringLiteral("　　第0章。")));
    EXPECT_TRUE(stored(1, 59).startsWith(QStringLiteral("　　第59章。")));
    EXPECT_EQ(editorOf(panel)->toPlainText(), stored(1, 10));
    EXPECT_TRUE(editorOf(panel)->toPlainText().startsWith(QStringLiteral("　　第10章。")));
}

// A backup copies and checks the whole file on a worker: the window answers meanwhile and the
// progress shows.
TEST_F(LongStepsTest, ABackupRunsWhileTheWindowAnswers)
{
    createSerial(2, 60, 2000);
    StoryStepRunner* runner = panelRunner();
    ASSERT_NE(runner, nullptr);
    runner->setProgressDelay(0);
    Heartbeat heart(panel.get());
    versionsOf(panel)->backupNow();
    ASSERT_FALSE(prompts->messages.empty());
    EXPECT_TRUE(prompts->messages.back().startsWith(QStringLiteral("已备份到")))
        << prompts->messages.back().toStdString();
    EXPECT_GT(heart.beats, 0) << "the event loop ran while the copy was made";
    EXPECT_TRUE(heart.progressShown);
}

// An import writes its chapters on a worker, in one transaction: the window answers meanwhile,
// and one the part cannot take leaves the story as it was, open again.
TEST_F(LongStepsTest, AnImportRunsOnAWorkerAndStoresAllOrNothing)
{
    createSerial(1, 2, 1);
    StoryStepRunner* runner = panelRunner();
    ASSERT_NE(runner, nullptr);
    runner->setProgressDelay(0);
    const auto import = [&](int chapters, int characters) {
        QFile manuscript(file(QStringLiteral("book%1.txt").arg(chapters)));
        EXPECT_TRUE(manuscript.open(QIODevice::WriteOnly));
        const QByteArray line = QString(characters, QChar(0x6797)).toUtf8() + "\n";
        for (int n = 1; n <= chapters; ++n)
            manuscript.write(QStringLiteral("第%1章 开端\n").arg(n).toUtf8() + line);
        manuscript.close();
        prompts->dialogs.push_back([&manuscript](QDialog& dialog) {
            auto& importDialog = dynamic_cast<CDiaImport&>(dialog);
            importDialog.setManuscript(manuscript.fileName());
            EXPECT_TRUE(importDialog.ready());
            return int(QDialog::Accepted);
        });
        versionsOf(panel)->importManuscript();
    };

    import(kMaxChapters, 1);
    ASSERT_FALSE(prompts->messages.empty());
    EXPECT_TRUE(prompts->messages.back().startsWith(QStringLiteral("导入失败：第 1 部只能再放")))
        << prompts->messages.back().toStdString();
    EXPECT_EQ(panel->data().parts[0].chapterCount, 2);
    EXPECT_EQ(panel->story().Path(), file("serial.db").toStdString()) << "open again";

    Heartbeat heart(panel.get());
    import(1000, 3000);
    EXPECT_EQ(prompts->messages.back(), QStringLiteral("已导入1000章"));
    EXPECT_GT(heart.beats, 0) << "the event loop ran while the chapters were stored";
    EXPECT_TRUE(heart.progressShown);
    ASSERT_EQ(panel->data().parts[0].chapterCount, 1002);
    EXPECT_EQ(stored(0, 1001), QString(3000, QChar(0x6797)));
    EXPECT_TRUE(panel->isEnabled());
}

// While a replace holds the story, an import or a sync is refused with a word, and the replace
// goes on to its end.
TEST_F(LongStepsTest, AnImportOrASyncWaitsForTheReplace)
{
    createSerial(2, 60, 3);
    StoryFindPanel* find = openFind(QStringLiteral("林风"), QStringLiteral("林峰"));
    bool asked = false;
    QObject::connect(find->runner(), &StoryStepRunner::progressed, find, [&](int done, int) {
        if (asked || done < 10)
            return;
        asked = true;
        versionsOf(panel)->importManuscript();
        panelparts::find<SyncActions>(panel, "sync")->syncNow();
    });
    acceptPreview();
    EXPECT_EQ(find->replaceAll(), 360);
    EXPECT_TRUE(asked);
    const auto said = [this](const QString& text) {
        return std::find(prompts->messages.begin(), prompts->messages.end(), text)
            != prompts->messages.end();
    };
    EXPECT_TRUE(said(QStringLiteral("正在进行其他操作，请等它完成后再导入")));
    EXPECT_TRUE(said(QStringLiteral("正在进行其他操作，请等它完成后再同步")));
    EXPECT_EQ(storedCount(QStringLiteral("林峰")), 360);
}

// Ten thousand changes open at once: a model with one row each, not a widget per row.
TEST_F(LongStepsTest, ThePreviewListsTenThousandChangesAndTellsWhatItLeavesAlone)
{
    createSerial(1, 100, 100);
    StoryFindPanel* find = openFind(QStringLiteral("主角"), QStringLiteral("配角"));
    int rows = -1;
    QString notice;
    prompts->dialogs.push_back([&](QDialog& dialog) {
        auto& preview = dynamic_cast<ReplacePreview&>(dialog);
        rows = preview.model()->rowCount();
        if (auto* label = preview.findChild<QLabel*>(QStringLiteral("notice")))
            notice = label->text();
        return int(QDialog::Rejected);
    });
    EXPECT_EQ(find->replaceAll(), 0);
    EXPECT_EQ(rows, -1) << "no chapter text holds 主角: nothing to preview";
    ASSERT_FALSE(prompts->messages.empty());
    EXPECT_TRUE(prompts->messages.back().startsWith(QStringLiteral("另有")))
        << prompts->messages.back().toStdString();

    find = openFind(QStringLiteral("林风"), QStringLiteral("林峰"));
    EXPECT_EQ(find->replaceAll(), 0);
    EXPECT_EQ(rows, 10000);
}

} // namespace
