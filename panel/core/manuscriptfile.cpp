/*
 * Reads a manuscript in 64 KiB chunks and hands it out line by line. Open must succeed before Next
 * is called: it picks the encoding from the first bytes or a full UTF-8 pass, then Rewind returns
 * to the text. Next looks for a line feed in m_pending and calls Fill when there is none; Fill
 * drops the consumed lines and appends more bytes, converting UTF-16 on the way. GBK stays as it
 * is in the buffer and is checked and converted one line at a time.
 */
#include "panel/core/manuscriptfile.h"

#include <cerrno>
#include <cstring>

#include <iconv.h>

#include "framework/systemreason.h"
#include "panel/core/textrefusal.h"
#include "story/gbkcodec.h"

namespace {

constexpr std::size_t kChunk = 1 << 16;
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Gives 0 for a byte that cannot start a multi-byte sequence: ASCII, continuation bytes, C0 and C1
// (overlong forms only) and F5 upwards (beyond U+10FFFF).
std::size_t SequenceLength(unsigned char lead)
{
    return lead >= 0xC2 && lead < 0xE0 ? 2
        : lead >= 0xE0 && lead < 0xF0  ? 3
        : lead >= 0xF0 && lead < 0xF5  ? 4
                                       : 0;
}

// Where a UTF-8 sequence that the end of bytes cuts short begins, or bytes.size().
std::size_t CompleteLength(std::string_view bytes)
{
    // At most three bytes of a cut sequence can be present. For an ending E4 BD, BD is skipped as
    // a continuation and E4 needs 3 bytes but has 2, so the cut lies 2 before the end.
    for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
        const auto byte = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if ((byte & 0xC0) == 0x80)
            continue;
        return SequenceLength(byte) > back ? bytes.size() - back : bytes.size();
    }
    return bytes.size();
}

} // namespace

ManuscriptFile::ManuscriptFile(std::string path, std::size_t maxLine)
    : m_path(std::move(path))
    , m_maxLine(maxLine)
{
}

ManuscriptFile::~ManuscriptFile()
{
    // Also cleans up after a failed Open, which leaves its handles for the destructor.
    if (m_iconv)
        iconv_close(static_cast<iconv_t>(m_iconv));
    if (m_file)
        std::fclose(m_file);
}

bool ManuscriptFile::ValidUtf8(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const auto* end = p + bytes.size();
    while (p < end) {
        if (*p < 0x80) {
            ++p;
            continue;
        }
        const std::size_t length = SequenceLength(*p);
        // Checked before any continuation byte is read, so p[1] to p[length - 1] lie inside the
        // text.
        if (length == 0 || static_cast<std::size_t>(end - p) < length)
            return false;
        for (std::size_t i = 1; i < length; ++i)
            if ((p[i] & 0xC0) != 0x80)
                return false;
        // Overlong three- and four-byte forms and surrogates.
        if ((*p == 0xE0 && p[1] < 0xA0) || (*p == 0xED && p[1] >= 0xA0)
            || (*p == 0xF0 && p[1] < 0x90) || (*p == 0xF4 && p[1] >= 0x90)) {
            return false;
        }
        p += length;
    }
    return true;
}

bool ManuscriptFile::Open(std::string& error)
{
    m_file = std::fopen(m_path.c_str(), "rb");
    if (!m_file) {
        error = "无法读取 " + m_path + "：" + Tovask::SystemReason(errno);
        return false;
    }
    char head[3];
    const std::size_t got = std::fread(head, 1, sizeof head, m_file);
    const std::string_view start(head, got);
    // UTF-16 is taken on its byte-order mark alone; bad sequences further on come to light in
    // Fill.
    if (start.substr(0, 2) == "\xFF\xFE" || start.substr(0, 2) == "\xFE\xFF") {
        m_encoding = start[0] == '\xFF' ? "UTF-16LE" : "UTF-16BE";
        const iconv_t handle = iconv_open("UTF-8", m_encoding.c_str());
        // iconv_open signals failure with -1, not null, so the handle is stored only after this
        // test; a null m_iconv means that no conversion is needed.
        if (handle == reinterpret_cast<iconv_t>(-1)) {
            error = "无法转换 " + m_encoding;
            return false;
        }
        m_iconv = handle;
        return Rewind(error);
    }
    const bool bom = start == kUtf8Bom;
    // One pass over the bytes: UTF-8 throughout, or GBK (checked line by line as it is read).
    std::string carry;
    bool utf8 = true;
    // These bytes have already left the file and belong to the text, so they join the first
    // chunk's check; a byte-order mark does not.
    if (!bom)
        carry.assign(start);
    std::string chunk(kChunk, '\0');
    while (utf8) {
        const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), m_file);
        if (n == 0)
            break;
        carry.append(chunk, 0, n);
        // A character split between two chunks stays in carry, at most three bytes, and is judged
        // once the next chunk completes it.
        const std::size_t complete = CompleteLength(carry);
        utf8 = ValidUtf8(std::string_view(carry).substr(0, complete));
        carry.erase(0, complete);
    }
    if (std::ferror(m_file)) {
        error = "无法读取 " + m_path + "：" + Tovask::SystemReason(errno);
        return false;
    }
    // Anything still in carry is a character the end of the file cut off, so the text is not
    // UTF-8.
    utf8 = utf8 && ValidUtf8(carry);
    if (bom && !utf8) {
        error = "稿件开头是 UTF-8，但后面不全是 UTF-8";
        return false;
    }
    // An empty file comes out as "UTF-8"; GBK is only what remains when UTF-8 fails.
    m_encoding = bom ? "UTF-8 BOM" : utf8 ? "UTF-8" : "GBK";
    return Rewind(error);
}

