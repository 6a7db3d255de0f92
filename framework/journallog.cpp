#include "framework/journallog.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <sstream>

#include <db_cxx.h>
#include <dirent.h>

#include "framework/journaltrust.h"

namespace Tovask {

namespace {

// Record types of Berkeley DB 5.3, as the program's own saves write them (read from its logs with
// the log cursor): every other type is refused, the file operations (__fop_*) above all.
constexpr std::uint32_t kDbregRegister = 2;
constexpr std::uint32_t kAllowedTypes[] = {
    kDbregRegister,
    10, // __txn_regop: a commit
    11, // __txn_ckp: a checkpoint
    14, // __txn_recycle: transaction ids begin again
    41, // __db_addrem: an item added to or removed from a page
    43, // __db_big: an overflow page of a large record
    44, // __db_ovref: the reference count of an overflow chain
    49, // __db_pg_alloc
    50, // __db_pg_free
    52, // __db_pg_freedata: a freed page that held data
    57, // __bam_cdel: an item deleted through a cursor
    58, // __bam_repl: an item replaced in place
    60, // __db_pg_init
    62, // __bam_split
    63, // __bam_rsplit: a tree grown shorter
    147, // __db_relink: a page taken out of its level's chain
};

// A registration: type, transaction id, previous position (8 bytes), opcode, then the name as a
// length and its bytes (with the terminating NUL).
constexpr std::size_t kRegisterNameAt = 20;

bool IsDigits(const std::string& text)
{
    return !text.empty()
        && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Log files ("log." and ten digits), the library's region files ("__db." and digits) and the
// proof file; nothing else may be in the folder.
bool AllowedName(const std::string& name)
{
    if (name == JournalTrust::kProofName)
        return true;
    if (name.rfind("log.", 0) == 0)
        return name.size() == 14 && IsDigits(name.substr(4));
    if (name.rfind("__db.", 0) == 0)
        return IsDigits(name.substr(5));
    return false;
}

bool ListedFiles(const std::string& home, std::vector<std::string>& names)
{
    DIR* folder = ::opendir(home.c_str());
    if (!folder)
        return false;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    ::closedir(folder);
    return true;
}

std::string RegisteredName(const Dbt& record)
{
    const auto* bytes = static_cast<const unsigned char*>(record.get_data());
    const std::size_t size = record.get_size();
    if (size < kRegisterNameAt + 4)
        return std::string();
    std::uint32_t length = 0;
    std::memcpy(&length, bytes + kRegisterNameAt, 4);
    if (length == 0 || length > size - kRegisterNameAt - 4)
        return std::string();
    std::string name(reinterpret_cast<const char*>(bytes + kRegisterNameAt + 4), length);
    if (name.back() == '\0')
        name.pop_back();
    return name;
}

int RefuseRecord(std::string& reason, const DbLsn& lsn, const std::string& what)
{
    std::ostringstream text;
    text << "log record [" << lsn.file << "][" << lsn.offset << "] " << what;
    reason = text.str();
    return 1;
}

int CheckRecords(DbLogc* cursor, const std::vector<std::string>& files, std::string& reason)
{
    DbLsn lsn;
    Dbt record;
    int result = cursor->get(&lsn, &record, DB_FIRST);
    for (; result == 0; result = cursor->get(&lsn, &record, DB_NEXT)) {
        std::uint32_t type = 0;
        if (record.get_size() < 4)
            return RefuseRecord(reason, lsn, "is too short");
        std::memcpy(&type, record.get_data(), 4);
        if (std::find(std::begin(kAllowedTypes), std::end(kAllowedTypes), type)
            == std::end(kAllowedTypes))
            return RefuseRecord(reason, lsn, "is of type " + std::to_string(type));
        if (type != kDbregRegister)
            continue;
        const std::string name = RegisteredName(record);
        if (std::find(files.begin(), files.end(), name) == files.end())
            return RefuseRecord(reason, lsn, "registers the file \"" + name + "\"");
    }
    if (result != DB_NOTFOUND) {
        reason = std::string("the log cannot be read to its end: ") + DbEnv::strerror(result);
        return 1;
    }
    return 0;
}

} // namespace

bool JournalLog::Empty(const std::string& home)
{
    std::vector<std::string> names;
    return ListedFiles(home, names) && names.empty();
}

int JournalLog::Check(
    const std::string& home, const std::vector<std::string>& files, std::string& reason)
{
    std::vector<std::string> names;
    if (!ListedFiles(home, names)) {
        reason = "the folder cannot be read";
        return 1;
    }
    bool logs = false;
    for (const std::string& name : names) {
        if (!AllowedName(name)) {
            reason = "the folder holds \"" + name + "\", which no journal of the program holds";
            return 1;
        }
        logs = logs || name.rfind("log.", 0) == 0;
    }
    if (!logs)
        return 0;
    // A private environment with nothing but the log: no region file is written, no recovery
    // runs, and without DB_USE_ENVIRON no variable of the process names another home.
    DbEnv reader(DB_CXX_NO_EXCEPTIONS);
    std::ostringstream quiet;
    reader.set_error_stream(&quiet);
    if (reader.open(home.c_str(), DB_CREATE | DB_INIT_LOG | DB_PRIVATE, 0) != 0) {
        reason = "the log cannot be opened: " + quiet.str();
        reader.close(0);
        return 1;
    }
    DbLogc* cursor = nullptr;
    int result = 1;
    if (reader.log_cursor(&cursor, 0) == 0 && cursor) {
        result = CheckRecords(cursor, files, reason);
        cursor->close(0);
    } else {
        reason = "the log cannot be read";
    }
    reader.close(0);
    return result;
}

} // namespace Tovask
