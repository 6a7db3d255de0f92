#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "story/storydata.h"
#include "story/storyresult.h"

class Db;
class DbEnv;
class DbTxn;
class Dbc;

// Why the last file operation of a CStory failed. message is UTF-8, for the user.
struct StoryError {
    enum Fault {
        None,
        Missing, // no such file
        NotAStory, // not a story file ("不是有效的故事文件")
        Damaged, // the file, or one chapter's record, cannot be read: never shown as empty
        InUse, // another program has the story open
        ReadOnly, // the file, its folder or its disk cannot be written ("只读")
        DiskFull, // no room left on the disk ("磁盘空间不足"): the file is the last save
        WriteFailed, // a save failed: the file holds the last successful save
        NotWhole, // saved in the journal, but the file alone does not hold it yet
        Unsafe, // a link or a foreign file where the story's own files go
        Interrupted, // stopped on request before anything was stored
    };
    Fault fault = None;
    std::string message;
};

// The open story: the path of its file, the file header and the StoryData block. The file
// operations reach the file through a circuit of "/device/system/db"; the framework must have been
// initialised (MyFramework Init) before they are called.
//
// Saving writes only what changed: the block when it differs from the last one loaded or saved,
// a chapter text with its chapter's hasText flag in one transaction. By default a save returns
// once the file alone holds it (a checkpoint follows the commit); with
// SetCheckpointAfterSave(false) it returns at the commit, and MakeFileWhole (on any thread) does
// the rest.
class CStory {
public:
    enum class OpenMode { ReadWrite, ReadOnly };

    // Asks where to save a story that has no file yet. suggestedName is the title followed by
    // ".db" (UTF-8). Return false when the user cancels; otherwise set path (UTF-8 file path).
    using AskFileName = std::function<bool(const std::string& suggestedName, std::string& path)>;

    static constexpr const char* kHeaderKey = "story db info";
    static constexpr const char* kBlockKey = "main story info";
    static constexpr const char* kIdentity = "Velmora penvar";
    static constexpr const char* kVersion = "1.0";

    CStory(); // empty path, zero-filled block
    virtual ~CStory();
    CStory(const CStory&) = delete;
    CStory& operator=(const CStory&) = delete;

    const std::string& Path() const { return m_path; }
    // A new path: the next save writes the whole block there.
    void SetPath(const std::string& path);
    const StoryDbHeader& Header() const { return m_header; }
    StoryData& Data() { return *m_data; }
    const StoryData& Data() const { return *m_data; }
    // Empty path and a zero-filled block.
    void Clear();

    // Reads header and block from the file at path. 0 on success; -1 otherwise (a missing file,
    // which is never created, a file that cannot be opened, no or a wrong header, no block, one
    // of the wrong length or with counts beyond its arrays), leaving the path empty and the block
    // zero-filled; LastError says why. ReadOnly never writes to the file (no journal, no
    // checkpoint); ReadWrite opens a file the user may only read, or one on read-only media,
    // read-only too: IsReadOnly tells.
    int LoadStory(const std::string& path, OpenMode mode = OpenMode::ReadWrite);
    // Writes header and block in one transaction, so that an interrupted save leaves the old or
    // the new story; nothing is written when it fails, and nothing at all when the block is the
    // one last loaded or saved. A read-only story is not saved (ReadOnly); a save that would not
    // fit on the disk is refused before it starts (DiskFull). A story without a path asks for one
    // through ask (when the title is not empty; a null ask counts as cancelled); a chosen file
    // that cannot be opened or created is not kept, so the next save asks again, and a chosen
    // file that exists loses every record it held (old chapter texts included) in the same
    // transaction. 0 on success, -1 otherwise.
    int SaveStory(const AskFileName& ask = nullptr);
    // The text stored under key (its first 62 bytes, even when they end in half a character).
    // 0 and the text when a record exists; -1 and an empty text otherwise (also without a path).
    // A record that exists but cannot be read, or none for a chapter whose hasText is 1, is -1
    // with LastError().fault Damaged, never an empty text.
    int LoadChapterText(std::string_view key, std::string& text);
    // The texts of keys in their order, each handed to visit with its index (stored false, and
    // the text empty, where no record exists) until visit returns false. All are read through
    // one opening of the file and one transaction, so that a walk over a thousand chapters is
    // one read, not a thousand; writers of the file meanwhile wait for it to end. 0, or -1 with
    // LastError at the first text that cannot be read (as LoadChapterText says).
    using TextVisit = std::function<bool(std::size_t index, std::string& text, bool stored)>;
    int ReadChapterTexts(const std::vector<std::string_view>& keys, const TextVisit& visit);
    // Stores text under key (its first 62 bytes) and sets hasText of the chapters with that key,
    // in one transaction: the block is written with it only when a flag changed. 0 on success;
    // -1 otherwise, with the file and the flags as they were.
    int SaveChapterText(std::string_view key, std::string_view text);
    struct ChapterText {
        std::string key;
        std::string text;
    };
    // Stores every text as SaveChapterText does, all in one transaction with the block (written
    // when a hasText flag changed, or with withBlock when it differs from the saved one): a step
    // over many chapters stores all of them or none. stop, asked between the records, ends the
    // step before its commit (Interrupted). 0 or -1, with the file and the flags as they were.
    // also, when given, writes what must commit with the texts (a chapter history's versions,
    // an import's chapters) in txn, a transaction of the story's environment env (null without
    // one), the story file being db: 0, -1 refused before it wrote anything (refusal says why),
    // else the library's error.
    using AlsoInTransaction
        = std::function<int(DbEnv* env, DbTxn* txn, Db* db, std::string& refusal)>;
    int SaveChapterTexts(const std::vector<ChapterText>& texts, bool withBlock = false,
        const std::function<bool()>& stop = nullptr, const AlsoInTransaction& also = nullptr);

