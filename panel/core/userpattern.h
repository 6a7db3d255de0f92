#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace re2 {
class RE2;
}

// A regular expression the user typed, compiled with RE2: matching takes time linear in the text
// and no stack per character, whatever the pattern. RE2 has no backreferences or lookaround;
// such a pattern is refused with a Chinese reason.
class UserPattern {
public:
    // A match: byte offsets of the text searched.
    struct Match {
        std::size_t offset = 0;
        std::size_t length = 0;
    };

    // Memory RE2 may use for the compiled pattern and its matching state; a pattern that needs
    // more is refused as too large.
    static constexpr std::int64_t kMaxMemory = 8 << 20;

    // pattern: UTF-8. matchCase false: letters match either case.
    explicit UserPattern(std::string_view pattern, bool matchCase = true);
    ~UserPattern();
    UserPattern(const UserPattern&) = delete;
    UserPattern& operator=(const UserPattern&) = delete;

    bool ok() const { return m_error.empty(); }
    // Why the pattern was refused (UTF-8, Chinese), empty when it compiled.
    const std::string& error() const { return m_error; }

    // True when the whole of utf8 matches.
    bool FullMatch(std::string_view utf8) const;
    // Every non-empty match in UTF-8 text, in order, not overlapping.
    std::vector<Match> FindInUtf8(std::string_view utf8) const;
    // Every non-empty match in GBK (or GB18030) text, as GBK byte offsets: the text is matched as
    // characters, so no match starts or ends inside one. A text that is not clean GBK has none.
    std::vector<Match> FindInGbk(std::string_view gbk) const;

private:
    std::unique_ptr<re2::RE2> m_pattern;
    std::string m_error;
};
