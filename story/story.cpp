#include "story/story.h"

#include <algorithm>
#include <cstring>
#include <future>
#include <new>
#include <set>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

#include <db_cxx.h>
#include <xxhash.h>

#include "framework/dbcircuit.h"
#include "framework/dbcursor.h"
#include "framework/dbenvironment.h"
#include "framework/dbopencheck.h"
#include "framework/dbopenstatus.h"
#include "framework/dbtransaction.h"
#include "framework/devicemanager.h"
#include "framework/diskroom.h"
#include "story/chapterlimit.h"
#include "story/chapteroverview.h"
#include "story/gbkcodec.h"
#include "story/storymodel.h"

namespace {

constexpr std::size_t kHugePage = std::size_t(2) << 20;
// The block's mapping: whole huge pages, so that its first touch costs a few faults, not 5,000.
constexpr std::size_t kBlockMapping = (sizeof(StoryData) + kHugePage - 1) / kHugePage * kHugePage;

// A zero-filled block. Reading or copying a 20 MB block into fresh memory takes a page fault
// for every 4 KB touched, which costs more than the copy itself: the block lies on huge pages
// where the kernel offers them. Null when there is no memory for it.
StoryData* MapBlock()
{
    const std::size_t mapped = kBlockMapping + kHugePage;
    void* raw = ::mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED)
        return nullptr;
    // Keep only a run aligned to a huge page.
    const auto begin = reinterpret_cast<std::uintptr_t>(raw);
    const std::uintptr_t aligned = (begin + kHugePage - 1) / kHugePage * kHugePage;
    if (aligned > begin)
        ::munmap(raw, aligned - begin);
    const std::uintptr_t end = begin + mapped;
    if (end > aligned + kBlockMapping)
        ::munmap(reinterpret_cast<void*>(aligned + kBlockMapping), end - aligned - kBlockMapping);
    void* block = reinterpret_cast<void*>(aligned);
    ::madvise(block, kBlockMapping, MADV_HUGEPAGE);
    return static_cast<StoryData*>(block);
}

StoryData* NewBlock()
{
    StoryData* block = MapBlock();
    if (!block)
        throw std::bad_alloc();
    return block;
}

} // namespace

void CStory::FreeBlock::operator()(StoryData* block) const
{
    if (block)
        ::munmap(block, kBlockMapping);
}

CStory::CStory()
    : m_data(NewBlock())
{
    std::memset(&m_header, 0, sizeof m_header);
}

CStory::~CStory() = default;

void CStory::Clear()
{
    SetPath(std::string());
    std::memset(m_data.get(), 0, sizeof(StoryData));
}

void CStory::SetPath(const std::string& path)
{
    if (path != m_path) {
        m_savedKnown = false;
        m_readOnly = false;
    }
    m_path = path;
}

int CStory::Fault(StoryError::Fault fault, const std::string& message)
{
    m_error.fault = fault;
    m_error.message = message;
    return -1;
}

namespace {

// A circuit of the database device for one story file, with its handles; released on every path.
class StoryFile {
public:
    explicit StoryFile(const std::string& path, bool readOnly = false,
        std::function<bool(Db&)> acceptUpgrade = nullptr)
    {
        int err = 0;
        m_status.acceptUpgrade = std::move(acceptUpgrade);
        m_circuit.reset(Tovask::DeviceManagerHolder::Instance().CreateCircuit(
            Tovask::kDbDevicePath, path, readOnly ? 1 : 0, &m_status, &err));
        m_db = dynamic_cast<Tovask::DbCircuit*>(m_circuit.get());
    }

