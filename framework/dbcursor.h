#pragma once

#include <db_cxx.h>

namespace Tovask {

// A cursor of a database, closed when it goes out of scope (before its transaction ends).
// get() is null when the cursor could not be opened.
class DbCursor {
public:
    DbCursor(Db* db, DbTxn* txn)
    {
        if (db->cursor(txn, &m_pCursor, 0) != 0)
            m_pCursor = nullptr;
    }
    ~DbCursor() { close(); }
    DbCursor(const DbCursor&) = delete;
    DbCursor& operator=(const DbCursor&) = delete;

    Dbc* get() const { return m_pCursor; }
    // Closes now; 0 when closed (or already closed), else the error of the close.
    int close()
    {
        if (!m_pCursor)
            return 0;
        const int result = m_pCursor->close();
        m_pCursor = nullptr;
        return result;
    }

private:
    Dbc* m_pCursor = nullptr;
};

} // namespace Tovask
