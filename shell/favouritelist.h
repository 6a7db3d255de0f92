#pragma once

#include <QString>
#include <QStringList>

// The favourites: names and addresses in two lists of equal length, kept in a GBK text file of
// two lines per entry (name, then address). Addresses are kept with "/" in place of every "\".
class FavouriteList {
public:
    // Where an address was found, or -1.
    int findUrl(const QString& url) const;

    // Reads the file; a missing or unreadable file gives an empty list. Reading stops at the end
    // of the file or at the first entry whose name or address is empty after trimming.
    void load(const QString& path);
    // Writes the whole list, replacing the file at once. False when the file cannot be written or a
    // text cannot be written in GBK; the file is then left as it was.
    bool save(const QString& path) const;

    void append(const QString& title, const QString& url);
    void replace(int index, const QString& title, const QString& url);
    void clear();

    int count() const { return titles.size(); }
    const QStringList& favouriteTitles() const { return titles; }
    const QStringList& favouriteUrls() const { return urls; }

    // The address as it is stored: every "\" turned into "/".
    static QString normalizedUrl(const QString& url);
    // Whether the text can be stored in the file, which holds GBK only (no emoji, for example).
    static bool fitsFile(const QString& text);

private:
    QStringList titles;
    QStringList urls;
};
