#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

class DbEnv;

namespace Tovask {

// The transactional environment of one database file P: its home is the folder P + ".journal"
// beside the file (P with every link resolved), which exists only while the file is open, or
// after the process was killed or a save failed half-way, in which case the next Open recovers
// from it. After Checkpoint the file on its own holds every committed save; closed cleanly, it
// is a plain Berkeley DB file again whose pages name no log.
class DbEnvironment {
public:
    explicit DbEnvironment(const std::string& dbPath);
    ~DbEnvironment();
    DbEnvironment(const DbEnvironment&) = delete;
    DbEnvironment& operator=(const DbEnvironment&) = delete;

    static std::string HomeOf(const std::string& dbPath) { return dbPath + ".journal"; }
    static bool HomeExists(const std::string& dbPath);

    // Creates the home (a private folder) if needed and opens the environment, running
    // recovery, which an existing home must have earned (JournalTrust: made here for this file,
    // asking for nothing but our saves' records). A home made here gets its proof when the file
    // exists (else call Seal once it does). 0, or 1 (Failure may say why).
    int Open(unsigned cacheBytes);
    // Leaves the proof that the home was made here for the file, which must exist. 0 or 1.
    int Seal();
    // Why Open or Seal failed, for the user, when known.
    const std::string& Failure() const { return m_failure; }
    // Writes every committed change into the file and syncs it, so that the file alone is the
    // last committed state, and drops the log files that are no longer needed. 0 or 1.
    int Checkpoint();
    // Checkpoints, makes the file independent of the logs and removes the home. When nothing
    // was written since Open, closes without touching the file. The database handles of the
    // environment must be closed first. 0, or 1 when the home had to be kept.
    int Close();
    // Closes after a failed write: nothing more reaches the file. The home is removed when the
    // file is still the last checkpoint (no page was written since), else kept for recovery.
    // The database handles must have been closed with DB_NOSYNC. 0 removed, 1 kept.
    int Abandon();
    // Abandon keeps the home: the file was not whole when the failed write began (an earlier
    // commit had not reached it yet).
    void KeepJournalOnAbandon() { m_keepJournal = true; }
    // Closes the environment after a failed database open, removing a home this object created.
    void Discard();

    // Makes the file's pages independent of any log (used after an upgrade, and for a file
    // whose pages name the log of an environment that is gone). The file must not be open.
    int ResetFile();
    // The same for a file no environment has open.
    static int ResetFileAlone(const std::string& dbPath);

    // Another database file of the same folder opened in this environment (by its name there):
    // Close makes it independent of the logs too. Release does that at once, for a companion
    // whose handles are closed while the environment stays open. 0 or 1.
    void AddCompanion(const std::string& name);
    int ReleaseCompanion(const std::string& name);

    // True when the file holds every commit (checkpointed since the last one).
    bool IsWhole() const;

    // Lets the kernel drop the cached pages of env's log files. Call it after a commit, whose log
    // has reached the disk.
    static void DropCachedLog(DbEnv* env);
    // After a commit in env (an environment of this class): syncs the home folder when a new log
    // file was started since the last sync (the library syncs a log file's contents, not the
    // folder that lists it), then drops the cached log. 0 or 1.
    static int AfterCommit(DbEnv* env);

    // The lock the device holds on the file (flock, fd): exclusive while a transaction runs or
    // a commit has not reached the file yet, shared otherwise, so that another program may read
    // the last whole save meanwhile. A transaction waits up to waitMs for such readers to
    // finish (then writes anyway: a reader never writes, and the journal keeps the file safe).
    void ShareFileLock(int fd, int waitMs);
    // Called by DbTransaction when a transaction of env begins and when it ends.
    // The lock of a companion's file goes with the environment's (see AddCompanion); forgotten
    // before its fd is closed.
    void ShareCompanionLock(int fd);
    void ForgetLock(int fd);
    static void BeginWrite(DbEnv* env);
    static void EndWrite(DbEnv* env);

    DbEnv* Env() const { return m_pEnv; }
    // The name of the database file inside the environment (the base name of P).
    const std::string& FileName() const { return m_fileName; }
    const std::string& Home() const { return m_home; }
    bool CreatedHome() const { return m_createdHome; }

private:
    void CloseHandle();
    // Pages the cache has written to the file since Open, and pages dirty now.
    bool PageCounts(std::uint64_t& written, std::uint64_t& dirty) const;
    void RemoveHome();

    std::string m_dbPath;
    std::string m_home;
    std::string m_dataDir;
    std::string m_fileName;
    std::vector<std::string> m_companions;
    std::string m_failure;
    bool m_createdHome = false;
    std::uint64_t m_writtenAtCheckpoint = 0;
    bool m_keepJournal = false;
    std::uint32_t m_syncedLogFile = 0;
    // The end of the log when the cache last had no dirty page (file << 32 | offset), 0 if
    // unknown: pages change only with a log record, so while the log ends there it stays whole.
    mutable std::atomic<std::uint64_t> m_wholeAtLogEnd { 0 };
    std::uint64_t LogEnd() const;
    // The file lock's state (see ShareFileLock), guarded by m_lockMutex.
    int ClearLog(const std::string& name);
    void ShareIfWhole();
    void TakeExclusive(bool forGood);
    void LockExclusive();
    std::mutex m_lockMutex;
    std::vector<int> m_lockFds; // the file's lock first, then its companions'
    bool m_sharing = false;
    int m_lockWaitMs = 0;
    int m_writers = 0;
    bool m_lockShared = false;
    DbEnv* m_pEnv = nullptr;
};

} // namespace Tovask
