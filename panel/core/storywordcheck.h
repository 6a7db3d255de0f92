#pragma once

#include <string>
#include <vector>

#include "panel/core/wordcheck.h"

class CStory;

// The word check over a story's stored chapter texts, and the word lists it reads.
class StoryWordCheck {
public:
    struct Hit {
        int part = 0;
        int chapter = 0;
        WordCheck::Hit where;
    };

    // The user's own list: "words.txt" in the user folder.
    static std::string UserList(const std::string& userFolder);
    // Reads each list file and adds its words; false with the file and the reason.
    static bool ReadLists(
        const std::vector<std::string>& paths, std::vector<std::string>& words, std::string& error);
    // The hits in every chapter with a text, or only in chapter (part, chapter) when part >= 0.
    // False with a reason when a stored text cannot be read.
    static bool Check(CStory& story, const WordCheck& check, int part, int chapter,
        std::vector<Hit>& hits, std::string& error);
};
