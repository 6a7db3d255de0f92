#include "story/gbkcodec.h"

#include <cerrno>
#include <iconv.h>

namespace {

// An iconv descriptor, closed with its owner. Each thread keeps one per direction (opening one
// costs more than converting a name), reset to its initial state before every conversion.
class Converter {
public:
    Converter(const char* to, const char* from)
        : m_handle(iconv_open(to, from))
    {
    }
    ~Converter()
    {
        if (ok())
            iconv_close(m_handle);
    }
    Converter(const Converter&) = delete;
    Converter& operator=(const Converter&) = delete;

    bool ok() const { return m_handle != reinterpret_cast<iconv_t>(-1); }

    // Converts as much of in as possible; returns false at the first byte that cannot be
    // converted, with in advanced to it.
    bool convert(std::string_view& in, std::string& out)
    {
        iconv(m_handle, nullptr, nullptr, nullptr, nullptr);
        char buffer[4096];
        while (!in.empty()) {
            char* source = const_cast<char*>(in.data());
            std::size_t sourceLeft = in.size();
            char* target = buffer;
            std::size_t targetLeft = sizeof buffer;
            const std::size_t result = iconv(m_handle, &source, &sourceLeft, &target, &targetLeft);
            out.append(buffer, target - buffer);
            in.remove_prefix(in.size() - sourceLeft);
            if (result == static_cast<std::size_t>(-1) && errno != E2BIG)
                return false;
        }
        return true;
    }

private:
    iconv_t m_handle;
};

Converter& ToUtf8()
{
    thread_local Converter converter("UTF-8", "GBK");
    return converter;
}

Converter& FromUtf8()
{
    thread_local Converter converter("GBK", "UTF-8");
    return converter;
}

} // namespace

std::string GbkCodec::toUtf8(std::string_view gbk)
{
    std::string utf8;
    Converter& converter = ToUtf8();
    if (!converter.ok())
        return utf8;
    utf8.reserve(gbk.size() * 3 / 2);
    while (!converter.convert(gbk, utf8)) {
        utf8 += "\xEF\xBF\xBD"; // U+FFFD for the byte that is not GBK
        gbk.remove_prefix(1);
    }
    return utf8;
}

bool GbkCodec::fromUtf8(std::string_view utf8, std::string& gbk)
{
    gbk.clear();
    Converter& converter = FromUtf8();
    if (!converter.ok())
        return false;
    std::string result;
    result.reserve(utf8.size());
    if (!converter.convert(utf8, result))
        return false;
    gbk = std::move(result);
    return true;
}

bool GbkCodec::isCleanGbk(std::string_view gbk)
{
    Converter& converter = ToUtf8();
    std::string ignored;
    return converter.ok() && converter.convert(gbk, ignored);
}

std::string GbkCodec::literal(std::string_view utf8)
{
    std::string gbk;
    fromUtf8(utf8, gbk);
    return gbk;
}
