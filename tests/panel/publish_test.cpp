/*
 * Drives the writing panel through its publishing features with real key presses and mouse clicks:
 * locked distraction-free writing, book export, the sensitive word check and manuscript import.
 * The fixture gives each test a small saved story, a user folder of its own and the first chapter
 * selected; its helpers then write text, open the focus window and set a lock. Modal dialogs are
 * answered by handlers queued in prompts->dialogs, which must be queued before the call that opens
 * the dialog and run in that order. The user folder variable and the daily goal are process-wide,
 * so the fixture puts them back after each test.
 */
#include "panelfixture.h"

#include "framework/config.h"
#include "panel/cdiaexportbook.h"
#include "panel/cdiaimport.h"
#include "panel/cfocuswriter.h"
#include "panel/core/docxwriter.h"
#include "panel/core/goallock.h"
#include "panel/publishactions.h"
#include "panel/storytree.h"
#include "panel/versionactions.h"
#include "panel/wordcheckdialog.h"
#include "tests/common/accessiblewalk.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextEdit>
#include <QTreeWidget>

namespace {

// The publishing side of the window: the goal lock, the export dialog's choices, the word check.
class PublishPanelTest : public PanelTest {
protected:
    // The base set-up comes first because file() resolves against the folder it makes. The
    // environment variable is redirected before the story is created, so word lists and remembered
    // export choices start out empty for each test.
    void SetUp() override
    {
        PanelTest::SetUp();
        m_savedHome = qgetenv("VELMORA_HOME");
        qputenv("VELMORA_HOME", file(QStringLiteral("home")).toLocal8Bit());
        QDir().mkpath(file(QStringLiteral("home")));
        createSmallStory(file("publish.db"));
        // The panel's editor works on the selected item, so this makes the first chapter the
        // target of writeAndSave and of the focus window.
        select(chapterItem(0, 0));
    }
    void TearDown() override
    {
        // Closed by the program, a locked window closes too.
        if (CFocusWriter* focus = versionsOf(panel)->focusWriter())
            focus->close();
        // The configuration is a singleton that outlives the panel. A goal left in it would enable
        // the goal lock in the test that expects the lock button to be disabled.
        Tovask::ConfigHolder::Instance().Set("/config/writing/dailygoal", "");
        qputenv("VELMORA_HOME", m_savedHome);
        // This destroys the panel, so it has to follow the lookup of the focus window above.
        PanelTest::TearDown();
    }
    void writeAndSave(const QString& text)
    {
        // With everything selected, the first typed character replaces the old text, so the
        // chapter ends up holding exactly the given text.
        editorOf(panel)->selectAll();
        typeText(editorOf(panel), text);
        panel->SaveAll();
        // Waits for the save to end, so later steps work from a story that is already stored.
        panel->session().finishSaves();
    }
    // Enters distraction-free writing from the editor, as F11 does, with its window active.
    CFocusWriter* enterFocus()
    {
        editorOf(panel)->setFocus();
        QTest::keyClick(editorOf(panel), Qt::Key_F11);
        CFocusWriter* focus = versionsOf(panel)->focusWriter();
        // A null window is handed back as it is, for the caller to assert on.
        if (focus) {
            QApplication::setActiveWindow(focus);
            focus->editor()->setFocus();
            // Typing then appends to the chapter instead of landing before its existing text.
            focus->editor()->moveCursor(QTextCursor::End);
        }
        return focus;
    }
    static QWidget* focused()
    {
        // Keys go to whatever really has the focus, so a test that types through this also checks
        // that the window put the focus in the right place.
        QWidget* widget = QApplication::focusWidget();
        EXPECT_NE(widget, nullptr);
        return widget;
    }
    // Chooses the lock's kind and amount with the keyboard and clicks the lock button.
    void lockWith(CFocusWriter* focus, int kindIndex, int amount)
    {
        auto* kind = focus->findChild<QComboBox*>(QStringLiteral("lockKind"));
        kind->setFocus();
        // Down only moves forward, so kindIndex must not lie before the current entry. The tests
        // use 0 for today's goal, 1 for characters and 2 for minutes.
        while (kind->currentIndex() < kindIndex)
            QTest::keyClick(focused(), Qt::Key_Down);
        // An amount of 0 leaves the spin box alone, as today's goal takes its figure from the
        // configuration.
        if (amount > 0) {
            auto* spin = focus->findChild<QSpinBox*>(QStringLiteral("lockAmount"));
            spin->setFocus();
            spin->selectAll();
            QTest::keyClicks(focused(), QString::number(amount));
        }
        auto* button = focus->findChild<QPushButton*>(QStringLiteral("lockButton"));
        // A failed assertion here leaves only this helper, not the test, which is why callers
        // assert locked() afterwards.
        ASSERT_TRUE(button->isEnabled());
        QTest::mouseClick(button, Qt::LeftButton);
    }
    QByteArray m_savedHome;
};

TEST_F(PublishPanelTest, GoalLockRefusesEscapeUntilTheCharactersAreWritten)
{
    writeAndSave(QStringLiteral("开头"));
    CFocusWriter* focus = enterFocus();
    ASSERT_NE(focus, nullptr);
    // The two characters already in the chapter do not count towards this kind of lock: all 3 are
    // still missing right after locking.
    lockWith(focus, 1, 3);
    ASSERT_TRUE(focus->locked());
    EXPECT_EQ(focused(), focus->editor()) << "the writer goes on typing at once";
    EXPECT_TRUE(focus->countLabel()->text().contains(QStringLiteral("还差3字")))
        << focus->countLabel()->text().toStdString();
    for (const Qt::Key key : { Qt::Key_Escape, Qt::Key_F11 })
        QTest::keyClick(focused(), key);
    ASSERT_EQ(versionsOf(panel)->focusWriter(), focus) << "Escape and F11 do nothing";
    EXPECT_TRUE(focus->isVisible());

    typeText(focused(), QStringLiteral("两字"));
    // Brings the count up to date with the text just typed, before the label is read: 2 of 3
    // written, 1 to go.
    focus->updateCount();
    EXPECT_TRUE(focus->countLabel()->text().contains(QStringLiteral("已写2字，还差1字")))
        << focus->countLabel()->text().toStdString();
    // An autosave hands the text to the story and keeps the lock.
    focus->saveNow();
    panel->session().finishSaves();
    EXPECT_EQ(editorOf(panel)->toPlainText(), QStringLiteral("开头两字"));
    EXPECT_TRUE(focus->locked());
    QTest::keyClick(focused(), Qt::Key_Escape);
    ASSERT_EQ(versionsOf(panel)->focusWriter(), focus);

    // The third character reaches the goal, 2 + 1 = 3. The window stays open, and the same Escape
    // that was refused before now closes it.
    typeText(focused(), QStringLiteral("完"));
    focus->updateCount();
    EXPECT_FALSE(focus->locked()) << "the goal is reached";
    QTest::keyClick(focused(), Qt::Key_Escape);
    EXPECT_EQ(versionsOf(panel)->focusWriter(), nullptr);
    EXPECT_EQ(editorOf(panel)->toPlainText(), QStringLiteral("开头两字完"));
}

TEST_F(PublishPanelTest, TodaysGoalLockLetsTheTypedPhraseOut)
{
    // Unlike the character lock, today's goal counts what was written before locking: 10 less the
    // 2 characters of the chapter leaves 8.
    Tovask::ConfigHolder::Instance().Set("/config/writing/dailygoal", "10");
    writeAndSave(QStringLiteral("开头"));
    CFocusWriter* focus = enterFocus();
    ASSERT_NE(focus, nullptr);
    lockWith(focus, 0, 0);
    ASSERT_TRUE(focus->locked());
    EXPECT_TRUE(focus->countLabel()->text().contains(QStringLiteral("还差8字")))
        << focus->countLabel()->text().toStdString();

    auto* exit = focus->findChild<QLineEdit*>(QStringLiteral("lockExit"));
    ASSERT_TRUE(exit->isVisible());
    EXPECT_TRUE(exit->placeholderText().contains(QString::fromUtf8(GoalLock::ExitPhrase())));
    exit->setFocus();
    typeText(focused(), QStringLiteral("我要走"));
    QTest::keyClick(focused(), Qt::Key_Escape);
    EXPECT_TRUE(focus->locked()) << "a wrong phrase and Escape keep the lock";
    // Selecting first replaces the wrong phrase; otherwise the right one would be appended to it
    // and not match.
    exit->selectAll();
    typeText(focused(), QString::fromUtf8(GoalLock::ExitPhrase()));
    // Typing the phrase is enough, with no Return, although the goal is still 8 characters short.
    // The chapter text checked below shows that none of the phrase went into the manuscript.
    EXPECT_FALSE(focus->locked());
    QTest::keyClick(focused(), Qt::Key_Escape);
    EXPECT_EQ(versionsOf(panel)->focusWriter(), nullptr);
    EXPECT_EQ(editorOf(panel)->toPlainText(), QStringLiteral("开头"));
}

TEST_F(PublishPanelTest, MinutesLockCountsDownAndTheGoalNeedsAGoalSet)
{
    CFocusWriter* focus = enterFocus();
    ASSERT_NE(focus, nullptr);
    auto* button = focus->findChild<QPushButton*>(QStringLiteral("lockButton"));
    EXPECT_FALSE(button->isEnabled()) << "no daily goal set: today's goal cannot lock";
    lockWith(focus, 2, 25);
    ASSERT_TRUE(focus->locked());
    EXPECT_TRUE(focus->countLabel()->text().contains(QStringLiteral("还剩2"))) // 24:59 or 25:00
        << focus->countLabel()->text().toStdString();
    QTest::keyClick(focused(), Qt::Key_Escape);
    // The test ends with the lock still on, so TearDown has to close the window from the program.
    EXPECT_EQ(versionsOf(panel)->focusWriter(), focus);
}

TEST_F(PublishPanelTest, ExportDialogOffersVariantsAndWordAndRemembersAuthorPerStory)
{
    writeAndSave(QStringLiteral("吃面条，里面。"));
    prompts->folder = file(QStringLiteral("out"));
    QDir().mkpath(prompts->folder);
    const QString cover = file(QStringLiteral("cover.png"));
    {
        // The inner scope closes the file, so its bytes are on disk before the export looks for
        // the cover.
        QFile png(cover);
        ASSERT_TRUE(png.open(QIODevice::WriteOnly));
        // The length is passed explicitly because the data holds zero bytes, where a plain C
        // string would end. The literal is split after some hex escapes because a following letter
        // such as c or B would be read as part of the escape.
        png.write(QByteArray("\x89PNG\r\n\x1A\n\0\0\0\rIHDR\0\0\0\x01\0\0\0\x01\x08\x06"
                             "\0\0\0\x1F\x15\xC4\x89\0\0\0\rIDATx\x9C"
                             "c\0\x01\0\0\x05\0\x01\r\n-\xB4\0\0\0\0IEND\xAE"
                             "B`\x82",
            67));
    }
    prompts->dialogs.push_back([&](QDialog& dialog) {
        auto& choices = dynamic_cast<CDiaExportBook&>(dialog);
        choices.kindBox()->setCurrentIndex(CDiaExportBook::BookEpub);
        choices.scriptBox()->setCurrentText(QStringLiteral("转为繁体字（台湾）"));
        setText(
            dialog.findChild<QLineEdit*>(QStringLiteral("exportAuthor")), QStringLiteral("某作者"));
        setText(dialog.findChild<QLineEdit*>(QStringLiteral("exportCover")), cover);
        EXPECT_EQ(choices.options().variant, ChineseConverter::Variant::Taiwan);
        dialog.accept();
        return int(QDialog::Accepted);
    });
    versionsOf(panel)->exportBook();
    // The book is named after the work title given when the story was created.
    ASSERT_FALSE(prompts->messages.empty());
    EXPECT_TRUE(prompts->messages.back().contains(QStringLiteral("山河.epub")))
        << prompts->messages.back().toStdString();

    // The next export of this story starts from those answers; a Word book takes the variant.
    prompts->dialogs.push_back([&](QDialog& dialog) {
        auto& choices = dynamic_cast<CDiaExportBook&>(dialog);
        EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("exportAuthor"))->text(),
            QStringLiteral("某作者"));
        EXPECT_EQ(dialog.findChild<QLineEdit*>(QStringLiteral("exportCover"))->text(), cover);
        EXPECT_EQ(choices.scriptBox()->currentText(), QStringLiteral("转为繁体字（台湾）"));
        choices.kindBox()->setCurrentIndex(CDiaExportBook::BookDocx);
        EXPECT_FALSE(dialog.findChild<QLineEdit*>(QStringLiteral("exportAuthor"))->isEnabled());
        dialog.accept();
        return int(QDialog::Accepted);
    });
    versionsOf(panel)->exportBook();
    EXPECT_TRUE(QFile::exists(file(QStringLiteral("out/山河.docx"))))
        << (prompts->messages.empty() ? std::string() : prompts->messages.back().toStdString());
    // Two exports of one story leave a single file, so the second does not add another.
    EXPECT_TRUE(QDir(file(QStringLiteral("home/publish"))).entryList(QDir::Files).size() == 1)
        << "remembered in the user folder, beside no story";
}

