/*
 * Runs the rclone program as a child process, once for each operation on a remote file. Read,
 * Write, Move and Remove each build a command line and hand it to Run, which feeds the child,
 * gathers both its outputs and enforces a time limit. They then judge the Result: exit code 0 is
 * success, SaysNotFound picks out a missing file where that matters, and Explain turns the rest
 * into a message for the user. No process or connection is kept between calls.
 */
#include "panel/core/rclone.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A pipe whose ends close with it.
struct Pipe {
    // -1 marks an end that is not open, so close can be called twice without closing a descriptor
    // number that has since been reused.
    int ends[2] = { -1, -1 };
    // Close-on-exec keeps these ends out of other programs the process starts; a stray copy of a
    // write end would hold back the end of file that Run waits for.
    bool open() { return ::pipe2(ends, O_CLOEXEC) == 0; }
    void close(int which)
    {
        if (ends[which] >= 0)
            ::close(ends[which]);
        ends[which] = -1;
    }
    ~Pipe()
    {
        close(0);
        close(1);
    }
};

std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
        [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

bool Contains(const std::string& haystack, const char* needle)
{
    return haystack.find(needle) != std::string::npos;
}

// An HTTP status in rclone's words: never the digits of a port, a size or a time around it.
bool ContainsCode(const std::string& haystack, const char* code)
{
    const std::size_t length = std::strlen(code);
    // Goes on after a rejected hit: in "40401 404" the first is followed by a digit, and the one
    // at the end counts.
    for (std::size_t at = haystack.find(code); at != std::string::npos;
         at = haystack.find(code, at + 1)) {
        const bool digitBefore
            = at > 0 && std::isdigit(static_cast<unsigned char>(haystack[at - 1]));
        const std::size_t end = at + length;
        const bool digitAfter
            = end < haystack.size() && std::isdigit(static_cast<unsigned char>(haystack[end]));
        if (!digitBefore && !digitAfter)
            return true;
    }
    return false;
}

// The last line rclone wrote, for a message that names what it said.
std::string LastLine(const std::string& text)
{
    std::string trimmed = text;
    while (!trimmed.empty() && (trimmed.back() == '\n' || trimmed.back() == '\r'))
        trimmed.pop_back();
    // Trailing line ends are gone by now, so "a\nb\r\n" gives "b" and not an empty line.
    const std::size_t start = trimmed.rfind('\n');
    std::string line = start == std::string::npos ? trimmed : trimmed.substr(start + 1);
    if (line.size() > 300)
        line = line.substr(0, 300) + "…";
    return line;
}

} // namespace

Rclone::Rclone(std::string configPath, int timeoutSeconds)
    : m_configPath(std::move(configPath))
    , m_timeoutSeconds(timeoutSeconds)
{
}

std::string Rclone::Program()
{
    // The variable can name another program; unset or empty, "rclone" is looked up in PATH by
    // execvp.
    const char* program = std::getenv("VELMORA_RCLONE");
    return program && *program ? program : "rclone";
}

Rclone::Result Rclone::Run(
    const std::vector<std::string>& arguments, const std::string* input, int timeoutSeconds) const
{
    // Zero or a negative number means the limit given to the constructor.
    const int limit = timeoutSeconds > 0 ? timeoutSeconds : m_timeoutSeconds;
    Result result;
    Pipe in, out, err;
    if (!in.open() || !out.open() || !err.open()) {
        result.err = std::strerror(errno);
        return result;
    }
    // rclone's own network timeouts are half the object's limit, at least 5 seconds, so that it
    // can report a stalled connection itself before Run kills it: a limit of 60 gives "30s", one
    // of 8 gives "5s".
    const std::string timeout = std::to_string(std::max(5, m_timeoutSeconds / 2)) + "s";
    std::vector<std::string> words { Program(), "--config", m_configPath, "--contimeout", timeout,
        "--timeout", timeout, "--retries", "1", "--low-level-retries", "1", "--quiet" };
    words.insert(words.end(), arguments.begin(), arguments.end());
    // argv points into the strings of words, which must not change from here on. Built before the
    // fork, so the child has nothing left to allocate.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(word.data());
    argv.push_back(nullptr);

    const pid_t child = ::fork();
    if (child < 0) {
        result.err = std::strerror(errno);
        return result;
    }
    if (child == 0) {
        ::dup2(in.ends[0], 0);
        ::dup2(out.ends[1], 1);
        ::dup2(err.ends[1], 2);
        ::execvp(argv[0], argv.data());
        // _exit skips the exit handlers and buffered output copied from the parent. Explain reads
        // 127 as a program that could not be run.
        _exit(127);
    }
    // The parent gives up the child's ends. While it held a write end of out or err, reading would
    // never reach end of file.
    in.close(0);
    out.close(1);
    err.close(1);
    // Without input the child sees an empty standard input at once instead of waiting for one.
    if (!input)
        in.close(1);

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(limit);
    std::size_t written = 0;
    char buffer[65536];
    // Both outputs are read in one loop, as a child stuck on a full error pipe would never finish
    // its output. The loop ends when both are closed, at the deadline, or when poll fails.
    while (out.ends[0] >= 0 || err.ends[0] >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0) {
            result.timedOut = true;
            break;
        }
        pollfd fds[3];
        int count = 0;
        // Only open ends are polled, so fds holds one to three entries and a closed stream is not
        // looked at again.
        for (int fd : { out.ends[0], err.ends[0] })
            if (fd >= 0)
                fds[count++] = { fd, POLLIN, 0 };
        if (in.ends[1] >= 0)
            fds[count++] = { in.ends[1], POLLOUT, 0 };
        // Waits at most a second at a time, then the deadline is checked again.
        if (::poll(fds, count, static_cast<int>(std::min<long long>(left.count(), 1000))) < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        for (int i = 0; i < count; ++i) {
            if (fds[i].revents == 0)
                continue;
            if (fds[i].fd == in.ends[1]) {
                const ssize_t n
                    = ::write(in.ends[1], input->data() + written, input->size() - written);
                if (n > 0)
                    written += static_cast<std::size_t>(n);
                // Closing tells the child that its input is complete; after a write error the rest
                // is dropped and the exit code shows the outcome. Empty input ends here after a
                // write of zero bytes.
                if (n < 0 || written == input->size())
                    in.close(1);
                continue;
            }
            const ssize_t n = ::read(fds[i].fd, buffer, sizeof buffer);
            std::string& target = fds[i].fd == out.ends[0] ? result.out : result.err;
            // Zero bytes mean the child closed that stream; an error ends it as well.
            if (n > 0)
                target.append(buffer, static_cast<std::size_t>(n));
            else
                (fds[i].fd == out.ends[0] ? out : err).close(0);
        }
    }
    in.close(1);
    if (result.timedOut)
        ::kill(child, SIGKILL);
    int status = 0;
    // Also waits for a killed child, which would otherwise stay behind as a zombie.
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) { }
    // After a timeout or a death by signal exitCode keeps its initial value, so neither passes for
    // an exit of the program.
    if (!result.timedOut && WIFEXITED(status))
        result.exitCode = WEXITSTATUS(status);
    return result;
}

