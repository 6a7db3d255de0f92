#include "framework/crashdumpfilter.h"

#include <atomic>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include "framework/settings.h"
#include "framework/threadsignalstacks.h"

namespace Tovask {

namespace {

const int kSignals[] = { SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT };

// Everything the handler needs, prepared by Install.
char* g_namePrefix = nullptr; // "<outputpath>dump_<name>_"
std::size_t g_prefixLength = 0;
char* g_fileName = nullptr; // prefix plus room for the time and ".dmp"
// The local time's offset (seconds east of UTC) when installed, and the next change of it
// (summer time): the C library's local time cannot be asked inside a signal handler.
long g_utcOffset = 0;
long long g_offsetChange = LLONG_MAX;
long g_offsetAfterChange = 0;
// The kernel id of the thread that writes the dump; 0 while nobody does.
std::atomic<long> g_dumpingThread { 0 };
static_assert(std::atomic<long>::is_always_lock_free, "used inside signal handlers");
// How long a thread that crashes during another thread's dump waits for it to end the process.
constexpr int kOtherDumpWaitSeconds = 10;
char g_alternateStack[64 * 1024];

// A fixed buffer that only async-signal-safe code writes to.
class Text {
public:
    void Add(const char* text)
    {
        while (text && *text && m_length < sizeof m_buffer)
            m_buffer[m_length++] = *text++;
    }
    void AddNumber(unsigned long long value, int width = 0)
    {
        char digits[24];
        int count = 0;
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value && count < 24);
        for (int pad = count; pad < width; ++pad)
            AddChar('0');
        while (count)
            AddChar(digits[--count]);
    }
    void AddHex(unsigned long long value)
    {
        Add("0x");
        char digits[16];
        int count = 0;
        do {
            digits[count++] = "0123456789abcdef"[value & 15];
            value >>= 4;
        } while (value);
        while (count)
            AddChar(digits[--count]);
    }
    void AddChar(char c)
    {
        if (m_length < sizeof m_buffer)
            m_buffer[m_length++] = c;
    }
    const char* Data() const { return m_buffer; }
    std::size_t Length() const { return m_length; }

