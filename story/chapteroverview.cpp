#include "story/chapteroverview.h"

#include <cstring>
#include <map>
#include <unordered_map>

#include "story/gbkcodec.h"

namespace {

// The pieces of the overview, GBK.
struct Pieces {
    std::string event = GbkCodec::literal("事件\"");
    std::string happens = GbkCodec::literal("\"发生，地点是\"");
    std::string starts = GbkCodec::literal("\"开始，地点是\"");
    std::string ends = GbkCodec::literal("\"结束，地点是\"");
    std::string underWay = GbkCodec::literal("\"进行中，该事件已经进行");
    std::string percentPlace = GbkCodec::literal("%，地点是\"");
    std::string underWayPlain = GbkCodec::literal("\"进行中，地点是\"");
    std::string involved = GbkCodec::literal("\"，涉及的人物和组织：");
    std::string comma = GbkCodec::literal("，");
    std::string stop = GbkCodec::literal("。");
    std::string peopleHeader = GbkCodec::literal("人物概况：\r\n");
    std::string male = GbkCodec::literal("男");
    std::string female = GbkCodec::literal("女");
    std::string sexUnknown = GbkCodec::literal("性别未知");
    std::string age = GbkCodec::literal("岁，");
    std::string ability = GbkCodec::literal("能力值");
    std::string wealth = GbkCodec::literal("财富值");
    std::string wealthUnit = GbkCodec::literal("万元，");
    std::string lifePassed = GbkCodec::literal("生存期已过");
    std::string percentStop = GbkCodec::literal("%。");
    std::string personDesc = GbkCodec::literal("人物描述：");
    std::string groupsHeader = GbkCodec::literal("组织概况：\r\n");
    std::string hq = GbkCodec::literal("地点是");
    std::string groupDesc = GbkCodec::literal("组织描述：");
};

const Pieces& P()
{
    static const Pieces pieces;
    return pieces;
}

// A day difference as a whole number of days: half a second away from zero, then truncated.
long long Days(double d)
{
    constexpr double kHalfSecond = 1.0 / 172800.0;
    return static_cast<long long>(d > 0 ? d + kHalfSecond : d - kHalfSecond);
}

// The YYYYMMDD part of a stamp, compared as unsigned bytes.
int CompareDate(const StampText& a, const StampText& b)
{
    return std::memcmp(a.bytes, b.bytes, 8);
}

// Ability or wealth grown in proportion to the story time elapsed at the chapter. A story shorter
// than half a day has no proportion: the stored value is shown.
long long Grown(long long elapsed, long long length, int64_t value)
{
    if (length == 0)
        return value;
    return static_cast<long long>(static_cast<__int128>(elapsed) * value / length);
}

long long LifePercent(const DayTime& cs, const SpanText& life)
{
    DayTime ls, le;
    life.Parse(ls, le);
    double elapsed = cs - ls;
    if (cs.IsValid() && ls.IsValid() && ls > cs)
        elapsed = 0;
    double length = le - ls;
    if (Days(length) < 1)
        length = 1.0;
    return Days(elapsed) * 100 / Days(length);
}

void AppendNumber(std::string& text, long long value)
{
    text += std::to_string(value);
}

enum class Kind { Unknown, Person, Group };

struct Mentioned {
    Kind kind = Kind::Unknown;
    int index = -1;
};

} // namespace

