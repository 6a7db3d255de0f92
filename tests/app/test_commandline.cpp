/*
 * Checks how command-line words become options and which folder the program works in. The parser
 * tests pass word lists to CommandLine and look at the resulting fields or at the error text. The
 * folder tests steer UserFolder through VELMORA_HOME and XDG_DATA_HOME. These variables and the
 * current directory belong to the whole process, so the fixture saves them before each test and
 * puts them back afterwards.
 */
#include "app/velmora/commandline.h"
#include "app/velmora/userfolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <cstdlib>
#include <sys/stat.h>

namespace {

// The words exclude the program's own name, so an empty list is a start without arguments.
CommandLine parse(std::initializer_list<const char*> words)
{
    QStringList arguments;
    for (const char* word : words)
        arguments.append(QString::fromUtf8(word));
    return CommandLine::parse(arguments);
}

TEST(CommandLine, UnderstandsTheProgramsOptions)
{
    const CommandLine empty = parse({});
    EXPECT_TRUE(empty.error.isEmpty());
    EXPECT_FALSE(empty.panel || empty.composite || empty.help || empty.version);
    EXPECT_TRUE(empty.story.isEmpty() && empty.screenshot.isEmpty());

    const CommandLine all
        = parse({ "--panel", "--composite", "--screenshot", "out.png", "我的作品.db" });
    EXPECT_TRUE(all.error.isEmpty());
    EXPECT_TRUE(all.panel);
    EXPECT_TRUE(all.composite);
    EXPECT_EQ(all.screenshot, QStringLiteral("out.png"));
    EXPECT_EQ(all.story, QStringLiteral("我的作品.db"));

    EXPECT_EQ(parse({ "--screenshot=a.png" }).screenshot, QStringLiteral("a.png"));
    EXPECT_TRUE(parse({ "-h" }).help);
    EXPECT_TRUE(parse({ "--version" }).version);
    // What follows --webEngineArgs belongs to the browser engine.
    EXPECT_TRUE(parse({ "s.db", "--webEngineArgs", "--disable-gpu", "x" }).error.isEmpty());
}

TEST(CommandLine, RefusesWhatItDoesNotUnderstand)
{
    const struct {
        std::initializer_list<const char*> words;
        const char* why;
    } cases[] = {
        { { "--bogus" }, "unknown option" },
        { { "a.db", "b.db" }, "two stories" },
        { { "--screenshot" }, "screenshot without a file" },
        { { "--screenshot=" }, "screenshot with an empty file" },
    };
    // Only the presence of an error is checked, not its wording; why tells which case failed.
    for (const auto& c : cases)
        EXPECT_FALSE(parse(c.words).error.isEmpty()) << c.why;
}

TEST(CommandLine, InformationIsFoundWithoutTheGui)
{
    // The request counts wherever it stands among the program's own options, here in second place.
    EXPECT_TRUE(CommandLine::asksForInformation({ "--panel", "--help" }));
    EXPECT_TRUE(CommandLine::asksForInformation({ "-v" }));
    EXPECT_FALSE(CommandLine::asksForInformation({ "--panel" }));
    // After --webEngineArgs the same word is no longer a request to this program.
    EXPECT_FALSE(CommandLine::asksForInformation({ "--webEngineArgs", "--help" }));
}

class UserFolderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = QDir::currentPath();
        savedHome = qgetenv("VELMORA_HOME");
        savedData = qgetenv("XDG_DATA_HOME");
    }
    void TearDown() override
    {
        // Runs before scratch is destroyed, so the process has left the temporary folder by the
        // time it is removed.
        QDir::setCurrent(saved);
        // qgetenv() gives an empty array for an unset variable, so such a variable comes back set
        // but empty; path() passes over empty values.
        qputenv("VELMORA_HOME", savedHome);
        qputenv("XDG_DATA_HOME", savedData);
    }
    QTemporaryDir scratch;
    QString saved;
    QByteArray savedHome;
    QByteArray savedData;
};

TEST_F(UserFolderTest, PrefersVelmoraHomeThenXdgDataHome)
{
    qputenv("VELMORA_HOME", scratch.filePath("own").toLocal8Bit());
    qputenv("XDG_DATA_HOME", scratch.filePath("data").toLocal8Bit());
    EXPECT_EQ(UserFolder::path(), scratch.filePath("own"));
    // An empty value counts as none, and the next choice applies. VELMORA_HOME is used as it
    // stands, while the other two choices get a velmora folder below them.
    qputenv("VELMORA_HOME", "");
    EXPECT_EQ(UserFolder::path(), scratch.filePath("data") + "/velmora");
    qputenv("XDG_DATA_HOME", "");
    EXPECT_EQ(UserFolder::path(), QDir::homePath() + "/.local/share/velmora");
}

TEST_F(UserFolderTest, EnteringCreatesTheFolderOrSaysWhy)
{
    qputenv("VELMORA_HOME", scratch.filePath("new/deeper").toLocal8Bit());
    QString error;
    ASSERT_TRUE(UserFolder::enter(error)) << error.toStdString();
    // The canonical path is compared because the current directory is reported with symbolic links
    // resolved, and the temporary folder may lie behind one.
    EXPECT_EQ(QDir::currentPath(), QDir(scratch.filePath("new/deeper")).canonicalPath());

    // A plain file in the place of a parent folder makes creation fail whatever rights the user
    // running the test has.
    QFile blocker(scratch.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    qputenv("VELMORA_HOME", scratch.filePath("file/below").toLocal8Bit());
    EXPECT_FALSE(UserFolder::enter(error));
    EXPECT_TRUE(error.contains(scratch.filePath("file/below")));
}

TEST_F(UserFolderTest, TheFolderIsTheUsersAlone)
{
    // Gives the permission bits alone, or 0 when the path can't be read, which equals none of the
    // modes expected below.
    const auto mode = [](const QString& path) {
        struct stat info { };
        return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 0777 : 0;
    };
    const QString fresh = scratch.filePath("fresh/velmora");
    qputenv("VELMORA_HOME", fresh.toLocal8Bit());
    QString error;
    ASSERT_TRUE(UserFolder::enter(error)) << error.toStdString();
    EXPECT_EQ(mode(fresh), 0700u);

    // The default folder that an earlier run left open to others is closed; a folder the user
    // named keeps the permissions the user gave it.
    const QString open = scratch.filePath("data/velmora");
    ASSERT_TRUE(QDir().mkpath(open));
    // mkpath() leaves the mode to the umask; chmod sets exactly 0755, so the later 0700 can only
    // come from enter().
    ASSERT_EQ(::chmod(QFile::encodeName(open).constData(), 0755), 0);
    qputenv("VELMORA_HOME", "");
    qputenv("XDG_DATA_HOME", scratch.filePath("data").toLocal8Bit());
    ASSERT_TRUE(UserFolder::enter(error)) << error.toStdString();
    EXPECT_EQ(mode(open), 0700u);

    const QString named = scratch.filePath("shared");
    ASSERT_TRUE(QDir().mkdir(named));
    // 0750 differs from the 0700 of the default folder, so a change made by enter() would show.
    ASSERT_EQ(::chmod(QFile::encodeName(named).constData(), 0750), 0);
    qputenv("VELMORA_HOME", named.toLocal8Bit());
    ASSERT_TRUE(UserFolder::enter(error)) << error.toStdString();
    EXPECT_EQ(mode(named), 0750u);
}

} // namespace
