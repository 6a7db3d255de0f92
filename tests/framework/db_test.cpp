/*
 * Tests DbDevice, which opens Berkeley DB B-tree files and hands out DbCircuit objects that run
 * commands on records, and NewFile, which makes files without going through names already taken. A
 * typical test opens a file through Open or OpenWith, works on it with Execute and GetValue,
 * closes the device, and then examines the file from outside with ReadPlain or the verify tool.
 * The ".journal" folder beside a file is the state to watch: a read-write opening creates it, a
 * clean close removes it, and a killed process leaves it for the next opening to recover from.
 * Separate DbDevice objects play the part of separate programs.
 */
#include <csignal>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <db_cxx.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "framework/dbopenstatus.h"
#include "framework/newfile.h"
#include "framework/tovask.h"
#include "tests/common/tempdir.h"
#include "tests/common/tmpfsmount.h"

using namespace Tovask;

namespace {

// Mode 0 asks for reading and writing, 1 for reading only. The caller owns the circuit; a failed
// opening gives null and sets err to 1.
std::unique_ptr<DbCircuit> Open(
    DbDevice& device, const std::string& path, int mode, int* err = nullptr)
{
    return std::unique_ptr<DbCircuit>(
        static_cast<DbCircuit*>(device.CreateCircuit(path, mode, nullptr, err)));
}

// Works by length, not by terminator, so zero bytes inside keys and values are kept.
void SetBytes(Data<unsigned char>& data, const std::string& bytes)
{
    data.Assign(
        reinterpret_cast<const unsigned char*>(bytes.data()), static_cast<int>(bytes.size()));
}

std::string BytesOf(const Data<unsigned char>& data)
{
    return std::string(reinterpret_cast<const char*>(data.Buffer()), data.Size());
}

int Execute(CircuitInterface& circuit, std::uint32_t command, const std::string& key,
    const std::string& value = std::string(), std::string* received = nullptr)
{
    _DbRecord record;
    record.command = command;
    SetBytes(record.key, key);
    SetBytes(record.value, value);
    // The record goes both ways: a Get replaces record.value, which is why the bytes are copied
    // out after Write, whatever it returned.
    const int result = circuit.Write(&record, sizeof record, nullptr);
    if (received)
        *received = BytesOf(record.value);
    return result;
}

std::string GetValue(CircuitInterface& circuit, const std::string& key, int* result = nullptr)
{
    std::string value = "unchanged";
    // The value starts as "garbage", so an empty result for an absent key proves that the command
    // cleared it rather than left it alone.
    const int r = Execute(circuit, _DbRecord::Get, key, "garbage", &value);
    if (result)
        *result = r;
    return value;
}

// Runs the Berkeley DB verify tool on the file; the exit status alone decides, as its output is
// suppressed.
bool Verifies(const std::string& path)
{
    const std::string command = std::string(BDB_VERIFY) + " -q '" + path + "' 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

// Writes a plain (non-transactional) B-tree file with the given records.
void WritePlainFile(
    const std::string& path, const std::vector<std::pair<std::string, std::string>>& records)
{
    // Without exceptions the library reports errors as return codes, which the assertions can
    // check. The null environment means no journal is made.
    Db db(nullptr, DB_CXX_NO_EXCEPTIONS);
    ASSERT_EQ(0, db.open(nullptr, path.c_str(), nullptr, DB_BTREE, DB_CREATE, 0664));
    for (const auto& record : records) {
        // Dbt takes a pointer to non-const data, hence the cast; put just reads these bytes.
        Dbt key(const_cast<char*>(record.first.data()), record.first.size());
        Dbt value(const_cast<char*>(record.second.data()), record.second.size());
        ASSERT_EQ(0, db.put(nullptr, &key, &value, 0));
    }
    db.close(0);
}

// Reads one record of a file without the framework and without an environment.
std::string ReadPlain(const std::string& path, const std::string& keyText)
{
    Db db(nullptr, DB_CXX_NO_EXCEPTIONS);
    // The two texts in angle brackets keep a file that will not open apart from a key that is
    // absent.
    if (db.open(nullptr, path.c_str(), nullptr, DB_BTREE, DB_RDONLY, 0) != 0)
        return "<no open>";
    Dbt key(const_cast<char*>(keyText.data()), keyText.size());
    Dbt value;
    // Makes the library allocate the value with malloc, so it has to be freed here after copying.
    value.set_flags(DB_DBT_MALLOC);
    std::string result = "<absent>";
    if (db.get(nullptr, &key, &value, 0) == 0) {
        result.assign(static_cast<char*>(value.get_data()), value.get_size());
        free(value.get_data());
    }
    db.close(0);
    return result;
}

} // namespace

TEST(DbDeviceTest, AllCommandsInATransactionalOpening)
{
    TempDir dir;
    const std::string path = dir.file("story.db");
    DbDevice device;
    int err = -1;
    auto circuit = Open(device, path, 0, &err);
    ASSERT_TRUE(circuit);
    EXPECT_EQ(0, err);
    EXPECT_NE(nullptr, circuit->m_pEnv);
    EXPECT_TRUE(std::filesystem::is_directory(path + ".journal"));

    EXPECT_EQ(0, Execute(*circuit, _DbRecord::Put, "k", "abc"));
    EXPECT_EQ("abc", GetValue(*circuit, "k"));
    EXPECT_EQ(0, Execute(*circuit, _DbRecord::Put, "k", "xyz1")); // put overwrites
    EXPECT_EQ("xyz1", GetValue(*circuit, "k"));

    EXPECT_EQ(0, Execute(*circuit, _DbRecord::Replace, "r", "first")); // absent: inserted
    EXPECT_EQ(0, Execute(*circuit, _DbRecord::Replace, "r", "2nd")); // present: replaced
    EXPECT_EQ("2nd", GetValue(*circuit, "r"));

    EXPECT_EQ(0, Execute(*circuit, _DbRecord::Append, "a", "abc")); // absent: inserted
    EXPECT_EQ(0, Execute(*circuit, _DbRecord::Append, "a", "de")); // partial put at the end
    EXPECT_EQ("abcde", GetValue(*circuit, "a"));

    // The explicit length is needed because the bytes start with a zero, which would otherwise end
    // the string at once.
    std::string binary("\0\x01\xff\0", 4);
    EXPECT_EQ(0, Execute(*circuit, _DbRecord::Put, std::string("\0k", 2), binary));
    EXPECT_EQ(binary, GetValue(*circuit, std::string("\0k", 2)));
    EXPECT_EQ(0, Execute(*circuit, _DbRecord::Put, "empty", ""));
    int result = -1;
    EXPECT_EQ("", GetValue(*circuit, "empty", &result));
    // An empty value is a found record with result 0; an absent key also reads as "", but with
    // result 1.
    EXPECT_EQ(0, result);

    EXPECT_EQ(0, Execute(*circuit, _DbRecord::Delete, "k"));
    EXPECT_EQ(0, Execute(*circuit, _DbRecord::Delete, "k")); // absent: still 0
    EXPECT_EQ("", GetValue(*circuit, "k", &result)); // absent: 1, value left empty
    EXPECT_EQ(1, result);

    EXPECT_EQ(0, Execute(*circuit, _DbRecord::Sync, ""));
    // Unknown command numbers are refused with 1.
    EXPECT_EQ(1, Execute(*circuit, 5, "k"));
    EXPECT_EQ(1, Execute(*circuit, 99, "k"));

    _DbRecord record;
    // Write refuses a size smaller than the record and a null record, and Read is not supported at
    // all; the three report 1.
    EXPECT_EQ(1, circuit->Write(&record, sizeof record - 1, nullptr));
    EXPECT_EQ(1, circuit->Write(nullptr, sizeof record, nullptr));
    EXPECT_EQ(1, circuit->Read(&record, sizeof record, nullptr));
    EXPECT_EQ(nullptr, circuit->GetInfo("x"));
    EXPECT_EQ(1, circuit->SetInfo("x", new _InfoItem));

    // The circuit goes before the device closes the file. The journal is then removed, so the
    // checks below see what the file holds by itself.
    circuit.reset();
    device.CloseAll();
    EXPECT_FALSE(std::filesystem::exists(path + ".journal"));
    EXPECT_TRUE(Verifies(path));
    EXPECT_EQ("abcde", ReadPlain(path, "a"));
    EXPECT_EQ("2nd", ReadPlain(path, "r"));
}

TEST(DbDeviceTest, LargeRecordRoundTrip)
{
    TempDir dir;
    DbDevice device;
    auto circuit = Open(device, dir.file("big.db"), 0);
    ASSERT_TRUE(circuit);
    // 3145745 bytes, more than the default cache of 2097152 that CacheSizeRule shows, so the
    // record cannot sit in such a cache whole.
    std::string big(3 * 1024 * 1024 + 17, 'x');
    // A step of 4093 moves the marks slowly against page boundaries, so pages lost or swapped
    // would change the comparison.
    for (std::size_t i = 0; i < big.size(); i += 4093)
        big[i] = static_cast<char>(i);
    EXPECT_EQ(0, Execute(*circuit, _DbRecord::Put, "big", big));
    EXPECT_EQ(big, GetValue(*circuit, "big"));
    EXPECT_EQ(0, Execute(*circuit, _DbRecord::Append, "big", "tail"));
    EXPECT_EQ(big + "tail", GetValue(*circuit, "big"));
}

TEST(DbDeviceTest, CommandsInOneTransactionCommitTogetherOrNotAtAll)
{
    TempDir dir;
    const std::string path = dir.file("story.db");
    DbDevice device;
    auto circuit = Open(device, path, 0);
    ASSERT_TRUE(circuit);
    Db* db = circuit->m_pDb;
    // Goes to the Db handle directly, because Execute has no way to name a transaction that spans
    // several commands.
    auto put = [&](DbTransaction& txn, const char* keyText, const char* valueText) {
        Dbt key(const_cast<char*>(keyText), std::strlen(keyText));
        Dbt value(const_cast<char*>(valueText), std::strlen(valueText));
        return db->put(txn.get(), &key, &value, 0);
    };
    {
        DbTransaction txn(circuit->m_pEnv);
        ASSERT_NE(nullptr, txn.get());
        EXPECT_EQ(0, put(txn, "header", "h1"));
        EXPECT_EQ(0, put(txn, "block", "b1"));
        EXPECT_EQ(0, txn.Commit());
    }
    {
        DbTransaction txn(circuit->m_pEnv);
        EXPECT_EQ(0, put(txn, "header", "h2"));
        EXPECT_EQ(0, put(txn, "block", "b2"));
    } // not committed: aborted
    EXPECT_EQ("h1", GetValue(*circuit, "header"));
    EXPECT_EQ("b1", GetValue(*circuit, "block"));

    // Without an environment there is no transaction, and Commit reports success, so the same
    // calling code also serves openings that have no journal.
    DbTransaction none(nullptr);
    EXPECT_EQ(nullptr, none.get());
    EXPECT_EQ(0, none.Commit());
}

// The device looks files up by the path as spelled. The double slash names the same file but gets
// a Db handle of its own, so OpenCount is 2 for three circuits.
TEST(DbDeviceTest, SamePathSharesHandleOtherSpellingDoesNot)
{
    TempDir dir;
    DbDevice device;
    auto first = Open(device, dir.file("a.db"), 0);
    auto second = Open(device, dir.file("a.db"), 1); // mode of the first opening holds
    auto other = Open(device, dir.path() + "//a.db", 0);
    ASSERT_TRUE(first && second && other);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(first->m_pDb, second->m_pDb);
    EXPECT_NE(first->m_pDb, other->m_pDb);
    // Works although this circuit asked for mode 1, since it shares the handle first opened with
    // mode 0.
    EXPECT_EQ(0, Execute(*second, _DbRecord::Put, "k", "v"));
    first.reset();
    EXPECT_EQ("v", GetValue(*second, "k")); // deleting a circuit leaves the database open
    EXPECT_EQ(2u, device.OpenCount());
}

TEST(DbDeviceTest, FileInUseByAnotherOpenerIsRefusedUntilClosed)
{
    TempDir dir;
    const std::string path = dir.file("story.db");
    auto first = std::make_unique<DbDevice>();
    auto held = Open(*first, path, 0);
    ASSERT_TRUE(held);
    EXPECT_EQ(0, Execute(*held, _DbRecord::Put, "k", "v"));

    DbDevice second;
    // Shortens the wait for the lock, so that the two refusals below do not take the full default
    // time.
    second.SetLockWaitMilliseconds(100);
    for (int mode : { 0, 1 }) {
        int err = -1;
        EXPECT_FALSE(Open(second, path, mode, &err));
        EXPECT_EQ(1, err);
    }
    EXPECT_TRUE(std::filesystem::is_directory(path + ".journal")); // the holder's journal stays

    held.reset();
    // Destroying the device, not just the circuit, releases the lock and removes the journal.
    first.reset();
    EXPECT_FALSE(std::filesystem::exists(path + ".journal"));
    auto later = Open(second, path, 0);
    ASSERT_TRUE(later);
    EXPECT_EQ("v", GetValue(*later, "k"));
}

TEST(DbDeviceTest, MissingFileIsCreatedReadWriteButNotReadOnly)
{
    TempDir dir;
    DbDevice device;
    int err = -1;
    EXPECT_FALSE(Open(device, dir.file("none.db"), 1, &err));
    EXPECT_EQ(1, err);
    EXPECT_FALSE(std::filesystem::exists(dir.file("none.db")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("none.db.journal")));

    // The circuit dies at the end of this statement, but the device keeps the database open until
    // CloseAll.
    EXPECT_TRUE(Open(device, dir.file("new.db"), 0, &err));
    EXPECT_EQ(0, err);
    device.CloseAll();
    EXPECT_TRUE(Verifies(dir.file("new.db")));
    EXPECT_EQ(0u, device.OpenCount());
}

TEST(DbDeviceTest, NonDatabaseFileFailsAndIsTriedAgain)
{
    TempDir dir;
    const std::string path = dir.file("text.db");
    WriteTextFile(path, std::string(10000, 'z'));
    DbDevice device;
    // The second attempt shows that a failure leaves no entry behind in the device.
    for (int attempt = 0; attempt < 2; ++attempt) {
        int err = -1;
        EXPECT_FALSE(Open(device, path, 0, &err));
        EXPECT_EQ(1, err);
    }
    EXPECT_EQ(0u, device.OpenCount());
    EXPECT_FALSE(std::filesystem::exists(path + ".journal"));
    EXPECT_TRUE(std::string(10000, 'z') == ReadTextFile(path));
    WritePlainFile(dir.file("text2.db"), {});
    // Puts a valid database under the very name that failed; the same device must now open it.
    std::filesystem::rename(dir.file("text2.db"), path);
    EXPECT_TRUE(Open(device, path, 0));
}

TEST(DbDeviceTest, PlainFileOpensBothWays)
{
    TempDir dir;
    const std::string path = dir.file("plain.db");
    WritePlainFile(path, { { "one", "1" }, { "two", "22" } });
    {
        DbDevice device;
        auto circuit = Open(device, path, 1);
        ASSERT_TRUE(circuit);
        // A read-only opening of a plain file uses no environment and so leaves no journal folder.
        EXPECT_EQ(nullptr, circuit->m_pEnv);
        EXPECT_FALSE(std::filesystem::exists(path + ".journal"));
        EXPECT_EQ("22", GetValue(*circuit, "two"));
        EXPECT_EQ(1, Execute(*circuit, _DbRecord::Put, "three", "3")); // read-only
    }
    {
        DbDevice device;
        auto circuit = Open(device, path, 0);
        ASSERT_TRUE(circuit);
        EXPECT_EQ("1", GetValue(*circuit, "one"));
        EXPECT_EQ(0, Execute(*circuit, _DbRecord::Put, "three", "3"));
    }
    EXPECT_TRUE(Verifies(path));
    EXPECT_EQ("3", ReadPlain(path, "three"));
}

// "face" is tested before "friend", so face-friendzi.db gets 67108864 and not 157286400. "zi"
// raises the size for names with face, friend or shangpin and does nothing alone. Folder names
// count too, as /x/face/a.db shows, and case matters, as Face.db stays at the default.
TEST(DbDeviceTest, CacheSizeRule)
{
    const struct {
        const char* path;
        unsigned bytes;
    } cases[] = {
        { "story.db", 2097152u },
        { "/x/face/a.db", 33554432u },
        { "/x/facezi.db", 67108864u },
        { "friend.db", 75497472u },
        { "friendzi.db", 157286400u },
        { "face-friendzi.db", 67108864u },
        { "shangpin.db", 2097152u },
        { "shangpinzi.db", 157286400u },
        { "Face.db", 2097152u },
        { "zi.db", 2097152u },
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.bytes, DbDevice::CacheSizeFor(c.path)) << c.path;
}

namespace {

// Rewrites the B-tree meta page of a plain file as an older release wrote it.
void MarkAsOlderRelease(const std::string& path, std::uint32_t version)
{
    std::string bytes = ReadTextFile(path);
    ASSERT_GT(bytes.size(), 72u);
    // The version is at byte 16 and the page size at byte 20. A file just written must be at 9,
    // otherwise the offsets used here could not be relied on.
    ASSERT_EQ(9, bytes[16]);
    std::uint32_t pageSize = 0;
    std::memcpy(&pageSize, &bytes[20], 4);
    ASSERT_GE(bytes.size(), pageSize);
    if (version == 8) { // same layout as today's
        bytes[16] = 8;
        WriteTextFile(path, bytes);
        return;
    }
    // The layout of version 7: lsn, page, magic, version, page size, maxkey, minkey, free,
    // flags, re_len, re_pad, uid.
    const std::string uid = bytes.substr(52, 20);
    std::string meta(pageSize, '\0');
    auto put32
        = [&meta](int offset, std::uint32_t value) { std::memcpy(&meta[offset], &value, 4); };
    // The first 16 bytes, lsn, page and magic, are at the same place in both layouts.
    meta.replace(0, 16, bytes.substr(0, 16));
    put32(16, version);
    put32(20, pageSize);
    // Following the field order above, byte 28 is minkey and byte 44 is re_pad, which gets a
    // space. Fields not set here stay 0.
    put32(28, 2);
    put32(44, 0x20);
    meta.replace(48, 20, uid);
    bytes.replace(0, pageSize, meta);
    WriteTextFile(path, bytes);
}

} // namespace

TEST(DbDeviceTest, FileOfTheOldestSupportedReleaseOpensAsItIs)
{
    TempDir dir;
    const std::string path = dir.file("old.db");
    WritePlainFile(path, { { "story db info", "header" } });
    MarkAsOlderRelease(path, 8);
    DbDevice device;
    auto circuit = Open(device, path, 0);
    ASSERT_TRUE(circuit);
    EXPECT_EQ("header", GetValue(*circuit, "story db info"));
    // Version 8 needs no upgrade, so no copy of the old file is put aside.
    EXPECT_FALSE(std::filesystem::exists(path + ".old"));
}

TEST(DbDeviceTest, OldVersionThatCannotBeUpgradedIsLeftUntouched)
{
    TempDir dir;
    const std::string path = dir.file("old.db");
    WritePlainFile(path, { { "story db info", "header" } });
    MarkAsOlderRelease(path, 7);
    // Kept to compare byte for byte: a refused opening may neither alter the file nor leave an
    // unfinished copy beside it.
    const std::string original = ReadTextFile(path);

    for (int mode : { 0, 1 }) {
        DbDevice device;
        int err = -1;
        EXPECT_FALSE(Open(device, path, mode, &err));
        EXPECT_EQ(1, err);
    }
    EXPECT_TRUE(original == ReadTextFile(path)) << "the file was changed";
    EXPECT_EQ(std::vector<std::string> { "old.db" }, dir.names());
}

// A child writes one large record over and over, each put a transaction of its own, and is
// killed in the middle; the file must reopen with one whole record.
TEST(DbDeviceTest, KilledDuringALargePutKeepsAWholeRecord)
{
    TempDir dir;
    TempDir logDir;
    // Log opens its file when it is constructed, so the switch and the folder must be set before
    // the device first writes to the log.
    ConfigHolder::Instance().Set("/config/system/log", "true");
    ConfigHolder::Instance().Set("/config/system/outputpath", logDir.path() + "/");
    const std::string path = dir.file("story.db");
    const int recordSize = 2 * 1024 * 1024;
    std::mt19937 random(12345);
    for (int iteration = 0; iteration < 3; ++iteration) {
        int ready[2];
        ASSERT_EQ(0, pipe(ready));
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(ready[0]);
            DbDevice device;
            auto circuit = Open(device, path, 0);
            if (!circuit)
                _exit(2);
            for (int n = 0;; ++n) {
                // Successive puts use different letters, so a record mixed from two puts cannot
                // pass for a whole one. Iteration 1 starts at 'a' + 7, which is 'h'.
                const char fill = static_cast<char>('a' + (iteration * 7 + n) % 26);
                if (Execute(
                        *circuit, _DbRecord::Put, "main story info", std::string(recordSize, fill))
                    != 0)
                    _exit(3);
                // Tells the parent after the first put has succeeded, so there is a committed
                // record to recover however early the kill comes.
                if (n == 0 && write(ready[1], "x", 1) != 1)
                    _exit(4);
            }
        }
        // With the parent's write end closed, the read below returns 0 if the child ends early,
        // instead of blocking for good.
        close(ready[1]);
        char signal = 0;
        ASSERT_EQ(1, read(ready[0], &signal, 1));
        close(ready[0]);
        // Up to 60 ms of delay moves the kill to different points of a put; the fixed seed keeps
        // the sequence of delays the same from run to run.
        usleep(std::uniform_int_distribution<int>(0, 60000)(random));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        // Exit codes 2, 3 and 4 tell a failed opening, put or pipe write in the child from the
        // intended kill.
        ASSERT_TRUE(WIFSIGNALED(status)) << "child ended with " << WEXITSTATUS(status);
        ASSERT_TRUE(std::filesystem::exists(path + ".journal"));

        DbDevice device;
        DbOpenStatus opened;
        auto circuit = std::unique_ptr<DbCircuit>(static_cast<DbCircuit*>(
            device.CreateCircuit(path, iteration == 2 ? 1 : 0, &opened, nullptr)));
        ASSERT_TRUE(circuit) << opened.detail;
        const std::string value = GetValue(*circuit, "main story info");
        ASSERT_EQ(static_cast<std::size_t>(recordSize), value.size());
        EXPECT_EQ(std::string::npos, value.find_first_not_of(value[0])) << "torn record";
        circuit.reset();
        device.CloseAll();
        EXPECT_FALSE(std::filesystem::exists(path + ".journal"));
        EXPECT_TRUE(Verifies(path));
    }
    const std::string log = ReadTextFile(LogHolder::Instance().FileName());
    EXPECT_NE(std::string::npos, log.find("error:DbDevice::CreateCircuit recovered " + path))
        << log;
}

