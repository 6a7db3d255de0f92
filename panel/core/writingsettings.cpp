/*
 * Forwards each writing setting to its entry in Settings and keeps no copy, so every call goes to
 * that entry again.
 */
#include "panel/core/writingsettings.h"

#include "framework/settings.h"

int WritingSettings::AutosaveSeconds()
{
    return static_cast<int>(Settings::autosave.Value());
}

long long WritingSettings::DailyGoal()
{
    return Settings::dailyGoal.Value();
}

void WritingSettings::SetDailyGoal(long long goal)
{
    Settings::dailyGoal.Set(goal);
}

bool WritingSettings::CountFullWidthSpaces()
{
    return Settings::countSpaces.Value();
}
