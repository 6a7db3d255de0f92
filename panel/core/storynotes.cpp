/*
 * Keeps a story's cards and chapter outlines as key and value records in a Berkeley DB file of
 * their own. Each operation opens a NotesFile and does its reading or writing in one transaction;
 * reads go through Get and All, writes through Apply. An empty value stands for no record: writing
 * one deletes the key, and reading a missing key gives one. The int results are 0 for success, a
 * missing record included, and -1 for failure.
 */
#include "panel/core/storynotes.h"

#include <cstdlib>
#include <cstring>
#include <memory>

#include <db_cxx.h>
#include <sys/stat.h>

#include "framework/dbcircuit.h"
#include "framework/dbcursor.h"
#include "framework/dbenvironment.h"
#include "framework/dbtransaction.h"
#include "framework/devicemanager.h"
#include "framework/folder.h"
#include "story/text64.h"

namespace {

// Record keys: "card", NUL, the kind's letter, NUL, the name; "outline", NUL, the chapter key
// (its stored form, at most 62 bytes). Outline values: the status as 4 little-endian bytes, the
// synopsis length as 4, the synopsis, then the note.
constexpr std::size_t kOutlineHeader = 8;
// Notes are small: a checkpoint once some log has piled up, as for the history.
constexpr u_int32_t kCheckpointLogKilobytes = 16 * 1024;

// Indexed by the status number that outline records store, so reordering these words would change
// the meaning of records already written.
const char* const kStatusWords[] = { "草稿", "修改", "定稿", "已发布" };

// Ends up in one of three states: missing, ok, or neither when opening failed. Callers must see
// ok() before using db() or env(), which follow m_db unchecked.
class NotesFile {
public:
    NotesFile(const std::string& path, bool create, bool readOnly)
    {
        struct stat info;
        // Without create, a missing file is told apart from a failed opening, so that reading a
        // story without notes is no error and leaves no file behind.
        if (!create && ::stat(path.c_str(), &info) != 0) {
            m_missing = true;
            return;
        }
        int err = 0;
        m_circuit.reset(Tovask::DeviceManagerHolder::Instance().CreateCircuit(
            Tovask::kDbDevicePath, path, readOnly ? 1 : 0, nullptr, &err));
        // The cast gives null for a failed opening as well as for another kind of circuit, and
        // ok() covers both. m_circuit stays the owner; m_db only borrows.
        m_db = dynamic_cast<Tovask::DbCircuit*>(m_circuit.get());
    }

    bool missing() const { return m_missing; }
    bool ok() const { return m_db && m_db->m_pDb; }
    int close() { return m_db ? m_db->CloseFile() : 0; }
    Db* db() const { return m_db->m_pDb; }
    DbEnv* env() const { return m_db->m_pEnv; }

private:
    std::unique_ptr<Tovask::CircuitInterface> m_circuit;
    Tovask::DbCircuit* m_db = nullptr;
    bool m_missing = false;
};

// The Dbt points at the string's own bytes without copying, so the string must outlive the
// database call. The cast is there because Dbt takes a non-const pointer.
Dbt Bytes(const std::string& bytes)
{
    return Dbt(const_cast<char*>(bytes.data()), static_cast<u_int32_t>(bytes.size()));
}

// Copies out a buffer the database allocated under DB_DBT_MALLOC and frees it, even if the copy
// throws. Call it once per filled Dbt, since the Dbt keeps its stale pointer afterwards.
std::string Owned(Dbt& dbt)
{
    std::unique_ptr<void, void (*)(void*)> owned(dbt.get_data(), std::free);
    return std::string(static_cast<const char*>(dbt.get_data()), dbt.get_size());
}

} // namespace

StoryNotes::StoryNotes(std::string storyPath, bool readOnly)
    : m_path(PathOf(storyPath))
    , m_readOnly(readOnly)
{
}

// The letter lands at byte 5 and the name starts at byte 7. PruneCards reads keys by these
// positions, so the layout must change in both places together.
std::string StoryNotes::CardKey(Kind kind, std::string_view name)
{
    std::string key("card");
    // The NUL is pushed separately because a string built from a literal would end before it.
    key.push_back('\0');
    key.push_back(static_cast<char>(kind));
    key.push_back('\0');
    key.append(Text64::Cut(name));
    return key;
}

std::string StoryNotes::OutlineKey(std::string_view chapterKey)
{
    std::string key("outline");
    key.push_back('\0');
    key.append(Text64::Cut(chapterKey));
    return key;
}

