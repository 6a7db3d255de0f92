#include "panel/core/chapterhistory.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include <db_cxx.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "framework/dbcircuit.h"
#include "framework/dbcursor.h"
#include "framework/dbenvironment.h"
#include "framework/dbopencheck.h"
#include "framework/dbopenstatus.h"
#include "framework/dbtransaction.h"
#include "framework/devicemanager.h"
#include "framework/diskroom.h"
#include "framework/folder.h"
#include "framework/settings.h"
#include "story/story.h"
#include "story/text64.h"

namespace {

// Record key: the chapter's record key, a NUL, then the version number as 8 big-endian bytes, so
// that a chapter's versions lie together in number order (the NUL sorts before any byte of a
// longer key sharing the prefix).
// Record value: an 8-byte time, a 4-byte flag word, 4 reserved bytes, then the text.
constexpr std::size_t kValueHeader = 16;
constexpr uint32_t kRemovedFlag = 1;
// A version logs its text (and the pruned version's text as undo): tens of versions a checkpoint.
constexpr u_int32_t kCheckpointLogKilobytes = 16 * 1024;

std::string ChapterPrefix(std::string_view key)
{
    const std::size_t nul = key.find('\0');
    if (nul != std::string_view::npos)
        key = key.substr(0, nul);
    std::string prefix(key.substr(0, Text64::kMaxBytes));
    prefix.push_back('\0');
    return prefix;
}

std::string RecordKey(const std::string& prefix, uint64_t number)
{
    std::string key = prefix;
    for (int shift = 56; shift >= 0; shift -= 8)
        key.push_back(static_cast<char>((number >> shift) & 0xFF));
    return key;
}

uint64_t NumberOf(const char* key, std::size_t size)
{
    uint64_t number = 0;
    for (std::size_t i = size - 8; i < size; ++i)
        number = (number << 8) | static_cast<unsigned char>(key[i]);
    return number;
}

// A circuit of the database device on the history file, with its handles.
class HistoryFile {
public:
    HistoryFile(const std::string& path, bool create, bool readOnly = false)
    {
        struct stat info;
        if (!create && ::stat(path.c_str(), &info) != 0) {
            m_missing = true;
            return;
        }
        // The story's environment holds the history too when the story is open for writing, so
        // that a chapter's text and its earlier version commit together; the story is opened
        // first (which also recovers its journal, which may hold the history's last writes).
        const std::size_t suffix = std::strlen(kSuffix);
        const bool named
            = path.size() > suffix && path.compare(path.size() - suffix, suffix, kSuffix) == 0;
        const std::string story = named ? path.substr(0, path.size() - suffix) : std::string();
        Tovask::DbOpenStatus status;
        int err = 0;
        if (named && ::stat(story.c_str(), &info) == 0) {
            m_story.reset(Tovask::DeviceManagerHolder::Instance().CreateCircuit(
                Tovask::kDbDevicePath, story, readOnly ? 1 : 0, nullptr, &err));
            status.companionOf = story;
        }
        m_circuit.reset(Tovask::DeviceManagerHolder::Instance().CreateCircuit(
            Tovask::kDbDevicePath, path, readOnly ? 1 : 0, &status, &err));
        m_db = dynamic_cast<Tovask::DbCircuit*>(m_circuit.get());
    }

    static constexpr const char* kSuffix = ".history";

