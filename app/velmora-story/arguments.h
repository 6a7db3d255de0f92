#pragma once

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "story/daytime.h"

struct StoryError;

// A failure of the command: its message (UTF-8) and the exit code, 1 for a refused operation or
// bad input, 2 for a usage error.
class CommandError : public std::runtime_error {
public:
    CommandError(int exitCode, const std::string& message)
        : std::runtime_error(message)
        , m_exitCode(exitCode)
    {
    }
    int ExitCode() const { return m_exitCode; }

    // A story that did not open: the guess that the file is damaged or not a story only where
    // it is that, the reason alone where another program holds it or a link is in the way.
    static CommandError CannotOpen(const std::string& path, const StoryError& error);

private:
    int m_exitCode;
};

// The words after the subcommand: positional words, flags, options with one value, options with
// two values, and options that may repeat.
class Arguments {
public:
    struct Spec {
        std::vector<std::string> flags; // "--female"
        std::vector<std::string> single; // "--title"
        std::vector<std::string> pairs; // "--life" D D
        std::vector<std::string> repeated; // "--member"
    };

    // Throws a usage error for an unknown option or a missing value.
    Arguments(const std::vector<std::string>& words, const Spec& spec);

    const std::vector<std::string>& Positional() const { return m_positional; }
    // The positional words must number between min and max, else a usage error.
    void ExpectPositional(std::size_t min, std::size_t max) const;

    bool Flag(const std::string& name) const { return m_flags.count(name) > 0; }
    bool Has(const std::string& name) const;
    std::string Value(const std::string& name, const std::string& fallback = "") const;
    std::vector<std::string> Pair(const std::string& name) const;
    std::vector<std::string> All(const std::string& name) const;

    // "YYYY-MM-DD" or "YYYY-MM-DDThh:mm:ss"; bad input (exit 1) otherwise.
    static DayTime ParseDate(const std::string& text);
    // A whole decimal number in range; bad input otherwise.
    static int64_t ParseInteger(const std::string& text, int64_t min, int64_t max);
    // UTF-8 as stored bytes (GbkCodec); bad input for a text that cannot be stored, naming the
    // character.
    static std::string ToGbk(const std::string& utf8);
    // The same for a name stored in a field of the block: bad input, naming the limit, when it
    // takes more than 62 bytes (what names the name: "the chapter name").
    static std::string FieldToGbk(const std::string& utf8, const std::string& what);
    // The UTF-8 text of a file (source names it) as stored bytes, a byte-order mark skipped; bad
    // input naming the line, column and character that cannot be stored, or the offset of a
    // byte that is not UTF-8, never echoing the text.
    static std::string TextToGbk(std::string_view utf8, const std::string& source);

private:
    std::vector<std::string> m_positional;
    std::map<std::string, int> m_flags;
    std::map<std::string, std::vector<std::string>> m_values;
};
