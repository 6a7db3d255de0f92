#pragma once

// The writing tools' settings in the configuration store (declared in framework/settings.h).
class WritingSettings {
public:
    // "/config/writing/autosave": seconds of pause in typing before the text is saved; 0 turns
    // saving after a pause off. 30 when absent or not a whole number of 0 or more.
    static int AutosaveSeconds();
    // "/config/writing/dailygoal": characters a day; 0 (no goal) when absent or not a number.
    static long long DailyGoal();
    static void SetDailyGoal(long long goal);
    // "/config/writing/countspaces": "false" leaves full-width spaces out of the counts, which
    // otherwise count as every two-byte character does.
    static bool CountFullWidthSpaces();
};