// Status 1, synopsis "ab" and note "c" give 11 bytes: 1 and 2 as four bytes each, then "abc". The
// note needs no length of its own, as it runs to the end.
std::string StoryNotes::OutlineValue(const Outline& outline)
{
    std::string value(kOutlineHeader, '\0');
    const int32_t status = outline.status;
    const uint32_t length = static_cast<uint32_t>(outline.synopsis.size());
    std::memcpy(value.data(), &status, 4);
    std::memcpy(value.data() + 4, &length, 4);
    return value + outline.synopsis + outline.note;
}

// The outline is reset first, so a rejected value leaves a default one and not a half-filled one.
bool StoryNotes::ParseOutline(std::string_view value, Outline& outline)
{
    outline = Outline();
    if (value.size() < kOutlineHeader)
        return false;
    int32_t status = 0;
    uint32_t length = 0;
    std::memcpy(&status, value.data(), 4);
    std::memcpy(&length, value.data() + 4, 4);
    // The subtraction cannot wrap, as shorter values were refused above. In an 11-byte value a
    // length of 2 passes and leaves one byte of note, while a length of 4 exceeds the 3 bytes
    // present.
    if (status < 0 || status >= kStatusCount || length > value.size() - kOutlineHeader)
        return false;
    outline.status = static_cast<Status>(status);
    outline.synopsis.assign(value.substr(kOutlineHeader, length));
    outline.note.assign(value.substr(kOutlineHeader + length));
    return true;
}

// A status out of range gets the first word instead of an index outside the table.
const char* StoryNotes::StatusWord(Status status)
{
    return status >= 0 && status < kStatusCount ? kStatusWords[status] : kStatusWords[0];
}

// When no word matches exactly, status keeps the caller's value.
bool StoryNotes::ParseStatus(std::string_view utf8, Status& status)
{
    for (int i = 0; i < kStatusCount; ++i) {
        if (utf8 == kStatusWords[i]) {
            status = static_cast<Status>(i);
            return true;
        }
    }
    return false;
}

// A missing file or key gives 0 with value empty, so callers cannot tell absent from empty.
int StoryNotes::Get(const std::string& key, std::string& value)
{
    value.clear();
    NotesFile file(m_path, false, m_readOnly);
    if (file.missing())
        return 0;
    if (!file.ok())
        return -1;
    // Declared after file, so the transaction is destroyed before the handles it uses.
    Tovask::DbTransaction txn(file.env());
    Dbt dbKey = Bytes(key);
    Dbt dbValue;
    dbValue.set_flags(DB_DBT_MALLOC);
    const int result = file.db()->get(txn.get(), &dbKey, &dbValue, 0);
    if (result == DB_NOTFOUND)
        return txn.Commit() == 0 ? 0 : -1;
    if (result != 0)
        return -1;
    value = Owned(dbValue);
    // value is already filled when the commit fails, so it counts only if the result is 0.
    return txn.Commit() == 0 ? 0 : -1;
}

int StoryNotes::Card(Kind kind, std::string_view name, std::string& text)
{
    return Get(CardKey(kind, name), text);
}

// An empty text removes the card, because Apply deletes on an empty value.
int StoryNotes::SetCard(Kind kind, std::string_view name, std::string_view text)
{
    return Apply({ { CardKey(kind, name), std::string(text) } });
}

// An empty value means no outline and gives the default one with 0; a value that does not parse
// gives -1.
int StoryNotes::GetOutline(std::string_view chapterKey, Outline& outline)
{
    outline = Outline();
    std::string value;
    if (Get(OutlineKey(chapterKey), value) != 0)
        return -1;
    if (!value.empty() && !ParseOutline(value, outline))
        return -1;
    return 0;
}

int StoryNotes::SetOutline(std::string_view chapterKey, const Outline& outline)
{
    return Apply({ { OutlineKey(chapterKey), outline.empty() ? "" : OutlineValue(outline) } });
}

