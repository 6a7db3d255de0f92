#include "framework/dbdevice.h"

#include <filesystem>
#include <iostream>
#include <system_error>

#include <db_cxx.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include "framework/dbcircuit.h"
#include "framework/dbenvironment.h"
#include "framework/log.h"

namespace Tovask {

namespace fs = std::filesystem;

namespace {

constexpr u_int32_t kPageSize = 8192;
constexpr int kFileMode = 0664;

Db* NewHandle(DbEnv* env)
{
    Db* db = new Db(env, DB_CXX_NO_EXCEPTIONS);
    db->set_error_stream(&std::cerr);
    db->set_errpfx("tovask");
    db->set_pagesize(kPageSize);
    return db;
}

void DestroyHandle(Db*& db)
{
    if (!db)
        return;
    db->close(0);
    delete db;
    db = nullptr;
}

bool OpensPlainly(const std::string& path)
{
    Db db(nullptr, DB_CXX_NO_EXCEPTIONS);
    db.set_error_stream(&std::cerr);
    db.set_errpfx("tovask");
    const bool opened = db.open(nullptr, path.c_str(), nullptr, DB_BTREE, DB_RDONLY, 0) == 0;
    db.close(0);
    return opened;
}

std::string FreeBackupName(const std::string& path)
{
    std::string backup = path + ".old";
    std::error_code error;
    for (int n = 1; fs::exists(backup, error); ++n)
        backup = path + ".old" + std::to_string(n);
    return backup;
}

// Upgrades a file of an older library release on a copy, keeps the original beside it and
// puts the upgraded copy in its place. 0 or 1.
int UpgradeOldFile(const std::string& path)
{
    const std::string copy = path + ".upgrading";
    std::error_code error;
    fs::copy_file(path, copy, fs::copy_options::overwrite_existing, error);
    if (error) {
        LogHolder::Instance().Write("DbDevice::CreateCircuit cannot copy old version file " + path);
        return 1;
    }
    Db upgrader(nullptr, DB_CXX_NO_EXCEPTIONS);
    upgrader.set_error_stream(&std::cerr);
    upgrader.set_errpfx("tovask");
    const int result = upgrader.upgrade(copy.c_str(), 0);
    upgrader.close(0);
    if (result != 0 || !OpensPlainly(copy)) {
        fs::remove(copy, error);
        LogHolder::Instance().Write("DbDevice::CreateCircuit upgrade error! " + path);
        return 1;
    }
    const std::string backup = FreeBackupName(path);
    fs::rename(path, backup, error);
    if (!error) {
        fs::rename(copy, path, error);
        if (error) {
            std::error_code ignored;
            fs::rename(backup, path, ignored); // put the original back
        }
    }
    if (error) {
        fs::remove(copy, error);
        LogHolder::Instance().Write(
            "DbDevice::CreateCircuit cannot replace old version file " + path);
        return 1;
    }
    LogHolder::Instance().Write("DbDevice::CreateCircuit upgraded old version file " + path
        + ", original kept as " + backup);
    return 0;
}

} // namespace

DbDevice::DbDevice() = default;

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

bool DbDevice::OpenPlain(const std::string& path, OpenDatabase& open)
{
    for (bool upgraded = false;; upgraded = true) {
        open.db = NewHandle(nullptr);
        open.db->set_cachesize(0, CacheSizeFor(path), 0);
        const int result = open.db->open(
            nullptr, path.c_str(), nullptr, DB_BTREE, DB_RDONLY | DB_THREAD, kFileMode);
        if (result == 0)
            return true;
        DestroyHandle(open.db);
        if (result != DB_OLD_VERSION || upgraded || UpgradeOldFile(path) != 0)
            return false;
    }
}

namespace {

std::string PhysicalPath(const std::string& path)
{
    std::error_code error;
    const fs::path canonical = fs::weakly_canonical(fs::absolute(path, error), error);
    return error ? path : canonical.string();
}

} // namespace

void DbDevice::ReleaseLock(SharedEnvironment& shared)
{
    if (shared.createdHome) {
        std::error_code error;
        fs::remove_all(shared.home, error);
        shared.createdHome = false;
    }
    if (shared.lockFd >= 0)
        ::close(shared.lockFd);
    shared.lockFd = -1;
}

bool DbDevice::CreateEnvironment(const std::string& path, SharedEnvironment& shared)
{
    const std::string home = DbEnvironment::HomeOf(path);
    shared.home = home;
    std::error_code error;
    const bool existed = fs::is_directory(home, error);
    shared.createdHome = !existed && fs::create_directory(home, error);
    if (!existed && !shared.createdHome && !fs::is_directory(home, error))
        return false;
    shared.lockFd = ::open(home.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (shared.lockFd < 0 || ::flock(shared.lockFd, LOCK_EX | LOCK_NB) != 0) {
        LogHolder::Instance().Write(
            "DbDevice::CreateCircuit " + path + " is in use by another program");
        ReleaseLock(shared);
        return false;
    }
    auto env = std::make_unique<DbEnvironment>(path);
    if (env->Open(CacheSizeFor(path)) != 0) {
        LogHolder::Instance().Write("DbDevice::CreateCircuit cannot open the journal of " + path);
        ReleaseLock(shared);
        return false;
    }
    if (existed)
        LogHolder::Instance().Write(
            "DbDevice::CreateCircuit recovered " + path + " from the journal of an earlier run");
    shared.env = env.release();
    return true;
}

DbEnvironment* DbDevice::AcquireEnvironment(const std::string& path)
{
    const std::string key = PhysicalPath(path);
    SharedEnvironment& shared = m_environments[key];
    if (!shared.env && !CreateEnvironment(path, shared)) {
        m_environments.erase(key);
        return nullptr;
    }
    ++shared.users;
    return shared.env;
}

void DbDevice::ReleaseEnvironment(DbEnvironment* env, bool discard)
{
    for (auto it = m_environments.begin(); it != m_environments.end(); ++it) {
        if (it->second.env != env)
            continue;
        if (--it->second.users > 0)
            return;
        if (discard) {
            env->Discard();
        } else if (env->Close() != 0) {
            LogHolder::Instance().Write("DbDevice::CloseAll journal kept for " + env->Home());
        }
        // Close removed the folder, or it must stay for recovery.
        if (!discard)
            it->second.createdHome = false;
        delete env;
        ReleaseLock(it->second);
        m_environments.erase(it);
        return;
    }
}

bool DbDevice::OpenInEnvironment(const std::string& path, bool readOnly, OpenDatabase& open)
{
    open.env = AcquireEnvironment(path);
    if (!open.env)
        return false;
    const u_int32_t flags = (readOnly ? DB_RDONLY : DB_CREATE) | DB_THREAD | DB_AUTO_COMMIT;
    bool upgraded = false;
    for (;;) {
        open.db = NewHandle(open.env->Env());
        const int result = open.db->open(
            nullptr, open.env->FileName().c_str(), nullptr, DB_BTREE, flags, kFileMode);
        if (result == 0)
            return true;
        DestroyHandle(open.db);
        if (result != DB_OLD_VERSION || upgraded || UpgradeOldFile(path) != 0)
            break;
        // The upgraded pages may still carry log positions of the program that wrote them.
        open.env->ResetFile();
        upgraded = true;
    }
    ReleaseEnvironment(open.env, true);
    open.env = nullptr;
    return false;
}

CircuitInterface* DbDevice::CreateCircuit(const std::string& arg, int mode, void*, int* err)
{
    Lockable::Lock guard(*this);
    auto it = m_databases.find(arg);
    if (it == m_databases.end()) {
        OpenDatabase open;
        const bool readOnly = mode == 1;
        // A read-only request opens the file plainly, unless a journal left by a killed process
        // needs recovery first: then it opens in the environment, still read-only.
        const bool opened = readOnly && !DbEnvironment::HomeExists(arg)
            ? OpenPlain(arg, open)
            : OpenInEnvironment(arg, readOnly, open);
        if (!opened) {
            if (err)
                *err = 1;
            return nullptr;
        }
        it = m_databases.emplace(arg, open).first;
    }
    if (err)
        *err = 0;
    DbEnv* env = it->second.env ? it->second.env->Env() : nullptr;
    return new DbCircuit(it->second.db, env, this);
}

void DbDevice::Close(const std::string&, OpenDatabase& open)
{
    DestroyHandle(open.db);
    if (open.env)
        ReleaseEnvironment(open.env, false);
    open.env = nullptr;
}

int DbDevice::CloseAll()
{
    Lockable::Lock guard(*this);
    for (auto& entry : m_databases)
        Close(entry.first, entry.second);
    m_databases.clear();
    return 0;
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
