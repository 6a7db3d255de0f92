/*
 * Turns the name suggested for a download into one plain file name. safeBaseName decodes, takes
 * the last path part, filters and trims it, then lets cutToFit shorten the result; fallbackName
 * steps in when nothing remains.
 */
#include "shell/downloadname.h"

#include <QUrl>

namespace {

constexpr int maxNameBytes = 255;

bool isHidden(QChar c)
{
    // Surrogate halves have a category of their own that is not listed here, so emoji pass.
    const QChar::Category category = c.category();
    return category == QChar::Other_Control || category == QChar::Other_Format
        || category == QChar::Other_NotAssigned || c.isNonCharacter();
}

// Drops characters from the end of the stem until the UTF-8 name fits, so the extension stays.
QString cutToFit(const QString& name)
{
    if (name.toUtf8().size() <= maxNameBytes)
        return name;
    const int dot = name.lastIndexOf(QLatin1Char('.'));
    // Only a short ending counts as an extension, 16 characters with its dot.
    const QString extension = dot > 0 && name.size() - dot <= 16 ? name.mid(dot) : QString();
    QString stem = name.left(name.size() - extension.size());
    // 100 Chinese characters plus ".txt" take 304 bytes; the stem shrinks to 83 characters, 249 +
    // 4 = 253.
    while (!stem.isEmpty() && (stem + extension).toUtf8().size() > maxNameBytes) {
        stem.chop(1);
        if (!stem.isEmpty() && stem.back().isHighSurrogate())
            stem.chop(1);
    }
    return stem + extension;
}

} // namespace

QString DownloadName::safeBaseName(const QString& suggested)
{
    QString name = QUrl::fromPercentEncoding(suggested.toUtf8());
    // Replaced after decoding, so that an encoded "%5C" also counts as a separator.
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    QString visible;
    for (const QChar c : name) {
        if (!isHidden(c))
            visible.append(c);
    }
    visible = visible.trimmed();
    int start = 0;
    while (
        start < visible.size() && (visible[start] == QLatin1Char('.') || visible[start].isSpace()))
        ++start;
    // Cutting can leave a space at the end, hence the second trim.
    visible = cutToFit(visible.mid(start)).trimmed();
    return visible.isEmpty() ? fallbackName() : visible;
}

QString DownloadName::fallbackName()
{
    return QStringLiteral("下载的文件");
}
