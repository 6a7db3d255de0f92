/*
 * Chooses between one file for the whole book and one file per chapter, then hands the work to
 * BookExport. Option combinations are checked before the story is opened, so a usage error touches
 * neither the story nor the target folder. The per-chapter path prints a file count and returns
 * early; the book path builds its own options and prints the path of the file made.
 */
#include <filesystem>
#include <ostream>

#include "app/velmora-story/arguments.h"
#include "app/velmora-story/exportfolder.h"
#include "app/velmora-story/publishoptions.h"
#include "app/velmora-story/terminaltext.h"
#include "app/velmora-story/versioncommands.h"
#include "panel/core/bookexport.h"
#include "story/story.h"

namespace fs = std::filesystem;

// The export forms beyond per-chapter GBK files: one book file (--single, or --format md|epub),
// per-chapter UTF-8 files (--utf8) or Word documents (--format docx), and Traditional
// (--traditional, --variant) or Simplified (--simplified) characters.
void VersionCommands::Export(const std::vector<std::string>& words)
{
    const Arguments args(words,
        { { "--single", "--utf8", "--traditional", "--simplified" },
            { "--format", "--part", "--variant", "--author", "--cover" }, {}, {} });
    args.ExpectPositional(2, 2);
    const std::string format = args.Value("--format", "txt");
    if (format != "txt" && format != "md" && format != "epub" && format != "docx")
        throw CommandError(2, "--format 只能是 txt、md、epub 或 docx");
    const bool docx = format == "docx";
    // Word documents are per chapter unless --single asks for one book.
    const bool single
        = args.Flag("--single") || (format != "txt" && !docx) || (!docx && args.Has("--part"));
    const bool converts = args.Flag("--traditional") || args.Flag("--simplified");
    if (args.Flag("--traditional") && args.Flag("--simplified"))
        throw CommandError(2, "--traditional 和 --simplified 不能同时使用");
    // Reached only by plain txt without --single, --part or --utf8.
    if (!single && converts && !args.Flag("--utf8") && !docx)
        throw CommandError(2, "--traditional 和 --simplified 写出 UTF-8 章节文件：请加上 --utf8");
    CStory story;
    Open(story, args.Positional()[0], true);
    const std::string folder = args.Positional()[1];
    // Runs after Open, so a story refused there by an exception leaves no new folder behind.
    ExportFolder::Prepare(folder);

    std::string error;
    BookExport::Options conversion;
    conversion.traditional = args.Flag("--traditional");
    conversion.simplified = args.Flag("--simplified");
    conversion.format = docx ? BookExport::Format::Docx : BookExport::Format::Text;
    // The user counts parts from 1 and the options from 0: --part 3 becomes 2. Without --part the
    // default of Options stands.
    if (args.Has("--part"))
        conversion.part
            = static_cast<int>(Arguments::ParseInteger(args.Value("--part"), 1, kMaxParts)) - 1;
    if (!single) {
        PublishOptions::Apply(args, conversion);
        const int files = BookExport::ExportChaptersUtf8(story, folder, conversion, error);
        // The error text decides, not the count, because some files may already be written when
        // the export fails; the message says how many.
        if (!error.empty())
            throw CommandError(1, error + "（已写出 " + std::to_string(files) + " 个文件）");
        m_out << files << " files\n";
        return;
    }
    BookExport::Options options;
    options.format = format == "epub" ? BookExport::Format::Epub
        : format == "md"              ? BookExport::Format::Markdown
        : docx                        ? BookExport::Format::Docx
                                      : BookExport::Format::Text;
    options.traditional = args.Flag("--traditional");
    options.simplified = args.Flag("--simplified");
    options.part = conversion.part;
    PublishOptions::Apply(args, options);
    std::string path;
    if (BookExport::ExportBook(story, folder, options, path, error) != 0)
        throw CommandError(1, error);
    m_out << TerminalText::Plain(path) << "\n";
}