namespace {

// Like Open, but hands back the full status, so a test can check the reason for a refusal.
std::unique_ptr<DbCircuit> OpenWith(
    DbDevice& device, const std::string& path, int mode, DbOpenStatus& status)
{
    int err = 0;
    return std::unique_ptr<DbCircuit>(
        static_cast<DbCircuit*>(device.CreateCircuit(path, mode, &status, &err)));
}

struct timespec ModificationTime(const std::string& path)
{
    struct stat info { };
    ::stat(path.c_str(), &info);
    return info.st_mtim;
}

bool SameTime(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

int PutInTransaction(DbCircuit& circuit, const std::string& keyText, const std::string& valueText)
{
    DbTransaction txn(circuit.m_pEnv);
    Dbt key(const_cast<char*>(keyText.data()), keyText.size());
    Dbt value(const_cast<char*>(valueText.data()), valueText.size());
    // Returning without Commit lets the transaction's destructor abort the put.
    if (circuit.m_pDb->put(txn.get(), &key, &value, 0) != 0)
        return 1;
    return txn.Commit();
}

} // namespace

// libdb trusts the meta page: a page size or minkey of 0 makes it divide by zero on the first
// cursor, page numbers beyond the file make it read what is not there. Each is refused before
// the library walks the file, which stays as it was with nothing beside it.
TEST(DbOpenCheckTest, CraftedMetaPagesAreRefusedWithNothingWritten)
{
    // The root page's first item offset: page 1 (the root of a small tree) at byte 26.
    constexpr std::size_t kRootItem = 1u << 31;
    // width is the number of bytes of value that are patched. On a little-endian machine a width
    // of 1 writes the low byte, so the neighbours of bytes 24 and 25 keep their contents.
    const struct {
        const char* what;
        std::size_t offset;
        std::uint32_t value;
        DbOpenStatus::Reason reason;
        int width = 4;
    } cases[] = {
        { "page size 0", 20, 0, DbOpenStatus::Damaged },
        { "page size not a power of two", 20, 3000, DbOpenStatus::Damaged },
        { "page size beyond 64 KB", 20, 131072, DbOpenStatus::Damaged },
        { "minkey 0", 76, 0, DbOpenStatus::Damaged },
        { "minkey 1", 76, 1, DbOpenStatus::Damaged },
        { "root page 0", 88, 0, DbOpenStatus::Damaged },
        { "root page beyond the file", 88, 100000, DbOpenStatus::Damaged },
        { "free list beyond the file", 28, 100000, DbOpenStatus::Damaged },
        { "last page beyond the file", 32, 100000, DbOpenStatus::Damaged },
        { "not a meta page", 25, 5, DbOpenStatus::Damaged, 1 }, // the type of a leaf page
        { "encrypted", 24, 1, DbOpenStatus::NotADatabase, 1 },
        { "a newer release", 16, 10, DbOpenStatus::NotADatabase },
        { "a release too old to upgrade", 16, 5, DbOpenStatus::NotADatabase },
        { "version 6 claimed by a current file", 16, 6, DbOpenStatus::Damaged },
        { "another magic", 12, 0x061561, DbOpenStatus::NotADatabase },
        { "root page item outside the page", kRootItem, 0xfff0, DbOpenStatus::Damaged, 2 },
    };
    TempDir dir;
    const std::string path = dir.file("story.db");
    WritePlainFile(path, { { "story db info", "header" }, { "big", std::string(50000, 'b') } });
    const std::string good = ReadTextFile(path);
    std::uint32_t pageSize = 0;
    std::memcpy(&pageSize, &good[20], 4);
    for (const auto& c : cases) {
        // Starts from the good file again for each case, so a refusal comes from one patched field
        // and not from an earlier one.
        std::string bytes = good;
        // kRootItem is a marker, not a real offset: the place depends on the page size, known only
        // at run time. Page 1 starts at pageSize, so with pages of 8192 bytes the patch lands at
        // 8218.
        const std::size_t offset = c.offset == kRootItem ? pageSize + 26 : c.offset;
        std::memcpy(&bytes[offset], &c.value, c.width);
        WriteTextFile(path, bytes);
        for (int mode : { 0, 1 }) {
            DbDevice device;
            DbOpenStatus status;
            EXPECT_FALSE(OpenWith(device, path, mode, status)) << c.what;
            EXPECT_EQ(c.reason, status.reason) << c.what << ": " << status.detail;
            EXPECT_FALSE(status.detail.empty()) << c.what;
        }
        EXPECT_TRUE(bytes == ReadTextFile(path)) << c.what << ": the file was changed";
        EXPECT_EQ(std::vector<std::string> { "story.db" }, dir.names()) << c.what;
    }
    // The counter-check: without a patch the same file opens, so the refusals above are due to the
    // patches.
    WriteTextFile(path, good);
    DbDevice device;
    EXPECT_TRUE(Open(device, path, 1)) << "the unpatched file opens";
}

// Names in the way of the files the device makes beside a story, and a second name for a story
// another program has open: each is refused, and nothing is written where the names point.
TEST(DbOpenCheckTest, LinksBesideAStoryAreNeverWrittenThrough)
{
    TempDir dir;
    TempDir outside;
    const std::string secret = outside.file("authorized_keys");
    WriteTextFile(secret, "the user's own key\n");

    // An old file's upgrade copy must be a new file.
    const std::string old = dir.file("old.db");
    WritePlainFile(old, { { "story db info", "header" } });
    MarkAsOlderRelease(old, 7);
    // One link points to an existing file, which could be overwritten, and one to a missing file,
    // which could be created; both must be refused.
    for (const std::string& target : { secret, outside.file("missing") }) {
        std::filesystem::create_symlink(target, old + ".upgrading");
        DbDevice device;
        DbOpenStatus status;
        EXPECT_FALSE(OpenWith(device, old, 0, status));
        EXPECT_EQ(DbOpenStatus::UnsafeName, status.reason) << status.detail;
        std::filesystem::remove(old + ".upgrading");
    }
    EXPECT_EQ("the user's own key\n", ReadTextFile(secret));
    EXPECT_FALSE(std::filesystem::exists(outside.file("missing")));

    // The journal folder must be a real folder of this user holding only regular files.
    const std::string story = dir.file("story.db");
    WritePlainFile(story, { { "k", "v" } });
    const std::string journal = story + ".journal";
    std::filesystem::create_directory_symlink(outside.path(), journal);
    for (int mode : { 0, 1 }) {
        DbDevice device;
        DbOpenStatus status;
        EXPECT_FALSE(OpenWith(device, story, mode, status));
        EXPECT_EQ(DbOpenStatus::UnsafeName, status.reason) << status.detail;
    }
    std::filesystem::remove(journal);
    std::filesystem::create_directory(journal);
    // This time the folder is real, but an entry with the name of a Berkeley DB log file is a link
    // out of it, which is enough for a refusal.
    std::filesystem::create_symlink(secret, journal + "/log.0000000001");
    {
        DbDevice device;
        DbOpenStatus status;
        EXPECT_FALSE(OpenWith(device, story, 0, status));
        EXPECT_EQ(DbOpenStatus::UnsafeName, status.reason) << status.detail;
    }
    std::filesystem::remove_all(journal);
    // Giving a folder to another user needs root, so this part is left out for ordinary users.
    if (::geteuid() == 0) {
        std::filesystem::create_directory(journal);
        ASSERT_EQ(0, ::chown(journal.c_str(), 65534, 65534));
        DbDevice device;
        DbOpenStatus status;
        EXPECT_FALSE(OpenWith(device, story, 0, status)) << "a journal of another user";
        EXPECT_EQ(DbOpenStatus::UnsafeName, status.reason) << status.detail;
        std::filesystem::remove_all(journal);
    }
    EXPECT_EQ("the user's own key\n", ReadTextFile(secret));
    // The one file is the key written at the start; nothing was created through the links.
    EXPECT_EQ(1u, outside.names().size());

    // The lock is on the file: a link and a hard link to an open story share it.
    DbDevice holder;
    auto held = Open(holder, story, 0);
    ASSERT_TRUE(held);
    std::filesystem::create_symlink(story, dir.file("link.db"));
    std::filesystem::create_hard_link(story, outside.file("hard.db"));
    // A lock taken with flock belongs to the file rather than to its name, so both other names run
    // into the holder's lock.
    for (const std::string& name : { dir.file("link.db"), outside.file("hard.db") }) {
        DbDevice other;
        other.SetLockWaitMilliseconds(100);
        DbOpenStatus status;
        EXPECT_FALSE(OpenWith(other, name, 0, status)) << name;
        EXPECT_EQ(DbOpenStatus::InUse, status.reason) << name;
        // The message names the process holding the file, which is this one, since the holder
        // lives in the same test.
        EXPECT_NE(std::string::npos, status.detail.find("进程 " + std::to_string(::getpid())))
            << status.detail;
    }
    // Within one device the names share one environment.
    auto viaLink = Open(holder, dir.file("link.db"), 0);
    ASSERT_TRUE(viaLink);
    // Two environments on one file would each keep a log and cache of their own, so the second
    // name has to join the first one's.
    EXPECT_EQ(held->m_pEnv, viaLink->m_pEnv);
}

TEST(DbDeviceTest, ASecondOpenerWaitsForAHolderThatIsEnding)
{
    TempDir dir;
    const std::string path = dir.file("story.db");
    WritePlainFile(path, { { "k", "v" } });
    int ready[2];
    ASSERT_EQ(0, pipe(ready));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int fd = ::open(path.c_str(), O_RDONLY);
        // The byte is sent once the lock is held, so the parent cannot get to the file first.
        if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || write(ready[1], "x", 1) != 1)
            _exit(1);
        // The opening keeps its default wait, which has to outlast these 0.7 s; the child's exit
        // then frees the lock.
        usleep(700 * 1000);
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(1, read(ready[0], &byte, 1));
    DbDevice device;
    DbOpenStatus status;
    EXPECT_TRUE(OpenWith(device, path, 0, status)) << status.detail;
    int code = 0;
    waitpid(child, &code, 0);
    close(ready[0]);
    close(ready[1]);
}

