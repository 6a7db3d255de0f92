#pragma once

#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <vector>

// The characters a writer adds to and removes from one story per day, kept in the user folder
// in a file of its own per story file (never in the story file), plus the speed of this session.
// Days are local calendar days of the clock.
class WritingStats {
public:
    using Clock = std::function<std::time_t()>;

    struct Day {
        std::string date; // "YYYY-MM-DD"
        long long added = 0;
        long long removed = 0;
        long long net() const { return added - removed; }
    };

    // folder: the user folder; storyPath: the story file, made absolute to key the record.
    WritingStats(std::string folder, const std::string& storyPath, Clock clock = nullptr);

    // Reads the story's record. 0 when read or when there is none yet; -1 for a file that cannot
    // be read or is not a record (the counts then start empty and Save refuses to overwrite it).
    int Load();
    // Writes the record atomically (a temporary file renamed over the old one). 0 or -1.
    int Save();
    bool Dirty() const { return m_dirty; }

    // A change of the counted characters: positive adds, negative removes, on today's date.
    void Record(long long delta);

    // The last n days up to today, oldest first, days without writing as zeros.
    std::vector<Day> LastDays(int n) const;
    Day Today() const;
    // The longest run of consecutive days whose net count reached goal (0 when goal <= 0).
    int LongestStreak(long long goal) const;
    // The net characters of this session per hour since the first change (0 before an hour's
    // first minute has passed, to avoid absurd figures).
    double SessionSpeed() const;
    long long SessionNet() const { return m_sessionNet; }

    // Records a change made outside the window (a command) in the story's record in folder:
    // reads it, adds delta to today's count and writes it back. 0 or -1; error names the file.
    static int RecordChange(const std::string& folder, const std::string& storyPath,
        long long delta, std::string* error = nullptr);

    const std::string& FilePath() const { return m_file; }
    // $VELMORA_HOME, else $XDG_DATA_HOME/velmora, else ~/.local/share/velmora.
    static std::string DefaultFolder();
    static std::string DateOf(std::time_t time);

private:
    std::time_t Now() const;

    std::string m_story;
    std::string m_file;
    Clock m_clock;
    std::map<std::string, Day> m_days;
    bool m_dirty = false;
    bool m_unreadable = false;
    long long m_sessionNet = 0;
    std::time_t m_sessionStart = 0;
};
