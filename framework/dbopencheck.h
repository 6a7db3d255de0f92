#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class Db;
class DbTxn;

#include "framework/dbopenstatus.h"

namespace Tovask {

// What the meta page of a Berkeley DB B-tree file says, once it has been found sound.
struct DbFileFacts {
    bool old = false; // written by an older release: opens only once upgraded
    std::uint32_t pageSize = 0;
    std::uint32_t lastPage = 0;
    // The meta page carries a log position: the file was written in an environment since its
    // log positions were last reset.
    bool logged = false;
};

// The checks made before the library reads a file or its journal. The library trusts the meta
// page: a page size or a minkey of 0 makes it divide by zero, a root or free-list page beyond
// the file makes it read what is not there. A file that fails is refused as damaged instead.
class DbOpenCheck {
public:
    // 0 when the file at path may be opened (facts filled in); 1 with status reason and detail
    // otherwise. recovering: a journal beside the file will complete it first, so its meta page
    // may name pages that are not in the file yet.
    static int CheckFile(
        const std::string& path, DbFileFacts& facts, DbOpenStatus& status, bool recovering = false);
    // A journal folder must be a real folder (not a link) owned by this user that holds only
    // regular files of this user; anything else could send the journal's writes elsewhere.
    // 0, or 1 with status.
    static int CheckJournal(const std::string& home, DbOpenStatus& status);
    // True when some page of the file carries a log position.
    static bool AnyPageLogged(const std::string& path, std::uint32_t pageSize);
    // False when a record of key in the open db holds its data on a chain of overflow pages that
    // is not whole (a page beyond the file or of another type, a length beyond the page, a cycle,
    // a total unlike the record's). The library copies such a chain without checking it, reading
    // past its pages, so it must not be asked for that record. Pages are read through db's cache.
    static bool OverflowSound(Db* db, DbTxn* txn, std::string_view key);
    // The library's full verification of the file (as db5.3_verify does it), printing nothing.
    static bool Verifies(const std::string& path);
};

} // namespace Tovask
