#include "panel/core/storybackup.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <sstream>

#include <db_cxx.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "framework/dbcircuit.h"
#include "framework/dbtransaction.h"
#include "framework/devicemanager.h"
#include "framework/diskroom.h"
#include "framework/newfile.h"
#include "framework/settings.h"
#include "framework/systemreason.h"
#include "panel/core/filewriter.h"
#include "panel/core/storynotes.h"
#include "story/chapterlimit.h"
#include "story/gbkcodec.h"
#include "story/story.h"

namespace fs = std::filesystem;

namespace {

class DbHandle {
public:
    DbHandle()
        : m_db(new Db(nullptr, DB_CXX_NO_EXCEPTIONS))
    {
    }
    ~DbHandle() { close(); }
    DbHandle(const DbHandle&) = delete;
    DbHandle& operator=(const DbHandle&) = delete;
    Db* get() const { return m_db.get(); }
    int close()
    {
        if (!m_db)
            return 0;
        const int result = m_db->close(0);
        m_db.reset();
        return result;
    }

private:
    std::unique_ptr<Db> m_db;
};

// Copies every record of the story file into a new plain file at target. 0 or -1.
int CopyRecords(const std::string& storyPath, const std::string& target, std::string& error)
{
    // A spelling of the path of its own: while the story is open it shares that environment
    // (and reads what was committed); otherwise the file is only read. Either way closing this
    // spelling afterwards leaves no handle, journal or lock behind.
    const fs::path absolute = fs::absolute(storyPath);
    const std::string spelling = (absolute.parent_path() / "." / absolute.filename()).string();
    int err = 0;
    std::unique_ptr<Tovask::CircuitInterface> circuit(
        Tovask::DeviceManagerHolder::Instance().CreateCircuit(
            Tovask::kDbDevicePath, spelling, 1, nullptr, &err));
    auto* source = dynamic_cast<Tovask::DbCircuit*>(circuit.get());
    if (!source || !source->m_pDb) {
        error = "无法打开作品 " + storyPath;
        return -1;
    }
    struct Closer {
        Tovask::DbCircuit* circuit;
        ~Closer() { circuit->CloseFile(); }
    } closer { source };
    DbHandle copy;
    // A copy that fails (a full disk) is one message of Make's, not the library's page by page.
    std::ostringstream quiet;
    copy.get()->set_error_stream(&quiet);
    copy.get()->set_pagesize(8192);
    if (copy.get()->open(nullptr, target.c_str(), nullptr, DB_BTREE, DB_CREATE | DB_EXCL, 0600)
        != 0) {
        error = "无法创建 " + target;
        return -1;
    }
    Tovask::DbTransaction txn(source->m_pEnv);
    Dbc* cursor = nullptr;
    if (source->m_pDb->cursor(txn.get(), &cursor, 0) != 0) {
        error = "无法读取作品 " + storyPath;
        return -1;
    }
    int result = 0;
    std::string tooLarge;
    for (;;) {
        Dbt key;
        key.set_flags(DB_DBT_MALLOC);
        // The key and the length first: a record beyond the chapter limit is damage and is
        // never read into memory.
        char none = 0;
        Dbt length(&none, 0);
        length.set_flags(DB_DBT_USERMEM | DB_DBT_PARTIAL);
        length.set_ulen(0);
        result = cursor->get(&key, &length, DB_NEXT);
        std::unique_ptr<void, void (*)(void*)> ownedKey(key.get_data(), std::free);
        if (result != 0)
            break;
        Dbt probe;
        probe.set_flags(DB_DBT_USERMEM);
        probe.set_ulen(0);
        Dbt again(key.get_data(), key.get_size());
        result = cursor->get(&again, &probe, DB_SET);
        if (result != 0 && result != DB_BUFFER_SMALL)
            break;
        // The story block has a size of its own, checked when it is read.
        const bool block
            = std::string_view(static_cast<const char*>(key.get_data()), key.get_size())
            == CStory::kBlockKey;
        if (probe.get_size() > (block ? kStoryDataSize : ChapterLimit::Bytes())) {
            tooLarge.assign(static_cast<const char*>(key.get_data()), key.get_size());
            break;
        }
        Dbt value;
        value.set_flags(DB_DBT_MALLOC);
        result = cursor->get(&again, &value, DB_SET);
        std::unique_ptr<void, void (*)(void*)> ownedValue(value.get_data(), std::free);
        if (result != 0)
            break;
        result = copy.get()->put(nullptr, &key, &value, DB_NOOVERWRITE);
        if (result != 0)
            break;
    }
    if (result == ENOSPC) {
        cursor->close();
        error = "磁盘空间不足：无法写入 " + target;
        return -1;
    }
    cursor->close();
    txn.Commit();
    if (!tooLarge.empty()) {
        error = "章节“" + GbkCodec::toUtf8(tooLarge) + "”的正文超过了 " + ChapterLimit::Text()
            + " 的上限，视为已损坏，没有备份";
        return -1;
    }
    if (result != DB_NOTFOUND) {
        error = "无法复制作品 " + storyPath + " 的记录";
        return -1;
    }
    if (copy.get()->sync(0) != 0 || copy.close() != 0) {
        error = (errno == ENOSPC ? "磁盘空间不足：无法写入 " : "无法写入 ") + target;
        return -1;
    }
    const int fd = ::open(target.c_str(), O_RDONLY | O_CLOEXEC);
    const bool synced = fd >= 0 && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!synced) {
        error = "无法写入 " + target;
        return -1;
    }
    return 0;
}

