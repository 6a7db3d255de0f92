#include "framework/dbdevice.h"

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <system_error>
#include <thread>

#include <db_cxx.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "framework/dbcircuit.h"
#include "framework/dbenvironment.h"
#include "framework/dbopencheck.h"
#include "framework/dbopenstatus.h"
#include "framework/diskroom.h"
#include "framework/folder.h"
#include "framework/journaltrust.h"
#include "framework/log.h"
#include "framework/newfile.h"

namespace Tovask {

namespace fs = std::filesystem;

namespace {

constexpr u_int32_t kPageSize = 8192;
constexpr int kFileMode = 0664;
constexpr std::size_t kMaxMappedBytes = std::size_t(1) << 30;

Db* NewHandle(DbEnv* env)
{
    Db* db = new Db(env, DB_CXX_NO_EXCEPTIONS);
    db->set_error_stream(&std::cerr);
    db->set_errpfx("tovask");
    db->set_pagesize(kPageSize);
    return db;
}

void DestroyHandle(Db*& db, u_int32_t flags = 0)
{
    if (!db)
        return;
    db->close(flags);
    delete db;
    db = nullptr;
}

bool Fail(DbOpenStatus& status, DbOpenStatus::Reason reason, const std::string& detail)
{
    status.reason = reason;
    status.detail = detail;
    return false;
}

// The path with every link resolved; for a file that does not exist yet, its folder resolved.
std::string RealPath(const std::string& path)
{
    char resolved[PATH_MAX];
    if (::realpath(path.c_str(), resolved))
        return resolved;
    const fs::path given(path);
    const std::string folder = given.has_parent_path() ? given.parent_path().string() : ".";
    if (!::realpath(folder.c_str(), resolved))
        return path;
    return std::string(resolved) + "/" + given.filename().string();
}

std::string FolderOf(const std::string& real)
{
    return fs::path(real).parent_path().string();
}

// A file the user may only read, one on a read-only filesystem, or one in a folder that cannot
// take the journal is opened read-only. A file without any write permission counts as
// read-only also for the superuser, who could write it anyway.
bool Writable(const std::string& real)
{
    struct stat info;
    struct statvfs volume;
    if (::stat(real.c_str(), &info) != 0 || (info.st_mode & 0222) == 0)
        return false;
    if (::statvfs(real.c_str(), &volume) == 0 && (volume.f_flag & ST_RDONLY))
        return false;
    return ::faccessat(AT_FDCWD, real.c_str(), W_OK, AT_EACCESS) == 0
        && ::faccessat(AT_FDCWD, FolderOf(real).c_str(), W_OK | X_OK, AT_EACCESS) == 0;
}

// "program, process N" for the process that holds a lock on the file, from /proc/locks; empty
// when none is found.
std::string LockHolder(dev_t device, ino_t inode)
{
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream words(line);
        std::string word, previous;
        while (words >> word) {
            unsigned major = 0, minor = 0;
            unsigned long long number = 0;
            if (std::sscanf(word.c_str(), "%x:%x:%llu", &major, &minor, &number) == 3
                && number == inode && major == ::major(device) && minor == ::minor(device)) {
                std::string program;
                std::ifstream(fs::path("/proc") / previous / "comm") >> program;
                if (program.empty())
                    return "进程 " + previous;
                return program + "，进程 " + previous;
            }
            previous = word;
        }
    }
    return std::string();
}

// A free name for the original of an upgraded file: path.old, path.old1, ...
std::string FreeBackupName(const std::string& path)
{
    std::string backup = path + ".old";
    struct stat info;
    for (int n = 1; ::lstat(backup.c_str(), &info) == 0; ++n)
        backup = path + ".old" + std::to_string(n);
    return backup;
}

// A journal that could not be made for want of room says so, with the amounts.
bool NoRoomForJournal(const std::string& real, DbOpenStatus& status)
{
    const std::uint64_t free = DiskRoom::FreeBytes(real);
    if (free >= DiskRoom::kLogFileBytes + (1u << 20))
        return false;
    status.reason = DbOpenStatus::DiskFull;
    status.detail = "磁盘空间不足：日志文件需要 " + DiskRoom::Megabytes(DiskRoom::kLogFileBytes)
        + "，" + Folder::Of(real) + " 所在的磁盘只剩 " + DiskRoom::Megabytes(free)
        + "。文件没有改动";
    return true;
}

const char* const kSeparated
    = "：它的页面来自一次没有写完的保存，而记录那次保存的日志文件夹不在它旁边"
      "（例如文件在保存时被复制），单独的文件无法通过校验";

} // namespace

