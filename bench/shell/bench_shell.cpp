// Reading a favourites file that someone padded with a 10 MB line, against reading the same file
// whole. Prints rows: name  time  baseline  ratio.

#include "bench/common/benchtiming.h"
#include "shell/favouritelist.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

int main()
{
    QTemporaryDir folder;
    const QString path = folder.filePath("scj.txt");
    QByteArray content;
    // 64 short entries, half before and half after the padded one, so that reading on past the
    // long line is put to the test as well.
    for (int i = 0; i < 32; ++i)
        content += "name\r\r\nhttp://a.example/" + QByteArray::number(i) + "\r\r\n";
    content += "huge\r\r\nhttp://h/" + QByteArray(10 * 1024 * 1024, 'x') + "\r\r\n";
    for (int i = 0; i < 32; ++i)
        content += "name\r\r\nhttp://b.example/" + QByteArray::number(i) + "\r\r\n";
    QFile file(path);
    // A short write would make both timings meaningless, so it ends the run.
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return 1;
    file.close();

    const double readWhole = medianMs(9, [&path] {
        QFile whole(path);
        whole.open(QIODevice::ReadOnly);
        // volatile keeps the compiler from dropping a size nobody uses.
        volatile qsizetype size = whole.readAll().size();
        (void)size;
    });
    FavouriteList list;
    const double load = medianMs(9, [&] { list.load(path); });
    // 32 + 32 entries: the padded one is not counted and those behind it are. Nine loads into one
    // list still have to give 64, so a load must not add to the one before.
    if (list.count() != 64)
        return 1;
    std::printf("# a 10 MB line among 64 entries; target: within a few times a plain read\n");
    std::printf("%-28s %12s %12s %9s\n", "name", "time", "baseline", "ratio");
    row("favourites_load_10mb_line", load, readWhole);
    return 0;
}
