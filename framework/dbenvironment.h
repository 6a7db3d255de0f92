#pragma once

#include <string>

class DbEnv;

namespace Tovask {

// The transactional environment of one database file P: its home is the folder P + ".journal"
// beside the file, which exists only while the file is open (or after the process was killed,
// in which case the next Open recovers from it). Closed cleanly, the file on its own is a plain
// Berkeley DB file again.
class DbEnvironment {
public:
    explicit DbEnvironment(const std::string& dbPath);
    ~DbEnvironment();
    DbEnvironment(const DbEnvironment&) = delete;
    DbEnvironment& operator=(const DbEnvironment&) = delete;

    static std::string HomeOf(const std::string& dbPath) { return dbPath + ".journal"; }
    static bool HomeExists(const std::string& dbPath);

    // Creates the home if needed and opens the environment, running recovery. 0 or 1.
    int Open(unsigned cacheBytes);
    // Checkpoints, makes the file independent of the logs and removes the home. The database
    // handles of the environment must be closed first. 0, or 1 when the home had to be kept.
    int Close();
    // Closes the environment after a failed database open, removing a home this object created.
    void Discard();

    // Makes the file's pages independent of any log (used after an upgrade).
    int ResetFile();

    // Lets the kernel drop the cached pages of env's log files. Call it after a commit, whose log
    // has reached the disk.
    static void DropCachedLog(DbEnv* env);

    DbEnv* Env() const { return m_pEnv; }
    // The name of the database file inside the environment (the base name of P).
    const std::string& FileName() const { return m_fileName; }
    const std::string& Home() const { return m_home; }

private:
    void CloseHandle();

    std::string m_dbPath;
    std::string m_home;
    std::string m_dataDir;
    std::string m_fileName;
    bool m_createdHome = false;
    DbEnv* m_pEnv = nullptr;
};

} // namespace Tovask