TEST(DbDeviceTest, AFileThatMayOnlyBeReadOpensReadOnlyAndIsNeverWritten)
{
    TempDir dir;
    const std::string path = dir.file("story.db");
    WritePlainFile(path, { { "k", "v" }, { "big", std::string(100000, 'b') } });
    ASSERT_EQ(0, ::chmod(path.c_str(), 0444));
    const std::string bytes = ReadTextFile(path);
    // Lets some time pass after writing, so that a later write would show as a different
    // modification time.
    usleep(20000);
    const struct timespec before = ModificationTime(path);
    {
        DbDevice device;
        DbOpenStatus status;
        auto circuit = OpenWith(device, path, 0, status);
        ASSERT_TRUE(circuit) << status.detail;
        // Mode 0 asked for writing; the opening still succeeds, and readOnly is how the caller
        // learns that puts will fail.
        EXPECT_TRUE(status.readOnly);
        EXPECT_EQ(nullptr, circuit->m_pEnv);
        EXPECT_EQ("v", GetValue(*circuit, "k"));
        EXPECT_EQ(1, Execute(*circuit, _DbRecord::Put, "k", "w"));
        EXPECT_FALSE(std::filesystem::exists(path + ".journal"));
        EXPECT_EQ(0, device.CloseAll());
    }
    EXPECT_TRUE(bytes == ReadTextFile(path));
    EXPECT_TRUE(SameTime(before, ModificationTime(path)));
    EXPECT_EQ(std::vector<std::string> { "story.db" }, dir.names());
}