DbDevice::DbDevice()
{
    DiskRoom::AllocateLogFiles();
}

DbDevice::~DbDevice()
{
    CloseAll();
}

unsigned DbDevice::CacheSizeFor(const std::string& path)
{
    const bool zi = path.find("zi.db") != std::string::npos;
    if (path.find("face") != std::string::npos)
        return zi ? 67108864u : 33554432u;
    if (path.find("friend") != std::string::npos)
        return zi ? 157286400u : 75497472u;
    if (path.find("shangpin") != std::string::npos)
        return zi ? 157286400u : 2097152u;
    return 2097152u;
}

bool DbDevice::AcquireLock(
    const FileId& id, const std::string& path, bool exclusive, DbOpenStatus& status)
{
    auto held = m_locks.find(id);
    int fd = held != m_locks.end() ? held->second.fd : -1;
    if (held != m_locks.end() && (held->second.exclusive || !exclusive)) {
        ++held->second.users;
        return true;
    }
    if (fd < 0) {
        fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        struct stat info;
        if (fd < 0 || ::fstat(fd, &info) != 0 || info.st_dev != id.device
            || info.st_ino != id.inode) {
            if (fd >= 0)
                ::close(fd);
            return Fail(status, DbOpenStatus::Failed, "文件在打开时被换掉了");
        }
    }
    // A killed program keeps its lock until its last write to the disk returns.
    const auto deadline
        = std::chrono::steady_clock::now() + std::chrono::milliseconds(m_lockWaitMs);
    for (;;) {
        if (::flock(fd, (exclusive ? LOCK_EX : LOCK_SH) | LOCK_NB) == 0)
            break;
        if (errno != EWOULDBLOCK || std::chrono::steady_clock::now() >= deadline) {
            if (held == m_locks.end())
                ::close(fd);
            const std::string holder = LockHolder(id.device, id.inode);
            LogHolder::Instance().Write("DbDevice::CreateCircuit " + path + " is in use by "
                + (holder.empty() ? std::string("another program") : holder));
            return Fail(status, DbOpenStatus::InUse,
                "正被另一个程序使用" + (holder.empty() ? std::string() : "（" + holder + "）"));
        }
        status.waited = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    FileLock& lock = m_locks[id];
    lock.fd = fd;
    lock.exclusive = exclusive;
    ++lock.users;
    return true;
}

// True when another program holds a lock on the file (a writer shares it between saves).
bool DbDevice::HeldElsewhere(const std::string& path) const
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool held = ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK;
    ::close(fd);
    return held;
}

void DbDevice::ReleaseLock(const FileId& id)
{
    auto it = m_locks.find(id);
    if (it == m_locks.end() || --it->second.users > 0)
        return;
    ::close(it->second.fd);
    m_locks.erase(it);
}

DbEnvironment* DbDevice::FindEnvironment(const FileId& id) const
{
    auto it = m_environments.find(id);
    return it == m_environments.end() || it->second.abandoned ? nullptr : it->second.env;
}

bool DbDevice::OpenPlain(
    const std::string& file, const std::string& path, DbOpenStatus& status, OpenDatabase& open)
{
    open.db = NewHandle(nullptr);
    open.db->set_cachesize(0, CacheSizeFor(path), 0);
    // A file opened only for reading is mapped into memory when it is no larger than this:
    // pages are then read where they lie instead of being copied one by one into the cache.
    // Beyond it (the library's default is 10 MB) a 20 MB story is read in 2,500 calls.
    if (DbEnv* env = open.db->get_env())
        env->set_mp_mmapsize(kMaxMappedBytes);
    if (open.db->open(nullptr, file.c_str(), nullptr, DB_BTREE, DB_RDONLY | DB_THREAD, 0) == 0)
        return true;
    DestroyHandle(open.db);
    return Fail(status, DbOpenStatus::Failed, "Berkeley DB 无法打开它");
}

