#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "story/storydata.h"

class CStory;

// Writes every chapter that has text to its own file "<folder>第<part>部<chapter name>.txt".
class StoryExport {
public:
    // Receives the progress percent: 0 at the start, after each part i × 100 / partCount, 100 at
    // the end.
    using Progress = std::function<void(int percent)>;

    // The text of the chapter with that key (GBK), as the writer holds it; false when it cannot
    // be read.
    using TextSource = std::function<bool(std::string_view key, std::string& text)>;

    struct Result {
        int written = 0;
        // The chapters with text that got no file, as "第<part>部<chapter name>" (UTF-8).
        std::vector<std::string> failed;
        // Those of them whose text could not be read (a damaged stored record).
        std::vector<std::string> unreadable;
    };

    // The texts stored in story's file.
    static TextSource StoredTexts(CStory& story);
    // As ExportChapters, with the texts from texts; every chapter not written is named.
    static Result Export(const StoryData& data, std::string folder, const TextSource& texts,
        const Progress& progress = nullptr);

    // folder: UTF-8 path; "\" become "/" and a final "/" is added. Writes the stored bytes
    // unchanged, each file replaced atomically; a file that cannot be written is skipped. A chapter
    // whose file name an earlier chapter of this export took (in any letter case) gets "(2)",
    // "(3)", ... before ".txt".
    // A chapter whose stored text cannot be read (a damaged record) gets no file; its name
    // ("第N部NAME", UTF-8) goes to damaged when given. Returns the number of files written.
    static int ExportChapters(CStory& story, std::string folder, const Progress& progress = nullptr,
        std::vector<std::string>* damaged = nullptr);

    // The UTF-8 file path of a chapter: folder (already normalised) + "第%d部" + the chapter name
    // as UTF-8 + ".txt", with every space of the chapter name turned into "_" and the name made
    // portable (PortableFileName: a name never reaches another folder); the folder is kept.
    static std::string ChapterFilePath(
        std::string_view folder, int partNumber, std::string_view chapterNameGbk);
    // "\" to "/", and a final "/" appended when missing.
    static std::string NormaliseFolder(std::string folder);
};
