// Stories written by other programs: texts cut inside a character and the code page's
// user-defined characters are shown, kept byte for byte, and counted as stored.

#include "panelfixture.h"

#include "commands/commandids.h"
#include "panel/cdiarole.h"
#include "panel/cdiaspace.h"
#include "panel/core/charactercount.h"
#include "panel/datefield.h"
#include "panel/gbkfieldguard.h"
#include "panel/gbktext.h"
#include "story/story.h"

#include <QLabel>
#include <QPlainTextEdit>

#include <db_cxx.h>

#include <cstring>
#include <ctime>
#include <string>

namespace {

// The file's layout, written here independently of the story code.
constexpr std::size_t kBlockSize = 20573432;
constexpr std::size_t kTitle = 0, kSpaceCount = 64, kSpaces = 68;
constexpr std::size_t kSpan = 131140, kRoleCount = 131268, kRoles = 131272;
constexpr std::size_t kPartCount = 3531984, kParts = 3531988, kNumbering = 20573428;
constexpr std::size_t kPartChapterCount = 192, kPartChapters = 196, kPartText = 2130116;
constexpr std::size_t kChapterSize = 260;
constexpr std::size_t kAbility = kRoles + 136;

const std::string kKey0 = "\xB5\xDA"
                          "0"
                          "\xB2\xBF\xB5\xDA"
                          "0"
                          "\xD5\xC2"; // 第0部第0章
const std::string kKey1 = "\xB5\xDA"
                          "0"
                          "\xB2\xBF\xB5\xDA"
                          "1"
                          "\xD5\xC2"; // 第0部第1章
// User-defined AAA1 AAA2 F8A1, a line break, 文 and the first byte of 中.
const std::string kChapterText = "\xAA\xA1\xAA\xA2\xF8\xA1\r\n\xCE\xC4\xD6";

void put(std::string& block, std::size_t at, const std::string& bytes)
{
    block.replace(at, bytes.size(), bytes);
}

void putInt(std::string& block, std::size_t at, int64_t value, int size)
{
    for (int i = 0; i < size; ++i)
        block[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

void putSpan(std::string& block, std::size_t at, const char* start, const char* end)
{
    put(block, at, start);
    put(block, at + 64, end);
}

std::string ForeignBlock()
{
    std::string block(kBlockSize, '\0');
    put(block, kTitle, "\xBE\xC9\xD7\xF7"); // 旧作
    putInt(block, kSpaceCount, 1, 4);
    put(block, kSpaces, "\xC7\xE0\xB3\xC7"); // 青城
    put(block, kSpaces + 64, "\xB3\xC7\xD4\xDA\xC9\xBD\xD6"); // 城在山 and half of 中
    putSpan(block, kSpan, "20200101000000", "20201231000000");
    putInt(block, kRoleCount, 1, 4);
    put(block, kRoles, "\xC1\xD6\xB7\xE7"); // 林风
    putInt(block, kRoles + 64, 1, 4); // male
    putInt(block, kRoles + 68, 1, 4); // the protagonist
    put(block, kRoles + 72, "20000101000000");
    putInt(block, kAbility, 7, 8);
    putInt(block, kRoles + 144, 100, 8);
    putInt(block, kRoles + 152, 1, 4);
    putSpan(block, kRoles + 156, "20200101000000", "20201231000000");
    put(block, kRoles + 284, "\xAA\xA1\xFE\xFEx\xB0"); // user-defined, then a half character
    putInt(block, kPartCount, 1, 4);
    put(block, kParts,
        "\xB5\xDA"
        "1"
        "\xB2\xBF\xAA\xA2"); // 第1部 and a user-defined character
    putSpan(block, kParts + 64, "20200101000000", "20201231000000");
    putInt(block, kParts + kPartChapterCount, 2, 4);
    const std::size_t first = kParts + kPartChapters;
    put(block, first, "\xD0\xF2\xD5\xC2\xD5"); // 序章 and half of a character
    put(block, first + 64, kKey0);
    putInt(block, first + 128, 1, 4);
    putSpan(block, first + 132, "20200101000000", "20200601000000");
    const std::size_t second = first + kChapterSize;
    put(block, second,
        "\xB5\xDA"
        "2"
        "\xD5\xC2"); // 第2章
    put(block, second + 64, kKey1);
    putSpan(block, second + 132, "20200602000000", "20201231000000");
    put(block, kParts + kPartText, "\xD0\xF2\xD5\xC2\xBF\xAA\xCA\xBC\xBF"); // 序章开始, half
    putInt(block, kNumbering, 1, 1);
    return block;
}

void WriteForeignStory(const std::string& path, const std::string& block)
{
    Db db(nullptr, DB_CXX_NO_EXCEPTIONS);
    ASSERT_EQ(db.open(nullptr, path.c_str(), nullptr, DB_BTREE, DB_CREATE, 0644), 0);
    std::string header(128, '\0');
    header.replace(0, 15, std::string("Velmora penvar\0", 15));
    header.replace(64, 4, std::string("1.0\0", 4));
    const auto putRecord = [&db](const std::string& key, const std::string& value) {
        Dbt k(const_cast<char*>(key.data()), u_int32_t(key.size()));
        Dbt v(const_cast<char*>(value.data()), u_int32_t(value.size()));
        return db.put(nullptr, &k, &v, 0);
    };
    ASSERT_EQ(putRecord("story db info", header), 0);
    ASSERT_EQ(putRecord("main story info", block), 0);
    ASSERT_EQ(putRecord(kKey0, kChapterText), 0);
    db.close(0);
}

QString Ucs(char32_t c)
{
    return QString::fromUcs4(&c, 1);
}

TEST_F(PanelTest, AForeignStorySurvivesAnEditingSessionByteForByte)
{
    const std::string block = ForeignBlock();
    const QString path = file("foreign.db");
    WriteForeignStory(path.toStdString(), block);
    ASSERT_TRUE(panel->openStory(path));
    const QString replacement = Ucs(0xFFFD);

    // Shown, with a visible mark for each half character, and nothing refused.
    EXPECT_EQ(QStringLiteral("第1部") + Ucs(0xE001), treeOf(panel)->topLevelItem(0)->text(0));
    EXPECT_EQ(QStringLiteral("序章") + replacement, chapterItem(0, 0)->text(0));
    select(chapterItem(0, 0));
    EXPECT_EQ(Ucs(0xE000) + Ucs(0xE001) + Ucs(0xE234) + QStringLiteral("\n文") + replacement,
        editorOf(panel)->toPlainText());
    EXPECT_TRUE(panel->onCommand(ID_COUNT_CHAPTER));
    select(treeOf(panel)->topLevelItem(0));
    EXPECT_EQ(QStringLiteral("序章开始") + replacement, editorOf(panel)->toPlainText());
    select(chapterItem(0, 1));
    select(chapterItem(0, 0));

    // A label opened for editing and left as it was renames nothing.
    treeOf(panel)->editItem(chapterItem(0, 0));
    auto* label = treeOf(panel)->findChild<QLineEdit*>();
    ASSERT_NE(nullptr, label);
    EXPECT_EQ(QStringLiteral("序章") + replacement, label->text());
    QTest::keyClick(label, Qt::Key_Return);
    flush();

    // The place saved as it is, and one field of the person edited.
    spacePageOf(panel)->list()->item(0)->setSelected(true);
    auto* desc = spacePageOf(panel)->findChild<QPlainTextEdit*>(QStringLiteral("desc"));
    EXPECT_EQ(QStringLiteral("城在山") + replacement, desc->toPlainText());
    click("save", spacePageOf(panel));
    rolePageOf(panel)->list()->item(0)->setSelected(true);
    auto* ability = rolePageOf(panel)->findChild<QLineEdit*>(QStringLiteral("ability"));
    PanelTest::setText(ability, QStringLiteral("8"));
    click("save", rolePageOf(panel));
    click("save");
    flush();
    ASSERT_EQ(1u, prompts->messages.size())
        << (prompts->messages.empty() ? std::string() : prompts->messages.back().toStdString());
    EXPECT_EQ(QStringLiteral("本章字数共%1汉字").arg(CharacterCount::Count(kChapterText)),
        prompts->messages[0]);
    EXPECT_EQ(5, CharacterCount::Count(kChapterText));

    CStory reread;
    ASSERT_EQ(0, reread.LoadStory(path.toStdString()));
    std::string expected = block;
    putInt(expected, kAbility, 8, 8);
    const char* saved = reinterpret_cast<const char*>(&reread.Data());
    for (std::size_t i = 0; i < kBlockSize; ++i)
        ASSERT_EQ(expected[i], saved[i]) << "byte " << i;
    std::string text;
    ASSERT_EQ(0, reread.LoadChapterText(kKey0, text));
    EXPECT_EQ(kChapterText, text);
}

// An edited text that still holds a half character's mark cannot be stored: it is refused with
// the characters named, and the stored text stays.
TEST_F(PanelTest, AnEditedTextThatCannotBeStoredIsRefusedNotEmptied)
{
    const std::string block = ForeignBlock();
    const QString path = file("refuse.db");
    WriteForeignStory(path.toStdString(), block);
    ASSERT_TRUE(panel->openStory(path));
    spacePageOf(panel)->list()->item(0)->setSelected(true);
    auto* desc = spacePageOf(panel)->findChild<QPlainTextEdit*>(QStringLiteral("desc"));
    desc->moveCursor(QTextCursor::Start);
    typeText(desc, QStringLiteral("新"));
    click("save", spacePageOf(panel));
    ASSERT_EQ(1u, prompts->messages.size());
    EXPECT_EQ(GbkText::unencodableSaveMessage(Ucs(0xFFFD)), prompts->messages[0]);
    EXPECT_EQ(0, std::memcmp(panel->data().spaces[0].desc.bytes, block.data() + kSpaces + 64, 64));

    select(chapterItem(0, 0));
    typeText(editorOf(panel), QStringLiteral("加"));
    select(chapterItem(0, 1)); // the text cannot be stored: its chapter stays selected
    ASSERT_EQ(2u, prompts->messages.size());
    EXPECT_EQ(chapterItem(0, 0), treeOf(panel)->currentItem());
    std::string text;
    ASSERT_EQ(0, panel->story().LoadChapterText(kKey0, text));
    EXPECT_EQ(kChapterText, text);
}

// A paste keeps what GBK can store and what fits, and says what it left out; a field shows the
// room left while it is nearly full.
TEST_F(PanelTest, PastesKeepWhatCanBeStored)
{
    createSmallStory(file("paste.db"));
    auto* name = spacePageOf(panel)->findChild<QLineEdit*>(QStringLiteral("name"));
    name->clear();
    prompts->messages.clear();
    name->insert(QString::fromUtf8("好\xEF\xBF\xBD文字\xEF\xBF\xBD"));
    EXPECT_EQ(QStringLiteral("好文字"), name->text());
    ASSERT_EQ(1u, prompts->messages.size());
    EXPECT_EQ(QString::fromUtf8("已去掉无法保存的字符：\xEF\xBF\xBD"), prompts->messages[0]);

    auto* room = name->findChild<QLabel*>(QStringLiteral("room"));
    EXPECT_TRUE(room == nullptr || room->isHidden());
    name->insert(QString(40, QChar(0x5B57)));
    EXPECT_EQ(QStringLiteral("好文字") + QString(28, QChar(0x5B57)), name->text());
    ASSERT_EQ(2u, prompts->messages.size());
    EXPECT_EQ(GbkFieldGuard::cutMessage(62), prompts->messages[1]);
    room = name->findChild<QLabel*>(QStringLiteral("room"));
    ASSERT_NE(nullptr, room);
    EXPECT_FALSE(room->isHidden());
    EXPECT_EQ(QStringLiteral("还可输入0字节"), room->text());

    typeText(name, QStringLiteral("多")); // a typed character that does not fit just stops
    EXPECT_EQ(31, name->text().size());
    EXPECT_EQ(2u, prompts->messages.size());
    QTest::keyClick(name, Qt::Key_Backspace);
    QTest::keyClick(name, Qt::Key_Backspace);
    EXPECT_EQ(QStringLiteral("还可输入4字节"), room->text());
    name->setText(QStringLiteral("短"));
    EXPECT_TRUE(room->isHidden());
}

// Every date field is a plain calendar date, also where summer time starts at midnight.
TEST(DateFieldTest, KeepsTheDayWhereSummerTimeStartsAtMidnight)
{
    const QByteArray zone = qgetenv("TZ");
    qputenv("TZ", "America/Sao_Paulo");
    tzset();
    QWidget parent;
    QDateTimeEdit* edit = DateField::create(&parent);
    DateField::show(edit, DayTime::FromFields(2018, 11, 4));
    EXPECT_EQ(edit->date(), QDate(2018, 11, 4));
    EXPECT_EQ(DateField::read(edit).Stamp(), "20181104000000");
    edit->setDate(QDate(2018, 11, 3));
    edit->setDate(QDate(2018, 11, 4));
    EXPECT_EQ(DateField::read(edit).Stamp(), "20181104000000");
    if (zone.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", zone);
    tzset();
}

} // namespace
