#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>

#include "app/velmora-story/arguments.h"
#include "app/velmora-story/versioncommands.h"
#include "panel/core/chapterhistory.h"
#include "panel/core/manuscriptimport.h"
#include "panel/core/unicodetext.h"
#include "story/gbkcodec.h"
#include "story/newstorybuilder.h"
#include "story/story.h"

namespace fs = std::filesystem;

// Splits a manuscript into chapters and appends them to a part of the story (the last part by
// default), or makes a new story of one part when FILE does not exist. --dry-run prints the
// split (number, name, character count) and writes nothing.
void VersionCommands::Import(const std::vector<std::string>& words)
{
    const Arguments args(words, { { "--dry-run" }, { "--part", "--pattern" }, {}, {} });
    args.ExpectPositional(2, 2);
    const std::string path = args.Positional()[0];
    const std::string manuscript = args.Positional()[1];
    std::ifstream in(manuscript, std::ios::binary);
    if (!in)
        throw CommandError(1, "cannot read " + manuscript);
    std::ostringstream bytes;
    bytes << in.rdbuf();

    ManuscriptImport::Split split;
    std::string error;
    if (!ManuscriptImport::SplitText(bytes.str(), args.Value("--pattern"), split, error))
        throw CommandError(1, error.rfind("line ", 0) == 0 ? manuscript + ", " + error : error);
    if (split.headings == 0)
        throw CommandError(1,
            "no heading lines found in " + manuscript
                + (args.Has("--pattern") ? " (the pattern must match a whole heading line)" : ""));

    std::error_code fsError;
    const bool exists = fs::exists(path, fsError);
    CStory story;
    if (exists)
        Open(story, path, args.Flag("--dry-run"));
    else if (fs::exists(path + ".journal", fsError)
        || fs::exists(ChapterHistory::PathOf(path), fsError))
        throw CommandError(
            1, path + ".journal or .history exists; import never overwrites a story");
    const int partCount = exists ? story.Data().partCount : 1;
    int part = partCount - 1;
    if (args.Has("--part"))
        part = static_cast<int>(Arguments::ParseInteger(args.Value("--part"), 1, kMaxParts)) - 1;
    if (part < 0 || part >= partCount)
        throw CommandError(1, "the story has no part " + std::to_string(part + 1));

    m_out << "encoding: " << split.encoding << "\n";
    for (std::size_t i = 0; i < split.chapters.size(); ++i)
        m_out << i + 1 << "  " << GbkCodec::toUtf8(split.chapters[i].name) << "  "
              << split.chapters[i].count << "\n";
    if (args.Flag("--dry-run"))
        return;

    if (!exists) {
        NewStoryAnswers answers;
        std::string title;
        if (!GbkCodec::fromUtf8(fs::path(manuscript).stem().string(), title))
            title.clear();
        answers.title = std::string(UnicodeText::CutGbk(title, 62));
        answers.parts = 1;
        answers.chaptersPerPart = 0;
        NewStoryBuilder::Build(answers, story.Data());
        story.SetPath(path);
        if (story.SaveStory() != 0) {
            fs::remove(path, fsError);
            throw CommandError(1, "cannot create the story file " + path);
        }
    }
    if (ManuscriptImport::Append(story, part, split, error) != 0) {
        if (!exists)
            fs::remove(path, fsError);
        throw CommandError(1, error);
    }
    Close(story);
    m_out << split.chapters.size() << " chapters imported into part " << part + 1 << "\n";
}