bool DbDevice::OpenInEnvironment(const std::string& real, const std::string& path, bool readOnly,
    const DbFileFacts& facts, DbOpenStatus& status, OpenDatabase& open)
{
    const bool recovering = DbEnvironment::HomeExists(real);
    // A new environment's log starts afresh: pages that name the log of an earlier one must
    // lose those names first, or the library refuses them as "past the end of the log".
    if (!recovering && (facts.logged || DbOpenCheck::AnyPageLogged(real, facts.pageSize))) {
        if (facts.logged && !DbOpenCheck::Verifies(real))
            return Fail(status, DbOpenStatus::Damaged, std::string("文件已损坏") + kSeparated);
        if (DbEnvironment::ResetFileAlone(real) != 0)
            return Fail(status, DbOpenStatus::Failed, "无法整理文件的日志位置");
    }
    auto env = std::make_unique<DbEnvironment>(real);
    if (env->Open(CacheSizeFor(path)) != 0) {
        LogHolder::Instance().Write("DbDevice::CreateCircuit cannot open the journal of " + path);
        if (NoRoomForJournal(real, status))
            return false;
        if (!env->Failure().empty() && !recovering)
            return Fail(status, DbOpenStatus::Failed, env->Failure());
        return Fail(status, recovering ? DbOpenStatus::Damaged : DbOpenStatus::Failed,
            recovering ? "无法从日志文件夹 " + env->Home() + " 恢复最后一次保存"
                       : "无法建立日志文件夹 " + env->Home());
    }
    const u_int32_t flags = (readOnly ? DB_RDONLY : DB_CREATE) | DB_THREAD | DB_AUTO_COMMIT;
    open.db = NewHandle(env->Env());
    if (open.db->open(nullptr, env->FileName().c_str(), nullptr, DB_BTREE, flags, kFileMode) != 0) {
        DestroyHandle(open.db);
        env->Discard();
        return Fail(status, DbOpenStatus::Failed, "Berkeley DB 无法打开它");
    }
    if (recovering)
        LogHolder::Instance().Write(
            "DbDevice::CreateCircuit recovered " + path + " from the journal of an earlier run");
    open.env = env.release();
    m_environments[open.id] = { open.env, 1 };
    return true;
}

bool DbDevice::AdmitJournal(const std::string& real, const std::string& path, bool& journal,
    DbFileFacts& facts, DbOpenStatus& status, bool fileExists)
{
    const std::string home = DbEnvironment::HomeOf(real);
    std::string reason;
    const JournalTrust::Verdict verdict = JournalTrust::Judge(home, real, reason);
    if (verdict == JournalTrust::Trusted)
        return true;
    if (verdict == JournalTrust::Unusable)
        return Fail(status, DbOpenStatus::Failed, reason);
    std::string aside;
    if (verdict == JournalTrust::Empty) {
        if (::rmdir(home.c_str()) != 0)
            return true; // opened as a home made now
    } else {
        LogHolder::Instance().Write(
            "DbDevice::CreateCircuit will not replay the journal of " + path + ": " + reason);
        aside = JournalTrust::SetAside(home);
        if (aside.empty())
            return Fail(status, DbOpenStatus::UnsafeName,
                "日志文件夹 " + home + " 不是本程序为这个文件写下的，不能用它恢复，也无法把它移开");
    }
    journal = false;
    if (!fileExists)
        return true;
    // The file alone must then be whole.
    if (DbOpenCheck::CheckFile(real, facts, status) != 0)
        return false;
    if (!DbOpenCheck::Verifies(real))
        return Fail(status, DbOpenStatus::Damaged,
            aside.empty() ? std::string("文件已损坏") + kSeparated
                          : "文件已损坏：单独的文件无法通过校验（旁边来自别处的日志文件夹已被移到 "
                    + aside + "）");
    return true;
}

