// Benchmarks of chapter history, manuscript import and EPUB export. Prints rows:
//   name  time  baseline  ratio
// with each baseline measured in the same run.

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "framework/dbdevice.h"
#include "framework/devicemanager.h"
#include "panel/core/chapterhistory.h"
#include "panel/core/epubwriter.h"
#include "panel/core/manuscriptimport.h"
#include "story/gbkcodec.h"
#include "story/newstorybuilder.h"
#include "story/story.h"

namespace fs = std::filesystem;

namespace {

double Milliseconds(const std::function<void()>& work)
{
    const auto begin = std::chrono::steady_clock::now();
    work();
    const auto end = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(end - begin).count();
}

double Median(std::vector<double> times)
{
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

void Row(const char* name, double time, double baseline)
{
    std::printf("%-28s %9.3f ms %9.3f ms %8.1fx\n", name, time, baseline, time / baseline);
}

// UTF-8 prose: Chinese characters, punctuation, now and then a line break.
std::string Prose(std::mt19937& random, std::size_t bytes)
{
    static const char* const pieces[]
        = { "天", "地", "玄", "黄", "宇", "宙", "洪", "荒", "，", "。", "“你好”", "\n" };
    std::string text;
    text.reserve(bytes + 16);
    while (text.size() < bytes)
        text += pieces[random() % 12];
    return text;
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    const int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        std::abort();
    close(fd);
}

std::string ReadFile(const std::string& path)
{
    std::string bytes(fs::file_size(path), '\0');
    const int fd = open(path.c_str(), O_RDONLY);
    if (fd < 0 || read(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        std::abort();
    close(fd);
    return bytes;
}

// A save that keeps the replaced text as a version against a save that does not; the row is
// the added cost against the cost of storing the text. Saves take turns so both meet the same
// disk.
void HistoryRow(const std::string& folder, std::mt19937& random)
{
    CStory story;
    NewStoryAnswers answers;
    answers.parts = 1;
    answers.chaptersPerPart = 2;
    NewStoryBuilder::Build(answers, story.Data());
    story.SetPath(folder + "/history.db");
    if (story.SaveStory() != 0)
        std::abort();
    std::string texts[2];
    for (std::string& text : texts)
        if (!GbkCodec::fromUtf8(Prose(random, 150 * 1024), text))
            std::abort();
    for (std::string& text : texts)
        text.resize(100 * 1024); // 100 KB of GBK (two-byte characters: cut at an even byte)
    const std::string plainKey = story.Data().parts[0].chapters[0].key.str();
    const std::string keptKey = story.Data().parts[0].chapters[1].key.str();
    story.SaveChapterText(plainKey, texts[1]);
    story.SaveChapterText(keptKey, texts[1]);
    std::vector<double> plain;
    std::vector<double> kept;
    for (int i = 0; i < 40; ++i) {
        const std::string& text = texts[i % 2];
        plain.push_back(Milliseconds([&] {
            if (story.SaveChapterText(plainKey, text) != 0)
                std::abort();
        }));
        kept.push_back(Milliseconds([&] {
            if (ChapterHistory::SaveChapterText(story, keptKey, text) != 0)
                std::abort();
        }));
    }
    const double store = Median(plain);
    Row("history version, 100 KB", Median(kept) - store, store);
}

// Splitting a 10 MB UTF-8 manuscript of 3,000 chapters (each converted to GBK) against reading
// the file and converting it to GBK whole.
void ImportRow(const std::string& folder, std::mt19937& random)
{
    std::string manuscript;
    for (int i = 1; i <= 3000; ++i) {
        manuscript += "第" + std::to_string(i) + "章 标题\n";
        manuscript += Prose(random, 10 * 1000 * 1000 / 3000);
        manuscript += "\n";
    }
    const std::string path = folder + "/manuscript.txt";
    WriteFile(path, manuscript);
    std::vector<double> baseline;
    std::vector<double> split;
    for (int run = 0; run < 5; ++run) {
        baseline.push_back(Milliseconds([&] {
            std::string gbk;
            if (!GbkCodec::fromUtf8(ReadFile(path), gbk))
                std::abort();
        }));
        split.push_back(Milliseconds([&] {
            ManuscriptImport::Split result;
            std::string error;
            if (!ManuscriptImport::SplitText(ReadFile(path), "", result, error)
                || result.chapters.size() != 3000)
                std::abort();
        }));
    }
    Row("import 10 MB, 3000 chapters", Median(split), Median(baseline));
}

// An EPUB of 64 MiB of text (8 parts, 2,048 chapters) against the cheapest way to make a
// compressed archive of the same documents: writing them as files and running `zip -1` over
// them. The export does not sync the archive, so neither does the baseline.
void EpubRow(const std::string& folder, std::mt19937& random)
{
    std::vector<EpubWriter::Part> parts(8);
    for (std::size_t p = 0; p < parts.size(); ++p) {
        parts[p].title = "第" + std::to_string(p + 1) + "部";
        for (int c = 0; c < 256; ++c)
            parts[p].chapters.push_back(
                { "第" + std::to_string(c + 1) + "章", Prose(random, (64u << 20) / 2048) });
    }
    const std::string xhtml = folder + "/xhtml";
    const std::string zip = "cd '" + xhtml + "' && zip -1 -q -r ../book.zip .";
    std::vector<double> baseline;
    std::vector<double> epub;
    for (int run = 0; run < 3; ++run) {
        fs::remove_all(xhtml);
        fs::remove(folder + "/book.zip");
        fs::create_directory(xhtml);
        baseline.push_back(Milliseconds([&] {
            int n = 0;
            for (const auto& part : parts)
                for (const auto& chapter : part.chapters)
                    WriteFile(xhtml + "/" + std::to_string(n++) + ".xhtml",
                        EpubWriter::ChapterDocument(chapter.title, chapter.text));
            if (std::system(zip.c_str()) != 0)
                std::abort();
        }));
        epub.push_back(Milliseconds([&] {
            std::string error;
            if (!EpubWriter::Write(folder + "/book.epub", "书", parts, error))
                std::abort();
        }));
    }
    Row("EPUB export vs zip -1", Median(epub), Median(baseline));
}

} // namespace

int main()
{
    Tovask::DeviceManagerHolder::Instance().Register(Tovask::kDbDevicePath, new Tovask::DbDevice);
    char pattern[] = "/tmp/velmora-bench-versions-XXXXXX";
    if (!mkdtemp(pattern))
        return 1;
    const std::string folder = pattern;
    std::printf("# targets: history version within 2x of storing the text, import within 5x of "
                "reading and converting, EPUB within 3x of writing the XHTML files and zip -1\n");
    std::printf("%-28s %12s %12s %9s\n", "name", "time", "baseline", "ratio");
    std::mt19937 random(11);
    HistoryRow(folder, random);
    ImportRow(folder, random);
    EpubRow(folder, random);
    Tovask::DeviceManagerHolder::Destroy();
    fs::remove_all(folder);
    return 0;
}
