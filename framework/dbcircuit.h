#pragma once

#include <string>

#include "framework/base.h"
#include "framework/circuitinterface.h"

class Db;
class DbEnv;

namespace Tovask {

class DbDevice;

// A circuit on one open database of the DbDevice. The handles belong to the device: deleting
// the circuit leaves the database open, and a circuit must not outlive its device.
//
// The handles report errors by result code, never by exception (DB_CXX_NO_EXCEPTIONS).
// m_pEnv is the transactional environment of the database, or null when the file was opened
// plainly (read-only without a journal); pass DbTransaction(m_pEnv).get() as the transaction of
// direct calls that must commit together.
class DbCircuit : public Base<_ReferenceCountPolicy, Loki::ObjectLevelLockable>,
                  public CircuitInterface {
public:
    DbCircuit(Db* db, DbEnv* env, DbDevice* device, const std::string& path = std::string());
    // Tells the device that the handle is no longer used through this circuit.
    ~DbCircuit() override;

    // Does nothing: 1.
    int Read(void* buffer, int length, ACE_Time_Value* timeout) override;
    // Runs the _DbRecord that buffer points to (length must be its size), each command as a
    // transaction of its own. 0 success, 1 failure.
    int Write(void* buffer, int length, ACE_Time_Value* timeout) override;
    _InfoItem* GetInfo(const std::string& key) override;
    int SetInfo(const std::string& key, _InfoItem* item) override;

    // The file as the device keeps it open (see DbDevice): writes every committed change into
    // it (0 or 1); whether a commit has not reached it yet; closes it after a failed write
    // without writing more (the circuit's handles are gone then); closes it (0, or 1 when its
    // journal had to stay). fileWasWhole: the file held every commit when the failed write
    // began, so the journal held nothing else (NeedsCheckpoint was false).
    int Checkpoint();
    bool NeedsCheckpoint() const;
    void Abandon(bool fileWasWhole);
    int CloseFile();

    Db* m_pDb;
    DbEnv* m_pEnv;

private:
    DbDevice* m_pDevice;
    std::string m_path;
    Db* m_pHandle; // the handle the circuit was made for, also once m_pDb is cleared
};

} // namespace Tovask
