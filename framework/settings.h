#pragma once

#include <limits>
#include <string>

#include "framework/setting.h"

// Every key the two programs read from "config.txt", declared once with its type, its default
// and its range (README.md lists them for the user). Read a key through its declaration, never
// through ConfigHolder::Instance().Get, so that no other code parses a setting's text.
namespace Settings {

using Tovask::Setting;

// "true" writes the log; the start-up sequence stores "true" when the key is absent.
inline const Setting<bool> systemLog { "/config/system/log", false };
// velmora-story writes no log unless this is "true", so that scripts leave no files.
inline const Setting<bool> commandLog { "/config/system/commandlog", false };
// Only 0 and 1 take effect.
inline const Setting<long long> logLevel { "/config/system/loglevel", 0, 0, 1 };
// Put in front of the log and crash-dump file names, unchanged.
inline const Setting<std::string> outputPath { "/config/system/outputpath", "" };
inline const Setting<std::string> logName { "/config/system/logname", "tovask" };
inline const Setting<std::string> dumpName { "/config/system/dumpname", "tovask" };

// Empty: the shell's built-in start page.
inline const Setting<std::string> browserStart { "/config/browser/start", "" };
inline const Setting<std::string> updateHost { "/config/update/host", "www.velmora.cn" };
inline const Setting<long long> updatePort { "/config/update/port", 80, 1, 65535 };
// Milliseconds after the start before the update check asks; ten minutes at most.
inline const Setting<long long> updateDelay { "/config/update/delay", 8000, 0, 600000 };

// Seconds of pause in typing before the chapter is saved; 0 turns that off. One day at most.
inline const Setting<long long> autosave { "/config/writing/autosave", 30, 0, 86400 };
// Characters a day; 0 is no goal.
inline const Setting<long long> dailyGoal { "/config/writing/dailygoal", 0, 0,
    std::numeric_limits<long long>::max() };
// false leaves full-width spaces out of the live counts.
inline const Setting<bool> countSpaces { "/config/writing/countspaces", true };

// Earlier versions kept per chapter in "NAME.db.history".
inline const Setting<long long> historyVersions { "/config/story/historyversions", 50, 1, 100000 };
// Backups kept per story.
inline const Setting<long long> backups { "/config/story/backups", 10, 1, 100000 };
// Blank lines between paragraphs after formatting.
inline const Setting<long long> formatBlankLines { "/config/story/formatblanklines", 0, 0, 1 };

// This machine's name in a shared sync folder; empty: the host name and a random suffix.
inline const Setting<std::string> syncMachine { "/config/sync/machine", "" };

} // namespace Settings
