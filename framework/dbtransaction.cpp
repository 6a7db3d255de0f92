#include "framework/dbtransaction.h"

#include <db_cxx.h>

namespace Tovask {

DbTransaction::DbTransaction(DbEnv* env)
{
    if (!env)
        return;
    if (env->txn_begin(nullptr, &m_pTxn, 0) != 0) {
        m_pTxn = nullptr;
        m_beginFailed = true;
    }
}

DbTransaction::~DbTransaction()
{
    if (m_pTxn)
        m_pTxn->abort();
}

void DbTransaction::Abort()
{
    if (m_pTxn)
        m_pTxn->abort();
    m_pTxn = nullptr;
}

int DbTransaction::Commit()
{
    if (m_beginFailed)
        return 1;
    if (!m_pTxn)
        return 0;
    DbTxn* txn = m_pTxn;
    m_pTxn = nullptr;
    // The handle is gone after commit whatever the outcome.
    return txn->commit(0) == 0 ? 0 : 1;
}

} // namespace Tovask
