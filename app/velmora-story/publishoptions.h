#pragma once

#include <string>

#include "panel/core/bookexport.h"
#include "panel/core/chineseconverter.h"

class Arguments;

// The publishing options of import and export: the Traditional variant, a new story's title,
// and the EPUB's author and cover. Bad values throw CommandError.
class PublishOptions {
public:
    // --variant tw|twp|hk, which needs --traditional or --simplified.
    static ChineseConverter::Variant Variant(const Arguments& args);
    // --title as GBK (at most 62 bytes), else the manuscript's file name cut to fit.
    static std::string Title(const Arguments& args, const std::string& manuscript);
    // --variant, --author and --cover into the export's options.
    static void Apply(const Arguments& args, BookExport::Options& options);
};