    bool missing() const { return m_missing; }
    int close() { return m_db ? m_db->CloseFile() : 0; }
    bool needsCheckpoint() const { return m_db && m_db->NeedsCheckpoint(); }
    void abandon(bool fileWasWhole)
    {
        if (m_db)
            m_db->Abandon(fileWasWhole);
    }
    bool ok() const { return m_db && m_db->m_pDb; }
    Db* db() const { return m_db->m_pDb; }
    DbEnv* env() const { return m_db->m_pEnv; }

private:
    std::unique_ptr<Tovask::CircuitInterface> m_story;
    std::unique_ptr<Tovask::CircuitInterface> m_circuit;
    Tovask::DbCircuit* m_db = nullptr;
    bool m_missing = false;
};

// A record read by a cursor, its memory freed with it.
struct Record {
    Dbt key;
    Dbt value;
    Record()
    {
        key.set_flags(DB_DBT_MALLOC);
        value.set_flags(DB_DBT_MALLOC);
    }
    ~Record() { release(); }
    void release()
    {
        std::free(key.get_data());
        std::free(value.get_data());
        key.set_data(nullptr);
        value.set_data(nullptr);
    }
    std::string_view keyBytes() const
    {
        return { static_cast<const char*>(key.get_data()), key.get_size() };
    }
};

bool BelongsTo(const Record& record, const std::string& prefix)
{
    const std::string_view key = record.keyBytes();
    return key.size() == prefix.size() + 8 && key.substr(0, prefix.size()) == prefix;
}

ChapterHistory::Version Decode(uint64_t number, const Dbt& value, bool withText)
{
    ChapterHistory::Version version;
    version.number = number;
    const auto* bytes = static_cast<const char*>(value.get_data());
    const std::size_t size = value.get_size();
    if (size < kValueHeader) {
        version.damaged = true;
        return version;
    }
    uint32_t flags = 0;
    std::memcpy(&version.time, bytes, 8);
    std::memcpy(&flags, bytes + 8, 4);
    version.removed = (flags & kRemovedFlag) != 0;
    if (withText)
        version.text.assign(bytes + kValueHeader, size - kValueHeader);
    return version;
}

// Reads the version stored under key, its header alone or with its text. A record whose
// overflow chain is not whole is never read: the library would copy whatever its broken links
// name (uninitialised memory, other records), so the version is only marked damaged. 0, or the
// library's error (DB_NOTFOUND when there is no such version).
int ReadVersion(
    Db* db, DbTxn* txn, const std::string& key, bool withText, ChapterHistory::Version& version)
{
    version = ChapterHistory::Version();
    version.number = NumberOf(key.data(), key.size());
    if (!Tovask::DbOpenCheck::OverflowSound(db, txn, key)) {
        version.damaged = true;
        return 0;
    }
    Dbt dbKey(const_cast<char*>(key.data()), static_cast<u_int32_t>(key.size()));
    Dbt value;
    value.set_flags(DB_DBT_MALLOC | (withText ? 0 : DB_DBT_PARTIAL));
    value.set_doff(0);
    value.set_dlen(kValueHeader);
    const int result = db->get(txn, &dbKey, &value, 0);
    std::unique_ptr<void, void (*)(void*)> owned(value.get_data(), std::free);
    if (result == 0)
        version = Decode(version.number, value, withText);
    return result;
}

// Walks the keys of the chapter's records in number order, reading none of their values;
// visit returns false to stop. 0, or the first error of the cursor.
template <typename Visit> int ForEachKey(Dbc* cursor, const std::string& prefix, Visit visit)
{
    Record record;
    std::string start = prefix;
    record.key.set_data(start.data());
    record.key.set_size(static_cast<u_int32_t>(start.size()));
    // Nothing of the value: a record's overflow chain is checked before anything reads it.
    record.value.set_flags(DB_DBT_PARTIAL | DB_DBT_MALLOC);
    record.value.set_doff(0);
    record.value.set_dlen(0);
    int result = cursor->get(&record.key, &record.value, DB_SET_RANGE);
    // The search key is ours; only what the cursor returns is its memory.
    if (record.key.get_data() == start.data())
        record.key.set_data(nullptr);
    while (result == 0 && BelongsTo(record, prefix)) {
        if (!visit(std::string(record.keyBytes())))
            return 0;
        record.release();
        result = cursor->get(&record.key, &record.value, DB_NEXT);
    }
    return result == DB_NOTFOUND || result == 0 ? 0 : result;
}

} // namespace

ChapterHistory::ChapterHistory(std::string storyPath, bool readOnly)
    : m_path(PathOf(storyPath))
    , m_limit(ConfiguredLimit())
    , m_readOnly(readOnly)
{
}

int ChapterHistory::ConfiguredLimit()
{
    return static_cast<int>(Settings::historyVersions.Value());
}

int ChapterHistory::Keep(std::string_view key, std::string_view text, bool removed)
{
    return KeepAll({ { std::string(key), std::string(text), removed } });
}

namespace {

// Adds text as the chapter's next version and drops the oldest ordinary ones beyond limit, in
// txn. 0, or the library's error.
int AddVersion(Db* db, DbTxn* txn, Dbc* cursor, const ChapterHistory::Entry& entry, int limit,
    uint64_t& number)
{
    const std::string prefix = ChapterPrefix(entry.key);
    std::vector<std::pair<uint64_t, bool>> existing;
    uint64_t last = 0;
    int read = 0;
    const int walked = ForEachKey(cursor, prefix, [&](const std::string& recordKey) {
        ChapterHistory::Version version;
        read = ReadVersion(db, txn, recordKey, false, version);
        last = version.number;
        // A damaged version is never counted, and never pruned: deleting it would free the
        // pages its broken chain names.
        if (read == 0 && !version.damaged)
            existing.emplace_back(version.number, version.removed);
        return read == 0;
    });
    if (walked != 0)
        return walked;
    if (read != 0)
        return EIO;

    number = last + 1;
    std::string value(kValueHeader, '\0');
    const int64_t now = static_cast<int64_t>(std::time(nullptr));
    const uint32_t flags = entry.removed ? kRemovedFlag : 0;
    std::memcpy(value.data(), &now, 8);
    std::memcpy(value.data() + 8, &flags, 4);
    value.append(entry.text);
    const std::string recordKey = RecordKey(prefix, number);
    Dbt dbKey(const_cast<char*>(recordKey.data()), static_cast<u_int32_t>(recordKey.size()));
    Dbt dbValue(value.data(), static_cast<u_int32_t>(value.size()));
    if (const int result = db->put(txn, &dbKey, &dbValue, DB_NOOVERWRITE))
        return result;
    if (!entry.removed)
        existing.emplace_back(number, false);

    // The oldest ordinary versions beyond the limit go; removed chapters' texts stay.
    int ordinary = 0;
    for (const auto& version : existing)
        ordinary += version.second ? 0 : 1;
    for (const auto& version : existing) {
        if (ordinary <= limit)
            break;
        if (version.second)
            continue;
        const std::string oldKey = RecordKey(prefix, version.first);
        Dbt dbOld(const_cast<char*>(oldKey.data()), static_cast<u_int32_t>(oldKey.size()));
        if (const int result = db->del(txn, &dbOld, 0))
            return result;
        --ordinary;
    }
    return 0;
}

} // namespace

