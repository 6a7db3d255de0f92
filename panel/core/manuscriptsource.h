#pragma once

#include <string>

#include "panel/core/chineseconverter.h"
#include "panel/core/manuscriptimport.h"

// A manuscript file read and split into chapters, whatever its form: a Word document (.docx)
// or a text file in one of the encodings a text manuscript may have; optionally brought from
// Traditional to Simplified characters first.
class ManuscriptSource {
public:
    struct Options {
        std::string pattern; // as for text manuscripts
        bool simplified = false;
        ChineseConverter::Variant variant = ChineseConverter::Variant::Standard;
    };

    // False with a reason (the file cannot be read, is in no known form, cannot be converted or
    // split).
    static bool Split(const std::string& path, const Options& options,
        ManuscriptImport::Split& split, std::string& error);
};