    // True when the story was opened read-only (asked for, or the file cannot be written).
    bool IsReadOnly() const { return m_readOnly; }
    // After LoadStory: true when it had to wait for another program that was saving the story.
    bool Waited() const { return m_waited; }
    // fault None after an operation that succeeded, and after a LoadChapterText that found no
    // record (an empty chapter, not a failure).
    const StoryError& LastError() const { return m_error; }

    // With false, saves return at the commit (the journal holds them) and the file alone holds
    // them only after MakeFileWhole. Default true.
    void SetCheckpointAfterSave(bool after) { m_checkpointAfterSave = after; }
    // LoadChapterText as one result: the text (empty when no record exists or the story has no
    // path), or the reason it cannot be read.
    StoryResult<std::string> ReadChapterText(std::string_view key)
    {
        std::string text;
        if (LoadChapterText(key, text) != 0 && m_error.fault != StoryError::None)
            return m_error;
        return text;
    }
    // Writes the committed saves of the story file at path into the file, so that the file alone
    // (a copy, a backup) is the last save. May run on a worker thread while saves go on. 0 or -1.
    static int MakeFileWhole(const std::string& path);
    // True while a commit to the file at path has not reached the file itself.
    static bool NeedsMakeFileWhole(const std::string& path);
    // Closes the story's file: checkpoints it, removes its journal and leaves a plain file. 0,
    // or -1 (LastError) when that failed; the journal then stays for the next opening.
    int CloseFile();

    // The chapter overview text (GBK, "\r\n" line ends). 0 when a chapter has that key; -1 and an
    // empty text otherwise.
    int BuildChapterOverview(std::string_view key, std::string& text) const;

    static void FormatSpan(const DayTime& start, const DayTime& end, SpanText& target)
    {
        target.Format(start, end);
    }
    static void ParseSpan(const SpanText& span, DayTime& start, DayTime& end)
    {
        span.Parse(start, end);
    }
    static bool SpansIntersect(
        const DayTime& as, const DayTime& ae, const DayTime& bs, const DayTime& be)
    {
        return SpanText::Intersect(as, ae, bs, be);
    }

    // Index of the first record in use whose name equals name byte for byte, else -1.
    int FindEventByName(std::string_view name) const;
    int FindRoleByName(std::string_view name) const;
    int FindGroupByName(std::string_view name) const;
    int FindSpaceByName(std::string_view name) const;

    // The file name a chosen save path becomes: unchanged when the first ".db" of its lower-cased
    // form ends it, else with ".db" appended.
    static std::string WithDbExtension(const std::string& path);

private:
    int Fault(StoryError::Fault fault, const std::string& message);
    // Reads key's text through cursor, of txn in db: 0, 1 when no record exists (an empty text),
    // -1 (LastError Damaged), or DB_RUNRECOVERY when the handle must be given up (LastError set).
    int ReadWithCursor(Db* db, DbTxn* txn, Dbc* cursor, std::string_view key, std::string& text);
    // Makes sure the disk of the story can take a write that grows the file by growth and logs
    // logBytes, and allocates the growth. 0 or -1 (DiskFull).
    int CheckRoom(std::uint64_t growth, std::uint64_t logBytes);
    bool BlockChanged() const;

    int Load(const std::string& path, OpenMode mode);
    void KeepAsSaved();

    // Blocks are zero-filled mappings on huge pages (see story.cpp).
    struct FreeBlock {
        void operator()(StoryData* block) const;
    };
    using Block = std::unique_ptr<StoryData, FreeBlock>;

    std::string m_path;
    StoryDbHeader m_header;
    Block m_data;
    // A 128-bit digest of each quarter of the block as the file holds it (after the last load
    // or save) while m_savedKnown; unknown for a story opened read-only on request. A digest in
    // place of a copy spares 20 MB, and hashing costs no more than comparing with the copy.
    using BlockDigest = std::array<std::array<std::uint64_t, 2>, 4>;
    BlockDigest m_savedDigest {};
    bool m_savedKnown = false;
    bool m_readOnly = false;
    bool m_waited = false;
    bool m_checkpointAfterSave = true;
    StoryError m_error;
};
