#include "panelfixture.h"

#include "panel/cdiarole.h"
#include "panel/cdiaspace.h"
#include "panel/core/storynotes.h"
#include "story/gbkcodec.h"

#include <QPlainTextEdit>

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

} // namespace
