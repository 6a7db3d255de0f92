/*
 * Judges from raw bytes whether a Berkeley DB B-tree file, its journal folder and its overflow
 * chains are fit for the library to use. CheckFile works on a plain descriptor: it reads the meta
 * page, fills the facts and, for a current file in native byte order that awaits no recovery, ends
 * in CheckRoot. OverflowSound works on an open database instead, going from the root to one leaf
 * through the library's page cache and scanning the leaf pages when that path breaks. Reader can
 * swap bytes for data read from disk, whereas Native16 and Native32 take cached pages as they are.
 */
#include "framework/dbopencheck.h"

#include <algorithm>
#include <cstring>
#include <sstream>
#include <vector>

#include <db_cxx.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Tovask {

namespace {

// Page types and item types of the B-tree file format.
constexpr std::uint8_t kInternalPage = 3;
constexpr std::uint8_t kLeafPage = 5;
constexpr std::uint8_t kMetaPage = 9;
constexpr std::uint8_t kOverflowPage = 7;
// Compared only after masking an item's type byte with 0x7f, because the top bit marks a deleted
// item. It shares the value 3 with kInternalPage, which is a page type.
constexpr std::uint8_t kOverflowItem = 3;
// The index of 16-bit item offsets starts right after these bytes. The header fields used here are
// the page's own number at 8, the next page at 16, the item count at 20, an overflow page's data
// length at 22 and the page type at 25.
constexpr std::size_t kPageHeaderBytes = 26;
constexpr std::uint32_t kOldestUpgradable = 6;
// Just enough to reach the root page number, the last meta field read, at bytes 88 to 91.
constexpr std::size_t kMetaBytes = 92;

// Offsets are not checked against the buffer, so callers must prove that offset plus width fits
// first. The buffer is held by reference and must outlive the Reader.
class Reader {
public:
    Reader(const std::vector<unsigned char>& bytes, bool swapped)
        : m_bytes(bytes)
        , m_swapped(swapped)
    {
    }
    std::uint32_t u32(std::size_t offset) const
    {
        std::uint32_t value = 0;
        // Copied rather than cast, since item offsets need not be aligned.
        std::memcpy(&value, &m_bytes[offset], 4);
        return m_swapped ? __builtin_bswap32(value) : value;
    }
    std::uint16_t u16(std::size_t offset) const
    {
        std::uint16_t value = 0;
        std::memcpy(&value, &m_bytes[offset], 2);
        return m_swapped ? __builtin_bswap16(value) : value;
    }
    std::uint8_t u8(std::size_t offset) const { return m_bytes[offset]; }

private:
    const std::vector<unsigned char>& m_bytes;
    bool m_swapped;
};

bool ReadAt(int fd, std::vector<unsigned char>& bytes, off_t offset)
{
    // A short read fails like an error, so after true the whole buffer holds file data.
    return ::pread(fd, bytes.data(), bytes.size(), offset) == static_cast<ssize_t>(bytes.size());
}

// Returns 1 so that a check can record its reason and leave in one statement.
int Refuse(DbOpenStatus& status, DbOpenStatus::Reason reason, const std::string& detail)
{
    status.reason = reason;
    status.detail = detail;
    return 1;
}

int Damaged(DbOpenStatus& status, const std::string& what)
{
    return Refuse(status, DbOpenStatus::Damaged, "文件已损坏（" + what + "）");
}

// The root page's items must stay inside the page and name pages inside the file.
int CheckRoot(int fd, const DbFileFacts& facts, std::uint32_t root, DbOpenStatus& status)
{
    std::vector<unsigned char> page(facts.pageSize);
    // The product is formed in off_t: page 1048576 of 4096 bytes lies at 4 GiB, which would wrap
    // to 0 in 32 bits.
    if (!ReadAt(fd, page, static_cast<off_t>(root) * facts.pageSize))
        return Damaged(status, "root page cannot be read");
    const Reader at(page, false);
    const std::uint8_t type = at.u8(25);
    if (at.u32(8) != root || (type != kLeafPage && type != kInternalPage))
        return Damaged(status, "root page is not a B-tree page");
    const std::uint16_t entries = at.u16(20);
    // Keeps the index reads below inside the buffer. A 512-byte page has room for 243 offsets: 26
    // + 243 * 2 = 512.
    if (kPageHeaderBytes + entries * 2u > facts.pageSize)
        return Damaged(status, "root page holds too many items");
    for (std::uint16_t i = 0; i < entries; ++i) {
        const std::uint16_t offset = at.u16(kPageHeaderBytes + i * 2u);
        // An item starts with a 2-byte length and a type byte, so these three must fit before
        // either is read. In a 512-byte page 509 is the last offset accepted.
        if (offset < kPageHeaderBytes || offset + 3u > facts.pageSize)
            return Damaged(status, "root page item outside the page");
        // Internal items name a child page and overflow items on a leaf name the first page of a
        // chain; both keep that number 4 bytes in. Other leaf items carry their data inline after
        // the three bytes.
        const bool pointsToPage
            = type == kInternalPage || (at.u8(offset + 2) & 0x7f) == kOverflowItem;
        if (!pointsToPage) {
            if (offset + 3u + at.u16(offset) > facts.pageSize)
                return Damaged(status, "root page item outside the page");
            continue;
        }
        if (offset + 12u > facts.pageSize)
            return Damaged(status, "root page item outside the page");
        const std::uint32_t target = at.u32(offset + 4);
        // Page 0 is the meta page, so it can be neither a child nor part of a chain.
        if (target == 0 || target > facts.lastPage)
            return Damaged(status, "root page names a page beyond the file");
    }
    return 0;
}

// A page of db held from its cache while in scope; data() is null when it cannot be had.
class CachedPage {
public:
    CachedPage(DbMpoolFile* file, DbTxn* txn, db_pgno_t pgno)
        : m_file(file)
    {
        // A successful get pins the page in the cache until put; the destructor pairs the two on
        // every way out of the scope.
        if (m_file->get(&pgno, txn, 0, &m_page) != 0)
            m_page = nullptr;
    }
    ~CachedPage()
    {
        if (m_page)
            m_file->put(m_page, DB_PRIORITY_UNCHANGED, 0);
    }
    // A copy would put the same pinned page back twice.
    CachedPage(const CachedPage&) = delete;
    CachedPage& operator=(const CachedPage&) = delete;
    const unsigned char* data() const { return static_cast<const unsigned char*>(m_page); }

private:
    DbMpoolFile* m_file;
    void* m_page = nullptr;
};

// Pages in the cache are in this machine's byte order.
std::uint32_t Native32(const unsigned char* at)
{
    std::uint32_t value = 0;
    std::memcpy(&value, at, 4);
    return value;
}

std::uint16_t Native16(const unsigned char* at)
{
    std::uint16_t value = 0;
    std::memcpy(&value, at, 2);
    return value;
}

// Follows the next-page links from first and accepts the chain only if its lengths add up to
// total. A first of 0 is an empty chain, sound only for a total of 0.
bool ChainSound(DbMpoolFile* file, DbTxn* txn, std::uint32_t pageSize, db_pgno_t last,
    db_pgno_t first, std::uint32_t total)
{
    // Wider than total, so that a long chain cannot wrap round to a matching sum.
    std::uint64_t sum = 0;
    db_pgno_t pgno = first;
    for (db_pgno_t walked = 0; pgno != 0; ++walked) {
        // A chain without a cycle visits each of pages 1 to last at most once. With last 3, the
        // chain 2, 3, 2, 3 is stopped when walked reaches 3.
        if (pgno > last || walked >= last)
            return false;
        // Declared inside the loop so that each page is unpinned before the next is fetched,
        // however long the chain.
        const CachedPage page(file, txn, pgno);
        const unsigned char* bytes = page.data();
        if (!bytes || bytes[25] != kOverflowPage || Native32(bytes + 8) != pgno)
            return false;
        const std::uint16_t length = Native16(bytes + 22);
        if (length > pageSize - kPageHeaderBytes)
            return false;
        sum += length;
        pgno = Native32(bytes + 16);
    }
    return sum == total;
}

// False when a pair on the leaf page has key as its key and an unsound overflow chain as data.
bool LeafSound(DbMpoolFile* file, DbTxn* txn, std::uint32_t pageSize, db_pgno_t last,
    const unsigned char* bytes, std::string_view key)
{
    const std::uint16_t entries = Native16(bytes + 20);
    if (kPageHeaderBytes + entries * 2u > pageSize)
        return true; // not a page of the tree: the library does not reach it
    // Keys sit at even indexes with their data right after, and an odd item at the end is ignored.
    // The bound above caps entries at 32755 for 64 KB pages, so the 16-bit i cannot wrap.
    for (std::uint16_t i = 0; i + 1 < entries; i += 2) {
        const std::uint16_t keyAt = Native16(bytes + kPageHeaderBytes + i * 2u);
        const std::uint16_t dataAt = Native16(bytes + kPageHeaderBytes + (i + 1) * 2u);
        if (keyAt < kPageHeaderBytes || keyAt + 3u > pageSize || dataAt < kPageHeaderBytes
            || dataAt + 3u > pageSize)
            continue;
        // The length is compared and bounded before memcmp, which therefore never reads past the
        // page.
        const std::uint16_t keyLength = Native16(bytes + keyAt);
        if ((bytes[keyAt + 2] & 0x7f) == kOverflowItem || keyLength != key.size()
            || keyAt + 3u + keyLength > pageSize
            || std::memcmp(bytes + keyAt + 3, key.data(), key.size()) != 0)
            continue;
        if ((bytes[dataAt + 2] & 0x7f) != kOverflowItem)
            continue;
        // An overflow item is 12 bytes long, with the chain's first page at 4 and the total length
        // at 8. A sound chain does not end the loop, because a key may have several pairs.
        if (dataAt + 12u > pageSize
            || !ChainSound(file, txn, pageSize, last, Native32(bytes + dataAt + 4),
                Native32(bytes + dataAt + 8)))
            return false;
    }
    return true;
}

// The library's default order of keys: bytes, then the shorter first.
int CompareKeys(const unsigned char* stored, std::size_t length, std::string_view key)
{
    // Only the common length is compared here. For "ab" against "abc" those two bytes are equal,
    // and the shorter stored key then gives -1.
    const int bytes = std::memcmp(stored, key.data(), std::min(length, key.size()));
    if (bytes != 0)
        return bytes;
    return length < key.size() ? -1 : length > key.size() ? 1 : 0;
}

// The child of an internal page whose keys may hold key; 0 when the page is not plainly sound
// or a separator is itself on overflow pages.
db_pgno_t ChildFor(
    const unsigned char* bytes, std::uint32_t pageSize, db_pgno_t last, std::string_view key)
{
    const std::uint16_t entries = Native16(bytes + 20);
    // Every 0 returned here ends the descent in OverflowSound and sends it to the scan of all
    // leaves.
    if (entries == 0 || kPageHeaderBytes + entries * 2u > pageSize)
        return 0;
    db_pgno_t child = 0;
    // Keeps the child of the last separator that is not above key. With separators "g" and "p"
    // after the first item and key "k", "g" moves on to the second child and "p" stops the loop
    // there.
    for (std::uint16_t i = 0; i < entries; ++i) {
        const std::uint16_t at = Native16(bytes + kPageHeaderBytes + i * 2u);
        if (at < kPageHeaderBytes || at + 12u > pageSize)
            return 0;
        const std::uint16_t length = Native16(bytes + at);
        // An internal item has 12 fixed bytes before its key, unlike the 3 of a leaf item.
        if ((bytes[at + 2] & 0x7f) == kOverflowItem || at + 12u + length > pageSize)
            return 0;
        // The first separator stands for every key below the second.
        if (i > 0 && CompareKeys(bytes + at + 12, length, key) > 0)
            break;
        child = Native32(bytes + at + 4);
    }
    return child <= last ? child : 0;
}

} // namespace

