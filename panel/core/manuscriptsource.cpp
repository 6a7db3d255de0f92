/*
 * Turns a manuscript path into chapters by one of two routes. A Word document is read as
 * paragraphs, while any other file is loaded whole as bytes and split as text. When simplified
 * characters are asked for, one converter serves either route and runs before the split, so
 * headings and the user's pattern are matched against the converted text. Each step that fails
 * ends the work with false.
 */
#include "panel/core/manuscriptsource.h"

#include <fstream>
#include <memory>
#include <sstream>

#include "panel/core/docximport.h"
#include "panel/core/docxreader.h"

namespace {

bool ToSimplified(
    const std::unique_ptr<ChineseConverter>& converter, std::string& text, std::string& error)
{
    // A null converter means that no conversion was asked for, which counts as success and leaves
    // the text alone.
    if (!converter)
        return true;
    // Converted into a second string, so text changes only after success.
    std::string converted;
    if (!converter->Convert(text, converted)) {
        error = "无法把稿件转成简体";
        return false;
    }
    text = std::move(converted);
    return true;
}

} // namespace

bool ManuscriptSource::Split(const std::string& path, const Options& options,
    ManuscriptImport::Split& split, std::string& error)
{
    // Made before the file is opened, so a converter that cannot load is reported first.
    std::unique_ptr<ChineseConverter> converter;
    if (options.simplified) {
        converter = std::make_unique<ChineseConverter>(
            ChineseConverter::Direction::ToSimplified, options.variant);
        if (!converter->ok()) {
            error = "无法载入繁简转换（OpenCC）";
            return false;
        }
    }
    if (DocxImport::IsDocx(path)) {
        std::vector<DocxReader::Paragraph> paragraphs;
        if (!DocxReader::Read(path, paragraphs, error))
            return false;
        for (DocxReader::Paragraph& paragraph : paragraphs)
            if (!ToSimplified(converter, paragraph.text, error))
                return false;
        return DocxImport::SplitParagraphs(paragraphs, options.pattern, split, error);
    }

    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "无法读取 " + path;
        return false;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (!converter)
        return ManuscriptImport::SplitText(bytes.str(), options.pattern, split, error);
    // Decoded first, because the converter is given UTF-8 whatever the file holds.
    std::string utf8;
    std::string encoding;
    if (!ManuscriptImport::Decode(bytes.str(), utf8, encoding, error)
        || !ToSimplified(converter, utf8, error)
        || !ManuscriptImport::SplitText(utf8, options.pattern, split, error))
        return false;
    // SplitText saw only the decoded UTF-8, so the encoding found in the file itself replaces what
    // it recorded.
    split.encoding = encoding;
    return true;
}