// "NAME-YYYYMMDD-HHMMSS.db", optionally with "-N" before ".db".
bool IsBackupName(const std::string& file, const std::string& name)
{
    const std::string head = name + "-";
    if (file.size() < head.size() + 18 || file.compare(0, head.size(), head) != 0)
        return false;
    if (file.compare(file.size() - 3, 3, ".db") != 0)
        return false;
    const std::string stamp = file.substr(head.size(), file.size() - head.size() - 3);
    auto digits = [&stamp](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i)
            if (stamp[i] < '0' || stamp[i] > '9')
                return false;
        return true;
    };
    if (!digits(0, 8) || stamp[8] != '-' || !digits(9, 15))
        return false;
    return stamp.size() == 15
        || (stamp.size() >= 17 && stamp[15] == '-' && digits(16, stamp.size()));
}

// ".velmora-XXXXXX": the folder a backup copies into before the copy gets its name.
bool IsCopyFolder(const std::string& name)
{
    return name.size() == 15 && name.compare(0, 9, ".velmora-") == 0;
}

// A copy folder whose backup is not running any more (a killed one): its maker holds a lock on
// the folder while it works, so one that can be locked is left over and goes.
void RemoveLeftCopies(const std::string& folder)
{
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        if (!IsCopyFolder(entry.path().filename().string()) || entry.is_symlink(error)
            || !entry.is_directory(error))
            continue;
        const int fd = ::open(entry.path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0)
            continue;
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0)
            fs::remove_all(entry.path(), error);
        ::close(fd);
    }
}

// The disk of folder must hold a copy as large as the story file (a copy is no larger: it
// holds the same records, packed afresh).
bool RoomForCopy(const std::string& storyPath, const std::string& folder, std::string& error)
{
    struct stat info;
    if (::stat(storyPath.c_str(), &info) != 0)
        return true;
    const std::uint64_t needed = static_cast<std::uint64_t>(info.st_size) + (1u << 20);
    const std::uint64_t free = Tovask::DiskRoom::FreeBytes(folder);
    if (free >= needed)
        return true;
    error = "磁盘空间不足：备份需要 " + Tovask::DiskRoom::Megabytes(needed) + "，" + folder
        + " 所在的磁盘只剩 " + Tovask::DiskRoom::Megabytes(free) + "。没有留下任何文件";
    return false;
}

} // namespace