bool DbDevice::Upgrade(const std::string& real, bool readOnly, DbOpenStatus& status,
    OpenDatabase& open, std::string& upgraded)
{
    struct stat info;
    if (::stat(real.c_str(), &info) != 0)
        return Fail(status, DbOpenStatus::Missing, "无法读取文件");
    // A file that is only read is upgraded into a private copy and read from there.
    std::string copy = real + ".upgrading";
    if (readOnly) {
        std::string folder = (fs::temp_directory_path() / "velmora-upgrade-XXXXXX").string();
        if (!::mkdtemp(folder.data()))
            return Fail(status, DbOpenStatus::Failed, "无法为升级建立临时文件夹");
        open.tempFolder = folder;
        copy = folder + "/" + fs::path(real).filename().string();
    }
    auto refuse = [&](DbOpenStatus::Reason reason, const std::string& detail) {
        ::unlink(copy.c_str());
        if (!open.tempFolder.empty()) {
            std::error_code ignored;
            fs::remove_all(open.tempFolder, ignored);
            open.tempFolder.clear();
        }
        LogHolder::Instance().Write("DbDevice::CreateCircuit upgrade error! " + real);
        return Fail(status, reason, detail);
    };
    if (!NewFile::Copy(real, copy, info.st_mode & 0777)) {
        if (errno == EEXIST)
            return Fail(status, DbOpenStatus::UnsafeName,
                copy + " 已经存在：升级旧版本的文件时不会覆盖它，请先移走它");
        return refuse(DbOpenStatus::Failed, "无法复制旧版本的文件以升级（磁盘空间不足？）");
    }
    {
        Db upgrader(nullptr, DB_CXX_NO_EXCEPTIONS);
        std::ostringstream quiet;
        upgrader.set_error_stream(&quiet);
        const int result = upgrader.upgrade(copy.c_str(), 0);
        upgrader.close(0);
        if (result != 0)
            return refuse(DbOpenStatus::Damaged, "旧版本的文件无法升级，原文件未被改动");
    }
    DbFileFacts facts;
    DbOpenStatus checked;
    if (DbOpenCheck::CheckFile(copy, facts, checked) != 0 || facts.old
        || !DbOpenCheck::Verifies(copy)) {
        return refuse(DbOpenStatus::Damaged, "旧版本的文件升级后无法通过校验，原文件未被改动");
    }
    if (status.acceptUpgrade) {
        Db probe(nullptr, DB_CXX_NO_EXCEPTIONS);
        bool accepted = probe.open(nullptr, copy.c_str(), nullptr, DB_BTREE, DB_RDONLY, 0) == 0;
        accepted = accepted && status.acceptUpgrade(probe);
        probe.close(0);
        if (!accepted)
            return refuse(
                DbOpenStatus::NotADatabase, "旧版本的文件升级后不是有效的文件，原文件未被改动");
    }
    if (readOnly) {
        upgraded = copy;
        return true;
    }
    const std::string backup = FreeBackupName(real);
    if (!NewFile::RenameNew(real, backup))
        return refuse(DbOpenStatus::Failed, "无法为升级保留原文件");
    if (!NewFile::RenameNew(copy, real)) {
        NewFile::RenameNew(backup, real);
        return refuse(DbOpenStatus::Failed, "无法换上升级后的文件，原文件未被改动");
    }
    LogHolder::Instance().Write("DbDevice::CreateCircuit upgraded old version file " + real
        + ", original kept as " + backup);
    upgraded = real;
    return true;
}

