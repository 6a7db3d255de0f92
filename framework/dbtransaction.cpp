/*
 * Holds one transaction between BeginWrite and EndWrite on its environment; Ended clears m_pEnv,
 * so EndWrite runs once even though the destructor aborts again.
 */
#include "framework/dbtransaction.h"

#include <db_cxx.h>

#include "framework/dbenvironment.h"

namespace Tovask {

DbTransaction::DbTransaction(DbEnv* env)
    : m_pEnv(env)
{
    if (!env)
        return;
    DbEnvironment::BeginWrite(env);
    if (env->txn_begin(nullptr, &m_pTxn, 0) != 0) {
        m_pTxn = nullptr;
        // Lets Commit tell this failure from a null environment, which also leaves m_pTxn null.
        m_beginFailed = true;
    }
}

DbTransaction::~DbTransaction()
{
    Abort();
}

void DbTransaction::Ended()
{
    if (m_pEnv)
        DbEnvironment::EndWrite(m_pEnv);
    m_pEnv = nullptr;
}

void DbTransaction::Abort()
{
    if (m_pTxn)
        m_pTxn->abort();
    m_pTxn = nullptr;
    Ended();
}

int DbTransaction::Commit()
{
    if (m_beginFailed) {
        Ended();
        return 1;
    }
    if (!m_pTxn)
        return 0;
    DbTxn* txn = m_pTxn;
    // Cleared first, so the destructor cannot abort a finished transaction.
    m_pTxn = nullptr;
    // The handle is gone after commit whatever the outcome.
    const int result = txn->commit(0) == 0 ? 0 : 1;
    Ended();
    return result;
}

} // namespace Tovask
