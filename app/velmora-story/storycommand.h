#pragma once

#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "app/velmora-story/arguments.h"
#include "app/velmora-story/notescommands.h"

class CStory;

// The subcommands of velmora-story over one story file. Text arguments and output are UTF-8;
// the story keeps GBK. Every failure throws CommandError; nothing is written unless the whole
// operation succeeded.
class StoryCommand {
public:
    StoryCommand(std::ostream& out, std::istream& in);
    ~StoryCommand();

    // Runs the words after the program name; returns the exit code (0 on success).
    int Run(const std::vector<std::string>& words);

    static const char* Usage();
    static const char* Version();

private:
    static const char* BaseUsage();
    void New(const std::vector<std::string>& words);
    void Info(const std::vector<std::string>& words);
    void Dump(const std::vector<std::string>& words);
    void Load(const std::vector<std::string>& words);
    void Overview(const std::vector<std::string>& words);
    void Text(const std::vector<std::string>& words);
    void Count(const std::vector<std::string>& words);
    long long CountBook(bool countFullWidthSpaces);
    void Export(const std::vector<std::string>& words);
    void Retime(const std::vector<std::string>& words);
    void Add(const std::vector<std::string>& words);
    void AddRecord(const std::string& what, const std::vector<std::string>& rest,
        NotesCommands::LongDescription& kept, StoryNotes::Kind& kind, std::string& cardName);
    void Remove(const std::vector<std::string>& words);
    void Selection(const std::vector<std::string>& words);

    // Opens FILE, which must exist and be a story; readOnly never writes to it.
    void Open(const std::string& path, bool readOnly = false);
    void Save();
    // Brings the file up to the last save and closes it; a failure ends the command.
    void CloseFile();
    // The chapter's stored text (empty when none); a damaged one ends the command.
    void LoadText(const std::string& keyGbk, std::string& text);
    // The chapter with that key (GBK), or a bad-input error.
    void RequireChapter(const std::string& keyGbk) const;

    std::ostream& m_out;
    std::istream& m_in;
    std::unique_ptr<CStory> m_story;
};