bool ManuscriptFile::Rewind(std::string& error)
{
    // Skips the byte-order mark, so m_encoding and m_iconv must be set first. The seek also clears
    // the end-of-file state left by the first pass.
    const long skip = m_encoding == "UTF-8 BOM" ? 3 : m_iconv ? 2 : 0;
    if (std::fseek(m_file, skip, SEEK_SET) != 0) {
        error = "无法读取 " + m_path + "：" + Tovask::SystemReason(errno);
        return false;
    }
    m_raw.clear();
    m_pending.clear();
    m_lineStart = 0;
    m_lineNumber = 0;
    m_eof = false;
    return true;
}

bool ManuscriptFile::Fill(std::string& error)
{
    // What was handed out goes, so that the buffer holds about one line.
    m_pending.erase(0, m_lineStart);
    m_lineStart = 0;
    std::string chunk(kChunk, '\0');
    const std::size_t n = std::fread(chunk.data(), 1, chunk.size(), m_file);
    if (n == 0) {
        if (std::ferror(m_file)) {
            error = "无法读取 " + m_path + "：" + Tovask::SystemReason(errno);
            return false;
        }
        m_eof = true;
        // Bytes left over here, such as a single odd one, can no longer be completed.
        if (m_iconv && !m_raw.empty()) {
            error = "稿件不全是 " + m_encoding;
            return false;
        }
        return true;
    }
    if (!m_iconv) {
        m_pending.append(chunk, 0, n);
        return true;
    }
    m_raw.append(chunk, 0, n);
    // Two UTF-16 bytes become at most three in UTF-8, and a four-byte surrogate pair becomes four,
    // so twice the input is room enough.
    std::string out(m_raw.size() * 2 + 16, '\0');
    char* in = m_raw.data();
    std::size_t inLeft = m_raw.size();
    char* to = out.data();
    std::size_t outLeft = out.size();
    const std::size_t result = iconv(static_cast<iconv_t>(m_iconv), &in, &inLeft, &to, &outLeft);
    // EINVAL: a sequence cut by the read, completed by the next one.
    if (result == static_cast<std::size_t>(-1) && errno != EINVAL) {
        error = "稿件不全是 " + m_encoding;
        return false;
    }
    m_pending.append(out, 0, out.size() - outLeft);
    // Keeps only the unconverted tail, in front of which nothing may be lost before the next read.
    m_raw.erase(0, m_raw.size() - inLeft);
    return true;
}

ManuscriptFile::Result ManuscriptFile::Next(std::string& utf8, std::string& error)
{
    std::size_t searched = m_lineStart;
    for (;;) {
        const std::size_t feed = m_pending.find('\n', searched);
        // The second case is a last line without a line feed. "a\nb" gives two lines, "a\n" only
        // one, with no empty line after it.
        if (feed != std::string::npos || (m_eof && m_lineStart < m_pending.size())) {
            const std::size_t end = feed == std::string::npos ? m_pending.size() : feed;
            // m_lineStart does not move, so calling again gives TooLong again; error is left for
            // the caller to fill.
            if (end - m_lineStart > m_maxLine)
                return TooLong;
            const std::string_view line(m_pending.data() + m_lineStart, end - m_lineStart);
            m_lineStart = feed == std::string::npos ? m_pending.size() : feed + 1;
            if (m_encoding != "GBK") {
                utf8.assign(line);
                return Line;
            }
            ++m_lineNumber;
            if (!GbkCodec::isCleanGbk(line)) {
                error = TextRefusal::DescribeStored(line, m_lineNumber,
                    "is not part of a GB18030 character (nor is the manuscript UTF-8)");
                return Failed;
            }
            utf8 = GbkCodec::toUtf8(line);
            return Line;
        }
        if (m_eof)
            return End;
        // Gives up on an unfinished line as soon as it passes the limit, so the buffer outgrows it
        // by no more than one Fill.
        if (m_pending.size() - m_lineStart > m_maxLine)
            return TooLong;
        // Fill drops the lines handed out: the line read so far starts at 0 after it.
        const std::size_t read = m_pending.size() - m_lineStart;
        if (!Fill(error))
            return Failed;
        // The bytes before this point hold no line feed, so a long line is not searched again from
        // its start after each read.
        searched = read;
    }
}
