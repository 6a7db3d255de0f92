#include "shell/downloadname.h"
#include "shell/useractiongate.h"

#include <gtest/gtest.h>

TEST(DownloadName, KeepsOnlyAPlainNameInsideTheFolder)
{
    const QString fallback = DownloadName::fallbackName();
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
    const QString name = DownloadName::safeBaseName(QString(200, QChar(0x4E66)) + ".zip");
    EXPECT_LE(name.toUtf8().size(), 255);
    EXPECT_TRUE(name.endsWith(".zip"));
    EXPECT_TRUE(name.startsWith(QChar(0x4E66)));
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
    gate.noteAction(start);
    EXPECT_FALSE(gate.pass(start + UserActionGate::freshFor + 1s)) << "an old action is spent";
    EXPECT_FALSE(gate.pass(start + UserActionGate::freshFor + 2s));
}
