#include <csignal>
#include <filesystem>
#include <memory>
#include <string>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include "framework/tovask.h"
#include "tests/common/tempdir.h"

using namespace Tovask;

namespace {

std::unique_ptr<DbCircuit> Open(DbDevice& device, const std::string& path, int mode)
{
    return std::unique_ptr<DbCircuit>(
        static_cast<DbCircuit*>(device.CreateCircuit(path, mode, nullptr, nullptr)));
}

int Put(CircuitInterface& circuit, const std::string& key, const std::string& value)
{
    _DbRecord record;
    record.command = _DbRecord::Put;
    record.key.Assign(reinterpret_cast<const unsigned char*>(key.data()), int(key.size()));
    record.value.Assign(reinterpret_cast<const unsigned char*>(value.data()), int(value.size()));
    return circuit.Write(&record, sizeof record, nullptr);
}

// Whether another program could take a reader's (shared) lock on path now.
bool OthersMayRead(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool locked = ::flock(fd, LOCK_SH | LOCK_NB) == 0;
    ::close(fd);
    return locked;
}

// A writer killed after a save leaves the file and the journal that holds the save.
void LeaveJournalOfAKilledWriter(const std::string& path)
{
    int ready[2];
    ASSERT_EQ(0, pipe(ready));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        DbDevice device;
        auto circuit = Open(device, path, 0);
        if (!circuit || Put(*circuit, "k", "v") != 0 || write(ready[1], "x", 1) != 1)
            _exit(1);
        pause();
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(1, read(ready[0], &byte, 1));
    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    close(ready[0]);
    close(ready[1]);
    ASSERT_TRUE(std::filesystem::is_directory(path + ".journal"));
}

} // namespace

// A reader that finds a journal recovers the file from it, which writes the file: while it has
// the file open no one else may read it, however it was opened; a plain reader shares it.
TEST(DbReaderLockTest, AReaderThatRecoversAJournalHoldsTheFileAlone)
{
    TempDir dir;
    const std::string path = dir.file("story.db");
    LeaveJournalOfAKilledWriter(path);
    {
        DbDevice reader;
        auto circuit = Open(reader, path, 1);
        ASSERT_TRUE(circuit);
        EXPECT_FALSE(OthersMayRead(path));
        circuit.reset();
        reader.CloseAll();
    }
    EXPECT_FALSE(std::filesystem::exists(path + ".journal"));
    EXPECT_TRUE(OthersMayRead(path));

    DbDevice plainReader;
    auto circuit = Open(plainReader, path, 1);
    ASSERT_TRUE(circuit);
    EXPECT_TRUE(OthersMayRead(path));
}
