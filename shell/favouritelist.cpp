#include "shell/favouritelist.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {

// Each line is written as text, CR LF through a text-mode stream, so it ends on disk in CR CR LF.
const QByteArray lineEnd = "\r\r\n";

QByteArray trimmedBytes(const QByteArray& line)
{
    return line.trimmed();
}

// A line break inside a text would split the entry and shift every later one.
QString oneLine(const QString& text)
{
    QString line = text;
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line;
}

bool encodeLine(QStringEncoder& encoder, const QString& text, QByteArray& out)
{
    const QByteArray bytes = encoder.encode(oneLine(text));
    if (encoder.hasError())
        return false;
    out += bytes;
    out += lineEnd;
    return true;
}

} // namespace

int FavouriteList::findUrl(const QString& url) const
{
    return urls.indexOf(url);
}

void FavouriteList::load(const QString& path)
{
    clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return;
    QStringDecoder decoder("GBK");
    while (true) {
        if (file.atEnd())
            return;
        const QByteArray name = trimmedBytes(file.readLine());
        if (file.atEnd())
            return; // a lone name line at the end
        const QByteArray url = trimmedBytes(file.readLine());
        if (name.isEmpty() || url.isEmpty())
            return;
        titles.append(decoder.decode(name));
        urls.append(normalizedUrl(decoder.decode(url)));
    }
}

bool FavouriteList::save(const QString& path) const
{
    QStringEncoder encoder("GBK");
    QByteArray content;
    for (int i = 0; i < titles.size(); ++i) {
        if (!encodeLine(encoder, titles[i], content))
            return false;
        if (!encodeLine(encoder, normalizedUrl(urls[i]), content))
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

void FavouriteList::append(const QString& title, const QString& url)
{
    titles.append(title);
    urls.append(normalizedUrl(url));
}

void FavouriteList::replace(int index, const QString& title, const QString& url)
{
    if (index < 0 || index >= titles.size())
        return;
    titles[index] = title;
    urls[index] = normalizedUrl(url);
}

void FavouriteList::clear()
{
    titles.clear();
    urls.clear();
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
