#include "shell/favouritelist.h"

#include "framework/log.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

// Each line is written as text, CR LF through a text-mode stream, so it ends on disk in CR CR LF.
const QByteArray lineEnd = "\r\r\n";

// A line break inside a text would split the entry and shift every later one.
QString oneLine(const QString& text)
{
    QString line = text;
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line;
}

bool encodeLine(const QString& text, const QByteArray& kept, QByteArray& out)
{
    if (!kept.isEmpty()) {
        out += kept;
        out += lineEnd;
        return true;
    }
    QStringEncoder encoder("GBK");
    const QByteArray bytes = encoder.encode(oneLine(text));
    if (encoder.hasError())
        return false;
    out += bytes;
    out += lineEnd;
    return true;
}

// Whether every character is ASCII or from the common GB2312 rows (both bytes 0xA1 to 0xFE).
// UTF-8 Chinese nearly always forms valid GBK pairs too, but with trail bytes below 0xA1, which
// GBK spends on rare characters; real GBK names seldom use those.
bool onlyCommonGbk(const QByteArray& bytes)
{
    for (int i = 0; i < bytes.size(); ++i) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead < 0x80)
            continue;
        if (i + 1 >= bytes.size())
            return false;
        const auto trail = static_cast<unsigned char>(bytes[++i]);
        if (lead < 0xA1 || trail < 0xA1)
            return false;
    }
    return true;
}

bool isGbk(const QByteArray& bytes, QString& text)
{
    // Qt's GBK decoder reads a lone 0x80 as the euro sign of code page 936, which GBK lacks.
    for (int i = 0; i < bytes.size(); ++i) {
        const auto lead = static_cast<unsigned char>(bytes[i]);
        if (lead == 0x80)
            return false;
        if (lead > 0x80)
            ++i;
    }
    QStringDecoder decoder("GBK");
    text = decoder.decode(bytes);
    QStringEncoder encoder("GBK");
    const QByteArray again = encoder.encode(text);
    return !decoder.hasError() && !encoder.hasError() && again == bytes;
}

// The line as text, each line decoded on its own so that a broken character cannot reach into the
// next one: GBK, else UTF-8 (also where the bytes happen to form rare GBK characters), else the
// bytes shown with replacement characters. kept is set to the bytes the line must be written back
// as when its text has no GBK form.
QString decodeLine(const QByteArray& bytes, QByteArray& kept)
{
    kept.clear();
    QString asGbk;
    const bool gbk = isGbk(bytes, asGbk);
    if (gbk && onlyCommonGbk(bytes))
        return asGbk;
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString asUtf8 = utf8.decode(bytes);
    if (!utf8.hasError()) {
        if (!FavouriteList::fitsFile(asUtf8))
            kept = bytes;
        return asUtf8;
    }
    if (gbk)
        return asGbk;
    kept = bytes;
    QStringDecoder lossy("GBK");
    return lossy.decode(bytes);
}

// Reads lines of at most FavouriteList::maxLineBytes bytes; a longer one is passed over in pieces
// without keeping it, so that one huge line costs no more than reading it.
class LineReader {
public:
    explicit LineReader(QFile& file)
        : m_file(file)
    {
    }

    // False at the end of the file. tooLong tells that the line was passed over.
    bool next(QByteArray& line, bool& tooLong)
    {
        tooLong = false;
        // Room for the longest line and its line end, CR CR LF.
        line = m_file.readLine(FavouriteList::maxLineBytes + 4);
        if (line.isEmpty())
            return false;
        ++m_number;
        if (!line.endsWith('\n') && !m_file.atEnd()) {
            skipRest();
            tooLong = true;
            line.clear();
            return true;
        }
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        if (line.size() > FavouriteList::maxLineBytes) {
            tooLong = true;
            line.clear();
            return true;
        }
        line = line.trimmed();
        return true;
    }

