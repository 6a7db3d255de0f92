#pragma once

#include <cstddef>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

// A manuscript file read a line at a time, never whole: a first pass over its bytes finds the
// encoding (UTF-8 with or without a byte-order mark, UTF-16 with one, or GBK), then each line
// comes as UTF-8 without its line end. A line longer than the limit given is not read into
// memory.
class ManuscriptFile {
public:
    enum Result { Line, End, Failed, TooLong };

    ManuscriptFile(std::string path, std::size_t maxLine);
    ~ManuscriptFile();
    ManuscriptFile(const ManuscriptFile&) = delete;
    ManuscriptFile& operator=(const ManuscriptFile&) = delete;

    // Finds the encoding and goes back to the first line. False with a reason when the file
    // cannot be read or is in no known encoding.
    bool Open(std::string& error);
    const std::string& Encoding() const { return m_encoding; }
    // The next line as UTF-8 ("\r" before the line feed kept); error set on Failed.
    Result Next(std::string& utf8, std::string& error);

    // True when bytes are UTF-8 throughout (no overlong forms, no surrogates).
    static bool ValidUtf8(std::string_view bytes);

private:
    bool Fill(std::string& error);
    bool Rewind(std::string& error);

    std::string m_path;
    std::size_t m_maxLine;
    std::FILE* m_file = nullptr;
    std::string m_encoding;
    void* m_iconv = nullptr; // UTF-16 to UTF-8, for a UTF-16 file
    std::string m_raw; // bytes read, not yet converted (a UTF-16 sequence cut by a read)
    std::string m_pending; // UTF-8 (or GBK) bytes read, not yet handed out as lines
    std::size_t m_lineStart = 0;
    std::size_t m_lineNumber = 0; // of the last GBK line handed out, for refusals
    bool m_eof = false;
};