bool DbDevice::Create(const std::string& path, DbOpenStatus& status, OpenDatabase& open)
{
    const std::string real = RealPath(path);
    struct stat info;
    const std::string folder = FolderOf(real);
    if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return Fail(status, DbOpenStatus::Missing, "文件夹“" + folder + "”不存在");
    struct statvfs volume;
    if (::statvfs(folder.c_str(), &volume) == 0 && (volume.f_flag & ST_RDONLY))
        return Fail(status, DbOpenStatus::CannotCreate, "“" + folder + "”在只读的磁盘上");
    if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
        return Fail(
            status, DbOpenStatus::CannotCreate, "没有在文件夹“" + folder + "”中创建文件的权限");
    if (DbOpenCheck::CheckJournal(DbEnvironment::HomeOf(real), status) != 0)
        return false;
    // A journal without its file can recover nothing of it.
    bool journal = ::lstat(DbEnvironment::HomeOf(real).c_str(), &info) == 0;
    DbFileFacts facts;
    if (journal && !AdmitJournal(real, path, journal, facts, status, false))
        return false;
    // Made outside the environment: inside it the creation would be logged as file operations,
    // which no journal of the program may hold (JournalLog). DB_EXCL: a name that appeared
    // meanwhile, a dangling link included, is never written.
    {
        Db* plain = NewHandle(nullptr);
        const int made
            = plain->open(nullptr, real.c_str(), nullptr, DB_BTREE, DB_CREATE | DB_EXCL, kFileMode);
        DestroyHandle(plain);
        if (made != 0)
            return Fail(status, DbOpenStatus::Failed, "无法建立文件");
    }
    Folder::Sync(folder);
    auto env = std::make_unique<DbEnvironment>(real);
    if (env->Open(CacheSizeFor(path)) != 0) {
        ::unlink(real.c_str());
        if (NoRoomForJournal(real, status))
            return false;
        return Fail(status, DbOpenStatus::Failed,
            env->Failure().empty() ? "无法建立日志文件夹 " + env->Home() : env->Failure());
    }
    open.db = NewHandle(env->Env());
    const u_int32_t flags = DB_THREAD | DB_AUTO_COMMIT;
    if (open.db->open(nullptr, env->FileName().c_str(), nullptr, DB_BTREE, flags, kFileMode) != 0
        || ::stat(real.c_str(), &info) != 0) {
        DestroyHandle(open.db);
        env->Discard();
        ::unlink(real.c_str());
        return Fail(status, DbOpenStatus::Failed, "无法建立文件");
    }
    open.id = { info.st_dev, info.st_ino };
    if (!AcquireLock(open.id, real, true, status)) {
        DestroyHandle(open.db);
        env->Discard();
        return false;
    }
    open.locked = true;
    open.env = env.release();
    m_environments[open.id] = { open.env, 1 };
    ShareWhenWhole(open);
    return true;
}

int DbDevice::OpenAsCompanion(const std::string& path, DbOpenStatus& status, OpenDatabase& open)
{
    struct stat primaryInfo;
    if (::stat(status.companionOf.c_str(), &primaryInfo) != 0)
        return 0;
    const FileId primary { primaryInfo.st_dev, primaryInfo.st_ino };
    DbEnvironment* env = FindEnvironment(primary);
    const std::string real = RealPath(path);
    // Its own journal (left by a killed run) is recovered the usual way first.
    if (!env || FolderOf(real) != FolderOf(RealPath(status.companionOf))
        || DbEnvironment::HomeExists(real))
        return 0;
    struct stat info;
    const bool exists = ::stat(real.c_str(), &info) == 0;
    if (exists) {
        if (!S_ISREG(info.st_mode)) {
            Fail(status, DbOpenStatus::NotADatabase, "不是普通文件");
            return -1;
        }
        DbFileFacts facts;
        if (DbOpenCheck::CheckFile(real, facts, status) != 0)
            return -1;
        if (facts.old)
            return 0;
        open.id = { info.st_dev, info.st_ino };
        if (!AcquireLock(open.id, real, true, status))
            return -1;
        open.locked = true;
        // Pages that name another log (an environment of its own, gone) lose those names; an
        // environment that recovered its journal may have brought them up to its own log.
        if (env->CreatedHome() && (facts.logged || DbOpenCheck::AnyPageLogged(real, facts.pageSize))
            && (!DbOpenCheck::Verifies(real) || DbEnvironment::ResetFileAlone(real) != 0)) {
            ReleaseLock(open.id);
            open.locked = false;
            {
                Fail(status, DbOpenStatus::Damaged, "文件已损坏（无法整理它的日志位置）");
                return -1;
            }
        }
    }
    // As in Create: a name that is there without being a file (a dangling link) is never written.
    struct stat link;
    if (!exists && ::lstat(real.c_str(), &link) == 0) {
        Fail(status, DbOpenStatus::UnsafeName, real + " 已经存在，但不是文件");
        return -1;
    }
    const std::string name = fs::path(real).filename().string();
    open.db = NewHandle(env->Env());
    const u_int32_t flags = DB_CREATE | DB_THREAD | DB_AUTO_COMMIT | (exists ? 0 : DB_EXCL);
    if (open.db->open(nullptr, name.c_str(), nullptr, DB_BTREE, flags, kFileMode) != 0
        || ::stat(real.c_str(), &info) != 0) {
        DestroyHandle(open.db);
        if (open.locked)
            ReleaseLock(open.id);
        open.locked = false;
        {
            Fail(status, DbOpenStatus::Failed, "Berkeley DB 无法打开它");
            return -1;
        }
    }
    if (!exists) {
        open.id = { info.st_dev, info.st_ino };
        if (!AcquireLock(open.id, real, true, status)) {
            DestroyHandle(open.db);
            return -1;
        }
        open.locked = true;
    }
    open.env = env;
    open.envId = primary;
    open.companionName = name;
    ++m_environments[primary].users;
    env->AddCompanion(name);
    env->ShareCompanionLock(m_locks[open.id].fd);
    return 1;
}

