#pragma once

#include <iosfwd>
#include <string>
#include <vector>

// The word check before posting: check FILE [--words LISTFILE]... [KEY] lists each place where
// a word of the lists occurs, as the chapter's key, line:column, the word and the chapter's
// name, tab-separated. Hits are information: the command exits 0 with or without them.
class PublishCommands {
public:
    // Runs command when it is one of these; false when it is not.
    static bool Run(
        const std::string& command, const std::vector<std::string>& words, std::ostream& out);
    static const char* Usage();

    // The user's own list, $VELMORA_HOME/words.txt.
    static std::string UserWordList();

private:
    static void Check(const std::vector<std::string>& words, std::ostream& out);
};
