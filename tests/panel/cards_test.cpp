#include "panelfixture.h"

#include "panel/cdiarole.h"
#include "panel/cdiaspace.h"
#include "panel/chaptersplitactions.h"
#include "panel/core/storynotes.h"
#include "story/gbkcodec.h"

#include <QPlainTextEdit>
#include <QTextCursor>

namespace {

// A card of any length opened from the page: the dialog shows and edits all of it, the block's
// description keeps its start, and the story opened again shows the whole card.
TEST_F(PanelTest, APageOpensAndStoresTheWholeCard)
{
    createSmallStory(file("card.db"));
    QString card;
    for (int i = 0; i < 30; ++i)
        card += QStringLiteral("林风面容清秀，性情温和。");
    card = card.left(300);
    QString shown;
    prompts->dialogs.push_back([&](QDialog& dialog) {
        auto* edit = dialog.findChild<QPlainTextEdit*>(QStringLiteral("cardText"));
        shown = edit->toPlainText();
        edit->setPlainText(card);
        return int(QDialog::Accepted);
    });
    panel->rolePage()->list()->item(0)->setSelected(true);
    click("card", panel->rolePage());
    EXPECT_TRUE(prompts->messages.empty());
    EXPECT_EQ(shown, QString()) << "no card yet: the description, empty";

    std::string stored;
    StoryNotes notes(panel->story().Path());
    ASSERT_EQ(notes.Card(StoryNotes::Kind::Person, GbkCodec::literal("林风"), stored), 0);
    EXPECT_EQ(QString::fromStdString(GbkCodec::toUtf8(stored)), card);
    EXPECT_EQ(
        QString::fromStdString(GbkCodec::toUtf8(panel->data().roles[0].desc.str())), card.left(31));
    auto* desc = panel->rolePage()->findChild<QPlainTextEdit*>(QStringLiteral("desc"));
    EXPECT_EQ(desc->toPlainText(), card.left(31));

    const QString path = QString::fromStdString(panel->story().Path());
    ASSERT_TRUE(panel->openStory(path));
    prompts->dialogs.push_back([&](QDialog& dialog) {
        shown = dialog.findChild<QPlainTextEdit*>(QStringLiteral("cardText"))->toPlainText();
        return int(QDialog::Rejected);
    });
    panel->rolePage()->list()->item(0)->setSelected(true);
    click("card", panel->rolePage());
    EXPECT_EQ(shown, card);
}

// Split at the cursor, merge with the next, and the last of them undone in one step.
TEST_F(PanelTest, TheTreeSplitsAtTheCursorMergesAndUndoes)
{
    createSmallStory(file("split.db"));
    auto* actions = panel->findChild<ChapterSplitActions*>();
    ASSERT_NE(nullptr, actions);
    const auto stored = [this](int chapter) {
        std::string text;
        panel->story().LoadChapterText(panel->data().parts[0].chapters[chapter].key.str(), text);
        return GbkCodec::toUtf8(text);
    };
    select(chapterItem(0, 0));
    typeText(panel->editor(), QStringLiteral("第一段\n第二段"));
    QTextCursor cursor = panel->editor()->textCursor();
    cursor.setPosition(4);
    panel->editor()->setTextCursor(cursor);
    ASSERT_TRUE(actions->splitAtCursor());
    ASSERT_EQ(panel->data().parts[0].chapterCount, 4);
    EXPECT_EQ(stored(0), "第一段");
    EXPECT_EQ(stored(1), "第二段");
    EXPECT_EQ(panel->selectedChapter(), 1) << "the new chapter is selected";

    select(chapterItem(0, 0));
    ASSERT_TRUE(actions->mergeWithNext());
    ASSERT_EQ(panel->data().parts[0].chapterCount, 3);
    EXPECT_EQ(stored(0), "第一段\r\n第二段");
    EXPECT_EQ(panel->editor()->toPlainText(), QStringLiteral("第一段\n第二段"));

    ASSERT_TRUE(actions->undoLast());
    ASSERT_EQ(panel->data().parts[0].chapterCount, 4);
    EXPECT_EQ(stored(0), "第一段");
    EXPECT_EQ(stored(1), "第二段");
    EXPECT_FALSE(actions->canUndo());

    select(chapterItem(0, 3));
    EXPECT_FALSE(actions->mergeWithNext()) << "the last chapter of its part";
    EXPECT_FALSE(prompts->messages.empty());
}

} // namespace