TEST(DbDeviceTest, AFileOnAReadOnlyFilesystemOpensReadOnly)
{
    TempDir dir;
    // Declared after dir and so destroyed before it, while the folder still exists.
    TmpfsMount mount(dir.path(), 8);
    if (!mount.ok())
        GTEST_SKIP() << "mounting a tmpfs needs root";
    const std::string path = dir.file("story.db");
    // The story has to be written before the remount, after which the folder takes no more files.
    WritePlainFile(path, { { "k", "v" } });
    const std::string bytes = ReadTextFile(path);
    const struct timespec before = ModificationTime(path);
    ASSERT_TRUE(mount.RemountReadOnly());
    {
        DbDevice device;
        DbOpenStatus status;
        auto circuit = OpenWith(device, path, 0, status);
        ASSERT_TRUE(circuit) << status.detail;
        EXPECT_TRUE(status.readOnly);
        EXPECT_EQ("v", GetValue(*circuit, "k"));
    }
    EXPECT_TRUE(bytes == ReadTextFile(path));
    EXPECT_TRUE(SameTime(before, ModificationTime(path)));
    EXPECT_EQ(std::vector<std::string> { "story.db" }, dir.names());
}

// After each checkpoint the file alone, copied while it is open, is the last commit: it verifies,
// opens plainly and in a new environment (whose log knows nothing of the pages' log positions).
TEST(DbDeviceTest, AfterACheckpointACopyOfTheFileAloneIsTheLastCommit)
{
    TempDir dir;
    TempDir copies;
    const std::string path = dir.file("story.db");
    DbDevice device;
    auto circuit = Open(device, path, 0);
    ASSERT_TRUE(circuit);
    for (int save = 0; save < 3; ++save) {
        const std::string value(3 * 1024 * 1024, static_cast<char>('a' + save));
        ASSERT_EQ(0, PutInTransaction(*circuit, "main story info", value));
        // The commit itself is in the journal; until Checkpoint has run, the file alone cannot be
        // counted on to hold it.
        EXPECT_TRUE(circuit->NeedsCheckpoint());
        ASSERT_EQ(0, circuit->Checkpoint());
        EXPECT_FALSE(circuit->NeedsCheckpoint());
        const std::string copy = copies.file("copy" + std::to_string(save) + ".db");
        // Copied while the circuit is still open, so nothing that happens at closing can help the
        // copy.
        ASSERT_TRUE(NewFile::Copy(path, copy));
        EXPECT_TRUE(Verifies(copy)) << save;
        EXPECT_TRUE(value == ReadPlain(copy, "main story info")) << save;
    }
    const std::string copy = copies.file("copy2.db");
    // Read-only comes first, because the read-write round changes the copy. The value expected is
    // from the last save: 'a' + 2 is 'c'.
    for (int mode : { 1, 0 }) {
        DbDevice other;
        DbOpenStatus status;
        auto opened = OpenWith(other, copy, mode, status);
        ASSERT_TRUE(opened) << mode << ": " << status.detail;
        EXPECT_EQ(std::string(3 * 1024 * 1024, 'c'), GetValue(*opened, "main story info"));
        if (mode == 0) {
            EXPECT_EQ(0, Execute(*opened, _DbRecord::Put, "k", "v"));
        }
    }
    EXPECT_TRUE(Verifies(copy));
    EXPECT_EQ("v", ReadPlain(copy, "k"));
}

