/*
 * Decides whether recovery may replay a journal folder. Seal and Judge both have Identity describe
 * the folder and the file as bytes and Proof hash them with the user's key, so a change to either
 * helper turns journals sealed earlier into Foreign ones. Judge looks for an empty folder, then
 * the key, then the proof, and reads the log's records last. SetAside moves a refused folder away
 * and reports it through Notify, whose handler is shared by the whole process.
 */
#include "framework/journaltrust.h"

#include <cerrno>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <vector>

#include <fcntl.h>
#include <nettle/hmac.h>
#include <sys/stat.h>
#include <unistd.h>

#include "framework/folder.h"
#include "framework/journalkey.h"
#include "framework/journallog.h"
#include "framework/log.h"
#include "framework/newfile.h"

namespace Tovask {

namespace {

constexpr const char* kHistorySuffix = ".history";
constexpr std::size_t kProofHexBytes = 2 * SHA256_DIGEST_SIZE;

std::mutex& NoticeMutex()
{
    // Built on first use, so a notice can be sent even while other static objects are being
    // constructed.
    static std::mutex mutex;
    return mutex;
}

std::function<void(const std::string&)>& NoticeHandler()
{
    static std::function<void(const std::string&)> handler;
    return handler;
}

void Append(std::string& bytes, std::uint64_t value)
{
    // Most significant byte first and eight bytes for any value: 258 becomes six zero bytes, then
    // 1 and 2. The fixed width keeps neighbouring fields from running into each other.
    for (int shift = 56; shift >= 0; shift -= 8)
        bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
}

// What the proof binds: the file (device, inode) and the folder (device, inode, birth time).
// A copy of either is a new inode; a folder made again, even with the same inode, is born later.
bool Identity(const std::string& home, const std::string& dbPath, std::string& bytes)
{
    struct stat file;
    struct statx folder;
    // A symbolic link is followed for the database file but not for the folder: a home that is a
    // link fails the directory test.
    if (::stat(dbPath.c_str(), &file) != 0 || !S_ISREG(file.st_mode)
        || ::statx(AT_FDCWD, home.c_str(), AT_SYMLINK_NOFOLLOW, STATX_INO | STATX_BTIME, &folder)
            != 0
        || !S_ISDIR(folder.stx_mode))
        return false;
    bytes = "velmora journal proof 1";
    bytes.push_back('\0');
    Append(bytes, file.st_dev);
    Append(bytes, file.st_ino);
    // Major and minor numbers share one field: 8 and 1 give 0x800000001.
    Append(bytes, (std::uint64_t(folder.stx_dev_major) << 32) | folder.stx_dev_minor);
    Append(bytes, folder.stx_ino);
    // Without a birth time from the file system both fields are zero, in Seal and Judge alike, so
    // the two still compute the same proof.
    const bool born = (folder.stx_mask & STATX_BTIME) != 0;
    Append(bytes, born ? static_cast<std::uint64_t>(folder.stx_btime.tv_sec) : 0);
    Append(bytes, born ? folder.stx_btime.tv_nsec : 0);
    return true;
}

std::string Hex(const unsigned char* bytes, std::size_t size)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < size; ++i) {
        text.push_back(digits[bytes[i] >> 4]);
        text.push_back(digits[bytes[i] & 15]);
    }
    return text;
}

std::string Proof(const std::string& key, const std::string& identity)
{
    struct hmac_sha256_ctx context;
    hmac_sha256_set_key(&context, key.size(), reinterpret_cast<const std::uint8_t*>(key.data()));
    hmac_sha256_update(
        &context, identity.size(), reinterpret_cast<const std::uint8_t*>(identity.data()));
    unsigned char digest[SHA256_DIGEST_SIZE];
    hmac_sha256_digest(&context, sizeof digest, digest);
    return Hex(digest, sizeof digest);
}

bool ReadProof(const std::string& path, std::string& proof)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    // Room for one byte more than a proof, so that a longer file shows: it yields 65 bytes instead
    // of 64 and is refused, as is a shorter one.
    proof.assign(kProofHexBytes + 1, '\0');
    const ssize_t n = ::read(fd, proof.data(), proof.size());
    ::close(fd);
    if (n != static_cast<ssize_t>(kProofHexBytes))
        return false;
    proof.resize(kProofHexBytes);
    return true;
}

