#pragma once

#include <string>

#include "story/daytime.h"
#include "story/storydata.h"

// The answers of the new-story dialog (GBK texts), with the dialog's initial values.
struct NewStoryAnswers {
    NewStoryAnswers(); // "必填", "必填，最大地域名", today to today + 1095 days, 3 × 1024, relative

    std::string title;
    std::string place;
    DayTime start;
    DayTime end;
    std::string lead;
    bool male = true;
    int parts = 3;
    int chaptersPerPart = 1024;
    bool relativeNumbering = true;
};

// Builds a complete story block from the new-story answers: one place, the protagonist with two
// system events, parts and chapters with names, keys and evenly allocated spans.
class NewStoryBuilder {
public:
    // Zero-fills block and builds the story in it.
    static void Build(const NewStoryAnswers& answers, StoryData& block);
};
