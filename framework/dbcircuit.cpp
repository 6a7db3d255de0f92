/*
 * Runs record commands against one Berkeley DB database. Write checks its buffer and dispatches on
 * the record's command; the data commands each open their own transaction. Delete, Store and Get
 * first place a cursor with Locate, then act on the record under it. Once Abandon or CloseFile has
 * cleared the database pointer, Write refuses further commands.
 */
#include "framework/dbcircuit.h"

#include <db_cxx.h>

#include "framework/dbcursor.h"
#include "framework/dbdevice.h"
#include "framework/dbrecord.h"
#include "framework/dbtransaction.h"
#include "framework/infoitem.h"
#include "framework/log.h"

namespace Tovask {

namespace {

Dbt KeyOf(_DbRecord& record)
{
    // The Dbt points into the record's own buffer, so the record must outlive it.
    Dbt key(record.key.Buffer(), static_cast<u_int32_t>(record.key.Size()));
    key.set_ulen(static_cast<u_int32_t>(record.key.Size()));
    key.set_flags(DB_DBT_USERMEM);
    return key;
}

Dbt ValueOf(_DbRecord& record)
{
    return Dbt(record.value.Buffer(), static_cast<u_int32_t>(record.value.Size()));
}

// Positions the cursor on key and tells the length of its record.
// 0 found, DB_NOTFOUND, or another library error.
int Locate(Dbc* cursor, Dbt& key, u_int32_t& length)
{
    // With no room offered, a non-empty record fails with DB_BUFFER_SMALL but still reports its
    // size: 10 stored bytes give length 10. An empty record fits and returns 0 at once.
    Dbt probe;
    probe.set_flags(DB_DBT_USERMEM);
    probe.set_ulen(0);
    int result = cursor->get(&key, &probe, DB_SET);
    length = probe.get_size();
    if (result != DB_BUFFER_SMALL)
        return result;
    // A get that did not fit leaves the cursor unpositioned: position it with an empty
    // partial read.
    Dbt none;
    none.set_flags(DB_DBT_USERMEM | DB_DBT_PARTIAL);
    none.set_ulen(0);
    none.set_doff(0);
    none.set_dlen(0);
    return cursor->get(&key, &none, DB_SET);
}

void LogError(const char* message)
{
    LogHolder::Instance().Write(message);
}

const char* const kPutError = "DbCircuit::Write m_pDb->put error!";
const char* const kCursorPutError = "DbCircuit::Write cursor->put error!";

int Put(Db* db, DbEnv* env, _DbRecord& record)
{
    DbTransaction txn(env);
    Dbt key = KeyOf(record);
    Dbt value = ValueOf(record);
    // Without flags the put accepts a key that already exists, unlike the DB_NOOVERWRITE put in
    // Store.
    if (db->put(txn.get(), &key, &value, 0) != 0 || txn.Commit() != 0) {
        LogError(kPutError);
        return 1;
    }
    return 0;
}

int Delete(Db* db, DbEnv* env, _DbRecord& record)
{
    DbTransaction txn(env);
    {
        // The inner block ends the cursor's life before Commit, as Berkeley DB wants a
        // transaction's cursors closed before it is resolved.
        DbCursor cursor(db, txn.get());
        if (!cursor.get())
            return 1;
        Dbt key = KeyOf(record);
        u_int32_t length = 0;
        const int found = Locate(cursor.get(), key, length);
        // Deleting an absent key counts as success; nothing changed, so nothing is committed.
        if (found == DB_NOTFOUND)
            return 0;
        if (found != 0 || cursor.get()->del(0) != 0)
            return 1;
    }
    return txn.Commit();
}

// Replace (append false) or append (append true) the record under the key.
int Store(Db* db, DbEnv* env, _DbRecord& record, bool append)
{
    DbTransaction txn(env);
    {
        DbCursor cursor(db, txn.get());
        if (!cursor.get())
            return 1;
        Dbt key = KeyOf(record);
        Dbt value = ValueOf(record);
        u_int32_t length = 0;
        const int found = Locate(cursor.get(), key, length);
        if (found == DB_NOTFOUND) {
            if (db->put(txn.get(), &key, &value, DB_NOOVERWRITE) != 0) {
                LogError(kPutError);
                return 1;
            }
        } else if (found != 0) {
            return 1;
        } else {
            if (append) {
                // A partial put replaces dlen bytes starting at doff. Starting at the old end it
                // only extends the record: 10 stored bytes plus 4 new ones give doff 10 and a
                // record of 14.
                value.set_flags(DB_DBT_PARTIAL | DB_DBT_USERMEM);
                value.set_doff(length);
                value.set_dlen(value.get_size());
                value.set_ulen(value.get_size());
            }
            // DB_CURRENT writes to the record under the cursor, so this relies on Locate having
            // positioned it.
            if (cursor.get()->put(&key, &value, DB_CURRENT) != 0) {
                LogError(kCursorPutError);
                return 1;
            }
        }
    }
    if (txn.Commit() != 0) {
        LogError(kPutError);
        return 1;
    }
    return 0;
}

int Get(Db* db, DbEnv* env, _DbRecord& record)
{
    // Emptied first, so a missing key returns 1 without leaving an old value behind.
    record.value.Clear();
    DbTransaction txn(env);
    {
        DbCursor cursor(db, txn.get());
        if (!cursor.get())
            return 1;
        Dbt key = KeyOf(record);
        u_int32_t length = 0;
        if (Locate(cursor.get(), key, length) != 0)
            return 1;
        if (length > 0) {
            // The size is 0 here, so Grow makes it exactly length; the new bytes are uninitialised
            // until the read below fills them.
            record.value.Grow(static_cast<int>(length));
            Dbt value(record.value.Buffer(), length);
            value.set_ulen(length);
            value.set_flags(DB_DBT_USERMEM);
            if (cursor.get()->get(&key, &value, DB_CURRENT) != 0) {
                record.value.Clear();
                return 1;
            }
            record.value.SetSize(static_cast<int>(value.get_size()));
        }
    }
    return txn.Commit();
}

} // namespace

DbCircuit::DbCircuit(Db* db, DbEnv* env, DbDevice* device, const std::string& path)
    : m_pDb(db)
    , m_pEnv(env)
    , m_pDevice(device)
    , m_path(path)
    , m_pHandle(db)
{
}

DbCircuit::~DbCircuit()
{
    // The handle is passed from m_pHandle because Abandon and CloseFile set m_pDb to null.
    if (m_pDevice)
        m_pDevice->Released(m_path, m_pHandle);
}

int DbCircuit::Checkpoint()
{
    return m_pDevice ? m_pDevice->Checkpoint(m_path) : 1;
}

bool DbCircuit::NeedsCheckpoint() const
{
    return m_pDevice && m_pDevice->NeedsCheckpoint(m_path);
}

void DbCircuit::Abandon(bool fileWasWhole)
{
    if (m_pDevice)
        m_pDevice->Abandon(m_path, fileWasWhole);
    m_pDb = nullptr;
    m_pEnv = nullptr;
}

int DbCircuit::CloseFile()
{
    // The pointers are cleared whatever the device answers, so a failed close also ends the use of
    // this circuit.
    const int result = m_pDevice ? m_pDevice->Close(m_path) : 0;
    m_pDb = nullptr;
    m_pEnv = nullptr;
    return result;
}

int DbCircuit::Read(void*, int, ACE_Time_Value*)
{
    return 1;
}

int DbCircuit::Write(void* buffer, int length, ACE_Time_Value*)
{
    // The record arrives as untyped memory; its exact size is the one check on its type before the
    // cast.
    if (!buffer || length != static_cast<int>(sizeof(_DbRecord)) || !m_pDb)
        return 1;
    _DbRecord& record = *static_cast<_DbRecord*>(buffer);
    switch (record.command) {
    case _DbRecord::Put:
        return Put(m_pDb, m_pEnv, record);
    case _DbRecord::Delete:
        return Delete(m_pDb, m_pEnv, record);
    case _DbRecord::Replace:
        return Store(m_pDb, m_pEnv, record, false);
    case _DbRecord::Get:
        return Get(m_pDb, m_pEnv, record);
    case _DbRecord::Append:
        return Store(m_pDb, m_pEnv, record, true);
    case _DbRecord::Sync:
        m_pDb->sync(0);
        return 0;
    default:
        return 1;
    }
}

_InfoItem* DbCircuit::GetInfo(const std::string&)
{
    return nullptr;
}

int DbCircuit::SetInfo(const std::string&, _InfoItem* item)
{
    // Ownership came with the call, so the item is deleted even though setting is refused.
    delete item;
    return 1;
}

} // namespace Tovask