// Constant time, so that the time a comparison takes tells nothing about the proof.
bool SameProof(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (std::size_t i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

// The files a journal of dbPath may register: the file itself and its history file (or, for a
// history file, its story).
std::vector<std::string> RegistrableFiles(const std::string& dbPath)
{
    const std::string name = std::filesystem::path(dbPath).filename().string();
    const std::string suffix = kHistorySuffix;
    // For "a.db" the list is "a.db" and "a.db.history"; for "a.db.history" it is that name and
    // "a.db". A file called just ".history" counts as a plain one, since cutting the suffix would
    // leave no name.
    if (name.size() > suffix.size()
        && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0)
        return { name, name.substr(0, name.size() - suffix.size()) };
    return { name, name + suffix };
}

std::string Stamp()
{
    const std::time_t now = std::time(nullptr);
    struct tm local;
    ::localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, "%Y%m%d-%H%M%S", &local);
    return text;
}

} // namespace

int JournalTrust::Seal(const std::string& home, const std::string& dbPath, std::string& reason)
{
    std::string key;
    if (JournalKey::Get(key, reason) != 0)
        return 1;
    std::string identity;
    if (!Identity(home, dbPath, identity)) {
        reason = "无法读取日志文件夹 " + home + " 的信息";
        return 1;
    }
    if (!NewFile::Write(home + "/" + kProofName, Proof(key, identity), 0600)) {
        reason = "无法在日志文件夹 " + home + " 中写入它的凭据";
        return 1;
    }
    Folder::Sync(home);
    return 0;
}

JournalTrust::Verdict JournalTrust::Judge(
    const std::string& home, const std::string& dbPath, std::string& reason)
{
    // Asked before the key is fetched, so an empty folder gets its verdict even when no key can be
    // had. A folder that cannot be listed is not Empty and goes on to the checks below.
    if (JournalLog::Empty(home))
        return Empty;
    std::string key;
    if (JournalKey::Get(key, reason) != 0)
        return Unusable;
    std::string identity, stored;
    if (!Identity(home, dbPath, identity)) {
        reason = "the folder or the file cannot be read";
        return Foreign;
    }
    if (!ReadProof(home + "/" + kProofName, stored)) {
        reason = "it holds no proof that this program made it";
        return Foreign;
    }
    // The expected proof is computed afresh from the folder and file as they are now; nothing in
    // the folder except the proof itself is consulted.
    if (!SameProof(stored, Proof(key, identity))) {
        reason = "its proof is not this program's for this file";
        return Foreign;
    }
    // Comes after the proof, so the database library opens only folders whose proof matched.
    if (JournalLog::Check(home, RegistrableFiles(dbPath), reason) != 0)
        return Foreign;
    return Trusted;
}

std::string JournalTrust::SetAside(const std::string& home)
{
    const std::string base = home + ".received-" + Stamp();
    std::string aside = base;
    // Tries the plain stamped name first, then "-2" up to "-98". Only a name already taken leads
    // to another try; any other error gives up at once.
    for (int n = 2; n < 100; ++n) {
        if (NewFile::RenameNew(home, aside))
            break;
        if (errno != EEXIST && errno != ENOTEMPTY)
            return std::string();
        aside = base + "-" + std::to_string(n);
    }
    struct stat info;
    // The result is read from the file system: home must be gone and the new name present. This
    // also catches a loop that ran out of names, as home is then still there.
    if (::lstat(home.c_str(), &info) == 0 || ::lstat(aside.c_str(), &info) != 0)
        return std::string();
    Folder::Sync(Folder::Of(home));
    LogHolder::Instance().Write(
        "JournalTrust::SetAside moved the journal " + home + " to " + aside);
    Notify("忽略了来自别处的日志文件夹：" + home
        + " 不是本程序为这个文件写下的（例如随文件一起收到），没有用它恢复，它已被移到 " + aside);
    return aside;
}

void JournalTrust::SetNoticeHandler(std::function<void(const std::string&)> handler)
{
    // Installing an empty function brings back the output to standard error.
    std::lock_guard<std::mutex> lock(NoticeMutex());
    NoticeHandler() = std::move(handler);
}

void JournalTrust::Notify(const std::string& message)
{
    std::function<void(const std::string&)> handler;
    {
        // The handler is copied under the lock and called after its release, so it may itself call
        // SetNoticeHandler or Notify without a deadlock. A handler replaced in the meantime can
        // therefore still receive this message.
        std::lock_guard<std::mutex> lock(NoticeMutex());
        handler = NoticeHandler();
    }
    if (handler)
        handler(message);
    else
        std::cerr << message << std::endl;
}

} // namespace Tovask
