#pragma once

#include <iosfwd>
#include <string>
#include <string_view>

// Text on its way to a terminal. A story's names and texts come from whoever sent the story: a
// control character printed raw could move the cursor, recolour or retitle the terminal, or fake
// a line of output. Each one is shown as an escape instead: \xHH for C0 and DEL (ESC is \x1b, CR
// \x0d, LF \x0a), \u00HH for the C1 controls.
class TerminalText {
public:
    // A name, key or line of a listing (UTF-8): every control character escaped, tabs and line
    // breaks too, so that one item stays on its line.
    static std::string Plain(std::string_view utf8);
    // A message of several lines (UTF-8): escaped like Plain but keeping its line feeds; the
    // names a message lists are made Plain where it is put together.
    static std::string Lines(std::string_view utf8);
    // The same for GBK (a story's own bytes).
    static std::string PlainGbk(std::string_view gbk);
    // A chapter's text (UTF-8) for out: exact bytes when out is not a terminal (a file or a
    // pipe gets the data as stored), else escaped like Plain but keeping tabs, line feeds and
    // the carriage return of a CR LF.
    static std::string Body(std::string_view utf8, const std::ostream& out);
    static std::string Body(std::string_view utf8, bool terminal);
};