bool DbOpenCheck::OverflowSound(Db* db, DbTxn* txn, std::string_view key)
{
    DbMpoolFile* file = db->get_mpf();
    std::uint32_t pageSize = 0;
    db_pgno_t last = 0;
    // ChainSound subtracts the header from the page size in unsigned arithmetic, so a page no
    // larger than the header must be turned away here.
    if (!file || db->get_pagesize(&pageSize) != 0 || file->get_last_pgno(&last) != 0
        || pageSize <= kPageHeaderBytes)
        return false;
    // Down the tree to the one leaf that may hold key.
    db_pgno_t pgno = 0;
    {
        // If the meta page cannot be had, pgno stays 0, the descent is skipped and the leaf scan
        // decides. The block unpins the page before the walk starts.
        const CachedPage meta(file, txn, 0);
        if (meta.data())
            pgno = Native32(meta.data() + 88);
    }
    // The depth limit ends a loop of internal pages that lead back to one another.
    for (int depth = 0; pgno != 0 && pgno <= last && depth < 64; ++depth) {
        const CachedPage page(file, txn, pgno);
        const unsigned char* bytes = page.data();
        if (!bytes || Native32(bytes + 8) != pgno)
            break;
        if (bytes[25] == kLeafPage)
            return LeafSound(file, txn, pageSize, last, bytes, key);
        if (bytes[25] != kInternalPage)
            break;
        pgno = ChildFor(bytes, pageSize, last, key);
    }
    // A tree that cannot be followed: look at every leaf.
    for (pgno = 1; pgno <= last; ++pgno) {
        const CachedPage page(file, txn, pgno);
        const unsigned char* bytes = page.data();
        // Pages that cannot be had, are not leaves or carry another page's number are passed over.
        if (bytes && bytes[25] == kLeafPage && Native32(bytes + 8) == pgno
            && !LeafSound(file, txn, pageSize, last, bytes, key))
            return false;
    }
    return true;
}

