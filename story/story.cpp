#include "story/story.h"

#include <algorithm>
#include <cstring>

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <db_cxx.h>

#include "framework/dbcircuit.h"
#include "framework/dbenvironment.h"
#include "framework/dbtransaction.h"
#include "framework/devicemanager.h"
#include "story/chapteroverview.h"
#include "story/gbkcodec.h"
#include "story/storymodel.h"

CStory::CStory()
    : m_data(std::make_unique<StoryData>())
{
    std::memset(&m_header, 0, sizeof m_header);
}

CStory::~CStory() = default;

void CStory::Clear()
{
    m_path.clear();
    std::memset(m_data.get(), 0, sizeof(StoryData));
}

namespace {

// A circuit of the database device for one story file, with its handles; released on every path.
class StoryFile {
public:
    explicit StoryFile(const std::string& path)
    {
        int err = 0;
        m_circuit.reset(Tovask::DeviceManagerHolder::Instance().CreateCircuit(
            Tovask::kDbDevicePath, path, 0, nullptr, &err));
        m_db = dynamic_cast<Tovask::DbCircuit*>(m_circuit.get());
    }

    bool ok() const { return m_db && m_db->m_pDb; }
    Db* db() const { return m_db->m_pDb; }
    DbEnv* env() const { return m_db->m_pEnv; }

private:
    std::unique_ptr<Tovask::CircuitInterface> m_circuit;
    Tovask::DbCircuit* m_db = nullptr;
};

// A cursor closed when it goes out of scope (before its transaction ends).
class Cursor {
public:
    Cursor(Db* db, DbTxn* txn)
    {
        if (db->cursor(txn, &m_cursor, 0) != 0)
            m_cursor = nullptr;
    }
    ~Cursor() { close(); }
    Cursor(const Cursor&) = delete;
    Cursor& operator=(const Cursor&) = delete;

