#pragma once

class DbEnv;
class DbTxn;

namespace Tovask {

// One Berkeley DB transaction of an environment, aborted unless committed.
// With a null environment there is no transaction: get() is null and Commit() succeeds.
class DbTransaction {
public:
    explicit DbTransaction(DbEnv* env);
    ~DbTransaction();
    DbTransaction(const DbTransaction&) = delete;
    DbTransaction& operator=(const DbTransaction&) = delete;

    DbTxn* get() const { return m_pTxn; }
    // 0 committed; 1 when the transaction could not begin or the commit failed.
    int Commit();
    // Aborts now (the destructor would); cursors of the transaction must be closed first.
    void Abort();

private:
    // Tells the environment that the transaction is over (its file lock may be shared again).
    void Ended();

    DbEnv* m_pEnv = nullptr;
    DbTxn* m_pTxn = nullptr;
    bool m_beginFailed = false;
};

} // namespace Tovask
