#pragma once

#include <functional>
#include <string>

class Db;

namespace Tovask {

// What DbDevice::CreateCircuit found, for a caller that passes one as its extra argument. The
// texts are for the user: they say what was wrong and what keeps the file safe.
struct DbOpenStatus {
    enum Reason {
        Opened,
        Missing, // no such file (and none is created read-only)
        InUse, // another program holds the file; detail names it when one is known
        NotADatabase, // not a Berkeley DB B-tree file, or one of an unsupported release
        Damaged, // a meta page libdb would trust, or a file that fails verification
        UnsafeName, // a link or a foreign file where the device must create its own
        CannotCreate, // a new file cannot be made there (no permission, a read-only disk)
        Failed, // the library refused the open (detail from the library's messages)
        DiskFull, // no room on the disk for the journal ("磁盘空间不足", with the amounts)
    };

    Reason reason = Opened;
    std::string detail;
    // Opened read-only: asked for, or the file, its folder or its filesystem cannot be written.
    bool readOnly = false;
    // The open waited for another program that held the file (saving it).
    bool waited = false;
    // Optional: the path of a file (in the same folder) whose environment this one is opened
    // in, when that file is open for writing in this process, so that one transaction can hold
    // writes to both (a story and its chapter history). Otherwise the file gets its own.
    std::string companionOf;
    // Optional: an upgraded copy of an old file must also pass this check (opened read-only)
    // before it replaces the original.
    std::function<bool(Db& db)> acceptUpgrade;
};

} // namespace Tovask