TEST_F(PublishPanelTest, WordCheckListsHitsOpensThemAndMarksThemUntilTheTextChanges)
{
    // A result of -1 means that no check could be made, as distinct from 0 hits; the message names
    // the file to supply.
    EXPECT_EQ(versionsOf(panel)->publish()->checkStory(), -1) << "no list yet";
    ASSERT_FALSE(prompts->messages.empty());
    EXPECT_TRUE(prompts->messages.back().contains(QStringLiteral("words.txt")));
    {
        QFile list(file(QStringLiteral("home/words.txt")));
        ASSERT_TRUE(list.open(QIODevice::WriteOnly));
        list.write(QStringLiteral("# 示例\n面条\n里面\n").toUtf8());
    }
    // The second chapter is filled first so that the first one is selected again, with its text in
    // the editor, when the chapter check runs.
    select(chapterItem(0, 1));
    writeAndSave(QStringLiteral("第二章里面"));
    select(chapterItem(0, 0));
    writeAndSave(QStringLiteral("吃面条，\n里面有面条。"));

    PublishActions* publish = versionsOf(panel)->publish();
    // The hits are 面条 on the first line, then 里面 and 面条 on the second. The marks follow text
    // order, so index 2 is the last 面条.
    ASSERT_EQ(publish->checkChapter(), 3);
    EXPECT_EQ(editorOf(panel)->extraSelections().size(), 3);
    EXPECT_EQ(editorOf(panel)->extraSelections()[2].cursor.selectedText(), QStringLiteral("面条"));

    // The second chapter adds one hit to the three, which makes it row 3 of the list.
    ASSERT_EQ(publish->checkStory(), 4);
    QTreeWidget* list = publish->hitsWindow()->list();
    ASSERT_TRUE(list->isVisible());
    EXPECT_EQ(list->topLevelItem(3)->text(0), QStringLiteral("第2章"));
    // Line and column count from 1: 第二章 takes columns 1 to 3, so 里面 starts at 4.
    EXPECT_EQ(list->topLevelItem(3)->text(1), QStringLiteral("1:4"));
    QTreeWidgetItem* hit = list->topLevelItem(3);
    // An item view receives mouse events through its viewport, and visualItemRect is in viewport
    // coordinates.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(hit).center());
    EXPECT_EQ(treeOf(panel)->currentItem(), chapterItem(0, 1));
    EXPECT_EQ(editorOf(panel)->textCursor().selectedText(), QStringLiteral("里面"));
    ASSERT_EQ(editorOf(panel)->extraSelections().size(), 1);

    editorOf(panel)->setFocus();
    // Opening the hit left its word selected. Moving to the end drops that selection, so typing
    // adds a character instead of overwriting the word, and the story still has 4 hits for the
    // check below.
    editorOf(panel)->moveCursor(QTextCursor::End);
    typeText(editorOf(panel), QStringLiteral("改"));
    EXPECT_TRUE(editorOf(panel)->extraSelections().isEmpty()) << "the text changed";

    // One click in the export dialog checks the book before it is written.
    prompts->dialogs.push_back([](QDialog& dialog) {
        auto* button = dialog.findChild<QPushButton*>(QStringLiteral("exportWordCheck"));
        QTest::mouseClick(button, Qt::LeftButton);
        EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("exportWordCheckResult"))->text(),
            QStringLiteral("发现4处敏感词"));
        return int(QDialog::Rejected);
    });
    versionsOf(panel)->exportBook();
    // An empty queue proves that the handler ran; without this, its expectations could be skipped
    // unnoticed.
    EXPECT_TRUE(prompts->dialogs.empty());
}