int ChapterHistory::KeepAll(const std::vector<Entry>& entries, std::vector<Kept>* kept)
{
    if (kept)
        kept->clear();
    if (m_readOnly)
        return -1;
    if (entries.empty())
        return 0;
    HistoryFile file(m_path, true);
    if (!file.ok())
        return -1;
    // A version logs its text; a version pushed out logs its text as undo.
    uint64_t bytes = 0;
    for (const Entry& entry : entries)
        bytes += entry.text.size() + kValueHeader + 512;
    std::string refusal;
    if (Tovask::DiskRoom::Reserve(m_path, bytes, 2 * bytes + (1u << 20), refusal) != 0)
        return -1;
    const bool wasWhole = !file.needsCheckpoint();
    std::vector<Kept> added;
    int result = 0;
    {
        Tovask::DbTransaction txn(file.env());
        {
            Tovask::DbCursor cursor(file.db(), txn.get());
            if (!cursor.get())
                return -1;
            for (const Entry& entry : entries) {
                uint64_t number = 0;
                result = AddVersion(file.db(), txn.get(), cursor.get(), entry, m_limit, number);
                if (result != 0)
                    break;
                added.push_back({ entry.key, number });
            }
            if (result == 0)
                result = cursor.close();
        }
        if (result == 0 && txn.Commit() != 0)
            result = EIO;
        if (result != 0) {
            txn.Abort();
            // As for the story: nothing more reaches the file after a failed write.
            file.abandon(wasWhole);
            return -1;
        }
    }
    if (kept)
        *kept = std::move(added);
    if (!file.env())
        return file.db()->sync(0) == 0 ? 0 : -1;
    // As for the story file: the folder that lists the journal's log files must reach the disk,
    // and a checkpoint (which writes and syncs the file's pages) is due only once some log has
    // piled up, not after every version.
    const char* home = nullptr;
    if (file.env()->get_home(&home) == 0 && home)
        Tovask::Folder::Sync(home);
    Tovask::DbEnvironment::DropCachedLog(file.env());
    file.env()->txn_checkpoint(kCheckpointLogKilobytes, 0, 0);
    return 0;
}

int ChapterHistory::Forget(const std::vector<Kept>& kept)
{
    if (kept.empty())
        return 0;
    HistoryFile file(m_path, false);
    if (!file.ok())
        return -1;
    Tovask::DbTransaction txn(file.env());
    for (const Kept& version : kept) {
        const std::string recordKey = RecordKey(ChapterPrefix(version.key), version.number);
        Dbt dbKey(const_cast<char*>(recordKey.data()), static_cast<u_int32_t>(recordKey.size()));
        const int result = file.db()->del(txn.get(), &dbKey, 0);
        if (result != 0 && result != DB_NOTFOUND)
            return -1;
    }
    return txn.Commit() == 0 ? 0 : -1;
}

int ChapterHistory::List(std::string_view key, std::vector<Version>& versions, bool texts)
{
    versions.clear();
    HistoryFile file(m_path, false, m_readOnly);
    if (file.missing())
        return 0;
    if (!file.ok())
        return -1;
    Tovask::DbTransaction txn(file.env());
    Tovask::DbCursor cursor(file.db(), txn.get());
    if (!cursor.get())
        return -1;
    int read = 0;
    const int walked
        = ForEachKey(cursor.get(), ChapterPrefix(key), [&](const std::string& recordKey) {
              versions.emplace_back();
              read = ReadVersion(file.db(), txn.get(), recordKey, texts, versions.back());
              return read == 0;
          });
    cursor.close();
    txn.Commit();
    return walked == 0 && read == 0 ? 0 : -1;
}

