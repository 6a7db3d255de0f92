#pragma once

#include <functional>
#include <string>

namespace Tovask {

// Whether a journal folder beside a database file may be replayed. Recovery does whatever the
// log asks, so only a journal that this user's program made for this very file is replayed:
// when the program makes a journal folder it leaves in it a proof, a keyed hash (with
// JournalKey) of the folder's and the file's identity (device, inode, the folder's birth time),
// which a folder copied or received from elsewhere cannot carry. As a second wall the log's
// records must all be of the kinds the program's own saves write (JournalLog).
class JournalTrust {
public:
    static constexpr const char* kProofName = "journal.proof";

    enum Verdict {
        Trusted, // made here for this file: recovery may replay it
        Empty, // a folder that holds nothing (the program was stopped while making it)
        Foreign, // not proven, or asking for more than our saves write: never replayed
        Unusable, // the key cannot be had: nothing can be proven either way
    };

    // Leaves the proof in home, a folder just made for the journal of the file at dbPath, which
    // must exist. 0, or 1 with reason (for the user).
    static int Seal(const std::string& home, const std::string& dbPath, std::string& reason);
    // The verdict on the journal folder home of the file at dbPath; reason says why it is not
    // Trusted (for the log, or for the user when Unusable).
    static Verdict Judge(const std::string& home, const std::string& dbPath, std::string& reason);
    // Moves a foreign journal folder aside, to home + ".received-YYYYMMDD-HHMMSS" (never over a
    // name in the way; nothing is deleted), and tells the user where it now lies. The new name,
    // or empty when it could not be moved.
    static std::string SetAside(const std::string& home);

    // Where messages for the user go: standard error unless a program installs its own (the
    // window shows them). The handler may be called on any thread.
    static void SetNoticeHandler(std::function<void(const std::string&)> handler);
    static void Notify(const std::string& message);
};

} // namespace Tovask