// A file whose pages name a journal that is not beside it and that fails verification (taken
// half-way through a save) is refused as damaged, saying why, and left as it is.
TEST(DbDeviceTest, AFileSeparatedFromItsJournalMidSaveIsRefusedAsDamaged)
{
    TempDir dir;
    TempDir copies;
    const std::string path = dir.file("story.db");
    {
        DbDevice device;
        auto circuit = Open(device, path, 0);
        ASSERT_TRUE(circuit);
        // 1 MiB fills about 128 pages of 8192 bytes, so pages 20 and 40 used below fall well
        // inside the file.
        ASSERT_EQ(0, PutInTransaction(*circuit, "main story info", std::string(1 << 20, 'a')));
        ASSERT_EQ(0, circuit->Checkpoint());
        ASSERT_TRUE(NewFile::Copy(path, copies.file("torn.db")));
    }
    // Half of the record's pages as a save left them: an overflow page turned into garbage; or
    // the file cut short before pages its meta page names reached it.
    const std::string torn = copies.file("torn.db");
    const std::string whole = ReadTextFile(torn);
    std::string garbled = whole;
    // Page 40 begins at byte 327680; skipping 8 more leaves its log position intact and spoils
    // what follows.
    garbled.replace(40 * 8192 + 8, 100, std::string(100, '\x5a'));
    // The second variant keeps the first 163840 bytes, pages 0 to 19, while the meta page still
    // counts the pages cut off.
    for (const std::string& bytes : { garbled, whole.substr(0, 20 * 8192) }) {
        WriteTextFile(torn, bytes);
        for (int mode : { 1, 0 }) {
            DbDevice device;
            DbOpenStatus status;
            EXPECT_FALSE(OpenWith(device, torn, mode, status));
            EXPECT_EQ(DbOpenStatus::Damaged, status.reason);
            // The message must mention the journal folder, as that tells the user what is missing
            // beside the file.
            EXPECT_NE(std::string::npos, status.detail.find("日志文件夹")) << status.detail;
        }
        EXPECT_TRUE(bytes == ReadTextFile(torn));
        EXPECT_EQ(std::vector<std::string> { "torn.db" }, copies.names());
    }
}