// The order of the tests matters: the magic number fixes the byte order, the version fixes the
// layout, and the page size is needed to count pages before page numbers can be judged.
int DbOpenCheck::CheckFile(
    const std::string& path, DbFileFacts& facts, DbOpenStatus& status, bool recovering)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return Refuse(status, DbOpenStatus::Missing, "无法读取文件");
    // Closes the descriptor on every return below.
    struct FdCloser {
        int fd;
        ~FdCloser() { ::close(fd); }
    } closer { fd };
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return Refuse(status, DbOpenStatus::NotADatabase, "不是普通文件");
    std::vector<unsigned char> meta(kMetaBytes);
    if (info.st_size < static_cast<off_t>(kMetaBytes) || !ReadAt(fd, meta, 0))
        return Refuse(status, DbOpenStatus::NotADatabase, "不是 Berkeley DB 文件");

    const Reader native(meta, false);
    // The magic number read in native order reveals the writer's byte order: 0x00053162 shows up
    // as 0x62310500 in a file from a machine of the other order.
    const bool swapped = native.u32(12) == __builtin_bswap32(DB_BTREEMAGIC);
    if (!swapped && native.u32(12) != DB_BTREEMAGIC)
        return Refuse(status, DbOpenStatus::NotADatabase, "不是 Berkeley DB B-tree 文件");
    const Reader at(meta, swapped);
    const std::uint32_t version = at.u32(16);
    if (version > DB_BTREEVERSION)
        return Refuse(status, DbOpenStatus::NotADatabase,
            "由更新版本的 Berkeley DB 写成（B-tree 版本 " + std::to_string(version) + "）");
    if (version < kOldestUpgradable)
        return Refuse(status, DbOpenStatus::NotADatabase,
            "由过旧版本的 Berkeley DB 写成（B-tree 版本 " + std::to_string(version) + "）");
    facts.old = version < DB_BTREEOLDVER;
    facts.pageSize = at.u32(20);
    // The page size is a power of two from 512 to 64 KB in every release.
    if (facts.pageSize < 512 || facts.pageSize > 65536 || (facts.pageSize & (facts.pageSize - 1)))
        return Damaged(status, "page size " + std::to_string(facts.pageSize));
    // A trailing partial page does not count: 10000 bytes at 4096 per page are 2 pages.
    const std::uint64_t pages = static_cast<std::uint64_t>(info.st_size) / facts.pageSize;
    if (pages < 2)
        return Damaged(status, "shorter than two pages");
    // A position in log file 0 names no log: {0, 0} in a plain file, {0, 1} once reset.
    facts.logged = at.u32(0) != 0;
    // Older meta pages are laid out differently; the upgrade rewrites them and the upgraded copy
    // is checked again before it is used.
    if (facts.old)
        return 0;

    // For an old file the return above leaves lastPage as the caller passed it.
    facts.lastPage = at.u32(32);
    const std::uint32_t free = at.u32(28);
    const std::uint32_t minkey = at.u32(76);
    const std::uint32_t root = at.u32(88);
    if (at.u32(8) != 0 || at.u8(25) != kMetaPage)
        return Damaged(status, "page 0 is not a B-tree meta page");
    if (at.u8(24) != 0)
        return Refuse(status, DbOpenStatus::NotADatabase, "加密的数据库");
    // Before recovery, pages allocated by the interrupted save may not have reached the file yet.
    if (facts.lastPage == 0 || (!recovering && facts.lastPage >= pages)) {
        // Pages are numbered from 0, so a file of 10 pages can have 9 as its last page but not 10.
        const std::string what = "last page " + std::to_string(facts.lastPage) + " beyond the file";
        // A file written in an environment and cut short: taken from the middle of a save.
        if (facts.logged && facts.lastPage != 0)
            return Refuse(status, DbOpenStatus::Damaged,
                "文件已损坏（" + what + "）：它的页面来自一次没有写完的保存，"
                    + "而记录那次保存的日志文件夹不在它旁边（例如文件在保存时被复制）");
        return Damaged(status, what);
    }
    if (minkey < 2)
        return Damaged(status, "minkey " + std::to_string(minkey));
    if (root == 0 || root > facts.lastPage)
        return Damaged(status, "root page " + std::to_string(root) + " beyond the file");
    // Unlike root, free may be 0, which means an empty free list.
    if (free > facts.lastPage)
        return Damaged(status, "free page " + std::to_string(free) + " beyond the file");
    // CheckRoot reads in native order only, so a swapped file skips it; before recovery the root
    // page itself may not have reached the file.
    return swapped || recovering ? 0 : CheckRoot(fd, facts, root, status);
}

