#include <filesystem>
#include <ostream>

#include "app/velmora-story/arguments.h"
#include "app/velmora-story/interruption.h"
#include "app/velmora-story/publishoptions.h"
#include "app/velmora-story/statscommand.h"
#include "app/velmora-story/terminaltext.h"
#include "app/velmora-story/versioncommands.h"
#include "panel/core/chapterhistory.h"
#include "panel/core/docximport.h"
#include "panel/core/manuscriptimport.h"
#include "panel/core/manuscriptsource.h"
#include "panel/core/storynotes.h"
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
    const Arguments args(words,
        { { "--dry-run", "--simplified" }, { "--part", "--pattern", "--title", "--variant" }, {},
            {} });
    args.ExpectPositional(2, 2);
    const std::string path = args.Positional()[0];
    const std::string manuscript = args.Positional()[1];
    const std::string pattern = args.Value("--pattern");
    std::error_code fsError;
    if (fs::is_directory(manuscript, fsError))
        throw CommandError(1, "无法读取 " + manuscript + "：这是文件夹，不是文件");

    // A text manuscript is read a line at a time: here for the preview and the checks, then
    // again to store the texts, one chapter in memory at a time. A Word document, or a text
    // brought to Simplified characters first, is split in memory.
    ManuscriptSource::Options reading;
    reading.pattern = pattern;
    reading.simplified = args.Flag("--simplified");
    reading.variant = PublishOptions::Variant(args);
    const bool inMemory = reading.simplified || DocxImport::IsDocx(manuscript);
    ManuscriptImport::Split split;
    std::string error;
    const ManuscriptImport::Take previewOnly
        = [](ManuscriptImport::Chapter&, std::string&) { return true; };
    if (inMemory ? !ManuscriptSource::Split(manuscript, reading, split, error)
                 : !ManuscriptImport::SplitFile(manuscript, pattern, split, error, previewOnly))
        throw CommandError(1, error.rfind("line ", 0) == 0 ? manuscript + ", " + error : error);
    if (split.headings == 0)
        throw CommandError(1,
            manuscript + " 中没有找到章节标题行"
                + (args.Has("--pattern") ? "（模式必须匹配整个标题行）" : ""));

    const bool exists = fs::exists(path, fsError);
    if (exists && args.Has("--title"))
        throw CommandError(2, "--title 用于新作品，但 " + path + " 已存在");
    CStory story;
    if (exists)
        Open(story, path, args.Flag("--dry-run"));
    else if (fs::exists(path + ".journal", fsError)
        || fs::exists(ChapterHistory::PathOf(path), fsError)
        || fs::exists(StoryNotes::PathOf(path), fsError))
        throw CommandError(1, path + ".journal、.history 或 .notes 已存在；import 从不覆盖作品");
    const int partCount = exists ? story.Data().partCount : 1;
    int part = partCount - 1;
    if (args.Has("--part"))
        part = static_cast<int>(Arguments::ParseInteger(args.Value("--part"), 1, kMaxParts)) - 1;
    if (part < 0 || part >= partCount)
        throw CommandError(1, "作品没有第 " + std::to_string(part + 1) + " 部");

    m_out << "encoding: " << split.encoding << "\n";
    for (std::size_t i = 0; i < split.chapters.size(); ++i)
        m_out << i + 1 << "  " << TerminalText::PlainGbk(split.chapters[i].name) << "  "
              << split.chapters[i].count << "\n";
    if (args.Flag("--dry-run"))
        return;

    // A story made for the import goes again when the import does not happen, journal and all.
    auto removeNew = [&]() {
        if (exists)
            return;
        story.CloseFile();
        fs::remove(path, fsError);
        fs::remove_all(path + ".journal", fsError);
        fs::remove(ChapterHistory::PathOf(path), fsError);
    };
    if (!exists) {
        NewStoryAnswers answers;
        answers.title = PublishOptions::Title(args, manuscript);
        answers.parts = 1;
        answers.chaptersPerPart = 0;
        NewStoryBuilder::Build(answers, story.Data());
        story.SetPath(path);
        Interruption::Writing();
        if (story.SaveStory() != 0) {
            const std::string why = story.LastError().message;
            removeNew();
            throw CommandError(1, "无法创建作品文件 " + path + "：" + why);
        }
    }
    const int stored = inMemory
        ? ManuscriptImport::Append(story, part, split, error, Interruption::Requested)
        : ManuscriptImport::AppendFile(
            story, part, manuscript, pattern, split, error, Interruption::Requested);
    if (stored != 0) {
        const bool stopped = story.LastError().fault == StoryError::Interrupted;
        removeNew();
        throw CommandError(stopped ? Interruption::ExitCode() : 1, error);
    }
    Close(story);
    long long imported = 0;
    for (const ManuscriptImport::Chapter& chapter : split.chapters)
        imported += chapter.count;
    StatsCommand::Record(path, imported);
    m_out << split.chapters.size() << " chapters imported into part " << part + 1 << "\n";
}