// Files made beside a user's file never go through a name that is in the way.
TEST(NewFileTest, ANameInTheWayIsAnErrorNeverATarget)
{
    TempDir dir;
    TempDir outside;
    const std::string target = outside.file("target");
    WriteTextFile(target, "kept");
    WriteTextFile(dir.file("source"), "new bytes");
    std::filesystem::create_symlink(target, dir.file("link"));
    std::filesystem::create_symlink(outside.file("missing"), dir.file("dangling"));
    WriteTextFile(dir.file("taken"), "taken");
    // Covers a link to a real file, a link to nothing and an ordinary file. RenameNew must also
    // leave the source in place when it fails, as the next round copies from it.
    for (const char* name : { "link", "dangling", "taken" }) {
        EXPECT_FALSE(NewFile::Write(dir.file(name), "x")) << name;
        EXPECT_FALSE(NewFile::Copy(dir.file("source"), dir.file(name))) << name;
        EXPECT_FALSE(NewFile::RenameNew(dir.file("source"), dir.file(name))) << name;
    }
    EXPECT_EQ("kept", ReadTextFile(target));
    EXPECT_FALSE(std::filesystem::exists(outside.file("missing")));
    EXPECT_EQ("taken", ReadTextFile(dir.file("taken")));

    // Replace puts a file in the link's place; the link's target stays as it was.
    EXPECT_TRUE(NewFile::Replace(dir.file("link"), "replaced"));
    EXPECT_FALSE(std::filesystem::is_symlink(dir.file("link")));
    EXPECT_EQ("replaced", ReadTextFile(dir.file("link")));
    EXPECT_EQ("kept", ReadTextFile(target));

    EXPECT_TRUE(NewFile::Copy(dir.file("source"), dir.file("copy"), 0666));
    EXPECT_EQ("new bytes", ReadTextFile(dir.file("copy")));
    struct stat info { };
    ASSERT_EQ(0, ::stat(dir.file("copy").c_str(), &info));
    // The requested mode is reduced by the umask: with 022, 0666 becomes 0644.
    EXPECT_EQ(0666 & ~NewFile::Umask(), info.st_mode & 0777) << "the umask applies";
    EXPECT_TRUE(NewFile::RenameNew(dir.file("copy"), dir.file("renamed")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("copy")));
}

