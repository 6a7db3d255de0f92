// Sync of a 1,000-chapter story with a WebDAV remote that rclone serves on 127.0.0.1. Prints
//   name  time  baseline  ratio   and the bytes each sends or fetches
// against the cheapest transfer of the same data with rclone itself: the changed chapter's text
// alone (`rclone copyto`), and the story's files as they lie (`rclone copy`).

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/common/benchtiming.h"
#include "framework/dbdevice.h"
#include "framework/devicemanager.h"
#include "panel/core/storysync.h"
#include "story/gbkcodec.h"
#include "story/newstorybuilder.h"
#include "story/story.h"
#include "tests/common/webdavserver.h"

namespace fs = std::filesystem;

namespace {

// The most parts a story holds.
constexpr int kParts = 8;
// Eight parts of 125 chapters make the 1,000 that the row labels name; those labels are fixed
// text, so they must be edited along with these two constants.
constexpr int kChaptersPerPart = 125;

// Picks the given number of pieces at random and converts the whole text to GBK at the end. A
// piece is two bytes in GBK except the line break, which is one, so 3,000 characters come to at
// most 6,000 bytes and the exact size varies from text to text.
std::string Prose(std::mt19937& random, std::size_t characters)
{
    static const char* const pieces[] = { "天", "地", "玄", "黄", "宇", "宙", "，", "。", "\n" };
    std::string utf8;
    for (std::size_t i = 0; i < characters; ++i)
        utf8 += pieces[random() % 9];
    std::string gbk;
    if (!GbkCodec::fromUtf8(utf8, gbk))
        std::abort();
    return gbk;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out)
        std::abort();
}

// Runs rclone through the shell and waits for it, so the time measured around a call includes
// starting the process. The empty config keeps the user's own remotes and settings out, which is
// why callers spell out the whole remote in the arguments. They put it in single quotes because it
// contains double quotes.
void Rclone(const std::string& arguments)
{
    const std::string command = "rclone --config /dev/null --quiet " + arguments;
    if (std::system(command.c_str()) != 0)
        std::abort();
}

// Adds up the sizes of regular files at any depth; directories themselves count for nothing.
std::uint64_t FolderBytes(const fs::path& folder)
{
    std::uint64_t bytes = 0;
    for (const auto& entry : fs::recursive_directory_iterator(folder))
        if (entry.is_regular_file())
            bytes += entry.file_size();
    return bytes;
}

// The home folder stands for one machine: it holds that machine's user data, and its last
// component is the machine's name. Calls with "desk" therefore act as the same machine each time,
// while "laptop" is a second one.
StorySync::Report Sync(const std::string& story, const std::string& remote, const fs::path& home)
{
    fs::create_directories(home);
    StorySync::Options options;
    options.storyPath = story;
    options.remote = remote;
    options.userFolder = home.string();
    options.machine = home.filename().string();
    const StorySync::Report report = StorySync::Run(options);
    if (report.code == StorySync::Refused) {
        std::fprintf(stderr, "sync refused: %s\n", report.reason.c_str());
        std::abort();
    }
    return report;
}

