#pragma once

#include <map>
#include <memory>
#include <string>

#include "framework/base.h"
#include "framework/devinterface.h"

class Db;

namespace Tovask {

class DbEnvironment;

// Opens Berkeley DB files by path and keeps each open until CloseAll or destruction. Read-write
// files are opened in a transactional environment (DbEnvironment), so a killed save leaves the
// file as it was before or after that save.
class DbDevice : public Base<_ReferenceCountPolicy, Loki::ObjectLevelLockable>,
                 public DevInterface,
                 public Loki::ObjectLevelLockable<DbDevice> {
public:
    typedef Loki::ObjectLevelLockable<DbDevice> Lockable;

    DbDevice();
    ~DbDevice() override;

    // arg: the file path, exactly as given (different spellings are different files);
    // mode 1 read-only, anything else read-write with creation. err: 0, or 1 when the file
    // could not be opened. The mode of the first opening of a path holds for later circuits.
    CircuitInterface* CreateCircuit(
        const std::string& arg, int mode, void* extra, int* err) override;

    // Closes every open database. 0.
    virtual int CloseAll();
    virtual int Control(void* arg);

    // The cache size for a path, by the substrings it contains.
    static unsigned CacheSizeFor(const std::string& path);

    std::size_t OpenCount() const;

private:
    struct OpenDatabase {
        Db* db = nullptr;
        DbEnvironment* env = nullptr;
    };

    // One environment per physical file, shared by the handles of its different spellings.
    // Its journal folder is locked (flock) while open, so a second program cannot use the
    // same journal at the same time.
    struct SharedEnvironment {
        DbEnvironment* env = nullptr;
        int users = 0;
        int lockFd = -1;
        bool createdHome = false;
        std::string home;
    };

    static bool OpenPlain(const std::string& path, OpenDatabase& open);
    bool OpenInEnvironment(const std::string& path, bool readOnly, OpenDatabase& open);
    DbEnvironment* AcquireEnvironment(const std::string& path);
    bool CreateEnvironment(const std::string& path, SharedEnvironment& shared);
    static void ReleaseLock(SharedEnvironment& shared);
    void ReleaseEnvironment(DbEnvironment* env, bool discard);
    void Close(const std::string& path, OpenDatabase& open);

    std::map<std::string, OpenDatabase> m_databases;
    std::map<std::string, SharedEnvironment> m_environments;
};

} // namespace Tovask