// A failed write abandons the file's handles, but a circuit another thread is using keeps them
// until it is deleted; only then does the file open afresh (and the journal go).
TEST(DbDeviceTest, AnAbandonedFileClosesWhenItsLastCircuitGoes)
{
    TempDir dir;
    const std::string path = dir.file("story.db");
    DbDevice device;
    auto failing = Open(device, path, 0);
    ASSERT_TRUE(failing);
    ASSERT_EQ(0, Execute(*failing, _DbRecord::Put, "k", "v"));
    // Brings the record into the file itself, so it no longer depends on the journal when the
    // handles are abandoned.
    ASSERT_EQ(0, failing->Checkpoint());
    auto reading = Open(device, path, 0);
    ASSERT_TRUE(reading);

    failing->Abandon(true);
    // Abandon takes the handle from this circuit at once, while the other circuit keeps working
    // with it.
    EXPECT_EQ(nullptr, failing->m_pDb);
    failing.reset();
    EXPECT_EQ("v", GetValue(*reading, "k")) << "the handle in use stays open";
    DbOpenStatus status;
    EXPECT_FALSE(OpenWith(device, path, 0, status));
    // The refusal comes from the same device: a new opening must not share handles given up after
    // a failure, nor open the file a second time beside them.
    EXPECT_EQ(DbOpenStatus::InUse, status.reason);
    EXPECT_TRUE(std::filesystem::exists(path + ".journal"));

    // Normally deleting a circuit leaves the database open in the device. For an abandoned file
    // the last circuit to go closes it, which also removes the journal.
    reading.reset();
    EXPECT_FALSE(std::filesystem::exists(path + ".journal"));
    auto again = Open(device, path, 0);
    ASSERT_TRUE(again);
    EXPECT_EQ("v", GetValue(*again, "k"));
}
