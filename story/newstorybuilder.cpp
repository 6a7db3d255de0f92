/*
 * Fills a block for a new story from the dialog's answers. Build zeroes the block, writes the
 * title, place and lead, adds two system events at the start and end dates, then divides the whole
 * span evenly among the parts and each part's span among its chapters. Dates stay DayTime values
 * through the arithmetic and become text only when a span or stamp is formatted.
 */
#include "story/newstorybuilder.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "story/gbkcodec.h"

namespace {

// A pattern with a single %d ignores second; snprintf cuts a longer result to fit the buffer.
std::string Format(const std::string& pattern, int first, int second = 0)
{
    char text[128];
    std::snprintf(text, sizeof text, pattern.c_str(), first, second);
    return text;
}

} // namespace

NewStoryAnswers::NewStoryAnswers()
    : title(GbkCodec::literal("必填"))
    , place(GbkCodec::literal("必填，最大地域名"))
    , start(DayTime::Today())
    , lead(GbkCodec::literal("必填"))
{
    // The dialog's end: now plus 1095 days, then 00:00:00 of that day.
    end = start + 1095.0;
}

void NewStoryBuilder::Build(const NewStoryAnswers& answers, StoryData& block)
{
    static const std::string kDefaultTitle = GbkCodec::literal("作品名");
    static const std::string kDefaultLead = GbkCodec::literal("主角名");
    static const std::string kPartName = GbkCodec::literal("第%d部");
    static const std::string kChapterName = GbkCodec::literal("第%d章");
    static const std::string kRelativeKey = GbkCodec::literal("第%d部第%d章");

    std::memset(&block, 0, sizeof block);
    block.title.assign(answers.title.empty() ? kDefaultTitle : answers.title);

    block.spaceCount = 1;
    block.spaces[0].name.assign(answers.place);

    block.span.Format(answers.start, answers.end);

    const std::string lead = answers.lead.empty() ? kDefaultLead : answers.lead;
    block.roleCount = 1;
    StoryRole& role = block.roles[0];
    role.name.assign(lead);
    role.sex = answers.male ? kSexMale : kSexFemale;
    role.lead = 1;
    // 6570 days is 18 times 365; leap days are not counted, so the lead is a few days short of 18
    // at the start.
    SpanText::FormatStamp(role.birthday, answers.start - 6570.0);
    role.ability = 10000;
    role.wealth = 100000000;
    role.camp = kCampFriend;
    role.life = block.span;

    block.groupCount = 0;

    block.eventCount = 2;
    const char* suffixes[2] = { kEnterPlotSuffix, kLeavePlotSuffix };
    const DayTime* times[2] = { &answers.start, &answers.end };
    for (int k = 0; k < 2; ++k) {
        StoryEvent& event = block.events[k];
        event.kind = kEventSystem;
        event.name.assign(std::string(Text64::Cut(lead)) + suffixes[k]);
        event.place.assign(answers.place);
        event.span.Format(*times[k], *times[k]);
        event.memberCount = 1;
        event.members[0].assign(lead);
    }

    // A count of 0 or less gives no parts (or chapters); it is stored as 0, never negative.
    block.partCount = std::clamp(answers.parts, 0, kMaxParts);
    block.relativeNumbering = answers.relativeNumbering ? 1 : 0;
    const int chapters = std::clamp(answers.chaptersPerPart, 0, kMaxChapters);

    const double total = answers.end - answers.start;
    const double perPart = block.partCount > 0 ? total / block.partCount : 0.0;
    int absolute = 0;
    for (int i = 0; i < block.partCount; ++i) {
        StoryPart& part = block.parts[i];
        part.name.assign(Format(kPartName, i + 1));
        const DayTime partStart = answers.start + i * perPart;
        // Ends a day early so that neighbouring parts do not share a day: 1095 days in 3 parts
        // gives 365 each, so the first runs from day 0 to 364 and the second starts at 365. A part
        // shorter than a day would end before it starts, hence the check below.
        DayTime partEnd = partStart + perPart - 1.0;
        if (partStart > partEnd)
            partEnd = partStart;
        part.span.Format(partStart, partEnd);
        part.chapterCount = chapters;
        const double perChapter = chapters > 0 ? (partEnd - partStart) / chapters : 0.0;
        for (int j = 0; j < chapters; ++j, ++absolute) {
            StoryChapter& chapter = part.chapters[j];
            // Names count from 1 but keys from 0. The second part's first chapter has 1 in its
            // name and 1, 0 in its key; numbered absolutely, with 1024 chapters a part, it has
            // 1025 and 1024.
            if (block.relativeNumbering) {
                chapter.name.assign(Format(kChapterName, j + 1));
                chapter.key.assign(Format(kRelativeKey, i, j));
            } else {
                chapter.name.assign(Format(kChapterName, absolute + 1));
                chapter.key.assign(Format(kChapterName, absolute));
            }
            const DayTime chapterStart = partStart + j * perChapter;
            // With the default answers, 364 days over 1024 chapters is about 0.36 days each, so
            // this end precedes the start and the chapter's span shrinks to a single moment.
            DayTime chapterEnd = chapterStart + perChapter - 1.0;
            if (chapterStart > chapterEnd)
                chapterEnd = chapterStart;
            chapter.span.Format(chapterStart, chapterEnd);
            chapter.hasText = 0;
        }
    }
}