int DbOpenCheck::CheckJournal(const std::string& home, DbOpenStatus& status)
{
    const std::string refused = "日志文件夹 " + home + " ";
    struct stat info;
    // lstat describes a link itself, where stat would follow it to a folder elsewhere. With no
    // folder yet there is nothing to refuse.
    if (::lstat(home.c_str(), &info) != 0)
        return 0;
    if (!S_ISDIR(info.st_mode))
        return Refuse(
            status, DbOpenStatus::UnsafeName, refused + "不是真正的文件夹（例如是一个链接）");
    if (info.st_uid != ::geteuid())
        return Refuse(status, DbOpenStatus::UnsafeName, refused + "不属于当前用户");
    DIR* folder = ::opendir(home.c_str());
    if (!folder)
        return Refuse(status, DbOpenStatus::UnsafeName, refused + "无法读取");
    int result = 0;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string name = entry->d_name;
        // Both are folders and would fail the regular-file test below.
        if (name == "." || name == "..")
            continue;
        const std::string file = home + "/" + name;
        if (::lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)
            || info.st_uid != ::geteuid()) {
            // Leaves by break, not return, so that the folder is closed.
            result = Refuse(
                status, DbOpenStatus::UnsafeName, refused + "含有不是当前用户的普通文件的 " + name);
            break;
        }
    }
    ::closedir(folder);
    return result;
}

