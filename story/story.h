#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "story/storydata.h"

// Why the last file operation of a CStory failed. message is UTF-8, for the user.
struct StoryError {
    enum Fault {
        None,
        Missing, // no such file
        NotAStory, // not a story file ("不是有效的故事文件")
        Damaged, // the file, or one chapter's record, cannot be read: never shown as empty
        InUse, // another program has the story open
        ReadOnly, // the file, its folder or its disk cannot be written
        DiskFull, // no room left on the disk ("磁盘空间不足")
        WriteFailed, // a save failed: the file holds the last successful save
        NotWhole, // saved in the journal, but the file alone does not hold it yet
        Unsafe, // a link or a foreign file where the story's own files go
    };
    Fault fault = None;
    std::string message;
};

// The open story: the path of its file, the file header and the StoryData block. The file
// operations reach the file through a circuit of "/device/system/db"; the framework must have been
// initialised (MyFramework Init) before they are called.
class CStory {
public:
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
    void SetPath(const std::string& path) { m_path = path; }
    const StoryDbHeader& Header() const { return m_header; }
    StoryData& Data() { return *m_data; }
    const StoryData& Data() const { return *m_data; }
    // Empty path and a zero-filled block.
    void Clear();

    // Reads header and block from the file at path. 0 on success; -1 otherwise (a missing file,
    // which is never created, a file that cannot be opened, no or a wrong header, no block, one
    // of the wrong length or with counts beyond its arrays), leaving the path empty and the block
    // zero-filled.
    int LoadStory(const std::string& path);
    // Writes header and block in one transaction, so that an interrupted save leaves the old or
    // the new story; nothing is written when it fails. A story without a path asks for one
    // through ask (when the title is not empty; a null ask counts as cancelled); a chosen file
    // that cannot be opened or created is not kept, so the next save asks again, and a chosen
    // file that exists loses every record it held (old chapter texts included) in the same
    // transaction. 0 on success, -1 otherwise.
    int SaveStory(const AskFileName& ask = nullptr);
    // The text stored under key (its first 62 bytes, even when they end in half a character).
    // 0 and the text when a record exists; -1 and an empty text otherwise (also without a path).
    int LoadChapterText(std::string_view key, std::string& text);
    // Stores text under key (its first 62 bytes) in its own transaction. 0 on success; -1
    // otherwise. The caller sets the chapter's hasText.
    int SaveChapterText(std::string_view key, std::string_view text);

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

    // fault None after an operation that succeeded, and after a LoadChapterText that found no
    // record (an empty chapter, not a failure).
    const StoryError& LastError() const { return m_error; }

private:
    int Fault(StoryError::Fault fault, const std::string& message);
    // The fault of a failed open or write of file, from the errno or Berkeley DB code why (-1:
    // not a story) and the file or folder where it arose.
    int Fail(int why, const std::string& where, const std::string& file);

    StoryError m_error;
    std::string m_path;
    StoryDbHeader m_header;
    std::unique_ptr<StoryData> m_data;
};
