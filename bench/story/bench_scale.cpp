// Rows for a long serial: finding (in the program and as the command, against a bare read and
// grep), a hit-dense line without breaks, formatting a book, and the UTF-8 chapter export's syncs.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "bench/common/benchserial.h"
#include "bench/common/benchtext.h"
#include "bench/common/benchtiming.h"
#include "framework/dbdevice.h"
#include "framework/devicemanager.h"
#include "panel/core/storyfind.h"
#include "panel/core/textformatter.h"
#include "story/gbkcodec.h"
#include "story/newstorybuilder.h"
#include "story/story.h"

namespace fs = std::filesystem;

namespace {

void Check(bool ok)
{
    if (!ok)
        std::abort();
}

double RunMs(int runs, const std::string& command)
{
    return medianMs(runs, [&] { Check(std::system(command.c_str()) == 0); });
}

void Note(const char* why)
{
    std::printf("  # %s\n", why);
}

} // namespace

int main()
{
    Tovask::DeviceManagerHolder::Instance().Register(Tovask::kDbDevicePath, new Tovask::DbDevice);
    char pattern[] = "/tmp/velmora-bench-scale-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    const std::string folder = pattern;
    std::printf("# targets: find within 3x of a bare read + memmem and 5x of grep -c -F; the long "
                "line like short lines; format within 3x of a plain pass; export --utf8 syncs "
                "once\n");
    std::printf("%-28s %12s %12s %9s\n", "name", "time", "baseline", "ratio");
    const std::string name = GbkCodec::literal("林儿");
    std::mt19937 random(11);

    // 1,000 chapters of 5,000 characters (10 MB of GBK), 28 hits each: 28,000 hits.
    CStory story;
    const BenchSerial serial = WriteBenchSerial(story, folder, random, name);
    const std::string& flat = serial.flat;
    const std::string& flatPath = serial.flatPath;

    // In the program: the whole find (every chapter read from the story file, every hit located)
    // against reading the same bytes from a plain file and counting with memmem.
    std::size_t hits = 0, found = 0;
    const double find = medianMs(5, [&] { hits = StoryFind::FindInStory(story, name, {}).size(); });
    const double bare = medianMs(5, [&] { found = BareReadCount(serial, name); });
    Check(hits >= 28000 && found >= hits);
    row("find 28,000 hits (count)", find, bare);
    if (find > 3 * bare)
        Note("each chapter is a Berkeley DB record read through a transaction and each hit gets "
             "its line, column and context; the bare read does neither");

    // The first chapter's hits: what the window shows first.
    const double first = medianMs(5, [&] {
        std::string text;
        story.LoadChapterText(story.Data().parts[0].chapters[0].key.view(), text);
        hits = StoryFind::FindInChapter(text, 0, 0, "", name, {}).size();
    });
    row("find 28,000 hits (first)", first, bare);

    // One line of 1,000,000 characters with a hit every 10 against the same characters and hits
    // in lines of 50: a hit-dense line costs what short lines do.
    {
        std::mt19937 same(5);
        const std::string line = BenchChapter(2000000, same, name, 20, false);
        same.seed(5);
        const std::string lines = BenchChapter(2000000, same, name, 20, true);
        std::size_t shortHits = 0;
        const double longLine = medianMs(
            3, [&] { hits = StoryFind::FindInChapter(line, 0, 0, "", name, {}).size(); });
        const double shortLines = medianMs(
            3, [&] { shortHits = StoryFind::FindInChapter(lines, 0, 0, "", name, {}).size(); });
        Check(hits > 90000 && shortHits > 90000);
        row("find 1 M-character line", longLine, shortLines);
        if (longLine > 3 * shortLines)
            Note("a hit on a long line costs more than one on a short line");
    }

    // 一键排版 of 1,000,000 characters against a plain pass over the same text (GBK to UTF-8 and
    // back, which any per-character rule needs).
    {
        std::string book;
        for (int i = 0; i < 100; ++i)
            book += BenchChapter(20000, random, name, 350);
        std::string formatted;
        const TextFormatter::Options options;
        const double format
            = medianMs(3, [&] { Check(TextFormatter::FormatGbk(book, options, formatted)); });
        std::string back;
        const double pass
            = medianMs(3, [&] { Check(GbkCodec::fromUtf8(GbkCodec::toUtf8(book), back)); });
        row("format 1 M characters", format, pass);
        if (format > 3 * pass)
            Note("the formatter works on UTF-32 lines and copies each paragraph; see "
                 "textformatter.cpp");
    }

    // The command needs the file to itself: this process lets it go first.
    Check(story.CloseFile() == 0);
    Tovask::DeviceManagerHolder::Destroy();

    // As a whole process against grep over the same GBK bytes.
    const std::string command = std::string("'" VELMORA_STORY_COMMAND "' find '") + story.Path()
        + "' '" + GbkCodec::toUtf8(name) + "' >/dev/null";
    const std::string grep = "LC_ALL=C grep -c -F '" + name + "' '" + flatPath + "' >/dev/null";
    const double findCommand = RunMs(5, command);
    const double grepCommand = RunMs(5, grep);
    row("find command vs grep -c -F", findCommand, grepCommand);
    if (findCommand > 5 * grepCommand)
        Note("the command starts the framework and the database environment and prints every "
             "hit with its context; grep only counts lines");

    // export --utf8 of the 1,000 chapters: the sync calls counted by strace, and the time
    // against writing the same bytes to one file with one fdatasync.
    {
        const std::string out = folder + "/export";
        fs::create_directories(out);
        const std::string exportCommand = std::string("'" VELMORA_STORY_COMMAND "' export '")
            + story.Path() + "' '" + out + "' --utf8 >/dev/null";
        const std::string counted = "strace -f -c -e trace=fsync,fdatasync,syncfs -o '" + folder
            + "/syncs.txt' " + exportCommand;
        if (std::system(counted.c_str()) == 0) {
            std::ifstream in(folder + "/syncs.txt");
            std::string text(
                (std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            std::printf("  # export --utf8 of 1,000 chapters, sync calls (strace -c):\n");
            std::istringstream lines(text);
            for (std::string lineText; std::getline(lines, lineText);) {
                if (lineText.find("sync") != std::string::npos)
                    std::printf("  #   %s\n", lineText.c_str());
            }
        }
        const double exportTime = RunMs(3, exportCommand);
        const std::string utf8 = GbkCodec::toUtf8(flat);
        const double plain = medianMs(3, [&] {
            const int fd = ::open((folder + "/plain.txt").c_str(), O_WRONLY | O_CREAT, 0644);
            Check(fd >= 0 && ::write(fd, utf8.data(), utf8.size()) == ssize_t(utf8.size()));
            Check(::fdatasync(fd) == 0);
            ::close(fd);
        });
        row("export --utf8 1,000 chapters", exportTime, plain);
    }

    // text --set of 10 KB: the bytes the command writes (strace), against the 10 KB themselves.
    {
        const std::string textFile = folder + "/ten.txt";
        std::ofstream(textFile, std::ios::binary) << std::string(10240, 'a');
        std::string key = GbkCodec::toUtf8(story.Data().parts[0].chapters[2].key.str());
        const std::string traced = "strace -f -e trace=write,pwrite64,pwritev -o '" + folder
            + "/writes.txt' '" VELMORA_STORY_COMMAND "' text '" + story.Path() + "' '" + key
            + "' --set '" + textFile + "' >/dev/null";
        if (std::system(traced.c_str()) == 0) {
            std::ifstream in(folder + "/writes.txt");
            long long bytes = 0;
            for (std::string lineText; std::getline(in, lineText);) {
                const std::size_t equals = lineText.rfind("= ");
                if (equals != std::string::npos && lineText.find("write") != std::string::npos)
                    bytes += std::atoll(lineText.c_str() + equals + 2);
            }
            std::printf("%-28s %9.1f MB %9.3f MB %8.1fx\n", "text --set 10 KB: written",
                double(bytes) / 1e6, 10240 / 1e6, double(bytes) / 10240);
            Note("the text and the pages it frees, each twice (in the log and in the file), and "
                 "the log's own records; closing clears the log position of the pages written");
        }
    }

    // VELMORA_BENCH_KEEP keeps the story and its files for a closer look.
    if (!std::getenv("VELMORA_BENCH_KEEP"))
        fs::remove_all(folder);
    else
        std::printf("# kept %s\n", folder.c_str());
    return 0;
}