// Returns 0 with the content, 1 when the file does not exist, or -1 with a reason. content is set
// only on 0, and error only on -1.
int Rclone::Read(const std::string& remotePath, std::string& content, std::string& error) const
{
    const Result result = Run({ "cat", remotePath });
    if (result.exitCode == 0) {
        content = result.out;
        return 0;
    }
    if (SaysNotFound(result))
        return 1;
    error = Explain(result);
    return -1;
}

int Rclone::Write(
    const std::string& remotePath, const std::string& content, std::string& error) const
{
    // The content goes through standard input, so it needs no temporary file.
    const Result result = Run({ "rcat", remotePath }, &content);
    if (result.exitCode == 0)
        return 0;
    error = Explain(result);
    return -1;
}

int Rclone::Move(const std::string& from, const std::string& to, std::string& error) const
{
    // Without --ignore-times rclone keeps a destination of the same size (a remote without
    // modification times, as WebDAV often is, compares sizes alone) and drops the source.
    const Result result = Run({ "moveto", "--ignore-times", from, to });
    if (result.exitCode == 0)
        return 0;
    error = Explain(result);
    return -1;
}

int Rclone::Remove(const std::string& remotePath, std::string& error) const
{
    const Result result = Run({ "deletefile", remotePath });
    // A file that is already gone counts as removed, so a removal can be repeated.
    if (result.exitCode == 0 || SaysNotFound(result))
        return 0;
    error = Explain(result);
    return -1;
}

std::string Rclone::Join(const std::string& remote, const std::string& name)
{
    // "dav:" and "a.txt" give "dav:a.txt", since a slash after the colon could mean the root of
    // the remote; "dav:books" gives "dav:books/a.txt".
    if (remote.empty() || remote.back() == ':' || remote.back() == '/')
        return remote + name;
    return remote + "/" + name;
}

bool Rclone::SaysNotFound(const Result& result)
{
    // Exit codes 3 and 4 suffice by themselves; for other codes the error text is searched, in
    // lower case because its wording varies.
    const std::string said = Lower(result.err);
    return result.exitCode == 3 || result.exitCode == 4 || Contains(said, "not found")
        || ContainsCode(said, "404") || Contains(said, "no such file");
}

std::string Rclone::Explain(const Result& result)
{
    // Tested first, because a killed child has no exit code and might otherwise be reported as a
    // missing program.
    if (result.timedOut)
        return "远程没有及时回应（网络太慢或服务器没有回答）";
    // A failed pipe or fork leaves its reason in err, so it passes on to the general message
    // below.
    if (result.exitCode == 127 || (result.exitCode < 0 && result.err.empty()))
        return "无法运行 rclone：请安装 rclone（Debian 软件包 rclone）";
    const std::string said = Lower(result.err);
    // The first match wins, so text with both "403" and "quota" is reported as refused access.
    // Keep the broad "config file" test after the more specific ones.
    std::string meaning;
    if (ContainsCode(said, "401") || ContainsCode(said, "403") || Contains(said, "unauthorized")
        || Contains(said, "forbidden") || Contains(said, "authentication")
        || Contains(said, "permission denied"))
        meaning = "远程拒绝了访问：用户名或密码不对，或没有权限";
    else if (ContainsCode(said, "507") || Contains(said, "insufficient storage")
        || Contains(said, "quota") || Contains(said, "no space left"))
        meaning = "远程空间不足（超出配额或磁盘已满）";
    else if (Contains(said, "connection refused") || Contains(said, "no such host")
        || Contains(said, "network is unreachable") || Contains(said, "dial tcp")
        || Contains(said, "i/o timeout") || Contains(said, "no route to host"))
        meaning = "无法连接到远程：网络不通，或服务器没有开";
    else if (Contains(said, "didn't find section in config file") || Contains(said, "config file"))
        meaning = "rclone 的配置里没有这个远程（配置文件在用户文件夹的 rclone.conf）";
    else
        meaning = "rclone 出错（退出码 " + std::to_string(result.exitCode) + "）";
    // rclone's own last line is added whichever meaning was chosen, so a wrong guess still shows
    // the real cause.
    const std::string line = LastLine(result.err);
    return line.empty() ? meaning : meaning + "。rclone 说：" + line;
}