bool DbDevice::Open(
    const std::string& path, bool readOnly, DbOpenStatus& status, OpenDatabase& open)
{
    if (!readOnly && !status.companionOf.empty()) {
        const int companion = OpenAsCompanion(path, status, open);
        if (companion != 0)
            return companion > 0;
    }
    struct stat info;
    if (::stat(path.c_str(), &info) != 0) {
        if (readOnly || errno != ENOENT)
            return Fail(status, DbOpenStatus::Missing, "文件不存在");
        return Create(path, status, open);
    }
    if (!S_ISREG(info.st_mode))
        return Fail(status, DbOpenStatus::NotADatabase, "不是普通文件");
    const std::string real = RealPath(path);
    const std::string home = DbEnvironment::HomeOf(real);
    struct stat homeInfo;
    bool journal = ::lstat(home.c_str(), &homeInfo) == 0;
    DbFileFacts facts;
    if (DbOpenCheck::CheckFile(real, facts, status, journal) != 0)
        return false;
    const bool writable = Writable(real);
    readOnly = readOnly || !writable;
    open.id = { info.st_dev, info.st_ino };
    open.readOnly = readOnly;

    auto shared = m_environments.find(open.id);
    if (shared != m_environments.end() && shared->second.abandoned)
        return Fail(status, DbOpenStatus::InUse, "上一次失败的保存还在收尾，请稍后再试");
    // Another name of a file this process has open uses its environment.
    if (DbEnvironment* env = FindEnvironment(open.id)) {
        open.db = NewHandle(env->Env());
        const u_int32_t flags = (readOnly ? DB_RDONLY : 0) | DB_THREAD | DB_AUTO_COMMIT;
        if (open.db->open(nullptr, env->FileName().c_str(), nullptr, DB_BTREE, flags, kFileMode)
            != 0) {
            DestroyHandle(open.db);
            return Fail(status, DbOpenStatus::Failed, "Berkeley DB 无法打开它");
        }
        open.env = env;
        ++m_environments[open.id].users;
        return true;
    }

    // A journal whose writer is still at work (another program has the story open) is not
    // recovered: a reader reads the last whole save, which that writer shares between saves.
    const bool liveJournal = readOnly && journal && HeldElsewhere(path);
    // Recovering from a journal writes the file, also for a reader: no one else may read it then.
    if (!AcquireLock(open.id, path, !readOnly || (journal && writable && !liveJournal), status))
        return false;
    open.locked = true;
    auto unlock = [&]() {
        ReleaseLock(open.id);
        open.locked = false;
        return false;
    };
    // The holder waited for may have closed the file meanwhile, taking its journal along.
    if (journal && ::lstat(home.c_str(), &homeInfo) != 0) {
        journal = false;
        if (DbOpenCheck::CheckFile(real, facts, status) != 0)
            return unlock();
    }
    if (journal && !liveJournal && DbOpenCheck::CheckJournal(home, status) != 0)
        return unlock();
    if (journal && writable && !liveJournal
        && !AdmitJournal(real, path, journal, facts, status, true))
        return unlock();

    std::string file = real;
    if (facts.old) {
        if (!Upgrade(real, readOnly, status, open, file))
            return unlock();
        if (DbOpenCheck::CheckFile(file, facts, status) != 0)
            return unlock();
        if (!readOnly) {
            // The upgraded copy is a new file in the original's place: lock that one.
            ReleaseLock(open.id);
            open.locked = false;
            if (::stat(real.c_str(), &info) != 0)
                return Fail(status, DbOpenStatus::Failed, "无法打开升级后的文件");
            open.id = { info.st_dev, info.st_ino };
            if (!AcquireLock(open.id, real, true, status))
                return false;
            open.locked = true;
        }
    }

    bool opened = false;
    if (liveJournal) {
        opened = OpenPlain(file, path, status, open);
    } else if (journal && writable) {
        // A journal left by a killed program: recover the last save first, also for reading.
        opened = OpenInEnvironment(real, path, readOnly, facts, status, open);
    } else if (journal || (readOnly && facts.logged)) {
        // The journal cannot be used here (read-only file), or the file was written in an
        // environment whose journal is gone: the file alone must be whole.
        if (!DbOpenCheck::Verifies(file))
            Fail(status, DbOpenStatus::Damaged,
                journal ? "文件已损坏：它需要旁边的日志文件夹 " + home + " 来恢复，但它是只读的"
                        : std::string("文件已损坏") + kSeparated);
        else
            opened = OpenPlain(file, path, status, open);
    } else if (readOnly) {
        opened = OpenPlain(file, path, status, open);
    } else {
        opened = OpenInEnvironment(real, path, false, facts, status, open);
    }
    if (!opened) {
        if (!open.tempFolder.empty()) {
            std::error_code ignored;
            fs::remove_all(open.tempFolder, ignored);
            open.tempFolder.clear();
        }
        return unlock();
    }
    ShareWhenWhole(open);
    return true;
}