std::string StoryBackup::Stamp(std::time_t when)
{
    std::tm local {};
    localtime_r(&when, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

std::string StoryBackup::UserFolder()
{
    const char* home = std::getenv("VELMORA_HOME");
    if (home && *home)
        return home;
    const char* data = std::getenv("XDG_DATA_HOME");
    if (data && *data)
        return std::string(data) + "/velmora";
    const char* user = std::getenv("HOME");
    return std::string(user ? user : "") + "/.local/share/velmora";
}

int StoryBackup::ConfiguredKeep()
{
    return static_cast<int>(Settings::backups.Value());
}

std::string StoryBackup::StoryName(const std::string& storyPath)
{
    std::string name = fs::path(storyPath).filename().string();
    if (name.size() > 3 && name.compare(name.size() - 3, 3, ".db") == 0)
        name.resize(name.size() - 3);
    return name;
}

int StoryBackup::Verify(const std::string& path, std::string& error)
{
    {
        Db verifier(nullptr, DB_CXX_NO_EXCEPTIONS);
        // verify closes the handle itself, whatever its result.
        if (verifier.verify(path.c_str(), nullptr, nullptr, 0) != 0) {
            error = path + " 没有通过校验";
            return -1;
        }
    }
    DbHandle db;
    if (db.get()->open(nullptr, path.c_str(), nullptr, DB_BTREE, DB_RDONLY, 0) != 0) {
        error = "无法打开 " + path;
        return -1;
    }
    StoryDbHeader header;
    Dbt key(const_cast<char*>(CStory::kHeaderKey),
        static_cast<u_int32_t>(std::strlen(CStory::kHeaderKey)));
    Dbt value(&header, 0);
    value.set_flags(DB_DBT_USERMEM | DB_DBT_PARTIAL);
    value.set_ulen(sizeof header);
    value.set_dlen(sizeof header);
    value.set_doff(0);
    if (db.get()->get(nullptr, &key, &value, 0) != 0 || value.get_size() != sizeof header
        || std::memcmp(header.identity, CStory::kIdentity, std::strlen(CStory::kIdentity) + 1)
            != 0) {
        error = path + " 里没有作品";
        return -1;
    }
    return 0;
}

int StoryBackup::Make(const std::string& storyPath, const std::string& folder, int keep,
    std::string& made, std::string& error, std::time_t when)
{
    made.clear();
    struct stat info;
    // The database device would create a missing file.
    if (::stat(storyPath.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        error = "没有这个作品文件：" + storyPath;
        return -1;
    }
    if (!FileWriter::MakeFolders(folder, error))
        return -1;
    RemoveLeftCopies(folder);
    if (!RoomForCopy(storyPath, folder, error))
        return -1;
    const std::string temp = FileWriter::MakeTempFolder(folder);
    if (temp.empty()) {
        error = "无法在 " + folder + " 中写入";
        return -1;
    }
    // Held until the copy has its name or is gone: the folder is not left over meanwhile.
    const int busy = ::open(temp.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (busy >= 0)
        ::flock(busy, LOCK_EX);
    const std::string copy = temp + "/copy.db";
    auto removeTemp = [&temp, busy]() {
        std::error_code ignored;
        fs::remove_all(temp, ignored);
        if (busy >= 0)
            ::close(busy);
    };
    if (CopyRecords(storyPath, copy, error) != 0 || Verify(copy, error) != 0) {
        removeTemp();
        return -1;
    }
    // The cards and outlines go along, beside the copy as beside the story.
    const std::string notes = StoryNotes::PathOf(storyPath);
    const bool withNotes = ::stat(notes.c_str(), &info) == 0 && S_ISREG(info.st_mode);
    if (withNotes && CopyRecords(notes, StoryNotes::PathOf(copy), error) != 0) {
        removeTemp();
        return -1;
    }
    // link never replaces a name that exists (nor follows one that is a link): a second backup
    // within the same second gets a number.
    const std::string base = folder + "/" + StoryName(storyPath) + "-" + Stamp(when);
    for (int n = 1; n < 1000 && made.empty(); ++n) {
        const std::string candidate = base + (n == 1 ? "" : "-" + std::to_string(n)) + ".db";
        if (::link(copy.c_str(), candidate.c_str()) == 0)
            made = candidate;
        else if (errno != EEXIST)
            break;
    }
    if (!made.empty() && withNotes
        && ::link(StoryNotes::PathOf(copy).c_str(), StoryNotes::PathOf(made).c_str()) != 0) {
        error = "无法在 " + folder + " 中为备份的笔记命名：" + Tovask::SystemReason(errno);
        ::unlink(made.c_str());
        made.clear();
        removeTemp();
        return -1;
    }
    removeTemp();
    if (made.empty()) {
        error = "无法在 " + folder + " 中为备份命名：" + Tovask::SystemReason(errno);
        return -1;
    }
    ::chmod(made.c_str(), 0666 & ~Tovask::NewFile::Umask());
    if (withNotes)
        ::chmod(StoryNotes::PathOf(made).c_str(), 0600);
    if (keep >= 1) {
        std::vector<std::string> all = List(folder, storyPath);
        for (std::size_t i = 0; i + keep < all.size(); ++i) {
            ::unlink(all[i].c_str());
            ::unlink(StoryNotes::PathOf(all[i]).c_str());
        }
    }
    return 0;
}

std::vector<std::string> StoryBackup::List(const std::string& folder, const std::string& storyPath)
{
    const std::string name = StoryName(storyPath);
    std::vector<std::pair<std::string, std::string>> found; // sort key, path
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        const std::string file = entry.path().filename().string();
        if (!entry.is_regular_file(error) || entry.is_symlink(error) || !IsBackupName(file, name))
            continue;
        // Same-second copies ("-2", "-3") sort after their first one, by number.
        const std::string stamp = file.substr(name.size() + 1, 15);
        const std::string tail = file.substr(name.size() + 16, file.size() - name.size() - 19);
        const int number = tail.empty() ? 1 : std::atoi(tail.c_str() + 1);
        char order[16];
        std::snprintf(order, sizeof order, "%06d", number);
        found.emplace_back(stamp + order, entry.path().string());
    }
    std::sort(found.begin(), found.end());
    std::vector<std::string> paths;
    for (auto& item : found)
        paths.push_back(std::move(item.second));
    return paths;
}
