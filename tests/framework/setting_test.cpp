/*
 * Checks how typed settings turn configured text into values: each test stores text under a
 * setting's key in ConfigHolder and reads it back through the setting. Unusable text gives the
 * default rather than an error. ConfigHolder is one shared instance that these tests do not reset,
 * so a check for a default needs a key that is still unset or is set to an empty text first.
 */
#include <string>

#include <gtest/gtest.h>

#include "framework/config.h"
#include "framework/settings.h"
#include "tests/common/casename.h"

using Tovask::ConfigHolder;
using Tovask::Setting;

namespace {

// One text and the value it must read as. The values are long long because a daily goal of
// 5000000000 does not fit in 32 bits.
struct NumberRow {
    const char* what;
    const Setting<long long>* setting;
    const char* text;
    long long expected;
};

class NumberSettingTest : public ::testing::TestWithParam<NumberRow> { };

} // namespace

// What the window and velmora-story both read for a configured text: a whole number inside the
// key's range, else its default.
TEST_P(NumberSettingTest, ReadsWholeNumberInRangeElseDefault)
{
    const NumberRow& row = GetParam();
    ConfigHolder::Instance().Set(row.setting->Key(), row.text);
    EXPECT_EQ(row.setting->Value(), row.expected);
}

// Values outside the range are not clamped: autosave takes 86400, but 86401 gives the default 30.
// Nor is a leading number salvaged, so "12abc" gives 30 and not 12. An empty text counts as
// absent.
INSTANTIATE_TEST_SUITE_P(Keys, NumberSettingTest,
    ::testing::Values(NumberRow { "autosave absent", &Settings::autosave, "", 30 },
        NumberRow { "autosave off", &Settings::autosave, "0", 0 },
        NumberRow { "autosave one day", &Settings::autosave, "86400", 86400 },
        NumberRow { "autosave past one day", &Settings::autosave, "86401", 30 },
        NumberRow { "autosave negative", &Settings::autosave, "-1", 30 },
        NumberRow { "autosave trailing letters", &Settings::autosave, "12abc", 30 },
        NumberRow { "autosave overflow", &Settings::autosave, "99999999999999999999", 30 },
        NumberRow { "goal absent", &Settings::dailyGoal, "", 0 },
        NumberRow { "goal large", &Settings::dailyGoal, "5000000000", 5000000000LL },
        NumberRow { "goal negative", &Settings::dailyGoal, "-5", 0 },
        NumberRow { "history zero", &Settings::historyVersions, "0", 50 },
        NumberRow { "history one", &Settings::historyVersions, "1", 1 },
        NumberRow { "history most", &Settings::historyVersions, "100000", 100000 },
        NumberRow { "history past most", &Settings::historyVersions, "100001", 50 },
        NumberRow { "backups absent", &Settings::backups, "", 10 },
        NumberRow { "backups zero", &Settings::backups, "0", 10 },
        NumberRow { "backups three", &Settings::backups, "3", 3 },
        NumberRow { "port highest", &Settings::updatePort, "65535", 65535 },
        NumberRow { "port past highest", &Settings::updatePort, "65536", 80 },
        NumberRow { "port zero", &Settings::updatePort, "0", 80 },
        NumberRow { "port word", &Settings::updatePort, "http", 80 },
        NumberRow { "update delay none", &Settings::updateDelay, "0", 0 },
        NumberRow { "update delay past ten minutes", &Settings::updateDelay, "600001", 8000 },
        NumberRow { "blank lines one", &Settings::formatBlankLines, "1", 1 },
        NumberRow { "blank lines two", &Settings::formatBlankLines, "2", 0 },
        NumberRow { "log level one", &Settings::logLevel, "1", 1 },
        NumberRow { "log level seven", &Settings::logLevel, "7", 0 }),
    CaseNameOfWhat());

// Only the exact lower-case words count. "FALSE" and "0" therefore leave countSpaces at its
// default of true, and "yes" leaves systemLog at false.
TEST(SwitchSettingTest, OnlyTrueOrFalseChangeTheDefault)
{
    struct Row {
        const Setting<bool>* setting;
        const char* text;
        bool expected;
    };
    const Row rows[] = {
        { &Settings::countSpaces, "", true },
        { &Settings::countSpaces, "false", false },
        { &Settings::countSpaces, "FALSE", true },
        { &Settings::countSpaces, "0", true },
        { &Settings::systemLog, "true", true },
        { &Settings::systemLog, "yes", false },
        { &Settings::systemLog, "", false },
        { &Settings::commandLog, "true", true },
    };
    for (const Row& row : rows) {
        ConfigHolder::Instance().Set(row.setting->Key(), row.text);
        EXPECT_EQ(row.setting->Value(), row.expected) << row.setting->Key() << " " << row.text;
    }
}

TEST(TextSettingTest, EmptyReadsAsDefault)
{
    // Both defaults are read before anything is stored under these keys, so this check has to come
    // before the Set below.
    EXPECT_EQ(Settings::updateHost.Value(), "www.velmora.cn");
    EXPECT_EQ(Settings::logName.Value(), "tovask");
    ConfigHolder::Instance().Set(Settings::updateHost.Key(), "127.0.0.1");
    EXPECT_EQ(Settings::updateHost.Value(), "127.0.0.1");
}

TEST(SettingTest, SetStoresWhatValueReadsBack)
{
    // Both stored values differ from the defaults, 0 and true, so reading them back proves that
    // they were stored. The literal path also pins the key under which the goal is kept.
    Settings::dailyGoal.Set(4);
    EXPECT_EQ(ConfigHolder::Instance().Get("/config/writing/dailygoal"), "4");
    EXPECT_EQ(Settings::dailyGoal.Value(), 4);
    Settings::countSpaces.Set(false);
    EXPECT_FALSE(Settings::countSpaces.Value());
}
