/*
 * Checks two guards around browser actions: how a suggested download name is reduced to a bare
 * file name, and how a gate lets one thing through per user action. The name tests feed in hostile
 * or overlong suggestions and look at the result as text and as UTF-8 bytes. The gate tests pass
 * made-up times derived from one start, so nothing has to sleep.
 */
#include "shell/downloadname.h"
#include "shell/useractiongate.h"

#include <gtest/gtest.h>

TEST(DownloadName, KeepsOnlyAPlainNameInsideTheFolder)
{
    const QString fallback = DownloadName::fallbackName();
    // Percent escapes count as what they stand for: "..%2F..%2Fautostart%2Fx.desktop" comes out as
    // "x.desktop". When nothing usable is left, the fallback name is expected.
    const struct {
        QString suggested;
        QString expected;
    } cases[] = {
        { "report.pdf", "report.pdf" },
        { "../.bash_login", "bash_login" },
        { "../.config/autostart/x.desktop", "x.desktop" },
        { "/etc/passwd", "passwd" },
        { "..\\..\\evil.exe", "evil.exe" },
        { "%2e%2e%2f.bashrc", "bashrc" },
        { "..%2F..%2Fautostart%2Fx.desktop", "x.desktop" },
        { "...hidden", "hidden" },
        { " . notes.txt", "notes.txt" },
        { "a\nb\tc\x7f.txt", "abc.txt" },
        { QStringLiteral("photo\u202Egpj.exe"), "photogpj.exe" },
        { QStringLiteral("第一章%E4%B8%80.txt"), QStringLiteral("第一章一.txt") },
        { "folder/", fallback },
        { "..", fallback },
        { "", fallback },
        { "%00", fallback },
    };
    for (const auto& c : cases)
        EXPECT_EQ(DownloadName::safeBaseName(c.suggested), c.expected) << c.suggested.toStdString();
}

TEST(DownloadName, ALongNameIsCutToFitKeepingItsExtension)
{
    // Each of the 200 characters takes three UTF-8 bytes, 604 with ".zip", although the string has
    // only 204 UTF-16 units.
    const QString name = DownloadName::safeBaseName(QString(200, QChar(0x4E66)) + ".zip");
    EXPECT_LE(name.toUtf8().size(), 255);
    EXPECT_TRUE(name.endsWith(".zip"));
    EXPECT_TRUE(name.startsWith(QChar(0x4E66)));
}

// An emoji is two UTF-16 units and four UTF-8 bytes: whatever length comes before it, the cut
// takes whole emoji, never half of one (which would be written as a replacement character).
TEST(DownloadName, ALongNameIsNeverCutInsideAnEmoji)
{
    const QString emoji = QStringLiteral("\U0001F600");
    // ".zip" leaves 251 bytes, so 62 emoji fit each time: totals are 252, 253, 254 and 255 bytes
    // for 0 to 3 letters.
    for (int ascii = 0; ascii < 4; ++ascii) {
        QString suggested = QString(ascii, QLatin1Char('a'));
        for (int i = 0; i < 70; ++i)
            suggested += emoji;
        const QString name = DownloadName::safeBaseName(suggested + ".zip");
        SCOPED_TRACE(ascii);
        EXPECT_LE(name.toUtf8().size(), 255);
        EXPECT_GE(name.toUtf8().size(), 252) << "cut no more than one emoji too many";
        EXPECT_TRUE(name.endsWith(".zip"));
        EXPECT_EQ(QString::fromUtf8(name.toUtf8()), name) << "a half emoji is left";
        EXPECT_EQ((name.size() - ascii - 4) % 2, 0);
    }
}

TEST(UserActionGate, LetsOneThingThroughPerFreshAction)
{
    using namespace std::chrono_literals;
    const auto start = UserActionGate::Clock::now();
    UserActionGate gate;
    EXPECT_FALSE(gate.pass(start)) << "nothing without an action";
    gate.noteAction(start);
    EXPECT_TRUE(gate.pass(start + 1s));
    EXPECT_FALSE(gate.pass(start + 1s)) << "one per action";
    gate.noteAction(start);
    gate.noteAction(start + 2s);
    EXPECT_TRUE(gate.pass(start + 3s));
    EXPECT_FALSE(gate.pass(start + 3s)) << "two clicks in a row still allow one";
    // This action was never used up by a pass; age alone makes the gate refuse it.
    gate.noteAction(start);
    EXPECT_FALSE(gate.pass(start + UserActionGate::freshFor + 1s)) << "an old action is spent";
    EXPECT_FALSE(gate.pass(start + UserActionGate::freshFor + 2s));
}
