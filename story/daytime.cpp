/*
 * Converts between calendar fields and a day count whose day 0 is 1899-12-30. Before that date the
 * stored value still counts the time of day away from zero, so it does not rise steadily with
 * time. Linear() and FromLinear() map it to and from a continuous number, which differences,
 * ordering and AddDays() work on. FromFields() and ToFields() reach the calendar through days
 * counted from 1970-01-01.
 */
#include "story/daytime.h"

#include <cmath>
#include <cstdio>
#include <ctime>

namespace {

constexpr long long kSecondsPerDay = 86400;

bool IsLeap(int year)
{
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

int DaysInMonth(int year, int month)
{
    static const int days[12] = { 31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31 };
    return month == 2 && IsLeap(year) ? 29 : days[month - 1];
}

// Days from 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
long long DaysFromCivil(long long y, unsigned m, unsigned d)
{
    // January and February count as the end of the year before, so that a leap day comes last: in
    // doy, 1 March is day 0 and 1 January day 306.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

void CivilFromDays(long long z, int& year, int& month, int& day)
{
    // Moves day 0 to 0000-03-01, where a 400-year era of 146097 days begins.
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long y = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(y + (month <= 2));
}

// 1899-12-30, day 0 of the DATE type, counted from 1970-01-01.
const long long kEpochDays = DaysFromCivil(1899, 12, 30);

} // namespace

DayTime DayTime::FromFields(int year, int month, int day, int hour, int minute, int second)
{
    if (year < 100 || year > 9999 || month < 1 || month > 12)
        return MakeInvalid();
    // Needs the month checked first, since DaysInMonth() indexes its table with it.
    if (day < 1 || day > DaysInMonth(year, month))
        return MakeInvalid();
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59)
        return MakeInvalid();
    const long long days = DaysFromCivil(year, month, day) - kEpochDays;
    const double linear = days + (hour * 3600.0 + minute * 60.0 + second) / kSecondsPerDay;
    return FromLinear(linear);
}

DayTime DayTime::Today()
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    return FromFields(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
}

bool DayTime::ToFields(int& year, int& month, int& day, int& hour, int& minute, int& second) const
{
    // The bounds apply to the linear day number: before 1899-12-30 the raw value of a time after
    // midnight is below its day's own value.
    const double linear = Linear();
    if (!IsValid() || !(linear >= kMinValue && linear < kMaxValue + 1.0))
        return false;
    // Rounded to whole seconds before the split, so that a value a hair below a full second does
    // not lose one. This can carry into the next day, hence the year check after the conversion.
    const long long total = std::llround(linear * kSecondsPerDay);
    long long days = total / kSecondsPerDay;
    long long rest = total % kSecondsPerDay;
    // Division truncates toward zero: a linear -0.75 gives -64800 seconds and day 0, which becomes
    // 21600 seconds of day -1, 06:00 on 1899-12-29.
    if (rest < 0) {
        rest += kSecondsPerDay;
        --days;
    }
    CivilFromDays(days + kEpochDays, year, month, day);
    if (year < 100 || year > 9999)
        return false;
    hour = static_cast<int>(rest / 3600);
    minute = static_cast<int>(rest / 60 % 60);
    second = static_cast<int>(rest % 60);
    return true;
}

std::string DayTime::Stamp() const
{
    int year = -1, month = -1, day = -1, hour = -1, minute = -1, second = -1;
    // ToFields() may have filled in some fields before failing, so all are reset; the text is then
    // "-001-1-1-1-1-1".
    if (!ToFields(year, month, day, hour, minute, second))
        year = month = day = hour = minute = second = -1;
    char text[64];
    std::snprintf(
        text, sizeof text, "%04d%02d%02d%02d%02d%02d", year, month, day, hour, minute, second);
    return text;
}

double DayTime::Linear() const
{
    if (m_value >= 0)
        return m_value;
    // A stored -1.25 is day -1 plus a quarter of a day: whole is -1 and the result -0.75.
    const double whole = std::ceil(m_value);
    return whole - (m_value - whole);
}

DayTime DayTime::FromLinear(double linear)
{
    if (linear >= 0)
        return DayTime(linear);
    // The reverse step: -0.75 has the floor -1 and is stored as -1.25.
    const double whole = std::floor(linear);
    return DayTime(whole + (whole - linear));
}

DayTime DayTime::AddDays(double days) const
{
    // The negated comparison makes a NaN fail too.
    if (!IsValid() || !(std::fabs(days) <= kMaxSpanDays))
        return MakeInvalid();
    return FromLinear(Linear() + days);
}

double DayTime::operator-(const DayTime& other) const
{
    // 0 also stands for "no difference known", so callers that care must check IsValid()
    // themselves.
    if (!IsValid() || !other.IsValid())
        return 0.0;
    return Linear() - other.Linear();
}

bool DayTime::operator<(const DayTime& other) const
{
    return IsValid() && other.IsValid() && Linear() < other.Linear();
}

bool DayTime::operator==(const DayTime& other) const
{
    if (IsValid() && other.IsValid())
        return m_value == other.m_value;
    // Two Null values are equal; any other value that is not valid equals nothing, itself
    // included.
    return m_status == Null && other.m_status == Null;
}