void SyncRows(const fs::path& folder)
{
    WebdavServer server((folder / "served").string());
    if (!server.ok()) {
        std::printf("(rclone serve webdav did not start: no rows)\n");
        return;
    }
    // An rclone remote written in place, without a config entry. The double quotes keep the colons
    // inside the URL from ending the remote's description; the path on the server follows the last
    // colon.
    const std::string webdav = ":webdav,url=\"" + server.url() + "\",vendor=other:";
    const std::string remote = webdav + "story";

    // The fixed seed gives the same texts in every run of the program.
    std::mt19937 random(23);
    const std::string path = (folder / "long.db").string();
    std::vector<std::string> keys;
    {
        // The story lives in its own block, so it is closed and destroyed before Sync is given the
        // file's path.
        CStory story;
        NewStoryAnswers answers;
        answers.parts = kParts;
        answers.chaptersPerPart = kChaptersPerPart;
        NewStoryBuilder::Build(answers, story.Data());
        story.SetPath(path);
        if (story.SaveStory() != 0)
            std::abort();
        // All texts in one transaction: each first text of a chapter rewrites the block.
        std::vector<CStory::ChapterText> texts;
        for (int p = 0; p < kParts; ++p)
            for (int c = 0; c < kChaptersPerPart; ++c) {
                // Keys are kept in part order: chapter c of part p is at index p * 125 + c.
                keys.push_back(story.Data().parts[p].chapters[c].key.str());
                texts.push_back({ keys.back(), Prose(random, 3000) });
            }
        if (story.SaveChapterTexts(texts) != 0 || story.CloseFile() != 0)
            std::abort();
    }
    fs::create_directories(folder / "served");
    // The first sync, which uploads everything, is not timed; it leaves the remote complete so
    // that the syncs in the loop have one changed chapter to deal with.
    Sync(path, remote, folder / "desk");

    // One chapter changed, sent; against copying that chapter's text alone.
    std::vector<double> times;
    std::vector<double> baselines;
    std::uint64_t sent = 0;
    std::uint64_t chapterBytes = 0;
    // Steps of 37 pick chapters 0, 37, 74, 111 and 148, the last of them in the second part, so no
    // run changes a chapter that an earlier run changed.
    for (int run = 0; run < 5; ++run) {
        const std::string text = Prose(random, 3000);
        chapterBytes = text.size();
        {
            CStory story;
            if (story.LoadStory(path) != 0
                || story.SaveChapterText(keys[(run * 37) % keys.size()], text) != 0
                || story.CloseFile() != 0)
                std::abort();
        }
        // Measured once per change, because a repeat would find the chapter already sent. The
        // median is taken over the five runs instead.
        times.push_back(medianMs(1, [&] { sent = Sync(path, remote, folder / "desk").bytesSent; }));
        const std::string plain = (folder / "chapter.txt").string();
        WriteFile(plain, text);
        baselines.push_back(
            medianMs(1, [&] { Rclone("copyto " + plain + " '" + webdav + "plain/chapter.txt'"); }));
    }
    row("sync one of 1000 chapters", median(times), median(baselines));
    // The byte counts are those of the last run, while the times above are medians of all five.
    std::printf("%-28s %9llu B  %9llu B %8.1fx\n", "  bytes sent", (unsigned long long)sent,
        (unsigned long long)chapterBytes, double(sent) / double(chapterBytes));

    // The whole story fetched by a machine that has none; against copying its files.
    std::uint64_t fetched = 0;
    // Also a single measurement: only the first sync into the new laptop folder has the whole
    // story to fetch.
    const double fetch = medianMs(1, [&] {
        Sync((folder / "laptop.db").string(), remote, folder / "laptop");
        // The remote's "story" path is this folder on disk, so the size is read from the server's
        // side.
        fetched = FolderBytes(folder / "served" / "story");
    });
    fs::create_directories(folder / "files");
    for (const char* suffix : { "", ".history" })
        if (fs::exists(path + suffix))
            fs::copy_file(path + suffix, folder / "files" / fs::path(path + suffix).filename());
    // The upload is preparation and stays outside the timing; the baseline is the download alone.
    Rclone("copy " + (folder / "files").string() + " '" + webdav + "files'");
    const double copy = medianMs(
        1, [&] { Rclone("copy '" + webdav + "files' " + (folder / "copied").string()); });
    row("first fetch of 1000 chapters", fetch, copy);
    std::printf(
        "  # each chapter is an object of its own, and rclone's WebDAV backend waits 10 ms\n"
        "  # between two requests: 1,000 objects take 10 s at least, however many transfers run;\n"
        "  # the baseline copies two files\n");
    std::printf("%-28s %9llu B  %9llu B %8.1fx\n", "  bytes on the remote",
        (unsigned long long)fetched, (unsigned long long)FolderBytes(folder / "files"),
        double(fetched) / double(FolderBytes(folder / "files")));
}

} // namespace

int main()
{
    Tovask::DeviceManagerHolder::Instance().Register(Tovask::kDbDevicePath, new Tovask::DbDevice);
    // mkdtemp replaces the X characters in place, so the pattern has to be a writable array.
    char pattern[] = "/tmp/velmora-bench-sync-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    const fs::path folder = pattern;
    std::printf("# %d chapters of 3,000 characters; rclone serve webdav on 127.0.0.1\n",
        kParts * kChaptersPerPart);
    std::printf("%-28s %12s %12s %9s\n", "name", "time", "baseline", "ratio");
    SyncRows(folder);
    Tovask::DeviceManagerHolder::Destroy();
    // Comes after SyncRows has returned, when the server that used the folder is gone. A run that
    // aborts leaves the folder behind.
    fs::remove_all(folder);
    return 0;
}
