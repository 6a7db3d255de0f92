/*
 * Turns the parsed publishing options into values for import and export, rejecting options that
 * lack the one they depend on.
 */
#include "app/velmora-story/publishoptions.h"

#include <filesystem>

#include "app/velmora-story/arguments.h"
#include "panel/core/unicodetext.h"
#include "story/gbkcodec.h"

namespace fs = std::filesystem;

ChineseConverter::Variant PublishOptions::Variant(const Arguments& args)
{
    ChineseConverter::Variant variant = ChineseConverter::Variant::Standard;
    if (!args.Has("--variant"))
        return variant;
    if (!args.Flag("--traditional") && !args.Flag("--simplified"))
        throw CommandError(2, "--variant 要和 --traditional 或 --simplified 一起使用");
    if (!ChineseConverter::ParseVariant(args.Value("--variant"), variant))
        throw CommandError(2, "--variant 只能是 tw、twp 或 hk");
    return variant;
}

std::string PublishOptions::Title(const Arguments& args, const std::string& manuscript)
{
    if (args.Has("--title")) {
        const std::string title = Arguments::ToGbk(args.Value("--title"));
        // Measured after conversion, so 31 two-byte characters just fit in 62 bytes and 32 are
        // refused.
        if (title.size() > 62)
            throw CommandError(1, "书名按 GBK 超过 62 字节");
        return title;
    }
    std::string title;
    if (!GbkCodec::fromUtf8(fs::path(manuscript).stem().string(), title))
        title.clear();
    return std::string(UnicodeText::CutGbk(title, 62));
}

void PublishOptions::Apply(const Arguments& args, BookExport::Options& options)
{
    options.variant = Variant(args);
    // Reads options.format, so the caller must set the format before calling Apply.
    if ((args.Has("--author") || args.Has("--cover")) && options.format != BookExport::Format::Epub)
        throw CommandError(2, "--author 和 --cover 要和 --format epub 一起使用");
    options.author = args.Value("--author");
    options.cover = args.Value("--cover");
}
