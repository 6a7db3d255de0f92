#pragma once

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

#include "bench/common/benchtext.h"
#include "story/newstorybuilder.h"
#include "story/story.h"

// The serial the benchmarks search: 8 parts of 125 chapters, each of 10,000 bytes of GBK with
// needle every 350 bytes (28,000 hits), saved in story's file under folder, and the same bytes
// one after another in a plain file beside it.
struct BenchSerial {
    std::vector<std::string> keys;
    std::vector<std::string> texts;
    std::string flat;
    std::string flatPath;
};

inline BenchSerial WriteBenchSerial(
    CStory& story, const std::string& folder, std::mt19937& random, const std::string& needle)
{
    const auto check = [](bool ok) {
        if (!ok)
            std::abort();
    };
    NewStoryAnswers answers;
    answers.parts = 8;
    answers.chaptersPerPart = 125;
    NewStoryBuilder::Build(answers, story.Data());
    story.SetPath(folder + "/serial.db");
    BenchSerial serial;
    for (int p = 0; p < 8; ++p) {
        for (int c = 0; c < 125; ++c) {
            story.Data().parts[p].chapters[c].hasText = 1;
            serial.keys.push_back(story.Data().parts[p].chapters[c].key.str());
            serial.texts.push_back(BenchChapter(10000, random, needle, 350));
        }
    }
    // The flags in one save of the block, then each text alone, made whole once.
    check(story.SaveStory() == 0);
    story.SetCheckpointAfterSave(false);
    for (std::size_t i = 0; i < serial.keys.size(); ++i) {
        check(story.SaveChapterText(serial.keys[i], serial.texts[i]) == 0);
        serial.flat += serial.texts[i];
    }
    check(CStory::MakeFileWhole(story.Path()) == 0);
    story.SetCheckpointAfterSave(true);
    serial.flatPath = folder + "/serial.txt";
    std::ofstream(serial.flatPath, std::ios::binary) << serial.flat;
    return serial;
}

// The cheapest find of the same hits: the plain file read at once and needle counted with
// memmem.
inline std::size_t BareReadCount(const BenchSerial& serial, const std::string& needle)
{
    std::string bytes(serial.flat.size(), '\0');
    const int fd = ::open(serial.flatPath.c_str(), O_RDONLY);
    if (fd < 0 || ::read(fd, bytes.data(), bytes.size()) != ssize_t(bytes.size()))
        std::abort();
    ::close(fd);
    std::size_t found = 0;
    for (const char *at = bytes.data(), *end = at + bytes.size();
         (at = static_cast<const char*>(memmem(at, end - at, needle.data(), needle.size())));
         at += needle.size())
        ++found;
    return found;
}