    int number() const { return m_number; }

private:
    void skipRest()
    {
        while (true) {
            const qint64 start = m_file.pos();
            const QByteArray piece = m_file.read(256 * 1024);
            if (piece.isEmpty())
                return;
            const qsizetype end = piece.indexOf('\n');
            if (end >= 0) {
                m_file.seek(start + end + 1);
                return;
            }
        }
    }

    QFile& m_file;
    int m_number = 0;
};

void logSkippedLine(int number)
{
    Tovask::LogHolder::Instance().Write("FavouriteList::load line " + std::to_string(number)
        + " is longer than " + std::to_string(FavouriteList::maxLineBytes)
        + " bytes, its entry is skipped");
}

} // namespace

int FavouriteList::findUrl(const QString& url) const
{
    return m_urls.indexOf(url);
}

void FavouriteList::load(const QString& path)
{
    clear();
    m_skipped.clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    LineReader reader(file);
    while (true) {
        QByteArray name;
        QByteArray url;
        bool nameTooLong = false;
        bool urlTooLong = false;
        if (!reader.next(name, nameTooLong))
            return;
        const int nameNumber = reader.number();
        if (!reader.next(url, urlTooLong))
            return; // a lone name line at the end
        if (nameTooLong || urlTooLong) {
            m_skipped.append(nameTooLong ? nameNumber : reader.number());
            logSkippedLine(m_skipped.last());
            continue;
        }
        if (name.isEmpty() || url.isEmpty())
            return;
        QByteArray keptName;
        QByteArray keptUrl;
        m_titles.append(decodeLine(name, keptName));
        m_urls.append(normalizedUrl(decodeLine(url, keptUrl)));
        // Kept UTF-8 has no "\\" inside a character, so its backslashes can go as in any address.
        if (!keptUrl.isEmpty() && QString::fromUtf8(keptUrl).toUtf8() == keptUrl)
            keptUrl.replace('\\', '/');
        m_keptTitles.append(keptName);
        m_keptUrls.append(keptUrl);
    }
}

bool FavouriteList::save(const QString& path) const
{
    QByteArray content;
    for (int i = 0; i < m_titles.size(); ++i) {
        if (!encodeLine(m_titles[i], m_keptTitles[i], content))
            return false;
        if (!encodeLine(normalizedUrl(m_urls[i]), m_keptUrls[i], content))
            return false;
    }
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(content) != content.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool FavouriteList::append(const QString& title, const QString& url)
{
    if (isScriptUrl(url))
        return false;
    m_titles.append(title);
    m_urls.append(normalizedUrl(url));
    m_keptTitles.append(QByteArray());
    m_keptUrls.append(QByteArray());
    return true;
}

bool FavouriteList::replace(int index, const QString& title, const QString& url)
{
    if (index < 0 || index >= m_titles.size() || isScriptUrl(url))
        return false;
    m_titles[index] = title;
    m_urls[index] = normalizedUrl(url);
    m_keptTitles[index].clear();
    m_keptUrls[index].clear();
    return true;
}

void FavouriteList::clear()
{
    m_titles.clear();
    m_urls.clear();
    m_keptTitles.clear();
    m_keptUrls.clear();
}

QString FavouriteList::normalizedUrl(const QString& url)
{
    QString normalized = url;
    normalized.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return normalized;
}

bool FavouriteList::fitsFile(const QString& text)
{
    QStringEncoder encoder("GBK");
    // The encoder works when its result is taken.
    const QByteArray bytes = encoder.encode(text);
    return !encoder.hasError();
}

bool FavouriteList::fitsLine(const QString& text)
{
    QStringEncoder encoder("GBK");
    const QByteArray bytes = encoder.encode(text);
    return bytes.size() <= maxLineBytes;
}

bool FavouriteList::isScriptUrl(const QString& url)
{
    // The engine drops spaces, tabs and line breaks from an address before it reads the scheme,
    // so "java script:" must count as well.
    QString compact;
    for (const QChar c : url) {
        if (c.unicode() > 0x20 && !c.isSpace())
            compact.append(c.toLower());
    }
    return compact.startsWith(QLatin1String("javascript:"))
        || compact.startsWith(QLatin1String("data:"));
}
