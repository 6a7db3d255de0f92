#pragma once

#include <map>
#include <memory>
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

#include "framework/base.h"
#include "framework/devinterface.h"

class Db;

namespace Tovask {

class DbEnvironment;
struct DbOpenStatus;
struct DbFileFacts;

// Opens Berkeley DB files by path and keeps each open until CloseAll or destruction. Read-write
// files are opened in a transactional environment (DbEnvironment), so a killed save leaves the
// file as it was before or after that save; read-only files are opened plainly and never
// written. Every file is checked (DbOpenCheck) before the library reads it.
//
// A file is locked (flock on the file itself, so every name of it shares the lock) while it is
// open: shared by readers; a writer holds it exclusively while it writes and until its commits
// have reached the file, shared in between, so that another program may read the last whole
// save (plainly, leaving the writer's journal alone). A program that needs the lock waits a
// few seconds for its holder, then is refused.
class DbDevice : public Base<_ReferenceCountPolicy, Loki::ObjectLevelLockable>,
                 public DevInterface,
                 public Loki::ObjectLevelLockable<DbDevice> {
public:
    typedef Loki::ObjectLevelLockable<DbDevice> Lockable;

    DbDevice();
    ~DbDevice() override;

    // arg: the file path, exactly as given (different spellings get handles of their own, which
    // share one environment and one lock); mode 1 read-only, anything else read-write with
    // creation (an existing file that cannot be written opens read-only). extra: null, or a
    // DbOpenStatus that receives why an open failed and whether the file is read-only.
    // err: 0, or 1 when the file could not be opened. The mode of the first opening of a path
    // holds for later circuits.
    CircuitInterface* CreateCircuit(
        const std::string& arg, int mode, void* extra, int* err) override;

    // Closes every open database. 0, or 1 when a file could not be closed cleanly (its journal
    // then stays for the next opening to recover from).
    virtual int CloseAll();
    virtual int Control(void* arg);

    // Closes the database of path alone, as CloseAll does. 0, 1 as CloseAll; 0 when not open.
    int Close(const std::string& path);
    // Writes the committed saves of path into its file (see DbEnvironment::Checkpoint). 0 or 1.
    int Checkpoint(const std::string& path);
    // True when path is open read-write and a commit has not reached the file yet.
    bool NeedsCheckpoint(const std::string& path) const;
    // After a failed write: closes path without writing anything more to it; its journal goes
    // unless the file needs it to recover. Circuits still in use on the file (another thread's)
    // keep its handles until they are deleted; the next circuit then opens the file afresh.
    // fileWasWhole: see DbCircuit::Abandon.
    void Abandon(const std::string& path, bool fileWasWhole);

    // How long a second opener waits for a holder that may be ending (default 5000 ms).
    void SetLockWaitMilliseconds(int milliseconds) { m_lockWaitMs = milliseconds; }

    // The cache size for a path, by the substrings it contains.
    static unsigned CacheSizeFor(const std::string& path);

    std::size_t OpenCount() const;
    // Called by a circuit being deleted, with the handle it was made for.
    void Released(const std::string& path, Db* db);

private:
    struct FileId {
        dev_t device = 0;
        ino_t inode = 0;
        bool operator<(const FileId& other) const
        {
            return device != other.device ? device < other.device : inode < other.inode;
        }
    };

    struct OpenDatabase {
        Db* db = nullptr;
        DbEnvironment* env = nullptr;
        FileId id;
        bool readOnly = false;
        bool locked = false;
        std::string tempFolder; // a read-only upgraded copy lives there while open
        int circuits = 0; // circuits in use on the handle
        // The file whose environment the handle uses: id itself, or the file it is a companion
        // of (DbOpenStatus::companionOf).
        FileId envId;
        std::string companionName; // its name in that environment, for a companion
    };

    // One environment per physical file, shared by the handles of its different spellings.
    struct SharedEnvironment {
        DbEnvironment* env = nullptr;
        int users = 0;
        bool abandoned = false; // closes once its last circuit goes; the file waits for that
    };

    struct FileLock {
        int fd = -1;
        bool exclusive = false;
        int users = 0;
    };

    bool Open(const std::string& path, bool readOnly, DbOpenStatus& status, OpenDatabase& open);
    // 1 opened in the environment of status.companionOf, 0 not possible (opened on its own
    // then), -1 failed.
    int OpenAsCompanion(const std::string& path, DbOpenStatus& status, OpenDatabase& open);
    bool Create(const std::string& path, DbOpenStatus& status, OpenDatabase& open);
    bool OpenPlain(
        const std::string& file, const std::string& path, DbOpenStatus& status, OpenDatabase& open);
    bool OpenInEnvironment(const std::string& real, const std::string& path, bool readOnly,
        const DbFileFacts& facts, DbOpenStatus& status, OpenDatabase& open);
    // A journal folder beside real is replayed only when JournalTrust finds it made here for this
    // file; any other is moved aside (journal becomes false) and the file, when it exists, must
    // then be whole on its own (facts filled in again). False with status when refused.
    bool AdmitJournal(const std::string& real, const std::string& path, bool& journal,
        DbFileFacts& facts, DbOpenStatus& status, bool fileExists);
    bool Upgrade(const std::string& real, bool readOnly, DbOpenStatus& status, OpenDatabase& open,
        std::string& upgraded);
    bool AcquireLock(
        const FileId& id, const std::string& path, bool exclusive, DbOpenStatus& status);
    void ReleaseLock(const FileId& id);
    bool HeldElsewhere(const std::string& path) const;
    // A file opened for writing lets other programs read it between saves.
    void ShareWhenWhole(OpenDatabase& open);
    DbEnvironment* FindEnvironment(const FileId& id) const;
    // 1 when the last user closed it and its journal had to be kept.
    int ReleaseEnvironment(const FileId& id, bool abandon);
    int CloseOpen(OpenDatabase& open, bool abandon);

    std::map<std::string, OpenDatabase> m_databases;
    // Abandoned openings whose circuits are still in use.
    std::vector<std::pair<std::string, OpenDatabase>> m_abandoned;
    std::map<FileId, SharedEnvironment> m_environments;
    std::map<FileId, FileLock> m_locks;
    int m_lockWaitMs = 5000;
};

} // namespace Tovask
