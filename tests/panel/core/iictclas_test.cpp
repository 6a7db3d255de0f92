/*
 * Checks which dictionary files the analyser loads from the "data" folder, in which order, and how
 * it treats missing, unreadable and empty ones. The constructor does the loading, so each test
 * writes its files first and creates the Iictclas object afterwards.
 */
#include "panel/core/iictclas.h"
#include "tests/common/tempdir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Runs a test inside a fresh folder, since the analyser loads relative to the current directory.
class IictclasTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Remembered before the change, because the current directory belongs to the whole process
        // and later tests need it back.
        m_previous = fs::current_path();
        ASSERT_FALSE(m_folder.path().empty());
        fs::current_path(m_folder.path());
    }
    // Leaves the temporary folder before the m_folder member is destroyed.
    void TearDown() override { fs::current_path(m_previous); }
    // Creates the parent folders as needed; the path is relative to the temporary folder SetUp
    // entered.
    static void Write(const std::string& path, const std::string& bytes)
    {
        fs::create_directories(fs::path(path).parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    }

    fs::path m_previous;
    TempDir m_folder;
};

TEST_F(IictclasTest, TriesTheDataFilesInLoadOrder)
{
    EXPECT_EQ(Iictclas::DataFilePaths(),
        (std::vector<std::string> { "data/coreDict.dct", "data/lexical.ctx", "data/nr.dct",
            "data/nr.ctx", "data/ns.dct", "data/ns.ctx", "data/tr.dct", "data/tr.ctx",
            "data/BigramDict.dct" }));
}

TEST_F(IictclasTest, NoDataFolderLoadsNothingQuietly)
{
    Iictclas lexer;
    EXPECT_TRUE(lexer.LoadedFiles().empty());
}

TEST_F(IictclasTest, LoadsThePresentFilesInOrderAndSkipsTheMissing)
{
    // The explicit length is needed because the first byte is a zero, which would otherwise end
    // the string at once.
    const std::string binary("\x00\xff\r\n\x1a", 5); // no text-mode translation
    // Written in a different order from the load order, so the order checked below cannot come
    // from the creation order.
    Write("data/BigramDict.dct", "bigram");
    Write("data/ns.ctx", binary);
    Write("data/coreDict.dct", std::string(200000, 'c')); // larger than one read
    Write("data/unrelated.dct", "ignored");
    fs::create_directories("data/nr.dct"); // opens but cannot be read: skipped

    Iictclas lexer;
    const auto& loaded = lexer.LoadedFiles();
    ASSERT_EQ(loaded.size(), 3u);
    EXPECT_EQ(loaded[0].path, "data/coreDict.dct");
    EXPECT_EQ(
        std::string(loaded[0].bytes.begin(), loaded[0].bytes.end()), std::string(200000, 'c'));
    EXPECT_EQ(loaded[1].path, "data/ns.ctx");
    EXPECT_EQ(std::string(loaded[1].bytes.begin(), loaded[1].bytes.end()), binary);
    EXPECT_EQ(loaded[2].path, "data/BigramDict.dct");
}

// An empty file is told apart from a missing one: it has an entry, with no bytes.
TEST_F(IictclasTest, AnEmptyFileStillLoads)
{
    Write("data/lexical.ctx", "");
    Iictclas lexer;
    ASSERT_EQ(lexer.LoadedFiles().size(), 1u);
    EXPECT_EQ(lexer.LoadedFiles()[0].path, "data/lexical.ctx");
    EXPECT_TRUE(lexer.LoadedFiles()[0].bytes.empty());
}

} // namespace
