#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The favourites: names and addresses in two lists of equal length, kept in a GBK text file of
// two lines per entry (name, then address). Addresses are kept with "/" in place of every "\".
//
// The file may have been edited by hand: each line is read on its own, as GBK, else as UTF-8,
// else as the bytes it holds. A line that cannot be written back as GBK keeps its bytes, so that
// whatever was loaded can always be saved again.
class FavouriteList {
public:
    // A line longer than this (without its line end) is no address: its entry is skipped.
    static constexpr int maxLineBytes = 4096;

    // Where an address was found, or -1.
    int findUrl(const QString& url) const;

    // Reads the file; a missing or unreadable file gives an empty list. Reading stops at the end
    // of the file or at the first entry whose name or address is empty after trimming. An entry
    // with a line longer than maxLineBytes is skipped and logged.
    void load(const QString& path);
    // Writes the whole list, replacing the file at once. False when the file cannot be written or a
    // text given since the load cannot be written in GBK; the file is then left as it was.
    bool save(const QString& path) const;

    // False, and nothing added or changed, for an address that runs a script or carries its own
    // content (isScriptUrl).
    bool append(const QString& title, const QString& url);
    bool replace(int index, const QString& title, const QString& url);
    void clear();

    int count() const { return m_titles.size(); }
    const QStringList& favouriteTitles() const { return m_titles; }
    const QStringList& favouriteUrls() const { return m_urls; }
    // Lines skipped by the last load because they were too long (1-based line numbers).
    const QList<int>& skippedLines() const { return m_skipped; }

    // The address as it is stored: every "\" turned into "/".
    static QString normalizedUrl(const QString& url);
    // Whether the text can be stored in the file, which holds GBK only (no emoji, for example).
    static bool fitsFile(const QString& text);
    // Whether the text, in GBK, is short enough to be read back as a line of the file.
    static bool fitsLine(const QString& text);
    // A "javascript:" or "data:" address: opening it would run code in whatever page is shown, so
    // such an entry is never added and never opened.
    static bool isScriptUrl(const QString& url);

private:
    QStringList m_titles;
    QStringList m_urls;
    // For each entry, the bytes its name and address lines are written back as when their text
    // cannot be written as GBK; empty for every other line.
    QList<QByteArray> m_keptTitles;
    QList<QByteArray> m_keptUrls;
    QList<int> m_skipped;
};
