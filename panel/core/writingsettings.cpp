#include "panel/core/writingsettings.h"

#include <cerrno>
#include <cstdlib>
#include <string>

#include "framework/config.h"

namespace {

bool WholeNumber(const std::string& text, long long& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(text.c_str(), &end, 10);
    return errno == 0 && end && *end == '\0' && value >= 0;
}

std::string Value(const char* key)
{
    return Tovask::ConfigHolder::Instance().Get(key);
}

} // namespace

int WritingSettings::AutosaveSeconds()
{
    long long seconds = 0;
    if (!WholeNumber(Value("/config/writing/autosave"), seconds) || seconds > 86400)
        return 30;
    return static_cast<int>(seconds);
}

long long WritingSettings::DailyGoal()
{
    long long goal = 0;
    return WholeNumber(Value("/config/writing/dailygoal"), goal) ? goal : 0;
}

void WritingSettings::SetDailyGoal(long long goal)
{
    Tovask::ConfigHolder::Instance().Set("/config/writing/dailygoal", std::to_string(goal));
}

bool WritingSettings::CountFullWidthSpaces()
{
    return Value("/config/writing/countspaces") != "false";
}
