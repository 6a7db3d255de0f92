#include "framework/dbenvironment.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <system_error>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <db_cxx.h>

#include "framework/diskroom.h"
#include "framework/folder.h"
#include "framework/journaltrust.h"
#include "framework/log.h"

namespace Tovask {

namespace fs = std::filesystem;

namespace {

constexpr unsigned kMinCacheBytes = 64u << 20;
constexpr unsigned kLogBufferBytes = 8u << 20;
constexpr unsigned kLogFileBytes = DiskRoom::kLogFileBytes;

} // namespace

// Every save writes tens of megabytes of log that only recovery would read again. Left in the
// page cache, those pages pile up until their files are deleted, and each save's log is copied
// into pages the kernel has to find afresh; dropped after each commit, they are reused by the
// next save's log, whose writes then take a fraction of the kernel time. The pages are clean
// (the commit synced them), so dropping them loses nothing.
void DbEnvironment::DropCachedLog(DbEnv* env)
{
    char** files = nullptr;
    if (!env || env->log_archive(&files, DB_ARCH_LOG | DB_ARCH_ABS) != 0 || !files)
        return;
    for (char** file = files; *file; ++file) {
        const int fd = ::open(*file, O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            continue;
        ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
        ::close(fd);
    }
    std::free(files);
}

DbEnvironment::DbEnvironment(const std::string& dbPath)
    : m_dbPath(dbPath)
    , m_home(HomeOf(dbPath))
{
    std::error_code error;
    const fs::path absolute = fs::absolute(fs::path(dbPath), error);
    m_dataDir = absolute.parent_path().string();
    m_fileName = absolute.filename().string();
}

DbEnvironment::~DbEnvironment()
{
    CloseHandle();
}

bool DbEnvironment::HomeExists(const std::string& dbPath)
{
    std::error_code error;
    return fs::is_directory(HomeOf(dbPath), error);
}

int DbEnvironment::Open(unsigned cacheBytes)
{
    if (m_pEnv || m_fileName.empty())
        return 1;
    struct stat info;
    m_failure.clear();
    m_createdHome = ::lstat(m_home.c_str(), &info) != 0;
    // The log holds the story's texts: only its owner may read it.
    if (m_createdHome && ::mkdir(m_home.c_str(), 0700) != 0)
        return 1;
    // Recovery replays whatever the log asks for: only a journal this program made for this file.
    if (!m_createdHome) {
        const JournalTrust::Verdict verdict = JournalTrust::Judge(m_home, m_dbPath, m_failure);
        // A home left empty holds nothing to replay: it is taken as one made now.
        m_createdHome = verdict == JournalTrust::Empty;
        if (verdict != JournalTrust::Trusted && verdict != JournalTrust::Empty) {
            LogHolder::Instance().Write(
                "DbEnvironment::Open refused the journal " + m_home + ": " + m_failure);
            return 1;
        }
        m_failure.clear();
    }
    if (m_createdHome && ::lstat(m_dbPath.c_str(), &info) == 0 && Seal() != 0) {
        ::rmdir(m_home.c_str());
        return 1;
    }
    // The folder that lists the home (made here or by the caller) must reach the disk too, or a
    // power cut could lose the home with the log of every save made since. A folder that cannot
    // be synced is no reason to refuse the story.
    Folder::Sync(m_dataDir);

    DiskRoom::AllocateLogFiles();
    m_pEnv = new DbEnv(DB_CXX_NO_EXCEPTIONS);
    m_pEnv->set_error_stream(&std::cerr);
    m_pEnv->set_errpfx("tovask");
    // A story block is one 20 MB record: a cache that holds its old and new pages keeps the put
    // from evicting dirty pages, each of which would first force the log to disk.
    m_pEnv->set_cachesize(0, std::max(cacheBytes, kMinCacheBytes), 0);
    m_pEnv->set_data_dir(m_dataDir.c_str());
    // Overwriting the block logs its old and its new pages (about 40 MB): write the log in large
    // pieces. Files of 16 MB let each checkpoint give back all but the last one, so an open story
    // keeps little of the disk; fewer, larger files would save only a few per cent of a save.
    m_pEnv->set_lg_bsize(kLogBufferBytes);
    m_pEnv->set_lg_max(kLogFileBytes);
    m_pEnv->log_set_config(DB_LOG_AUTO_REMOVE, 1);
    const u_int32_t flags = DB_CREATE | DB_INIT_MPOOL | DB_INIT_TXN | DB_INIT_LOG | DB_INIT_LOCK
        | DB_RECOVER | DB_THREAD | DB_PRIVATE;
    // The log's first file is made at its first record: made now, a disk without room for it
    // refuses the story before anything is written, not at a later commit.
    if (m_pEnv->open(m_home.c_str(), flags, 0600) != 0
        || m_pEnv->txn_checkpoint(0, 0, DB_FORCE) != 0) {
        Discard();
        return 1;
    }
    m_pEnv->set_app_private(this);
    std::uint64_t dirty = 0;
    PageCounts(m_writtenAtCheckpoint, dirty);
    return 0;
}

void DbEnvironment::ShareFileLock(int fd, int waitMs)
{
    {
        std::lock_guard<std::mutex> guard(m_lockMutex);
        m_lockFds.insert(m_lockFds.begin(), fd);
        m_lockWaitMs = waitMs;
        m_sharing = true;
    }
    ShareIfWhole();
}

void DbEnvironment::ShareCompanionLock(int fd)
{
    std::lock_guard<std::mutex> guard(m_lockMutex);
    m_lockFds.push_back(fd);
    if (m_lockShared)
        ::flock(fd, LOCK_SH);
}

void DbEnvironment::ForgetLock(int fd)
{
    std::lock_guard<std::mutex> guard(m_lockMutex);
    m_lockFds.erase(std::remove(m_lockFds.begin(), m_lockFds.end(), fd), m_lockFds.end());
}

void DbEnvironment::ShareIfWhole()
{
    std::lock_guard<std::mutex> guard(m_lockMutex);
    if (!m_sharing || m_lockShared || m_writers > 0 || !IsWhole())
        return;
    for (int fd : m_lockFds)
        ::flock(fd, LOCK_SH);
    m_lockShared = true;
}

// With m_lockMutex held. A slow reader may keep a lock from us for longer than the wait: the
// write goes on (a reader never writes, and the journal keeps the file safe).
void DbEnvironment::LockExclusive()
{
    if (!m_lockShared)
        return;
    const auto deadline
        = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_lockWaitMs);
    for (int fd : m_lockFds)
        while (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK
            && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    m_lockShared = false;
}

void DbEnvironment::BeginWrite(DbEnv* env)
{
    auto* self = env ? static_cast<DbEnvironment*>(env->get_app_private()) : nullptr;
    if (!self)
        return;
    std::lock_guard<std::mutex> guard(self->m_lockMutex);
    ++self->m_writers;
    self->LockExclusive();
}

void DbEnvironment::EndWrite(DbEnv* env)
{
    auto* self = env ? static_cast<DbEnvironment*>(env->get_app_private()) : nullptr;
    if (!self)
        return;
    {
        std::lock_guard<std::mutex> guard(self->m_lockMutex);
        --self->m_writers;
    }
    self->ShareIfWhole();
}

int DbEnvironment::Seal()
{
    return JournalTrust::Seal(m_home, m_dbPath, m_failure);
}

int DbEnvironment::AfterCommit(DbEnv* env)
{
    auto* self = env ? static_cast<DbEnvironment*>(env->get_app_private()) : nullptr;
    if (!self)
        return 1;
    DB_LOG_STAT* stats = nullptr;
    std::uint32_t current = 0;
    if (env->log_stat(&stats, 0) == 0 && stats) {
        current = stats->st_cur_file;
        std::free(stats);
    }
    if (current == 0 || current != self->m_syncedLogFile) {
        if (Folder::Sync(self->m_home) != 0)
            return 1;
        self->m_syncedLogFile = current;
    }
    DropCachedLog(env);
    return 0;
}

bool DbEnvironment::PageCounts(std::uint64_t& written, std::uint64_t& dirty) const
{
    written = dirty = 0;
    DB_MPOOL_STAT* stats = nullptr;
    if (!m_pEnv || m_pEnv->memp_stat(&stats, nullptr, 0) != 0 || !stats)
        return false;
    written = stats->st_page_out;
    dirty = stats->st_page_dirty;
    std::free(stats);
    return true;
}

int DbEnvironment::Checkpoint()
{
    if (!m_pEnv)
        return 1;
    if (m_pEnv->txn_checkpoint(0, 0, DB_FORCE) != 0)
        return 1;
    std::uint64_t dirty = 0;
    PageCounts(m_writtenAtCheckpoint, dirty);
    // Log files before the checkpoint go by themselves (DB_LOG_AUTO_REMOVE).
    ShareIfWhole();
    return 0;
}

std::uint64_t DbEnvironment::LogEnd() const
{
    DB_LOG_STAT* stats = nullptr;
    if (!m_pEnv || m_pEnv->log_stat(&stats, 0) != 0 || !stats)
        return 0;
    const std::uint64_t end = (std::uint64_t(stats->st_cur_file) << 32) | stats->st_cur_offset;
    std::free(stats);
    return end;
}

// Counting dirty pages walks the whole cache; a read's commit asks this every time, so the
// answer is kept for as long as nothing was logged.
bool DbEnvironment::IsWhole() const
{
    const std::uint64_t end = LogEnd();
    if (end != 0 && end == m_wholeAtLogEnd.load())
        return true;
    std::uint64_t written = 0, dirty = 0;
    if (!PageCounts(written, dirty) || dirty != 0)
        return false;
    m_wholeAtLogEnd.store(end);
    return true;
}

int DbEnvironment::Abandon()
{
    std::uint64_t written = 0, dirty = 0;
    const bool known = PageCounts(written, dirty);
    const bool fileIsCheckpoint = known && written == m_writtenAtCheckpoint && !m_keepJournal;
    CloseHandle();
    if (!fileIsCheckpoint)
        return 1;
    RemoveHome();
    return 0;
}

void DbEnvironment::RemoveHome()
{
    DbEnv remover(DB_CXX_NO_EXCEPTIONS);
    remover.remove(m_home.c_str(), DB_FORCE);
    std::error_code error;
    fs::remove_all(m_home, error);
}

void DbEnvironment::AddCompanion(const std::string& name)
{
    if (std::find(m_companions.begin(), m_companions.end(), name) == m_companions.end())
        m_companions.push_back(name);
}

namespace {

// What lsn_reset does, for the pages that need it: those that name a log position, which were
// written since the file was last freed of its log. The library's call marks every page dirty
// and so rewrites the whole file, tens of megabytes after a save of a few kilobytes, and marking
// only some pages dirty is not open to callers (5.3's public memp_fget drops DB_MPOOL_DIRTY).
// So, once a checkpoint has put every commit into the file, each page that names a log position
// gets the library's "not logged" position (0/1) in place. Only for a file in this machine's
// byte order without checksums or encryption, the kind this program makes; 2 for any other
// (the caller lets the library reset it), else 0 or 1.
int ClearLoggedPositions(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0)
        return 1;
    unsigned char meta[32];
    std::uint32_t magic = 0, pageSize = 0;
    const bool known = ::pread(fd, meta, sizeof meta, 0) == ssize_t(sizeof meta);
    std::memcpy(&magic, meta + 12, sizeof magic);
    std::memcpy(&pageSize, meta + 20, sizeof pageSize);
    constexpr unsigned char kChecksummed = 0x01;
    if (!known || (magic != DB_BTREEMAGIC && magic != DB_HASHMAGIC) || pageSize < 512
        || pageSize > 65536 || (pageSize & (pageSize - 1)) != 0 || meta[24] != 0
        || (meta[26] & kChecksummed) != 0) {
        ::close(fd);
        return 2;
    }
    const DB_LSN notLogged = { 0, 1 };
    std::vector<unsigned char> chunk(std::size_t(pageSize) * 128);
    int result = 0;
    bool cleared = false;
    for (off_t at = 0; result == 0;) {
        const ssize_t got = ::pread(fd, chunk.data(), chunk.size(), at);
        if (got < 0)
            result = 1;
        if (got <= 0)
            break;
        for (ssize_t page = 0; result == 0 && page + ssize_t(pageSize) <= got; page += pageSize) {
            DB_LSN lsn;
            std::memcpy(&lsn, chunk.data() + page, sizeof lsn);
            if (lsn.file == 0)
                continue;
            if (::pwrite(fd, &notLogged, sizeof notLogged, at + page) != ssize_t(sizeof notLogged))
                result = 1;
            cleared = true;
        }
        at += got - got % pageSize;
        if (got % pageSize != 0)
            break;
    }
    if (result == 0 && cleared && ::fdatasync(fd) != 0)
        result = 1;
    ::close(fd);
    return result;
}

} // namespace

// The file's pages free of this environment's log, their commits in the file first. 0 or 1.
int DbEnvironment::ClearLog(const std::string& name)
{
    const int cleared = ClearLoggedPositions((fs::path(m_dataDir) / name).string());
    if (cleared != 2)
        return cleared;
    return m_pEnv->lsn_reset(name.c_str(), 0) == 0 ? 0 : 1;
}

int DbEnvironment::ReleaseCompanion(const std::string& name)
{
    const auto it = std::find(m_companions.begin(), m_companions.end(), name);
    if (it == m_companions.end() || !m_pEnv)
        return 0;
    m_companions.erase(it);
    // Its commits into the file, then its pages free of this log: another program may open
    // it on its own from now on. A new file id too: the cache may keep the file's pages, which
    // must not stand for what another program writes to it meanwhile when it is opened again.
    // The new id first: it is written through the cache, whose copy of the file's first page
    // still names the log.
    const bool clean = m_pEnv->txn_checkpoint(0, 0, DB_FORCE) == 0
        && m_pEnv->fileid_reset(name.c_str(), 0) == 0 && ClearLog(name) == 0;
    ShareIfWhole();
    return clean ? 0 : 1;
}

int DbEnvironment::ResetFile()
{
    if (!m_pEnv)
        return 1;
    return ClearLog(m_fileName);
}

// An environment without a log does not compare the pages' log positions with anything, so it
// can clear positions that name a log that is gone.
int DbEnvironment::ResetFileAlone(const std::string& dbPath)
{
    std::error_code error;
    const fs::path absolute = fs::absolute(fs::path(dbPath), error);
    DbEnv env(DB_CXX_NO_EXCEPTIONS);
    env.set_error_stream(&std::cerr);
    env.set_errpfx("tovask");
    const std::string folder = absolute.parent_path().string();
    if (env.open(folder.c_str(), DB_CREATE | DB_INIT_MPOOL | DB_PRIVATE, 0) != 0)
        return 1;
    const int result = env.lsn_reset(absolute.filename().c_str(), 0);
    env.close(0);
    return result == 0 ? 0 : 1;
}

void DbEnvironment::TakeExclusive(bool forGood)
{
    std::lock_guard<std::mutex> guard(m_lockMutex);
    LockExclusive();
    // Closing: no reader may come back in, the locks go with the files.
    if (forGood)
        m_sharing = false;
}

int DbEnvironment::Close()
{
    if (!m_pEnv)
        return 0;
    // Closing writes the pages that name the log (their log positions are reset).
    TakeExclusive(true);
    std::uint64_t written = 0, dirty = 0;
    // Opened and read only: the file is left exactly as it was.
    if (m_createdHome && PageCounts(written, dirty) && written == 0 && dirty == 0) {
        CloseHandle();
        RemoveHome();
        return 0;
    }
    bool clean = m_pEnv->txn_checkpoint(0, 0, DB_FORCE) == 0;
    clean = clean && m_pEnv->log_archive(nullptr, DB_ARCH_REMOVE) == 0;
    // Without the reset the pages would name log records that are about to be deleted.
    clean = clean && (!fs::exists(m_dbPath) || ResetFile() == 0);
    for (const std::string& name : m_companions)
        clean = clean && (!fs::exists(fs::path(m_dataDir) / name) || ClearLog(name) == 0);
    CloseHandle();
    DiskRoom::Release(m_dbPath);
    if (!clean)
        return 1;
    RemoveHome();
    return fs::exists(m_home) ? 1 : 0;
}

void DbEnvironment::Discard()
{
    CloseHandle();
    if (m_createdHome)
        RemoveHome();
}

void DbEnvironment::CloseHandle()
{
    if (!m_pEnv)
        return;
    m_pEnv->close(0);
    delete m_pEnv;
    m_pEnv = nullptr;
    m_wholeAtLogEnd.store(0);
}

} // namespace Tovask
