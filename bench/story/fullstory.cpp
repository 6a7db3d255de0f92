/*
 * Fills a story to its limits for benchmarks. The builder first makes the parts and chapters, then
 * places, people, organisations and events are written over the remaining arrays. Records refer to
 * each other by name, so every reference is made with the same word and a number within the range
 * of the array it points to.
 */
#include "bench/story/fullstory.h"

#include <string>

#include "story/gbkcodec.h"
#include "story/newstorybuilder.h"

namespace {

std::string Name(const char* kind, int i)
{
    return GbkCodec::literal(kind) + std::to_string(i);
}

} // namespace

void BuildFullStory(StoryData& story)
{
    NewStoryAnswers answers;
    answers.start = DayTime::FromFields(2000, 1, 1);
    answers.end = answers.start + 3650.0;
    answers.parts = kMaxParts;
    answers.chaptersPerPart = kMaxChapters;
    NewStoryBuilder::Build(answers, story);

    story.spaceCount = kMaxSpaces;
    for (int i = 0; i < kMaxSpaces; ++i) {
        story.spaces[i].name.assign(Name("地点", i));
        story.spaces[i].desc.assign(Name("一处地方，编号", i));
    }
    story.roleCount = kMaxRoles;
    for (int i = 0; i < kMaxRoles; ++i) {
        StoryRole& role = story.roles[i];
        role.name.assign(Name("人物", i));
        role.sex = 1 + i % 2;
        // The birthday lies before the story's start, where the life span begins.
        SpanText::FormatStamp(role.birthday, answers.start - 7000.0);
        role.ability = 1000 + i;
        role.wealth = 5000 + i;
        role.camp = i % 3;
        role.life.Format(answers.start, answers.end);
        role.desc.assign(Name("人物描述", i));
    }
    story.groupCount = kMaxGroups;
    for (int i = 0; i < kMaxGroups; ++i) {
        StoryGroup& group = story.groups[i];
        group.name.assign(Name("组织", i));
        group.hq.assign(Name("地点", i));
        group.life.Format(answers.start, answers.end);
        group.memberCount = kMaxMembers;
        // Neighbouring organisations share 28 of their 32 people: number 0 has 0 to 31, number 1
        // has 4 to 35. Number 255 starts at 1020 and wraps round to 27.
        for (int m = 0; m < kMaxMembers; ++m)
            group.members[m].assign(Name("人物", (i * 4 + m) % kMaxRoles));
        group.desc.assign(Name("组织描述", i));
    }
    story.eventCount = kMaxEvents;
    for (int i = 0; i < kMaxEvents; ++i) {
        StoryEvent& event = story.events[i];
        event.kind = kEventCustom;
        event.name.assign(Name("事件", i));
        event.place.assign(Name("地点", i));
        // Each end moves in by 0 to 99, so the shortest span is still 3650 - 198 = 3452 long and
        // all events overlap.
        event.span.Format(answers.start + i % 100, answers.end - i % 100);
        event.memberCount = kMaxMembers;
        // Event 1 begins with people 7, 38 and 69. Steps of 31 stay below 1024 over 32 members, so
        // nobody appears twice in one event.
        for (int m = 0; m < kMaxMembers; ++m) {
            // Mostly people, every eighth an organisation.
            event.members[m].assign(m % 8 == 7 ? Name("组织", (i + m) % kMaxGroups)
                                               : Name("人物", (i * 7 + m * 31) % kMaxRoles));
        }
        event.desc.assign(Name("事件描述", i));
    }
}