TEST_F(PublishPanelTest, ImportTakesAWordManuscriptIntoAPart)
{
    DocxWriter document;
    document.heading(1, "第一章 开端");
    document.paragraphs("　　正文。\n");
    document.heading(1, "第二章 发展");
    document.paragraphs("更多正文\n");
    std::string error;
    ASSERT_TRUE(document.write(file(QStringLiteral("book.docx")).toStdString(), error)) << error;
    prompts->dialogs.push_back([&](QDialog& dialog) {
        auto& import = dynamic_cast<CDiaImport&>(dialog);
        import.setManuscript(file(QStringLiteral("book.docx")));
        EXPECT_TRUE(import.ready());
        dialog.accept();
        return int(QDialog::Accepted);
    });
    versionsOf(panel)->importManuscript();
    // Each of the two headings becomes a chapter, added after the 3 that the second part already
    // has, at indexes 3 and 4.
    ASSERT_EQ(expandedPart(treeOf(panel), 1)->childCount(), 5);
    EXPECT_EQ(chapterItem(1, 4)->text(0), QStringLiteral("第二章 发展"));
    select(chapterItem(1, 3));
    // The full-width indent survives the import, while the line break that ended the paragraph
    // does not become an empty line.
    EXPECT_EQ(editorOf(panel)->toPlainText(), QStringLiteral("　　正文。"));
}

TEST_F(PublishPanelTest, EveryControlOfTheNewWindowsHasAName)
{
    CFocusWriter* focus = enterFocus();
    ASSERT_NE(focus, nullptr);
    CDiaExportBook exportDialog({ QStringLiteral("第1部") });
    WordCheckDialog hits;
    hits.setHits({}, QStringLiteral("全书"));
    for (QWidget* window : std::initializer_list<QWidget*> { focus, &exportDialog, &hits }) {
        window->show();
        // A fresh walk for each window keeps the unnamed controls of one out of the report on the
        // next.
        AccessibleWalk walk;
        walk.walk(window);
        // A combo box's pop-up list is Qt's own and named by its box.
        QStringList ours;
        for (const QString& control : walk.unnamed)
            if (!control.contains(QStringLiteral("QComboBoxListView")))
                ours << control;
        EXPECT_TRUE(ours.isEmpty()) << ours.join(QLatin1Char('\n')).toStdString();
    }
}

} // namespace