    Dbc* get() const { return m_cursor; }
    int close()
    {
        if (!m_cursor)
            return 0;
        const int result = m_cursor->close();
        m_cursor = nullptr;
        return result;
    }

private:
    Dbc* m_cursor = nullptr;
};

// A chapter text's record key: the key up to any NUL, cut to its first 62 bytes exactly. Unlike
// a stored text it is never shortened to keep a character whole, so that it matches a key field
// that holds a half character at its end.
std::string_view ChapterRecordKey(std::string_view key)
{
    const std::size_t nul = key.find('\0');
    if (nul != std::string_view::npos)
        key = key.substr(0, nul);
    return key.substr(0, Text64::kMaxBytes);
}

Dbt KeyOf(std::string_view key)
{
    return Dbt(const_cast<char*>(key.data()), static_cast<u_int32_t>(key.size()));
}

// Positions the cursor on key without reading the value. 0, DB_NOTFOUND or an error.
int Seek(Dbc* cursor, std::string_view key)
{
    Dbt dbKey = KeyOf(key);
    char none = 0;
    Dbt nothing(&none, 0);
    nothing.set_flags(DB_DBT_USERMEM | DB_DBT_PARTIAL);
    nothing.set_ulen(0);
    nothing.set_dlen(0);
    nothing.set_doff(0);
    return cursor->get(&dbKey, &nothing, DB_SET);
}

// Inserts the record when the key is absent, else overwrites it under the cursor. 0 on success.
int PutRecord(
    Db* db, DbTxn* txn, Dbc* cursor, std::string_view key, const void* data, std::size_t size)
{
    Dbt dbKey = KeyOf(key);
    Dbt value(const_cast<void*>(data), static_cast<u_int32_t>(size));
    const int found = Seek(cursor, key);
    if (found == DB_NOTFOUND)
        return db->put(txn, &dbKey, &value, DB_NOOVERWRITE);
    if (found != 0)
        return found;
    return cursor->put(&dbKey, &value, DB_CURRENT);
}

// Reads up to size bytes of the record under key into buffer; length is the bytes read (the
// whole record when partial is false, which fails when the record is longer than size).
int GetRecord(Dbc* cursor, std::string_view key, void* buffer, std::size_t size, bool partial,
    std::size_t& length)
{
    Dbt dbKey = KeyOf(key);
    Dbt value(buffer, 0);
    value.set_ulen(static_cast<u_int32_t>(size));
    value.set_flags(DB_DBT_USERMEM | (partial ? DB_DBT_PARTIAL : 0));
    if (partial) {
        value.set_doff(0);
        value.set_dlen(static_cast<u_int32_t>(size));
    }
    const int result = cursor->get(&dbKey, &value, DB_SET);
    length = value.get_size();
    return result;
}

int SyncFolder(const char* path)
{
    const int fd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    const int result = ::fsync(fd);
    ::close(fd);
    return result;
}

// Makes a written record durable. In the environment the commit already put it in the log on
// disk; the file's own pages follow at a checkpoint, taken once enough log has piled up rather
// than after every save: each save logs about 40 MB (the old and the new block), while a
// checkpoint writes the block's 20 MB of pages once (the new block reuses the pages the old one
// freed) and deletes the log files before it, so one every six saves or so keeps that cost small
// while the journal stays below about 320 MB and recovery after a crash short. Closing the file
// checkpoints too. A plain file is flushed at once.
int Flush(const StoryFile& file)
{
    constexpr u_int32_t kCheckpointLogKilobytes = 256 * 1024;
    if (!file.env())
        return file.db()->sync(0) == 0 ? 0 : -1;
    // Berkeley DB syncs a new log file's contents but not the folder that lists it: without
    // this, a power cut could lose the log of a save that has already been reported done.
    const char* home = nullptr;
    if (file.env()->get_home(&home) != 0 || !home || SyncFolder(home) != 0)
        return -1;
    Tovask::DbEnvironment::DropCachedLog(file.env());
    file.env()->txn_checkpoint(kCheckpointLogKilobytes, 0, 0);
    return 0;
}

// Closes the cursor, commits and makes the commit durable: 0, or the code of the failure (the
// errno of a log write that failed at the commit: a full disk).
int CommitWrite(Cursor& cursor, Tovask::DbTransaction& txn, const StoryFile& file)
{
    const int closed = cursor.close();
    if (closed != 0)
        return closed;
    errno = 0;
    if (txn.Commit() != 0)
        return errno != 0 ? errno : EIO;
    errno = 0;
    if (Flush(file) != 0)
        return errno != 0 ? errno : EIO;
    return 0;
}

bool FileExists(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// Why the database device could not open path: the first step of the opening that the system
// refuses (the folder, the file, its journal folder beside it). errno, with where set to the
// path refused; -1 when every step is allowed, so that the file itself is not one the library
// opens.
int WhyNotOpened(const std::string& path, bool forWriting, std::string& where)
{
    const std::string folder = FolderOf(path);
    const std::string journal = Tovask::DbEnvironment::HomeOf(path);
    struct stat info;
    where = folder;
    if (::stat(folder.c_str(), &info) != 0)
        return errno;
    where = path;
    const bool exists = ::stat(path.c_str(), &info) == 0;
    if (exists) {
        const int fd = ::open(path.c_str(), (forWriting ? O_RDWR : O_RDONLY) | O_CLOEXEC);
        if (fd < 0)
            return errno;
        ::close(fd);
    }
    const bool journalExists = ::stat(journal.c_str(), &info) == 0;
    if (journalExists) {
        where = journal;
        const int fd = ::open(journal.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            return errno;
        const int locked = ::flock(fd, LOCK_EX | LOCK_NB) == 0 ? 0 : errno;
        ::close(fd);
        if (locked != 0)
            return locked;
    }
    where = folder;
    if ((forWriting || journalExists) && ::access(folder.c_str(), W_OK) != 0)
        return errno;
    where = path;
    return -1;
}

} // namespace

int CStory::Fault(StoryError::Fault fault, const std::string& message)
{
    m_error.fault = fault;
    m_error.message = message;
    return -1;
}

int CStory::Fail(int why, const std::string& where, const std::string& file)
{
    const bool isFile = where == file;
    switch (why) {
    case -1:
        return Fault(StoryError::NotAStory, "不是有效的故事文件");
    case ENOENT:
    case ENOTDIR:
        return Fault(StoryError::WriteFailed, (isFile ? "文件“" : "文件夹“") + where + "”不存在");
    case EACCES:
    case EPERM:
        return Fault(StoryError::ReadOnly,
            isFile ? "没有写入文件“" + where + "”的权限"
                   : "没有在文件夹“" + where + "”中创建文件的权限");
    case EROFS:
        return Fault(StoryError::ReadOnly, "“" + where + "”在只读的磁盘上");
    case ENOSPC:
    case EDQUOT:
        return Fault(StoryError::DiskFull, "磁盘空间不足");
    case EWOULDBLOCK:
        return Fault(StoryError::InUse, "作品正由另一个程序使用");
    default:
        return Fault(StoryError::WriteFailed,
            "文件“" + where + "”无法作为作品数据库写入（" + DbEnv::strerror(why) + "）");
    }
}

int CStory::LoadStory(const std::string& path)
{
    m_error = StoryError();
    Clear();
    // The database device would create a missing file; opening never should.
    if (path.empty())
        return -1;
    if (!FileExists(path))
        return Fault(StoryError::Missing, "无法打开数据库，可能数据库文件不存在");
    StoryFile file(path);
    if (!file.ok()) {
        std::string where;
        const int why = WhyNotOpened(path, false, where);
        return Fail(why, where, path);
    }
    Tovask::DbTransaction txn(file.env());
    Cursor cursor(file.db(), txn.get());
    if (!cursor.get())
        return Fail(-1, path, path);

    StoryDbHeader header;
    std::size_t length = 0;
    if (GetRecord(cursor.get(), kHeaderKey, &header, sizeof header, true, length) != 0
        || length < sizeof header) {
        return Fail(-1, path, path);
    }
    if (std::memcmp(header.identity, kIdentity, std::strlen(kIdentity) + 1) != 0
        || std::memcmp(header.version, kVersion, std::strlen(kVersion) + 1) != 0) {
        return Fail(-1, path, path);
    }
    const bool read
        = GetRecord(cursor.get(), kBlockKey, m_data.get(), sizeof(StoryData), false, length) == 0;
    cursor.close();
    txn.Commit();
    // A block of another length, or one whose counts exceed its arrays, is not a story.
    if (!read || length != sizeof(StoryData) || !StoryModel::CountsValid(*m_data)) {
        Clear();
        return Fail(-1, path, path);
    }
    m_header = header;
    m_path = path;
    return 0;
}

int CStory::SaveStory(const AskFileName& ask)
{
    m_error = StoryError();
    bool asked = false;
    if (m_path.empty() && !m_data->title.empty()) {
        std::string chosen;
        const std::string suggested = GbkCodec::toUtf8(m_data->title.view()) + ".db";
        if (!ask || !ask(suggested, chosen) || chosen.empty())
            return -1;
        m_path = WithDbExtension(chosen);
        asked = true;
    }
    if (m_path.empty())
        return -1;
    StoryFile file(m_path);
    if (!file.ok()) {
        std::string where;
        Fail(WhyNotOpened(m_path, true, where), where, m_path);
        // A file just chosen that cannot be made is forgotten, so that the next save asks again
        // instead of failing on it every time.
        if (asked)
            m_path.clear();
        return -1;
    }

    std::memset(&m_header, 0, sizeof m_header);
    std::memcpy(m_header.identity, kIdentity, std::strlen(kIdentity) + 1);
    std::memcpy(m_header.version, kVersion, std::strlen(kVersion) + 1);

    // Header and block commit together: a save cut short leaves the story before it.
    Tovask::DbTransaction txn(file.env());
    // Saving to a file the user chose replaces what it held: a story written there before
    // would otherwise lend its chapter texts to chapters of this one that share their keys.
    u_int32_t removed = 0;
    int result = asked ? file.db()->truncate(txn.get(), &removed, 0) : 0;
    if (result != 0)
        return Fail(result, m_path, m_path);
    Cursor cursor(file.db(), txn.get());
    if (!cursor.get())
        return Fail(-1, m_path, m_path);
    result = PutRecord(file.db(), txn.get(), cursor.get(), kHeaderKey, &m_header, sizeof m_header);
    if (result == 0) {
        result = PutRecord(
            file.db(), txn.get(), cursor.get(), kBlockKey, m_data.get(), sizeof(StoryData));
    }
    if (result != 0)
        return Fail(result, m_path, m_path);
    const int committed = CommitWrite(cursor, txn, file);
    return committed == 0 ? 0 : Fail(committed, m_path, m_path);
}

int CStory::LoadChapterText(std::string_view key, std::string& text)
{
    m_error = StoryError();
    text.clear();
    if (m_path.empty())
        return -1;
    StoryFile file(m_path);
    if (!file.ok()) {
        std::string where;
        const int why = WhyNotOpened(m_path, false, where);
        return Fail(why, where, m_path);
    }
    Tovask::DbTransaction txn(file.env());
    Cursor cursor(file.db(), txn.get());
    if (!cursor.get())
        return Fail(-1, m_path, m_path);
    Dbt dbKey = KeyOf(ChapterRecordKey(key));
    Dbt value;
    value.set_flags(DB_DBT_MALLOC);
    const int found = cursor.get()->get(&dbKey, &value, DB_SET);
    if (found == DB_NOTFOUND)
        return -1;
    if (found != 0) {
        std::free(value.get_data());
        return Fault(StoryError::Damaged,
            std::string("章节文字已损坏，无法读取（") + DbEnv::strerror(found) + "）");
    }
    std::unique_ptr<void, void (*)(void*)> owned(value.get_data(), std::free);
    if (value.get_size() > 0)
        text.assign(static_cast<const char*>(value.get_data()), value.get_size());
    cursor.close();
    txn.Commit();
    return 0;
}

int CStory::SaveChapterText(std::string_view key, std::string_view text)
{
    m_error = StoryError();
    if (m_path.empty())
        return -1;
    StoryFile file(m_path);
    if (!file.ok()) {
        std::string where;
        const int why = WhyNotOpened(m_path, true, where);
        return Fail(why, where, m_path);
    }
    Tovask::DbTransaction txn(file.env());
    Cursor cursor(file.db(), txn.get());
    if (!cursor.get())
        return Fail(-1, m_path, m_path);
    const int result = PutRecord(
        file.db(), txn.get(), cursor.get(), ChapterRecordKey(key), text.data(), text.size());
    if (result != 0)
        return Fail(result, m_path, m_path);
    const int committed = CommitWrite(cursor, txn, file);
    return committed == 0 ? 0 : Fail(committed, m_path, m_path);
}

int CStory::BuildChapterOverview(std::string_view key, std::string& text) const
{
    return ChapterOverview::Build(*m_data, key, text);
}

// The lookups are the model's; a CStory only holds the block.
int CStory::FindEventByName(std::string_view name) const
{
    return StoryModel(*m_data).FindEvent(name);
}

int CStory::FindRoleByName(std::string_view name) const
{
    return StoryModel(*m_data).FindRole(name);
}

int CStory::FindGroupByName(std::string_view name) const
{
    return StoryModel(*m_data).FindGroup(name);
}

int CStory::FindSpaceByName(std::string_view name) const
{
    return StoryModel(*m_data).FindSpace(name);
}

std::string CStory::WithDbExtension(const std::string& path)
{
    std::string lower = path;
    std::transform(lower.begin(), lower.end(), lower.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    const std::size_t found = lower.find(".db");
    if (found != std::string::npos && found + 3 == lower.size())
        return path;
    return path + ".db";
}
