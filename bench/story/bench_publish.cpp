// Benchmarks of the publishing side: a Word export of a long book and the word check. Prints rows:
//   name  time  baseline  ratio
// with each baseline measured in the same run.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "bench/common/benchtiming.h"
#include "panel/core/docxwriter.h"
#include "panel/core/wordcheck.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kCharacters[] = { "天", "地", "玄", "黄", "宇", "宙", "洪", "荒", "日", "月",
    "盈", "昃", "辰", "宿", "列", "张", "寒", "来", "暑", "往", "秋", "收", "冬", "藏" };
constexpr std::size_t kCharacterCount = sizeof kCharacters / sizeof kCharacters[0];

// UTF-8 prose: paragraphs of about 200 characters with an indent, punctuation now and then.
std::string Prose(std::mt19937& random, std::size_t bytes)
{
    std::string text;
    text.reserve(bytes + 1024);
    while (text.size() < bytes) {
        text += "　　";
        for (int i = 0; i < 200; ++i)
            text += i % 17 == 16 ? "，" : kCharacters[random() % kCharacterCount];
        text += "。\n";
    }
    return text;
}

// A book of 64 MiB of text in 8 parts of 256 chapters as a Word document, against `zip -1` of
// the same text as one file, synced as the export syncs its file: the cheapest way to write the
// text deflated into an archive, equally durable.
void DocxRow(const std::string& folder, std::mt19937& random)
{
    const std::string text = Prose(random, 64u << 20);
    const std::size_t chapterBytes = text.size() / 2048;
    const std::string textFile = folder + "/book.txt";
    std::ofstream(textFile, std::ios::binary) << text;
    const double docx = medianMs(3, [&] {
        DocxWriter document;
        document.title("书");
        for (int part = 0; part < 8; ++part) {
            document.heading(1, "第" + std::to_string(part + 1) + "部");
            for (int chapter = 0; chapter < 256; ++chapter) {
                document.heading(2, "第" + std::to_string(chapter + 1) + "章");
                const std::size_t at = (part * 256 + chapter) * chapterBytes;
                document.paragraphs(text.substr(at, chapterBytes));
            }
        }
        std::string error;
        if (!document.write(folder + "/book.docx", error))
            std::abort();
    });
    const std::string zip
        = "cd '" + folder + "' && rm -f book.zip && zip -1 -q book.zip book.txt && sync book.zip";
    const double baseline = medianMs(3, [&] {
        if (std::system(zip.c_str()) != 0)
            std::abort();
    });
    row("docx export 64 MiB", docx, baseline);
}

// One of the first n characters of GBK's first level of Chinese characters (B0A1 onwards, 94 a
// row).
std::string GbkCharacter(std::mt19937& random, unsigned n)
{
    const unsigned index = random() % n;
    return { static_cast<char>(0xB0 + index / 94), static_cast<char>(0xA1 + index % 94) };
}

// 10,000 words of two to four characters over 5 M characters of GBK text (both drawn from 400
// characters, so that hits are many), against the 1 s the check may take, and against one
// search for one word (a single pass over the text).
void WordCheckRow(std::mt19937& random)
{
    std::string gbk;
    gbk.reserve(10u << 20);
    while (gbk.size() < (10u << 20))
        gbk += random() % 60 == 0 ? std::string("\r\n") : GbkCharacter(random, 400);
    std::vector<std::string> words;
    for (int i = 0; i < 10000; ++i) {
        std::string word;
        for (int n = 2 + static_cast<int>(random() % 3); n > 0; --n)
            word += GbkCharacter(random, 400);
        words.push_back(word);
    }
    std::size_t found = 0;
    const double check = medianMs(3, [&] {
        const WordCheck wordCheck(words);
        found = wordCheck.find(gbk).size();
    });
    const std::string one = words[0];
    std::size_t single = 0;
    const double pass = medianMs(3, [&] {
        single = 0;
        for (std::size_t at = gbk.find(one); at != std::string::npos; at = gbk.find(one, at + 1))
            ++single;
    });
    std::printf("(%zu characters, %zu hits, %zu of one word)\n", gbk.size() / 2, found, single);
    row("word check 10,000 words", check, 1000.0);
    row("  against one word's pass", check, pass);
}

} // namespace

int main()
{
    const std::string folder = (fs::temp_directory_path() / "velmora-bench-publish").string();
    fs::remove_all(folder);
    fs::create_directories(folder);
    std::mt19937 random(11);
    std::printf("%-28s %12s %12s %9s\n", "publishing", "time", "baseline", "ratio");
    DocxRow(folder, random);
    WordCheckRow(random);
    fs::remove_all(folder);
    return 0;
}