void DbDevice::ShareWhenWhole(OpenDatabase& open)
{
    auto lock = m_locks.find(open.id);
    if (open.env && !open.readOnly && lock != m_locks.end() && lock->second.exclusive)
        open.env->ShareFileLock(lock->second.fd, m_lockWaitMs);
}

CircuitInterface* DbDevice::CreateCircuit(const std::string& arg, int mode, void* extra, int* err)
{
    DbOpenStatus local;
    DbOpenStatus& status = extra ? *static_cast<DbOpenStatus*>(extra) : local;
    status.reason = DbOpenStatus::Opened;
    status.detail.clear();
    Lockable::Lock guard(*this);
    auto it = m_databases.find(arg);
    if (it == m_databases.end()) {
        OpenDatabase open;
        if (!Open(arg, mode == 1, status, open)) {
            if (err)
                *err = 1;
            return nullptr;
        }
        if (open.companionName.empty())
            open.envId = open.id;
        it = m_databases.emplace(arg, open).first;
    }
    ++it->second.circuits;
    status.readOnly = it->second.readOnly;
    if (err)
        *err = 0;
    DbEnv* env = it->second.env ? it->second.env->Env() : nullptr;
    return new DbCircuit(it->second.db, env, this, arg);
}

int DbDevice::ReleaseEnvironment(const FileId& id, bool abandon)
{
    auto it = m_environments.find(id);
    if (it == m_environments.end() || --it->second.users > 0)
        return 0;
    DbEnvironment* env = it->second.env;
    m_environments.erase(it);
    const int kept = abandon ? env->Abandon() : env->Close();
    if (kept != 0)
        LogHolder::Instance().Write("DbDevice::CloseAll journal kept for " + env->Home());
    delete env;
    return kept;
}

int DbDevice::CloseOpen(OpenDatabase& open, bool abandon)
{
    DestroyHandle(open.db, abandon ? DB_NOSYNC : 0);
    int result = 0;
    // A companion closed while its environment stays is left a plain file at once.
    if (open.env && !open.companionName.empty()) {
        auto shared = m_environments.find(open.envId);
        if (!abandon && shared != m_environments.end() && shared->second.users > 1)
            result = open.env->ReleaseCompanion(open.companionName);
        auto lock = m_locks.find(open.id);
        if (lock != m_locks.end() && lock->second.users == 1)
            open.env->ForgetLock(lock->second.fd);
    }
    if (open.env)
        result |= ReleaseEnvironment(open.envId, abandon) != 0 && !abandon ? 1 : 0;
    open.env = nullptr;
    if (open.locked)
        ReleaseLock(open.id);
    open.locked = false;
    if (!open.tempFolder.empty()) {
        std::error_code ignored;
        fs::remove_all(open.tempFolder, ignored);
    }
    return result;
}

