/*
 * Keeps a story's daily counts in m_days, keyed by date text, and moves them to and from a JSON
 * file named after the story's path. Load replaces the counts in memory, so it belongs before the
 * first Record; Save then writes the whole map back. Record also feeds the session figures, which
 * live only in the object and never reach the file. RecordChange runs the full sequence of Load,
 * Record and Save for a single change.
 */
#include "panel/core/writingstats.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

namespace fs = std::filesystem;

namespace {

// FNV-1a of the path, so that every story file has a record file of its own.
std::string HashName(const std::string& text)
{
    unsigned long long hash = 1469598103934665603ULL;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    char name[32];
    std::snprintf(name, sizeof name, "%016llx.json", hash);
    return name;
}

std::string Absolute(const std::string& path)
{
    std::error_code error;
    // Resolves links and ".." where the path exists, so different spellings of one story's path
    // lead to the same record. If that reports an error, the path is used as given.
    const fs::path absolute = fs::weakly_canonical(fs::absolute(path, error), error);
    return error ? path : absolute.string();
}

} // namespace

WritingStats::WritingStats(std::string folder, const std::string& storyPath, Clock clock)
    : m_story(Absolute(storyPath))
    , m_clock(std::move(clock))
{
    m_file = (fs::path(folder) / "statistics" / HashName(m_story)).string();
}

std::string WritingStats::DefaultFolder()
{
    // A variable that is set but empty counts as unset.
    if (const char* home = std::getenv("VELMORA_HOME"); home && *home)
        return home;
    if (const char* data = std::getenv("XDG_DATA_HOME"); data && *data)
        return (fs::path(data) / "velmora").string();
    const char* home = std::getenv("HOME");
    return (fs::path(home ? home : ".") / ".local" / "share" / "velmora").string();
}

std::string WritingStats::DateOf(std::time_t time)
{
    std::tm local {};
    localtime_r(&time, &local);
    char text[48];
    // The zero padding makes text order the same as date order, which LongestStreak relies on when
    // it walks m_days.
    std::snprintf(
        text, sizeof text, "%04d-%02d-%02d", local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    return text;
}

std::time_t WritingStats::Now() const
{
    return m_clock ? m_clock() : std::time(nullptr);
}

int WritingStats::Load()
{
    m_days.clear();
    m_unreadable = false;
    std::error_code error;
    if (!fs::exists(m_file, error))
        return 0;
    std::ifstream in(m_file, std::ios::binary);
    // With exceptions turned off, bad JSON comes back as a discarded value, which is tested below.
    const nlohmann::json json = nlohmann::json::parse(in, nullptr, false);
    if (!in.good() && !in.eof()) {
        m_unreadable = true;
        return -1;
    }
    if (json.is_discarded() || !json.is_object() || !json.contains("days")
        || !json["days"].is_object()) {
        m_unreadable = true;
        return -1;
    }
    for (const auto& [date, counts] : json["days"].items()) {
        if (!counts.is_object())
            continue;
        Day day;
        day.date = date;
        // A missing count reads as 0; the LL suffix makes value() return a long long.
        day.added = counts.value("added", 0LL);
        day.removed = counts.value("removed", 0LL);
        m_days[date] = day;
    }
    return 0;
}

int WritingStats::Save()
{
    // Set by a failed Load and cleared only by another Load, so a file that could not be
    // understood stays as it is.
    if (m_unreadable)
        return -1;
    nlohmann::json json;
    json["story"] = m_story;
    json["days"] = nlohmann::json::object();
    for (const auto& [date, day] : m_days)
        json["days"][date] = { { "added", day.added }, { "removed", day.removed } };
    std::error_code error;
    fs::create_directories(fs::path(m_file).parent_path(), error);
    // Beside the record, so that the rename stays within one file system and can replace the old
    // file in one step.
    const std::string temporary = m_file + ".tmp";
    const std::string bytes = json.dump(1);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return -1;
    // A short write counts as a failure. The sync comes before the rename, so the record's name is
    // not given to bytes that are still unwritten.
    const bool written
        = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size())
        && ::fsync(fd) == 0;
    ::close(fd);
    // On failure the old record stays in place and m_dirty is left as it was, so the caller can
    // try again.
    if (!written || std::rename(temporary.c_str(), m_file.c_str()) != 0) {
        fs::remove(temporary, error);
        return -1;
    }
    m_dirty = false;
    return 0;
}