// On -1 records may hold the part read so far.
int StoryNotes::All(std::vector<Record>& records)
{
    records.clear();
    NotesFile file(m_path, false, m_readOnly);
    if (file.missing())
        return 0;
    if (!file.ok())
        return -1;
    Tovask::DbTransaction txn(file.env());
    Tovask::DbCursor cursor(file.db(), txn.get());
    if (!cursor.get())
        return -1;
    int result = 0;
    for (;;) {
        Dbt key, value;
        key.set_flags(DB_DBT_MALLOC);
        value.set_flags(DB_DBT_MALLOC);
        // On a fresh cursor DB_NEXT starts at the first record; past the last it returns
        // DB_NOTFOUND, the one result that means a complete walk.
        result = cursor.get()->get(&key, &value, DB_NEXT);
        if (result != 0)
            break;
        Record record;
        record.key = Owned(key);
        record.value = Owned(value);
        records.push_back(std::move(record));
    }
    // The cursor is closed before the commit, as Berkeley DB requires of cursors opened in a
    // transaction.
    if (cursor.close() != 0 || result != DB_NOTFOUND)
        return -1;
    return txn.Commit() == 0 ? 0 : -1;
}

// The changes share one transaction, and a failing one returns before the commit. A read-only
// object gives -1 even for an empty list; otherwise an empty list returns before the file would be
// created.
int StoryNotes::Apply(const std::vector<Record>& changes)
{
    if (m_readOnly)
        return -1;
    if (changes.empty())
        return 0;
    NotesFile file(m_path, true, false);
    if (!file.ok())
        return -1;
    {
        Tovask::DbTransaction txn(file.env());
        for (const Record& change : changes) {
            Dbt key = Bytes(change.key);
            int result = 0;
            if (change.value.empty()) {
                result = file.db()->del(txn.get(), &key, 0);
                // Deleting a key that is not there already has the wanted outcome.
                if (result == DB_NOTFOUND)
                    result = 0;
            } else {
                Dbt value = Bytes(change.value);
                result = file.db()->put(txn.get(), &key, &value, 0);
            }
            if (result != 0)
                return -1;
        }
        if (txn.Commit() != 0)
            return -1;
    }
    // Without an environment there is no log to checkpoint, so the database itself is flushed, and
    // here a failure does count.
    if (!file.env())
        return file.db()->sync(0) == 0 ? 0 : -1;
    const char* home = nullptr;
    if (file.env()->get_home(&home) == 0 && home)
        Tovask::Folder::Sync(home);
    Tovask::DbEnvironment::DropCachedLog(file.env());
    // With 0 minutes given, only the log size decides: 16 * 1024 KB, or 16 MB. The commit has
    // already succeeded, so the result of this step does not change the answer.
    file.env()->txn_checkpoint(kCheckpointLogKilobytes, 0, 0);
    return 0;
}

namespace {

template <typename Records> bool Holds(const Records* records, int count, std::string_view name)
{
    for (int i = 0; i < count; ++i)
        if (records[i].name.is(name))
            return true;
    return false;
}

bool RecordExists(const StoryData& data, char kind, std::string_view name)
{
    switch (static_cast<StoryNotes::Kind>(kind)) {
    case StoryNotes::Kind::Place:
        return Holds(data.spaces, data.spaceCount, name);
    case StoryNotes::Kind::Person:
        return Holds(data.roles, data.roleCount, name);
    case StoryNotes::Kind::Group:
        return Holds(data.groups, data.groupCount, name);
    case StoryNotes::Kind::Event:
        return Holds(data.events, data.eventCount, name);
    }
    // A letter that is none of the known kinds counts as existing, so that PruneCards keeps cards
    // it cannot judge.
    return true;
}

} // namespace

// Deletes cards whose record is no longer in data and leaves outlines alone. The names are
// gathered first and removed in a single Apply, after the reading transaction of All has ended.
int StoryNotes::PruneCards(const StoryData& data)
{
    std::vector<Record> records;
    if (All(records) != 0)
        return -1;
    const std::string prefix = std::string("card") + '\0';
    std::vector<Record> gone;
    for (const Record& record : records) {
        // At least 7 bytes are needed to read byte 5 and cut at 7; with exactly 7 the name is
        // empty, which substr still allows.
        if (record.key.compare(0, prefix.size(), prefix) != 0 || record.key.size() < 7)
            continue;
        if (!RecordExists(data, record.key[5], std::string_view(record.key).substr(7)))
            gone.push_back({ record.key, std::string() });
    }
    return Apply(gone);
}

// Does not create a missing file. One that is missing or did not open has nothing to close and
// gives 0.
int StoryNotes::CloseFile(const std::string& storyPath)
{
    NotesFile file(PathOf(storyPath), false, false);
    return file.close() == 0 ? 0 : -1;
}
