/*
 * Takes one awkward character at a time through the writing panel: pasted into a chapter, counted,
 * searched for, put in a record's name and exported. The test body is one chain, in which the text
 * pasted first is what the later counting, finding and exporting read, so its steps cannot be
 * reordered freely. Each value of the suite runs the whole chain on a new story.
 */
#include "panelfixture.h"

#include "panel/cdiaspace.h"
#include "panel/findresultsmodel.h"
#include "panel/storyfindpanel.h"
#include "panel/writingtools.h"
#include "story/gbkcodec.h"
#include "tests/common/casename.h"

#include <QClipboard>
#include <QFile>
#include <QPlainTextEdit>

namespace {

// Characters GBK lacks (stored as GB18030) and one of the code page's user-defined area.
struct WideCharacter {
    const char* what;
    const char* utf8;
};

class WideTextPanelTest : public PanelTest, public ::testing::WithParamInterface<WideCharacter> {
protected:
    // Reads the chapter back by its key, as stored bytes; text that is still only in the editor is
    // not seen.
    std::string stored(int part, int chapter)
    {
        std::string text;
        panel->story().LoadChapterText(panel->data().parts[part].chapters[chapter].key.str(), text);
        return text;
    }
};

// Pasted into the chapter and into a name, a character beyond GBK is kept, stored as GB18030,
// counted once, found as itself and written by the export.
TEST_P(WideTextPanelTest, APasteKeepsItForEveryUse)
{
    const QString c = QString::fromUtf8(GetParam().utf8);
    createSmallStory(file("wide.db"));
    select(chapterItem(0, 0));
    QApplication::clipboard()->setText(QStringLiteral("前") + c + QStringLiteral("后9\n") + c);
    panel->editor()->paste();
    EXPECT_TRUE(prompts->messages.empty()) << prompts->messages[0].toStdString();
    EXPECT_EQ(panel->writingTools()->chapterCount(), 4);
    // Leaving the chapter commits the editor's text, so stored() below sees it. The pasted line
    // feed comes back as CR LF.
    select(chapterItem(0, 1));
    const std::string u = GetParam().utf8;
    EXPECT_EQ(stored(0, 0), GbkCodec::literal(("前" + u + "后9\r\n" + u).c_str()));

    select(chapterItem(0, 0));
    panel->countChapter();
    ASSERT_FALSE(prompts->messages.empty());
    // 前, 后 and the character twice make 4; the digit 9 adds nothing.
    EXPECT_EQ(prompts->messages.back(), QStringLiteral("本章字数共4汉字"));

    QApplication::setActiveWindow(panel.get());
    QTest::keyClick(panel->editor(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
    StoryFindPanel* find = panel->writingTools()->storyFind();
    find->findEdit()->clear();
    find->findEdit()->insert(c); // pasted: a key event carries no character beyond the BMP
    EXPECT_EQ(find->search(), 2);
    FindResultsModel* results = find->resultsModel();
    const QModelIndex second = results->index(1, 0, results->index(0, 0));
    EXPECT_EQ(second.data().toString(), QStringLiteral("第2行 第1列"));
    emit find->results()->clicked(second);
    EXPECT_EQ(panel->editor()->textCursor().selectedText(), c);
    setText(find->findEdit(), QStringLiteral("9"));
    // Four-byte GB18030 characters have the digit bytes 0x30 to 0x39 in second and fourth place: 😀
    // is 94 39 FC 36. A plain byte search for 9 would hit inside it, so the one hit must be the
    // pasted 9.
    EXPECT_EQ(find->search(), 1) << "never inside a four-byte character";

    auto* name = panel->spacePage()->findChild<QLineEdit*>(QStringLiteral("name"));
    name->clear();
    name->insert(QStringLiteral("城") + c);
    EXPECT_EQ(name->text(), QStringLiteral("城") + c);
    click("add", panel->spacePage());
    ASSERT_EQ(panel->data().spaceCount, 2);
    EXPECT_EQ(panel->data().spaces[1].name.str(), GbkCodec::literal(("城" + u).c_str()));

    prompts->folder = file("out");
    ASSERT_TRUE(QDir().mkpath(prompts->folder));
    panel->exportStory();
    QFile exported(file("out/第1部第1章.txt"));
    ASSERT_TRUE(exported.open(QIODevice::ReadOnly));
    // The exported file must equal the stored bytes, CR LF included.
    EXPECT_EQ(exported.readAll().toStdString(), stored(0, 0));
}

INSTANTIATE_TEST_SUITE_P(Characters, WideTextPanelTest,
    ::testing::Values(WideCharacter { "emoji", "😀" }, WideCharacter { "CJK extension B", "𠮷" },
        WideCharacter { "U+4DAE", "䶮" }, WideCharacter { "katakana middle dot", "・" },
        WideCharacter { "wave dash", "〜" }, WideCharacter { "user-defined area", "\xEE\x80\x80" }),
    CaseNameOfWhat());

} // namespace