    bool ok() const { return m_db && m_db->m_pDb; }
    Db* db() const { return m_db->m_pDb; }
    DbEnv* env() const { return m_db->m_pEnv; }
    Tovask::DbCircuit* circuit() const { return m_db; }
    const Tovask::DbOpenStatus& status() const { return m_status; }

private:
    Tovask::DbOpenStatus m_status;
    std::unique_ptr<Tovask::CircuitInterface> m_circuit;
    Tovask::DbCircuit* m_db = nullptr;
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

int SyncJournal(const StoryFile& file)
{
    return Tovask::DbEnvironment::AfterCommit(file.env()) == 0 ? 0 : -1;
}

bool FileExists(const std::string& path)
{
    struct stat info;
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The length of the record under key; 0 when there is none.
std::size_t RecordLength(Dbc* cursor, std::string_view key)
{
    Dbt dbKey = KeyOf(key);
    Dbt probe;
    probe.set_flags(DB_DBT_USERMEM);
    probe.set_ulen(0);
    const int result = cursor->get(&dbKey, &probe, DB_SET);
    return result == DB_BUFFER_SMALL || result == 0 ? probe.get_size() : 0;
}

bool IsStoryHeader(const StoryDbHeader& header)
{
    return std::memcmp(header.identity, CStory::kIdentity, std::strlen(CStory::kIdentity) + 1) == 0
        && std::memcmp(header.version, CStory::kVersion, std::strlen(CStory::kVersion) + 1) == 0;
}

// An upgraded copy of an old file replaces the file only when it holds a story.
bool HoldsStory(Db& db)
{
    Dbc* raw = nullptr;
    if (db.cursor(nullptr, &raw, 0) != 0)
        return false;
    StoryDbHeader header;
    std::size_t length = 0;
    bool story = GetRecord(raw, CStory::kHeaderKey, &header, sizeof header, true, length) == 0
        && length == sizeof header && IsStoryHeader(header);
    story = story && RecordLength(raw, CStory::kBlockKey) == sizeof(StoryData);
    raw->close();
    return story;
}

// forWriting: a file or folder that is missing makes a save fail; it does not make the story
// missing.
StoryError::Fault FaultOf(const Tovask::DbOpenStatus& status, bool forWriting = false)
{
    switch (status.reason) {
    case Tovask::DbOpenStatus::Missing:
        return forWriting ? StoryError::WriteFailed : StoryError::Missing;
    case Tovask::DbOpenStatus::CannotCreate:
        return StoryError::ReadOnly;
    case Tovask::DbOpenStatus::InUse:
        return StoryError::InUse;
    case Tovask::DbOpenStatus::NotADatabase:
        return StoryError::NotAStory;
    case Tovask::DbOpenStatus::Damaged:
        return StoryError::Damaged;
    case Tovask::DbOpenStatus::UnsafeName:
        return StoryError::Unsafe;
    case Tovask::DbOpenStatus::DiskFull:
        return StoryError::DiskFull;
    default:
        return StoryError::WriteFailed;
    }
}

const char* const kNotAStory = "不是有效的故事文件";

// The log of a put holds the pages it frees and the pages it writes; the file grows only where
// the new record is longer than the old one, whose freed pages the new one reuses. A margin per
// record covers its leaf and overflow page headers, one per step the log's own records.
struct Room {
    std::uint64_t growth = 0;
    std::uint64_t log = 0;
    Room& operator+=(const Room& other)
    {
        growth += other.growth;
        log += other.log;
        return *this;
    }
};

Room RoomForPut(std::size_t oldBytes, std::size_t newBytes)
{
    constexpr std::uint64_t kPages = 16u << 10;
    const std::uint64_t grown = newBytes > oldBytes ? newBytes - oldBytes : 0;
    return { grown + kPages, static_cast<std::uint64_t>(oldBytes) + newBytes + kPages };
}

} // namespace

int CStory::CheckRoom(std::uint64_t growth, std::uint64_t logBytes)
{
    std::string message;
    if (Tovask::DiskRoom::Reserve(m_path, growth, logBytes + (2u << 20), message) == 0)
        return 0;
    return Fault(StoryError::DiskFull, message);
}

namespace {

// Hashing 20 MB is bound by memory bandwidth, of which one core gets only part: four quarters
// hashed at once keep a save with nothing changed under a millisecond.
std::array<std::array<std::uint64_t, 2>, 4> DigestOf(const StoryData& block)
{
    constexpr std::size_t kSlices = 4;
    constexpr std::size_t kSlice = sizeof(StoryData) / kSlices;
    const char* bytes = reinterpret_cast<const char*>(&block);
    auto digest = [bytes](std::size_t begin, std::size_t end) {
        const XXH128_hash_t hash = XXH3_128bits(bytes + begin, end - begin);
        return std::array<std::uint64_t, 2> { hash.low64, hash.high64 };
    };
    std::future<std::array<std::uint64_t, 2>> others[kSlices - 1];
    for (std::size_t i = 1; i < kSlices; ++i)
        others[i - 1] = std::async(std::launch::async, digest, i * kSlice,
            i + 1 == kSlices ? sizeof(StoryData) : (i + 1) * kSlice);
    std::array<std::array<std::uint64_t, 2>, 4> result;
    result[0] = digest(0, kSlice);
    for (std::size_t i = 1; i < kSlices; ++i)
        result[i] = others[i - 1].get();
    return result;
}

} // namespace

bool CStory::BlockChanged() const
{
    return !m_savedKnown || DigestOf(*m_data) != m_savedDigest;
}

void CStory::KeepAsSaved()
{
    m_savedDigest = DigestOf(*m_data);
    m_savedKnown = true;
}

int CStory::LoadStory(const std::string& path, OpenMode mode)
{
    // The block is zero-filled on failure; on success every byte of it is read.
    SetPath(std::string());
    m_error = StoryError();
    if (Load(path, mode) == 0)
        return 0;
    Clear();
    return -1;
}

int CStory::Load(const std::string& path, OpenMode mode)
{
    // The database device would create a missing file; opening never should. A pipe or a
    // device would be read for ever, or written to: only a plain file is a story.
    struct stat info;
    if (path.empty() || ::stat(path.c_str(), &info) != 0)
        return Fault(StoryError::Missing, "无法打开数据库，可能数据库文件不存在");
    if (S_ISDIR(info.st_mode))
        return Fault(StoryError::NotAStory, "这是文件夹，不是作品文件");
    if (!S_ISREG(info.st_mode))
        return Fault(StoryError::NotAStory, "不是普通文件（可能是管道或设备），不能当作作品打开");
    StoryFile file(path, mode == OpenMode::ReadOnly, HoldsStory);
    m_waited = file.status().waited;
    if (!file.ok()) {
        const Tovask::DbOpenStatus& status = file.status();
        return Fault(FaultOf(status),
            status.reason == Tovask::DbOpenStatus::NotADatabase
                ? std::string(kNotAStory) + "（" + status.detail + "）"
                : status.detail);
    }
    Tovask::DbTransaction txn(file.env());
    Tovask::DbCursor cursor(file.db(), txn.get());
    if (!cursor.get())
        return Fault(StoryError::Damaged, "文件已损坏（无法读取）");

    StoryDbHeader header;
    std::size_t length = 0;
    const int headerRead
        = GetRecord(cursor.get(), kHeaderKey, &header, sizeof header, true, length);
    if (headerRead == DB_NOTFOUND || (headerRead == 0 && length < sizeof header)
        || (headerRead == 0 && !IsStoryHeader(header))) {
        return Fault(StoryError::NotAStory, kNotAStory);
    }
    if (headerRead != 0)
        return Fault(StoryError::Damaged, "文件已损坏（无法读取故事的文件头）");
    // A broken page chain would make the library read past its pages: never hand it over.
    if (!Tovask::DbOpenCheck::OverflowSound(file.db(), txn.get(), kBlockKey))
        return Fault(StoryError::Damaged, "文件已损坏（故事内容的溢出页链不完整）");
    const int blockRead
        = GetRecord(cursor.get(), kBlockKey, m_data.get(), sizeof(StoryData), false, length);
    cursor.close();
    txn.Commit();
    // A block of another length, or one whose counts exceed its arrays, is not a story.
    if (blockRead != 0 || length != sizeof(StoryData) || !StoryModel::CountsValid(*m_data)) {
        if (blockRead != 0 && blockRead != DB_NOTFOUND && blockRead != DB_BUFFER_SMALL)
            return Fault(StoryError::Damaged, "文件已损坏（无法读取故事的内容）");
        return Fault(StoryError::NotAStory, kNotAStory);
    }
    m_header = header;
    m_path = path;
    m_readOnly = file.status().readOnly;
    if (mode == OpenMode::ReadWrite)
        KeepAsSaved();
    return 0;
}

namespace {

bool MarkedAsHavingText(const StoryData& data, std::string_view recordKey)
{
    for (int i = 0; i < data.partCount; ++i)
        for (int j = 0; j < data.parts[i].chapterCount; ++j) {
            const StoryChapter& chapter = data.parts[i].chapters[j];
            if (chapter.hasText == 1 && ChapterRecordKey(chapter.key.view()) == recordKey)
                return true;
        }
    return false;
}

// After a failed write the transaction is aborted and the file closed without writing more, so
// that it stays the last successful save, and a journal that only held the failed save goes.
int FailedWrite(StoryFile& file, Tovask::DbTransaction& txn, bool wasWhole, int result,
    const std::string& path, StoryError& error)
{
    txn.Abort();
    file.circuit()->Abandon(wasWhole);
    error.fault = result == ENOSPC ? StoryError::DiskFull : StoryError::WriteFailed;
    error.message = std::string(result == ENOSPC ? "磁盘空间不足：" : "保存失败：")
        + DbEnv::strerror(result) + "。" + path + " 仍是上一次成功保存的内容";
    return -1;
}

std::string NotWholeMessage(const std::string& path)
{
    return "已保存到日志文件夹 " + Tovask::DbEnvironment::HomeOf(path)
        + "，但还没能写入故事文件本身（磁盘空间不足？）：请保留这个文件夹，下次打开时会自动完成";
}

// Makes a commit durable: the folder of the journal synced and, unless the caller does it later,
// the file itself brought up to the commit.
int Committed(StoryFile& file, bool checkpoint, const std::string& path, StoryError& error)
{
    error.fault = StoryError::None;
    if (!file.env()) {
        if (file.db()->sync(0) == 0)
            return 0;
        error = { StoryError::WriteFailed, "保存失败：无法写入磁盘" };
        return -1;
    }
    if (SyncJournal(file) != 0) {
        error = { StoryError::WriteFailed, "保存失败：无法写入日志文件夹" };
        return -1;
    }
    if (checkpoint && file.circuit()->Checkpoint() != 0) {
        error = { StoryError::NotWhole, NotWholeMessage(path) };
        return -1;
    }
    return 0;
}

} // namespace

int CStory::SaveStory(const AskFileName& ask)
{
    m_error = StoryError();
    bool asked = false;
    if (m_path.empty() && !m_data->title.empty()) {
        std::string chosen;
        const std::string suggested = GbkCodec::toUtf8(m_data->title.view()) + ".db";
        if (!ask || !ask(suggested, chosen) || chosen.empty())
            return -1;
        SetPath(WithDbExtension(chosen));
        asked = true;
    }
    if (m_path.empty())
        return -1;
    // Nothing changed since the file was read or last saved: nothing to write.
    if (!asked && !BlockChanged())
        return 0;
    if (m_readOnly)
        return Fault(StoryError::ReadOnly, "只读：" + m_path + " 只能读取，请另存为其他文件");
    // A new file is not even made when the disk cannot take its first save.
    const bool existed = FileExists(m_path);
    const Room first = RoomForPut(0, sizeof(StoryData));
    if (!existed && CheckRoom(first.growth, first.log) != 0) {
        if (asked)
            SetPath(std::string());
        return -1;
    }
    StoryFile file(m_path);
    if (!file.ok()) {
        // A file just chosen that cannot be made is forgotten, so that the next save asks again
        // instead of failing on it every time.
        if (asked)
            SetPath(std::string());
        return Fault(FaultOf(file.status(), true), file.status().detail);
    }
    if (file.status().readOnly) {
        m_readOnly = true;
        return Fault(StoryError::ReadOnly, "只读：" + m_path + " 只能读取，请另存为其他文件");
    }

    std::memset(&m_header, 0, sizeof m_header);
    std::memcpy(m_header.identity, kIdentity, std::strlen(kIdentity) + 1);
    std::memcpy(m_header.version, kVersion, std::strlen(kVersion) + 1);

    // Header and block commit together: a save cut short leaves the story before it.
    const bool wasWhole = !file.circuit()->NeedsCheckpoint();
    Tovask::DbTransaction txn(file.env());
    // A file made for this save and never saved to holds nothing: it goes with the failure.
    auto failed = [&](int result) {
        FailedWrite(file, txn, wasWhole, result, m_path, m_error);
        if (!existed) {
            ::unlink(m_path.c_str());
            if (asked)
                SetPath(std::string());
        }
        return -1;
    };
    {
        // Saving to a file the user chose replaces what it held: a story written there before
        // would otherwise lend its chapter texts to chapters of this one that share their keys.
        u_int32_t removed = 0;
        int result = 0;
        if (asked && (result = file.db()->truncate(txn.get(), &removed, 0)) != 0)
            return failed(result);
        Tovask::DbCursor cursor(file.db(), txn.get());
        if (!cursor.get())
            return failed(EIO);
        const std::size_t oldBytes = asked ? 0 : RecordLength(cursor.get(), kBlockKey);
        const Room room = RoomForPut(oldBytes, sizeof(StoryData));
        if (CheckRoom(room.growth, room.log) != 0)
            return -1;
        if ((result = PutRecord(
                 file.db(), txn.get(), cursor.get(), kHeaderKey, &m_header, sizeof m_header))
                != 0
            || (result = PutRecord(
                    file.db(), txn.get(), cursor.get(), kBlockKey, m_data.get(), sizeof(StoryData)))
                != 0
            || (result = cursor.close()) != 0) {
            cursor.close();
            return failed(result);
        }
    }
    if (txn.Commit() != 0)
        return failed(EIO);
    KeepAsSaved();
    return Committed(file, m_checkpointAfterSave, m_path, m_error);
}

int CStory::LoadChapterText(std::string_view key, std::string& text)
{
    text.clear();
    bool found = false;
    const int result = ReadChapterTexts({ key }, [&](std::size_t, std::string& read, bool stored) {
        text = std::move(read);
        found = stored;
        return true;
    });
    // No record: an empty chapter, not a failure (LastError says None).
    return result == 0 && found ? 0 : -1;
}

int CStory::ReadChapterTexts(const std::vector<std::string_view>& keys, const TextVisit& visit)
{
    m_error = StoryError();
    if (m_path.empty()) {
        std::string none;
        for (std::size_t i = 0; i < keys.size() && visit(i, none, false); ++i)
            none.clear();
        return 0;
    }
    auto file = std::make_unique<StoryFile>(m_path, m_readOnly);
    // A disk without room for a journal still lets the texts be read (to save them elsewhere):
    // read-only, and closed again, so that a later save opens the file for writing.
    bool reopen = false;
    if (!file->ok() && file->status().reason == Tovask::DbOpenStatus::DiskFull) {
        file = std::make_unique<StoryFile>(m_path, true);
        reopen = true;
    }
    if (!file->ok())
        return Fault(FaultOf(file->status()), file->status().detail);
    int result = 0;
    {
        Tovask::DbTransaction txn(file->env());
        Tovask::DbCursor cursor(file->db(), txn.get());
        if (!cursor.get())
            return Fault(StoryError::Damaged, "文件已损坏（无法读取）");
        std::string text;
        for (std::size_t i = 0; i < keys.size(); ++i) {
            result = ReadWithCursor(file->db(), txn.get(), cursor.get(), keys[i], text);
            if (result == DB_RUNRECOVERY) {
                // A damaged page may leave the library unable to go on with this handle: the
                // next operation opens the file afresh.
                cursor.close();
                txn.Abort();
                file->circuit()->Abandon(!file->circuit()->NeedsCheckpoint());
                return -1;
            }
            if (result < 0)
                return -1;
            if (!visit(i, text, result == 0))
                break;
        }
        cursor.close();
        txn.Commit();
    }
    if (reopen)
        file->circuit()->CloseFile();
    return 0;
}

int CStory::ReadWithCursor(Db* db, DbTxn* txn, Dbc* cursor, std::string_view key, std::string& text)
{
    text.clear();
    // The length first, from the record's leaf: a record beyond the limit is never read.
    const std::size_t length = RecordLength(cursor, ChapterRecordKey(key));
    if (length > ChapterLimit::Bytes())
        return Fault(StoryError::Damaged,
            "章节“" + GbkCodec::toUtf8(ChapterRecordKey(key)) + "”的正文有 "
                + std::to_string(length) + " 字节，超过了 " + ChapterLimit::Text()
                + " 的上限，视为已损坏，没有读取");
    if (!Tovask::DbOpenCheck::OverflowSound(db, txn, ChapterRecordKey(key)))
        return Fault(StoryError::Damaged,
            "章节“" + GbkCodec::toUtf8(ChapterRecordKey(key)) + "”的正文已损坏，无法读取（"
                + "溢出页链不完整）");
    Dbt dbKey = KeyOf(ChapterRecordKey(key));
    // Straight into the text, whose length the leaf told: no buffer of the library's to copy.
    text.resize(length);
    Dbt value;
    value.set_data(text.data());
    value.set_ulen(static_cast<u_int32_t>(length));
    value.set_flags(DB_DBT_USERMEM);
    const int result = cursor->get(&dbKey, &value, DB_SET);
    if (result != 0 || value.get_size() != length)
        text.clear();
    // A chapter that the block says has a text has a record: one that cannot be found (its key
    // damaged on its page, the record lost) is damage, never an empty chapter.
    if (result == DB_NOTFOUND && MarkedAsHavingText(*m_data, ChapterRecordKey(key)))
        return Fault(StoryError::Damaged,
            "章节“" + GbkCodec::toUtf8(ChapterRecordKey(key))
                + "”的正文已损坏：故事说它有正文，但文件里找不到它的记录");
    if (result == DB_NOTFOUND)
        return 1;
    if (result == DB_RUNRECOVERY) {
        Fault(StoryError::Damaged,
            "章节“" + GbkCodec::toUtf8(ChapterRecordKey(key)) + "”的正文已损坏，无法读取（"
                + DbEnv::strerror(result) + "）");
        return DB_RUNRECOVERY;
    }
    if (result != 0)
        return Fault(StoryError::Damaged,
            "章节“" + GbkCodec::toUtf8(ChapterRecordKey(key)) + "”的正文已损坏，无法读取（"
                + DbEnv::strerror(result) + "）");
    return 0;
}

int CStory::SaveChapterText(std::string_view key, std::string_view text)
{
    return SaveChapterTexts({ { std::string(key), std::string(text) } });
}

int CStory::SaveChapterTexts(const std::vector<ChapterText>& texts, bool withBlock,
    const std::function<bool()>& stop, const AlsoInTransaction& also)
{
    m_error = StoryError();
    if (m_path.empty())
        return -1;
    if (m_readOnly)
        return Fault(StoryError::ReadOnly, "只读：" + m_path + " 只能读取，请另存为其他文件");
    StoryFile file(m_path);
    if (!file.ok())
        return Fault(FaultOf(file.status(), true), file.status().detail);
    if (file.status().readOnly) {
        m_readOnly = true;
        return Fault(StoryError::ReadOnly, "只读：" + m_path + " 只能读取，请另存为其他文件");
    }
    for (const ChapterText& entry : texts)
        if (entry.text.size() > ChapterLimit::Bytes())
            return Fault(StoryError::WriteFailed,
                "章节“" + GbkCodec::toUtf8(ChapterRecordKey(entry.key)) + "”的正文有 "
                    + std::to_string(entry.text.size()) + " 字节，超过了 " + ChapterLimit::Text()
                    + " 的上限，没有保存");
    // The chapters stored under these keys are marked in the same transaction as the texts.
    std::set<std::string_view> keys;
    for (const ChapterText& entry : texts)
        keys.insert(ChapterRecordKey(entry.key));
    std::vector<StoryChapter*> unmarked;
    for (int i = 0; i < m_data->partCount; ++i)
        for (int j = 0; j < m_data->parts[i].chapterCount; ++j) {
            StoryChapter& chapter = m_data->parts[i].chapters[j];
            if (chapter.hasText != 1 && keys.count(ChapterRecordKey(chapter.key.view())) != 0)
                unmarked.push_back(&chapter);
        }
    auto unmark = [&unmarked]() {
        for (StoryChapter* chapter : unmarked)
            chapter->hasText = 0;
    };
    for (StoryChapter* chapter : unmarked)
        chapter->hasText = 1;
    const bool writeBlock = !unmarked.empty() || (withBlock && BlockChanged());

    const bool wasWhole = !file.circuit()->NeedsCheckpoint();
    Tovask::DbTransaction txn(file.env());
    {
        Tovask::DbCursor cursor(file.db(), txn.get());
        if (!cursor.get()) {
            unmark();
            return FailedWrite(file, txn, wasWhole, EIO, m_path, m_error);
        }
        Room room;
        for (const ChapterText& entry : texts)
            room += RoomForPut(
                RecordLength(cursor.get(), ChapterRecordKey(entry.key)), entry.text.size());
        if (writeBlock)
            room += RoomForPut(sizeof(StoryData), sizeof(StoryData));
        if (CheckRoom(room.growth, room.log) != 0) {
            unmark();
            return -1;
        }
        int result = 0;
        if (also) {
            std::string refusal;
            result = also(file.env(), txn.get(), file.db(), refusal);
            if (result == -1) {
                cursor.close();
                txn.Abort();
                unmark();
                return Fault(refusal.rfind("磁盘空间不足", 0) == 0 ? StoryError::DiskFull
                                                                   : StoryError::WriteFailed,
                    refusal);
            }
        }
        for (std::size_t n = 0; result == 0 && n < texts.size(); ++n) {
            if (stop && stop()) {
                result = ECANCELED;
                break;
            }
            result = PutRecord(file.db(), txn.get(), cursor.get(), ChapterRecordKey(texts[n].key),
                texts[n].text.data(), texts[n].text.size());
        }
        if (result == 0 && writeBlock)
            result = PutRecord(
                file.db(), txn.get(), cursor.get(), kBlockKey, m_data.get(), sizeof(StoryData));
        if (result == 0 && stop && stop())
            result = ECANCELED;
        if (result == 0)
            result = cursor.close();
        if (result == ECANCELED) {
            cursor.close();
            txn.Abort();
            unmark();
            return Fault(StoryError::Interrupted, "已中断：" + m_path + " 没有改动");
        }
        if (result != 0) {
            cursor.close();
            unmark();
            return FailedWrite(file, txn, wasWhole, result, m_path, m_error);
        }
    }
    if (txn.Commit() != 0) {
        unmark();
        return FailedWrite(file, txn, wasWhole, EIO, m_path, m_error);
    }
    if (writeBlock)
        KeepAsSaved();
    return Committed(file, m_checkpointAfterSave, m_path, m_error);
}

int CStory::MakeFileWhole(const std::string& path)
{
    StoryFile file(path);
    if (!file.ok())
        return -1;
    return file.circuit()->Checkpoint() == 0 ? 0 : -1;
}

bool CStory::NeedsMakeFileWhole(const std::string& path)
{
    StoryFile file(path);
    return file.ok() && file.circuit()->NeedsCheckpoint();
}

int CStory::CloseFile()
{
    m_error = StoryError();
    if (m_path.empty())
        return 0;
    StoryFile file(m_path, m_readOnly);
    if (!file.ok())
        return 0;
    if (file.circuit()->CloseFile() != 0)
        return Fault(StoryError::NotWhole, NotWholeMessage(m_path));
    return 0;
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