bool DbOpenCheck::AnyPageLogged(const std::string& path, std::uint32_t pageSize)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0 || pageSize == 0)
        return false;
    // Reads 256 whole pages at a time, so every chunk starts at a page boundary.
    std::vector<unsigned char> chunk(std::size_t(256) * pageSize);
    bool logged = false;
    for (off_t offset = 0; !logged;) {
        const ssize_t n = ::pread(fd, chunk.data(), chunk.size(), offset);
        if (n <= 0)
            break;
        for (ssize_t page = 0; page + 4 <= n && !logged; page += pageSize) {
            // A page starts with the log file number of its log position. Only zero or non-zero
            // matters, which is the same in either byte order, so no swap is needed.
            std::uint32_t logFile = 0;
            std::memcpy(&logFile, &chunk[static_cast<std::size_t>(page)], 4);
            logged = logFile != 0;
        }
        offset += n;
    }
    ::close(fd);
    return logged;
}

bool DbOpenCheck::Verifies(const std::string& path)
{
    // Collects the library's messages and drops them. It is declared before the handle so that it
    // outlives it.
    std::ostringstream quiet;
    // Without this flag a failed verification would throw instead of returning a code.
    Db verifier(nullptr, DB_CXX_NO_EXCEPTIONS);
    verifier.set_error_stream(&quiet);
    // verify destroys the handle whatever its outcome.
    return verifier.verify(path.c_str(), nullptr, nullptr, 0) == 0;
}

} // namespace Tovask