int DbDevice::CloseAll()
{
    Lockable::Lock guard(*this);
    int result = 0;
    // Companions first: their environment closes with the file it belongs to, whose lock it
    // holds until then.
    for (int pass = 0; pass < 2; ++pass)
        for (auto& entry : m_databases)
            if (entry.second.companionName.empty() == (pass == 1))
                result |= CloseOpen(entry.second, false);
    m_databases.clear();
    for (auto& entry : m_abandoned)
        CloseOpen(entry.second, true);
    m_abandoned.clear();
    return result;
}

int DbDevice::Close(const std::string& path)
{
    Lockable::Lock guard(*this);
    auto it = m_databases.find(path);
    if (it == m_databases.end())
        return 0;
    int result = 0;
    // A file whose environment holds companions closes them first (see CloseAll).
    if (it->second.companionName.empty() && it->second.env) {
        const FileId id = it->second.id;
        for (auto entry = m_databases.begin(); entry != m_databases.end();) {
            if (entry->second.companionName.empty() || entry->second.envId.device != id.device
                || entry->second.envId.inode != id.inode) {
                ++entry;
                continue;
            }
            result |= CloseOpen(entry->second, false);
            entry = m_databases.erase(entry);
        }
        it = m_databases.find(path);
    }
    result |= CloseOpen(it->second, false);
    m_databases.erase(it);
    return result;
}

int DbDevice::Checkpoint(const std::string& path)
{
    DbEnvironment* env = nullptr;
    FileId id;
    {
        Lockable::Lock guard(*this);
        auto it = m_databases.find(path);
        if (it == m_databases.end() || !it->second.env)
            return it == m_databases.end() ? 1 : 0;
        env = it->second.env;
        id = it->second.envId;
        // Held while the checkpoint runs without the device's lock, so that other opens and
        // saves need not wait for it.
        ++m_environments[id].users;
    }
    const int result = env->Checkpoint();
    Lockable::Lock guard(*this);
    ReleaseEnvironment(id, false);
    return result;
}

bool DbDevice::NeedsCheckpoint(const std::string& path) const
{
    Lockable::Lock guard(*this);
    auto it = m_databases.find(path);
    return it != m_databases.end() && it->second.env && !it->second.env->IsWhole();
}

void DbDevice::Abandon(const std::string& path, bool fileWasWhole)
{
    Lockable::Lock guard(*this);
    auto it = m_databases.find(path);
    if (it == m_databases.end())
        return;
    const FileId id = it->second.envId;
    if (it->second.env) {
        if (!fileWasWhole)
            it->second.env->KeepJournalOnAbandon();
        m_environments[id].abandoned = true;
    }
    // Every name of the file, and every companion, shares its environment: all of them go,
    // each once no circuit uses it any more (a thread may be inside a call on the handle).
    for (auto entry = m_databases.begin(); entry != m_databases.end();) {
        const FileId& uses = entry->second.envId;
        if (uses.device != id.device || uses.inode != id.inode) {
            ++entry;
            continue;
        }
        if (entry->second.circuits > 0)
            m_abandoned.emplace_back(entry->first, entry->second);
        else
            CloseOpen(entry->second, true);
        entry = m_databases.erase(entry);
    }
}

void DbDevice::Released(const std::string& path, Db* db)
{
    Lockable::Lock guard(*this);
    auto it = m_databases.find(path);
    if (it != m_databases.end() && it->second.db == db) {
        --it->second.circuits;
        return;
    }
    for (auto entry = m_abandoned.begin(); entry != m_abandoned.end(); ++entry) {
        if (entry->first != path || entry->second.db != db)
            continue;
        if (--entry->second.circuits <= 0) {
            CloseOpen(entry->second, true);
            m_abandoned.erase(entry);
        }
        return;
    }
}

int DbDevice::Control(void*)
{
    return 0;
}

std::size_t DbDevice::OpenCount() const
{
    Lockable::Lock guard(*this);
    return m_databases.size();
}

} // namespace Tovask
