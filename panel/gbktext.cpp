#include "panel/gbktext.h"

#include "story/gbkcodec.h"

std::optional<std::string> GbkText::encode(const QString& text)
{
    std::string gbk;
    const QByteArray utf8 = text.toUtf8();
    if (!GbkCodec::fromUtf8(std::string_view(utf8.constData(), utf8.size()), gbk))
        return std::nullopt;
    return gbk;
}

QString GbkText::decode(const std::string& gbk)
{
    return QString::fromStdString(GbkCodec::toUtf8(gbk));
}

QString GbkText::decodeField(const Text64& field)
{
    return decode(field.str());
}

int GbkText::byteLength(const QString& text)
{
    const std::optional<std::string> gbk = encode(text);
    return gbk ? int(gbk->size()) : -1;
}

std::optional<std::string> GbkText::encodeLines(const QString& text)
{
    QString stored = text;
    stored.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    stored.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return encode(stored);
}

QString GbkText::decodeLines(const std::string& gbk)
{
    QString text = decode(gbk);
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}

int GbkText::lineBytes(const QString& text)
{
    const std::optional<std::string> gbk = encodeLines(text);
    return gbk ? int(gbk->size()) : -1;
}
