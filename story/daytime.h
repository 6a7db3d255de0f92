#pragma once

#include <string>
#include <string_view>

// A date-time on the story's time line: days since 1899-12-30 00:00 as a double, plus a status,
// with the rules of the OLE Automation DATE type. Negative values count whole days backwards while
// their fraction still counts the time of day forwards; arithmetic therefore goes through linear
// day numbers. Calendar conversions use whole seconds.
class DayTime {
public:
    enum Status { Valid = 0, Invalid = 1, Null = 2 };

    // Years 100 to 9999, as the OLE conversions allow: the first and last day as linear day
    // numbers (the last day's times run up to kMaxValue + 1).
    static constexpr double kMinValue = -657434.0;
    static constexpr double kMaxValue = 2958465.0;
    // A day count used as a span is valid only within this many days either way.
    static constexpr double kMaxSpanDays = 3615897.0;

    DayTime() = default; // valid, 1899-12-30 00:00:00
    explicit DayTime(double value, Status status = Valid)
        : m_value(value)
        , m_status(status)
    {
    }

    // The calendar conversion; invalid when a field is out of range (year 100-9999, month 1-12,
    // day of that month, hour 0-23, minute 0-59, second 0-59).
    static DayTime FromFields(
        int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
    static DayTime MakeInvalid() { return DayTime(0.0, Invalid); }
    static DayTime MakeNull() { return DayTime(0.0, Null); }
    // Today's local date at 00:00:00.
    static DayTime Today();

    double Value() const { return m_value; }
    Status GetStatus() const { return m_status; }
    bool IsValid() const { return m_status == Valid; }

    // Calendar fields rounded to the nearest whole second; false when not valid or out of range.
    bool ToFields(int& year, int& month, int& day, int& hour, int& minute, int& second) const;

    // The 14-digit stamp "%04d%02d%02d%02d%02d%02d"; every field -1 ("-001-1-1-1-1-1") when the
    // value is not valid or cannot be converted.
    std::string Stamp() const;

    // Continuous day number: equal to the value for values >= 0.
    double Linear() const;
    static DayTime FromLinear(double linear);

    // This plus a number of days (in linear day numbers). Not valid when this is not valid or the
    // day count lies outside the span range.
    DayTime AddDays(double days) const;
    DayTime operator+(double days) const { return AddDays(days); }
    DayTime operator-(double days) const { return AddDays(-days); }
    // This minus other in days (difference of linear day numbers); 0 when either is not valid.
    double operator-(const DayTime& other) const;

    // Ordering compares linear day numbers and is false when either side is not valid; equality
    // holds for two valid values with equal raw values, or for two null values.
    bool operator<(const DayTime& other) const;
    bool operator>(const DayTime& other) const { return other < *this; }
    bool operator==(const DayTime& other) const;
    bool operator!=(const DayTime& other) const { return !(*this == other); }
    bool operator<=(const DayTime& other) const { return *this < other || *this == other; }
    bool operator>=(const DayTime& other) const { return *this > other || *this == other; }

private:
    double m_value = 0.0;
    Status m_status = Valid;
};