int ChapterHistory::Get(std::string_view key, uint64_t number, Version& version)
{
    version = Version();
    HistoryFile file(m_path, false, m_readOnly);
    if (!file.ok())
        return -1;
    Tovask::DbTransaction txn(file.env());
    const int result
        = ReadVersion(file.db(), txn.get(), RecordKey(ChapterPrefix(key), number), true, version);
    txn.Commit();
    if (result != 0)
        return -1;
    if (version.damaged) {
        version.text.clear();
        return kDamaged;
    }
    return 0;
}

int ChapterHistory::SaveChapterText(
    CStory& story, std::string_view key, std::string_view text, bool* historyKept)
{
    return SaveChapterTexts(
        story, { { std::string(key), std::string(text) } }, false, nullptr, historyKept);
}

int ChapterHistory::SaveChapterTexts(CStory& story, const std::vector<CStory::ChapterText>& texts,
    bool withBlock, const std::function<bool()>& stop, bool* historyKept)
{
    if (historyKept)
        *historyKept = true;
    if (story.Path().empty())
        return -1;
    std::vector<Entry> entries;
    std::string old;
    for (const CStory::ChapterText& entry : texts)
        if (story.LoadChapterText(entry.key, old) == 0 && !old.empty() && old != entry.text)
            entries.push_back({ entry.key, old, false });
    ChapterHistory history(story.Path());
    std::vector<Kept> separate;
    // The versions commit with the texts they were replaced by, in the story's transaction.
    // A history that has an environment of its own (opened so earlier in the process) keeps
    // them in a transaction of its own first, taken back when the texts are not stored.
    const auto keep = [&](DbEnv* env, DbTxn* txn, Db*, std::string& refusal) -> int {
        if (entries.empty())
            return 0;
        HistoryFile file(history.m_path, true);
        if (!file.ok() || !env || file.env() != env) {
            const bool kept = history.KeepAll(entries, &separate) == 0;
            if (historyKept)
                *historyKept = kept;
            return 0;
        }
        uint64_t bytes = 0;
        for (const Entry& entry : entries)
            bytes += entry.text.size() + kValueHeader + 512;
        if (Tovask::DiskRoom::Reserve(history.m_path, bytes, 2 * bytes, refusal) != 0)
            return -1;
        Tovask::DbCursor cursor(file.db(), txn);
        if (!cursor.get())
            return EIO;
        for (const Entry& entry : entries) {
            uint64_t number = 0;
            if (const int result
                = AddVersion(file.db(), txn, cursor.get(), entry, history.m_limit, number))
                return result;
        }
        return cursor.close();
    };
    if (story.SaveChapterTexts(texts, withBlock, stop, keep) == 0)
        return 0;
    history.Forget(separate);
    return -1;
}

int ChapterHistory::Restore(CStory& story, std::string_view key, uint64_t number)
{
    ChapterHistory history(story.Path());
    Version version;
    if (story.Path().empty())
        return -1;
    const int got = history.Get(key, number, version);
    if (got != 0)
        return got;
    if (SaveChapterText(story, key, version.text) != 0)
        return -1;
    StoryData& data = story.Data();
    const std::string_view stored = Text64::Cut(key);
    for (int i = 0; i < data.partCount; ++i)
        for (int j = 0; j < data.parts[i].chapterCount; ++j)
            if (data.parts[i].chapters[j].key.view() == stored)
                data.parts[i].chapters[j].hasText = 1;
    return 0;
}

int ChapterHistory::KeepRemoved(CStory& story, std::string_view key)
{
    std::string text;
    if (story.Path().empty() || story.LoadChapterText(key, text) != 0 || text.empty())
        return 0;
    ChapterHistory history(story.Path());
    return history.Keep(key, text, true);
}

int ChapterHistory::CloseFile(const std::string& storyPath)
{
    HistoryFile file(PathOf(storyPath), false);
    return file.close() == 0 ? 0 : -1;
}

std::string ChapterHistory::WriteFailureReason(const std::string& storyPath)
{
    const std::string path = PathOf(storyPath);
    struct stat info { };
    if (::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode))
        return "那里是一个文件夹";
    if (::access(path.c_str(), F_OK) == 0 && ::access(path.c_str(), W_OK) != 0)
        return "文件不可写入";
    const std::string::size_type slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    if (::access(folder.c_str(), W_OK) != 0)
        return "所在的文件夹不可写入";
    const uint64_t free = Tovask::DiskRoom::FreeBytes(path);
    if (free < Tovask::DiskRoom::kLogFileBytes + (4u << 20))
        return "磁盘空间不足（只剩 " + Tovask::DiskRoom::Megabytes(free) + "）";
    return "文件无法打开或已损坏，或者磁盘已满";
}