    void WriteTo(int fd) const
    {
        std::size_t written = 0;
        while (written < m_length) {
            const ssize_t n = ::write(fd, m_buffer + written, m_length - written);
            if (n <= 0)
                return;
            written += static_cast<std::size_t>(n);
        }
    }

private:
    char m_buffer[2048];
    std::size_t m_length = 0;
};

struct CivilTime {
    long long year;
    unsigned month, day, hour, minute, second;
};

// Days since 1970-01-01 to a calendar date (proleptic Gregorian), without the C library.
CivilTime ToCivil(long long seconds)
{
    long long days = seconds / 86400;
    long long rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const unsigned dayOfEra = static_cast<unsigned>(days - era * 146097);
    const unsigned yearOfEra
        = (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const unsigned dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const unsigned monthIndex = (5 * dayOfYear + 2) / 153;
    CivilTime t;
    t.day = dayOfYear - (153 * monthIndex + 2) / 5 + 1;
    t.month = monthIndex < 10 ? monthIndex + 3 : monthIndex - 9;
    t.year = static_cast<long long>(yearOfEra) + era * 400 + (t.month <= 2 ? 1 : 0);
    t.hour = static_cast<unsigned>(rest / 3600);
    t.minute = static_cast<unsigned>(rest % 3600 / 60);
    t.second = static_cast<unsigned>(rest % 60);
    return t;
}

void AddStamp(Text& text, const CivilTime& t, char dateSeparator, char middle, char timeSeparator)
{
    text.AddNumber(static_cast<unsigned long long>(t.year), 4);
    text.AddChar(dateSeparator);
    text.AddNumber(t.month, 2);
    text.AddChar(dateSeparator);
    text.AddNumber(t.day, 2);
    text.AddChar(middle);
    text.AddNumber(t.hour, 2);
    text.AddChar(timeSeparator);
    text.AddNumber(t.minute, 2);
    text.AddChar(timeSeparator);
    text.AddNumber(t.second, 2);
}

const char* SignalName(int signal)
{
    switch (signal) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGILL:
        return "SIGILL";
    case SIGFPE:
        return "SIGFPE";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "signal";
    }
}

// The address of the instruction that faulted, from the context the kernel saved; 0 when the
// platform's context layout is not known here.
unsigned long long InstructionAddress(const void* context)
{
    if (!context)
        return 0;
    const auto* saved = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    return static_cast<unsigned long long>(saved->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return static_cast<unsigned long long>(saved->uc_mcontext.pc);
#else
    (void)saved;
    return 0;
#endif
}

// Appends a file of the system (the memory map, the thread's name) to the dump; false when
// nothing could be copied.
bool CopyFileTo(const char* path, int fd)
{
    const int in = ::open(path, O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    bool copied = false;
    char buffer[4096];
    ssize_t n = 0;
    while ((n = ::read(in, buffer, sizeof buffer)) > 0) {
        ssize_t written = 0;
        while (written < n) {
            const ssize_t w = ::write(fd, buffer + written, static_cast<size_t>(n - written));
            if (w <= 0) {
                ::close(in);
                return copied;
            }
            written += w;
            copied = true;
        }
    }
    ::close(in);
    return copied;
}

// Async-signal-safe: fixed buffers, open/read/write/close, backtrace (loaded at install time).
void WriteDump(int signal, const siginfo_t* info, const void* context, const char* reason)
{
    if (!g_fileName)
        return;
    timespec now {};
    clock_gettime(CLOCK_REALTIME, &now);
    const long long seconds = static_cast<long long>(now.tv_sec);
    const CivilTime local
        = ToCivil(seconds + (seconds >= g_offsetChange ? g_offsetAfterChange : g_utcOffset));

    Text stamp;
    AddStamp(stamp, local, '_', '_', '_');
    stamp.Add(".dmp");
    std::memcpy(g_fileName, g_namePrefix, g_prefixLength);
    std::memcpy(g_fileName + g_prefixLength, stamp.Data(), stamp.Length());
    g_fileName[g_prefixLength + stamp.Length()] = '\0';

    Text header;
    header.Add("Velmora crash dump\ntime: ");
    AddStamp(header, local, '-', ' ', ':');
    header.Add("\nsignal: ");
    header.AddNumber(static_cast<unsigned long long>(signal));
    header.Add(" (");
    header.Add(SignalName(signal));
    header.Add(")\n");
    if (info) {
        header.Add("code: ");
        if (info->si_code < 0)
            header.AddChar('-');
        header.AddNumber(
            static_cast<unsigned long long>(info->si_code < 0 ? -info->si_code : info->si_code));
        header.Add("\naddress: ");
        header.AddHex(reinterpret_cast<unsigned long long>(info->si_addr));
        header.AddChar('\n');
    }
    if (const unsigned long long instruction = InstructionAddress(context)) {
        header.Add("instruction: ");
        header.AddHex(instruction);
        header.AddChar('\n');
    }
    if (reason) {
        header.Add("reason: ");
        header.Add(reason);
        header.AddChar('\n');
    }
    header.Add("process: ");
    header.AddNumber(static_cast<unsigned long long>(getpid()));
    const auto thread = static_cast<unsigned long long>(syscall(SYS_gettid));
    header.Add("\nthread: ");
    header.AddNumber(thread);
    header.Add("\nthread name: ");
    Text threadName;
    threadName.Add("/proc/self/task/");
    threadName.AddNumber(thread);
    threadName.Add("/comm");
    threadName.AddChar('\0');

    // A dump holds memory, and with it chapter text: only its owner may read it.
    const int fd = ::open(g_fileName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return;
    header.WriteTo(fd);
    Text trace;
    if (!CopyFileTo(threadName.Data(), fd)) // the name ends with a line feed
        trace.AddChar('\n');
    trace.Add("backtrace:\n");
    trace.WriteTo(fd);
    void* frames[128];
    const int count = backtrace(frames, 128);
    backtrace_symbols_fd(frames, count, fd);
    // With the map, the addresses above can be turned into source lines after the crash.
    Text map;
    map.Add("memory map:\n");
    map.WriteTo(fd);
    CopyFileTo("/proc/self/maps", fd);
    ::close(fd);
}

// True when the calling thread is to write the dump: the first thread that crashes. A thread
// that crashes while another one writes the dump waits for that thread to end the process, so
// the dump is not cut short; the dumping thread crashing again inside the handler gets false.
bool ClaimDump()
{
    const long self = static_cast<long>(syscall(SYS_gettid));
    long owner = 0;
    if (g_dumpingThread.compare_exchange_strong(owner, self))
        return true;
    if (owner == self)
        return false;
    for (int second = 0; second < kOtherDumpWaitSeconds; ++second) {
        timespec pause { 1, 0 };
        while (nanosleep(&pause, &pause) != 0) { }
    }
    return false;
}

void ReRaise(int signal)
{
    struct sigaction defaults { };
    defaults.sa_handler = SIG_DFL;
    sigemptyset(&defaults.sa_mask);
    sigaction(signal, &defaults, nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, signal);
    sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    raise(signal);
    _exit(128 + signal);
}

long OffsetAt(std::time_t moment)
{
    std::tm local {};
    localtime_r(&moment, &local);
    return local.tm_gmtoff;
}

// Finds the offset now and its next change within a year: day by day, then to the second.
void PrepareLocalTime(std::time_t now)
{
    g_utcOffset = OffsetAt(now);
    g_offsetChange = LLONG_MAX;
    constexpr std::time_t day = 86400;
    std::time_t before = now;
    while (before < now + 400 * day && OffsetAt(before + day) == g_utcOffset)
        before += day;
    if (before >= now + 400 * day)
        return;
    std::time_t after = before + day; // the offset differs here
    while (after - before > 1) {
        const std::time_t middle = before + (after - before) / 2;
        if (OffsetAt(middle) == g_utcOffset)
            before = middle;
        else
            after = middle;
    }
    g_offsetChange = static_cast<long long>(after);
    g_offsetAfterChange = OffsetAt(after);
}

} // namespace

void CrashDumpFilter::Install()
{
#if defined(__SANITIZE_ADDRESS__)
    // A sanitizer build reports crashes itself, with more than a dump holds: its handlers stay.
    return;
#endif
    const std::string prefix
        = Settings::outputPath.Value() + "dump_" + Settings::dumpName.Value() + "_";

    // Allocated once and kept: the handler may run at any moment until the process ends.
    char* newPrefix = static_cast<char*>(std::malloc(prefix.size() + 1));
    char* newFileName = static_cast<char*>(std::malloc(prefix.size() + 64));
    if (!newPrefix || !newFileName) {
        std::free(newPrefix);
        std::free(newFileName);
        return;
    }
    std::memcpy(newPrefix, prefix.c_str(), prefix.size() + 1);
    g_namePrefix = newPrefix;
    g_prefixLength = prefix.size();
    g_fileName = newFileName;

    PrepareLocalTime(std::time(nullptr));

    // Loads the unwinder now; loading it inside a handler is not safe.
    void* frame[1];
    backtrace(frame, 1);

    // The handler runs on an alternate stack, so that it also runs when the stack is exhausted:
    // this one for the installing thread, one of their own for the threads started later.
    stack_t stack {};
    stack.ss_sp = g_alternateStack;
    stack.ss_size = sizeof g_alternateStack;
    sigaltstack(&stack, nullptr);
    EnableThreadSignalStacks();

    struct sigaction action { };
    action.sa_sigaction = &CrashDumpFilter::OnSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int signal : kSignals)
        sigaction(signal, &action, nullptr);
    std::set_terminate(&CrashDumpFilter::OnTerminate);
}

void CrashDumpFilter::OnSignal(int signal, siginfo_t* info, void* context)
{
    if (ClaimDump())
        WriteDump(signal, info, context, nullptr);
    ReRaise(signal);
}

void CrashDumpFilter::OnTerminate()
{
    if (ClaimDump()) {
        const char* reason = "std::terminate";
        std::string described;
        if (std::exception_ptr current = std::current_exception()) {
            try {
                std::rethrow_exception(current);
            } catch (const std::exception& error) {
                described = std::string("std::terminate: uncaught exception: ") + error.what();
            } catch (...) {
                described = "std::terminate: uncaught exception";
            }
            reason = described.c_str();
        }
        WriteDump(SIGABRT, nullptr, nullptr, reason);
    }
    ReRaise(SIGABRT);
}

} // namespace Tovask