void WritingStats::Record(long long delta)
{
    if (delta == 0)
        return;
    const std::time_t now = Now();
    // 0 means that nothing has been recorded yet; the session clock starts with the first change,
    // not with the object.
    if (m_sessionStart == 0)
        m_sessionStart = now;
    const std::string date = DateOf(now);
    Day& day = m_days[date];
    day.date = date;
    // Both counts grow upwards: a delta of -5 adds 5 to removed.
    if (delta > 0)
        day.added += delta;
    else
        day.removed -= delta;
    m_sessionNet += delta;
    m_dirty = true;
}

std::vector<WritingStats::Day> WritingStats::LastDays(int n) const
{
    std::vector<Day> days;
    if (n <= 0)
        return days;
    // Step back by calendar days at noon, so that a summer time change never skips a date.
    std::tm local {};
    const std::time_t now = Now();
    localtime_r(&now, &local);
    local.tm_hour = 12;
    local.tm_min = local.tm_sec = 0;
    local.tm_isdst = -1;
    for (int i = n - 1; i >= 0; --i) {
        std::tm day = local;
        // mktime normalises days outside the month: for n = 3 on 2 March 2023 the first step asks
        // for day 0 of March and gets 28 February.
        day.tm_mday -= i;
        day.tm_isdst = -1;
        const std::string date = DateOf(std::mktime(&day));
        const auto found = m_days.find(date);
        days.push_back(found != m_days.end() ? found->second : Day { date, 0, 0 });
    }
    return days;
}

WritingStats::Day WritingStats::Today() const
{
    const std::string date = DateOf(Now());
    const auto found = m_days.find(date);
    return found != m_days.end() ? found->second : Day { date, 0, 0 };
}

// Relies on m_days being in date order. With a goal of 100 and nets of 120, 150 and 130 on the
// 1st, 2nd and 4th, run goes 1, 2, 1 and the result is 2.
int WritingStats::LongestStreak(long long goal) const
{
    if (goal <= 0 || m_days.empty())
        return 0;
    int best = 0, run = 0;
    std::string previous;
    for (const auto& [date, day] : m_days) {
        if (day.net() < goal) {
            run = 0;
            previous.clear();
            continue;
        }
        bool follows = false;
        if (!previous.empty()) {
            std::tm local {};
            std::sscanf(
                previous.c_str(), "%d-%d-%d", &local.tm_year, &local.tm_mon, &local.tm_mday);
            local.tm_year -= 1900;
            local.tm_mon -= 1;
            // The day after previous, normalised by mktime: 2023-02-28 becomes day 29 of February
            // and comes out as 2023-03-01. Noon keeps a summer time change from shifting the date.
            local.tm_mday += 1;
            local.tm_hour = 12;
            local.tm_isdst = -1;
            follows = DateOf(std::mktime(&local)) == date;
        }
        run = follows ? run + 1 : 1;
        best = std::max(best, run);
        previous = date;
    }
    return best;
}

double WritingStats::SessionSpeed() const
{
    if (m_sessionStart == 0)
        return 0;
    const double seconds = static_cast<double>(Now() - m_sessionStart);
    // Also keeps out a zero divisor and a clock that was set back. Beyond that, 600 characters in
    // 1800 seconds give 1200 an hour, and the figure is negative when more was removed than added.
    if (seconds < 60)
        return 0;
    return static_cast<double>(m_sessionNet) * 3600.0 / seconds;
}

int WritingStats::RecordChange(
    const std::string& folder, const std::string& storyPath, long long delta, std::string* error)
{
    if (delta == 0)
        return 0;
    WritingStats stats(folder, storyPath);
    // After a failed Load nothing is recorded or saved, and the caller gets the record's path as
    // the error.
    if (stats.Load() == 0) {
        stats.Record(delta);
        if (stats.Save() == 0)
            return 0;
    }
    if (error)
        *error = stats.FilePath();
    return -1;
}
