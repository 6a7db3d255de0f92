#include <csignal>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <db_cxx.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "framework/tovask.h"
#include "tests/common/tempdir.h"

using namespace Tovask;

namespace {

std::unique_ptr<DbCircuit> Open(
    DbDevice& device, const std::string& path, int mode, int* err = nullptr)
{
    return std::unique_ptr<DbCircuit>(
        static_cast<DbCircuit*>(device.CreateCircuit(path, mode, nullptr, err)));
}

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
    const int result = circuit.Write(&record, sizeof record, nullptr);
    if (received)
        *received = BytesOf(record.value);
    return result;
}

std::string GetValue(CircuitInterface& circuit, const std::string& key, int* result = nullptr)
{
    std::string value = "unchanged";
    const int r = Execute(circuit, _DbRecord::Get, key, "garbage", &value);
    if (result)
        *result = r;
    return value;
}

bool Verifies(const std::string& path)
{
    const std::string command = std::string(BDB_VERIFY) + " -q '" + path + "' 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

// Writes a plain (non-transactional) B-tree file with the given records.
void WritePlainFile(
    const std::string& path, const std::vector<std::pair<std::string, std::string>>& records)
{
    Db db(nullptr, DB_CXX_NO_EXCEPTIONS);
    ASSERT_EQ(0, db.open(nullptr, path.c_str(), nullptr, DB_BTREE, DB_CREATE, 0664));
    for (const auto& record : records) {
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
    if (db.open(nullptr, path.c_str(), nullptr, DB_BTREE, DB_RDONLY, 0) != 0)
        return "<no open>";
    Dbt key(const_cast<char*>(keyText.data()), keyText.size());
    Dbt value;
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

    std::string binary("\0\x01\xff\0", 4);
    EXPECT_EQ(0, Execute(*circuit, _DbRecord::Put, std::string("\0k", 2), binary));
    EXPECT_EQ(binary, GetValue(*circuit, std::string("\0k", 2)));
    EXPECT_EQ(0, Execute(*circuit, _DbRecord::Put, "empty", ""));
    int result = -1;
    EXPECT_EQ("", GetValue(*circuit, "empty", &result));
    EXPECT_EQ(0, result);

    EXPECT_EQ(0, Execute(*circuit, _DbRecord::Delete, "k"));
    EXPECT_EQ(0, Execute(*circuit, _DbRecord::Delete, "k")); // absent: still 0
    EXPECT_EQ("", GetValue(*circuit, "k", &result)); // absent: 1, value left empty
    EXPECT_EQ(1, result);

    EXPECT_EQ(0, Execute(*circuit, _DbRecord::Sync, ""));
    EXPECT_EQ(1, Execute(*circuit, 5, "k"));
    EXPECT_EQ(1, Execute(*circuit, 99, "k"));

    _DbRecord record;
    EXPECT_EQ(1, circuit->Write(&record, sizeof record - 1, nullptr));
    EXPECT_EQ(1, circuit->Write(nullptr, sizeof record, nullptr));
    EXPECT_EQ(1, circuit->Read(&record, sizeof record, nullptr));
    EXPECT_EQ(nullptr, circuit->GetInfo("x"));
    EXPECT_EQ(1, circuit->SetInfo("x", new _InfoItem));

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
    std::string big(3 * 1024 * 1024 + 17, 'x');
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

    DbTransaction none(nullptr);
    EXPECT_EQ(nullptr, none.get());
    EXPECT_EQ(0, none.Commit());
}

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
    for (int mode : { 0, 1 }) {
        int err = -1;
        EXPECT_FALSE(Open(second, path, mode, &err));
        EXPECT_EQ(1, err);
    }
    EXPECT_TRUE(std::filesystem::is_directory(path + ".journal")); // the holder's journal stays

    held.reset();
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
    for (int attempt = 0; attempt < 2; ++attempt) {
        int err = -1;
        EXPECT_FALSE(Open(device, path, 0, &err));
        EXPECT_EQ(1, err);
    }
    EXPECT_EQ(0u, device.OpenCount());
    EXPECT_FALSE(std::filesystem::exists(path + ".journal"));
    EXPECT_TRUE(std::string(10000, 'z') == ReadTextFile(path));
    WritePlainFile(dir.file("text2.db"), {});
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
    meta.replace(0, 16, bytes.substr(0, 16));
    put32(16, version);
    put32(20, pageSize);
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
    EXPECT_FALSE(std::filesystem::exists(path + ".old"));
}

TEST(DbDeviceTest, OldVersionThatCannotBeUpgradedIsLeftUntouched)
{
    TempDir dir;
    const std::string path = dir.file("old.db");
    WritePlainFile(path, { { "story db info", "header" } });
    MarkAsOlderRelease(path, 7);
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
                const char fill = static_cast<char>('a' + (iteration * 7 + n) % 26);
                if (Execute(
                        *circuit, _DbRecord::Put, "main story info", std::string(recordSize, fill))
                    != 0)
                    _exit(3);
                if (n == 0 && write(ready[1], "x", 1) != 1)
                    _exit(4);
            }
        }
        close(ready[1]);
        char signal = 0;
        ASSERT_EQ(1, read(ready[0], &signal, 1));
        close(ready[0]);
        usleep(std::uniform_int_distribution<int>(0, 60000)(random));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "child ended with " << WEXITSTATUS(status);
        ASSERT_TRUE(std::filesystem::exists(path + ".journal"));

        DbDevice device;
        auto circuit = Open(device, path, iteration == 2 ? 1 : 0);
        ASSERT_TRUE(circuit);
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