int ChapterOverview::Build(const StoryData& story, std::string_view key, std::string& text)
{
    text.clear();
    const Pieces& p = P();

    const StoryChapter* chapter = nullptr;
    for (int i = 0; i < story.partCount && !chapter; ++i) {
        const StoryPart& part = story.parts[i];
        for (int j = 0; j < part.chapterCount; ++j) {
            if (part.chapters[j].key.view() == key) {
                chapter = &part.chapters[j];
                break;
            }
        }
    }
    if (!chapter)
        return -1;
    const SpanText& cspan = chapter->span;
    DayTime cs, ce;
    cspan.Parse(cs, ce);

    std::map<std::string, Mentioned> names; // ascending byte order
    for (int i = 0; i < story.eventCount; ++i) {
        const StoryEvent& event = story.events[i];
        const SpanText& espan = event.span;
        const bool startsIn = CompareDate(espan.start, cspan.start) >= 0
            && CompareDate(espan.start, cspan.end) <= 0;
        const bool endsIn = CompareDate(espan.end, cspan.start) >= 0
            && CompareDate(espan.end, cspan.end) <= 0;
        const bool liesIn = CompareDate(espan.start, cspan.start) >= 0
            && CompareDate(espan.end, cspan.end) <= 0;
        const bool underWay = CompareDate(espan.start, cspan.start) < 0
            && CompareDate(espan.end, cspan.end) > 0;
        if (!liesIn && !startsIn && !endsIn && !underWay)
            continue;
        text += p.event;
        text += event.name.view();
        if (liesIn) {
            text += p.happens;
        } else if (startsIn) {
            text += p.starts;
        } else if (endsIn) {
            text += p.ends;
        } else {
            DayTime es, ee;
            espan.Parse(es, ee);
            const long long total = Days(ee - es);
            const long long done = Days(cs - es);
            if (total > 0 && done <= total) {
                text += p.underWay;
                AppendNumber(text, done * 100 / total);
                text += p.percentPlace;
            } else {
                text += p.underWayPlain;
            }
        }
        text += event.place.view();
        text += p.involved;
        for (int m = 0; m < event.memberCount; ++m) {
            const std::string_view member = event.members[m].view();
            text += member;
            text += m + 1 < event.memberCount ? p.comma : p.stop;
            names.emplace(std::string(member), Mentioned());
        }
        text += "\r\n";
    }

    // First index of each name, built once instead of scanning the arrays for every name.
    std::unordered_map<std::string_view, int> roleByName, groupByName;
    for (int i = 0; i < story.roleCount; ++i)
        roleByName.emplace(story.roles[i].name.view(), i);
    for (int i = 0; i < story.groupCount; ++i)
        groupByName.emplace(story.groups[i].name.view(), i);
    int people = 0, groups = 0;
    for (auto& [name, mentioned] : names) {
        if (auto group = groupByName.find(name); group != groupByName.end()) {
            mentioned = {Kind::Group, group->second};
            ++groups;
        } else if (auto role = roleByName.find(name); role != roleByName.end()) {
            mentioned = {Kind::Person, role->second};
            ++people;
        }
    }

    DayTime ss, se;
    story.span.Parse(ss, se);
    const long long storyElapsed = Days(cs - ss);
    const long long storyLength = Days(se - ss);

    if (people > 0)
        text += p.peopleHeader;
    for (const auto& [name, mentioned] : names) {
        if (mentioned.kind != Kind::Person || name.empty())
            continue;
        const StoryRole& role = story.roles[mentioned.index];
        text += name;
        text += p.comma;
        text += role.sex == kSexMale ? p.male : role.sex == kSexFemale ? p.female : p.sexUnknown;
        text += p.comma;
        AppendNumber(text, Days(cs - SpanText::ParseStamp(role.birthday)) / 365);
        text += p.age;
        text += p.ability;
        AppendNumber(text, Grown(storyElapsed, storyLength, role.ability));
        text += p.comma;
        text += p.wealth;
        AppendNumber(text, Grown(storyElapsed, storyLength, role.wealth));
        text += p.wealthUnit;
        text += p.lifePassed;
        AppendNumber(text, LifePercent(cs, role.life));
        text += p.percentStop;
        text += p.personDesc;
        text += role.desc.view();
        text += p.stop;
        text += "\r\n";
    }

    // Only when an organisation is mentioned: names that match nothing get no header of their own.
    if (groups > 0)
        text += p.groupsHeader;
    for (const auto& [name, mentioned] : names) {
        if (mentioned.kind != Kind::Group || name.empty())
            continue;
        const StoryGroup& group = story.groups[mentioned.index];
        text += name;
        text += p.comma;
        text += p.hq;
        text += group.hq.view();
        text += p.comma;
        text += p.lifePassed;
        AppendNumber(text, LifePercent(cs, group.life));
        text += p.percentStop;
        text += p.groupDesc;
        text += group.desc.view();
        text += p.stop;
        text += "\r\n";
    }
    return 0;
}
