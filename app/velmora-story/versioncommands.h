#pragma once

#include <iosfwd>
#include <string>
#include <vector>

class CStory;

// The subcommands that keep, bring in and send out a story's texts: history, backup, import,
// export as a book, format. Each lives in a source file of its own; failures throw CommandError.
class VersionCommands {
public:
    VersionCommands(std::ostream& out, std::istream& in);

    // Runs command when it is one of these (and, for export, when it asks for more than the
    // per-chapter GBK files). False when the command is not handled here.
    bool Run(const std::string& command, const std::vector<std::string>& words);

    static const char* Usage();

private:
    void History(const std::vector<std::string>& words);
    void Backup(const std::vector<std::string>& words);
    void Import(const std::vector<std::string>& words);
    void Export(const std::vector<std::string>& words);
    void Format(const std::vector<std::string>& words);

    // Opens FILE, which must exist and be a story; read-only for the commands that only read.
    static void Open(CStory& story, const std::string& path, bool readOnly = false);
    // Brings the file up to its last save and closes it; a failure fails the command.
    static void Close(CStory& story);
    static void Save(CStory& story);
    // The part and chapter indexes of the chapter with that key (GBK); false when none has it.
    static bool FindChapter(
        const CStory& story, const std::string& keyGbk, int& part, int& chapter);

    std::ostream& m_out;
    std::istream& m_in;
};
