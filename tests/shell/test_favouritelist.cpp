#include "shell/favouritelist.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>

namespace {

QByteArray gbk(const QString& text)
{
    QStringEncoder encoder("GBK");
    return encoder.encode(text);
}

void writeFile(const QString& path, const QByteArray& content)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
}

QByteArray readFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.readAll();
}

class FavouriteListTest : public ::testing::Test {
protected:
    QTemporaryDir folder;
    QString path() const { return folder.filePath("scj.txt"); }
};

TEST_F(FavouriteListTest, RoundTripWritesCrCrLfGbkLines)
{
    FavouriteList list;
    list.append(QStringLiteral("小说网"), QStringLiteral("http://a.example/书"));
    list.append(QStringLiteral("资料"), QStringLiteral("http://b.example/"));
    ASSERT_TRUE(list.save(path()));

    const QByteArray expected = gbk(
        QStringLiteral("小说网\r\r\nhttp://a.example/书\r\r\n资料\r\r\nhttp://b.example/\r\r\n"));
    EXPECT_EQ(readFile(path()), expected);

    FavouriteList loaded;
    loaded.load(path());
    EXPECT_EQ(loaded.favouriteTitles(), list.favouriteTitles());
    EXPECT_EQ(loaded.favouriteUrls(), list.favouriteUrls());
}

TEST_F(FavouriteListTest, ReadingStopsAtTheFirstIncompleteEntry)
{
    struct Case {
        const char* name;
        QByteArray content;
        int expected;
    };
    const Case cases[] = {
        { "three entries and a lone name",
            "a\r\r\nu1\r\r\nb\r\r\nu2\r\r\nc\r\r\nu3\r\r\nlone\r\r\n", 3 },
        { "last address without a line end", "a\r\nu1\r\nb\r\nu2", 2 },
        { "an empty name ends the list", "a\r\nu1\r\n   \r\nu2\r\nc\r\nu3\r\n", 1 },
        { "an empty address ends the list", "a\r\nu1\r\nb\r\n\r\nc\r\nu3\r\n", 1 },
        { "empty file", "", 0 },
    };
    for (const Case& c : cases) {
        writeFile(path(), c.content);
        FavouriteList list;
        list.load(path());
        EXPECT_EQ(list.count(), c.expected) << c.name;
    }
}

TEST_F(FavouriteListTest, MissingFileGivesAnEmptyList)
{
    FavouriteList list;
    list.append("x", "y");
    list.load(folder.filePath("absent.txt"));
    EXPECT_EQ(list.count(), 0);
}

TEST_F(FavouriteListTest, BackslashesBecomeSlashesWhenReadAndWritten)
{
    writeFile(path(), "share\r\r\nfile:\\\\host\\dir\\page.htm\r\r\n");
    FavouriteList list;
    list.load(path());
    ASSERT_EQ(list.count(), 1);
    EXPECT_EQ(list.favouriteUrls()[0], QStringLiteral("file://host/dir/page.htm"));
    list.append("more", "c:\\x");
    ASSERT_TRUE(list.save(path()));
    EXPECT_FALSE(readFile(path()).contains('\\'));
}

TEST_F(FavouriteListTest, NamesAreStoredAsGivenAndListedTrimmed)
{
    FavouriteList list;
    list.append(QStringLiteral("  带空格  "), "http://a/");
    ASSERT_TRUE(list.save(path()));
    EXPECT_TRUE(readFile(path()).startsWith(gbk(QStringLiteral("  带空格  \r\r\n"))));
    FavouriteList loaded;
    loaded.load(path());
    EXPECT_EQ(loaded.favouriteTitles(), QStringList { QStringLiteral("带空格") });
}

TEST_F(FavouriteListTest, LineBreaksInsideATextCannotSplitAnEntry)
{
    FavouriteList list;
    list.append("two\nlines", "http://a/");
    list.append("next", "http://b/");
    ASSERT_TRUE(list.save(path()));
    FavouriteList loaded;
    loaded.load(path());
    EXPECT_EQ(loaded.favouriteUrls(), (QStringList { "http://a/", "http://b/" }));
}

TEST_F(FavouriteListTest, LongLinesStayWhole)
{
    const QString longUrl = QStringLiteral("http://a.example/") + QString(3000, QLatin1Char('x'));
    FavouriteList list;
    list.append("long", longUrl);
    list.append("after", "http://b/");
    ASSERT_TRUE(list.save(path()));
    FavouriteList loaded;
    loaded.load(path());
    EXPECT_EQ(loaded.favouriteUrls(), (QStringList { longUrl, "http://b/" }));
}

TEST_F(FavouriteListTest, SaveFailuresLeaveTheFileAsItWas)
{
    writeFile(path(), "keep\r\r\nhttp://keep/\r\r\n");
    FavouriteList list;
    list.append(QStringLiteral("表情😀"), "http://emoji/");
    EXPECT_FALSE(list.save(path())) << "a name GBK cannot hold must not be stored as '?'";
    EXPECT_EQ(readFile(path()), QByteArray("keep\r\r\nhttp://keep/\r\r\n"));

    FavouriteList plain;
    plain.append("a", "b");
    EXPECT_FALSE(plain.save(folder.filePath("no/such/folder/scj.txt")));
}

TEST_F(FavouriteListTest, ReplaceKeepsThePosition)
{
    FavouriteList list;
    list.append("a", "http://1/");
    list.append("b", "http://2/");
    list.append("c", "http://3/");
    const int index = list.findUrl("http://2/");
    ASSERT_EQ(index, 1);
    list.replace(index, "renamed", "http://2/");
    EXPECT_EQ(list.favouriteTitles(), (QStringList { "a", "renamed", "c" }));
    EXPECT_EQ(list.findUrl("http://4/"), -1);
}

} // namespace

TEST(FavouriteFile, HoldsWhatGbkCanHold)
{
    EXPECT_TRUE(FavouriteList::fitsFile(QStringLiteral("http://例子.cn/第一章 《书》")));
    EXPECT_TRUE(FavouriteList::fitsFile(QString()));
    EXPECT_FALSE(FavouriteList::fitsFile(QStringLiteral("书签😀")));
}
