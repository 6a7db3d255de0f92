#include "story/chapteroverview.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "story/gbkcodec.h"
#include "story/nameindex.h"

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
    // Bytes after a NUL are leftovers and do not count (strncmp compares as unsigned char).
    return std::strncmp(a.bytes, b.bytes, 8);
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

// A participant that names a person or an organisation (organisation when it names both).
struct Mentioned {
    std::string_view name;
    bool group = false;
    int index = -1;
};

// Reads a decimal number at the front of text, advancing it; false when there is none.
bool TakeNumber(std::string_view& text, int& number)
{
    std::size_t i = 0;
    number = 0;
    while (i < text.size() && i < 6 && text[i] >= '0' && text[i] <= '9')
        number = number * 10 + (text[i++] - '0');
    text.remove_prefix(i);
    return i > 0;
}

bool TakePrefix(std::string_view& text, std::string_view prefix)
{
    if (text.substr(0, prefix.size()) != prefix)
        return false;
    text.remove_prefix(prefix.size());
    return true;
}

// Where a key made by the new-story command points: "第p部第c章" (numbered within each part) or
// "第k章" (numbered through the story). Null when the key has another form.
const StoryChapter* GuessChapter(const StoryData& story, std::string_view key)
{
    static const std::string kDi = GbkCodec::literal("第");
    static const std::string kBu = GbkCodec::literal("部");
    static const std::string kZhang = GbkCodec::literal("章");
    int first = 0, second = 0;
    if (!TakePrefix(key, kDi) || !TakeNumber(key, first))
        return nullptr;
    if (TakePrefix(key, kZhang) && key.empty()) {
        for (int i = 0; i < story.partCount; ++i) {
            if (first < story.parts[i].chapterCount)
                return &story.parts[i].chapters[first];
            first -= story.parts[i].chapterCount;
        }
        return nullptr;
    }
    if (!TakePrefix(key, kBu) || !TakePrefix(key, kDi) || !TakeNumber(key, second)
        || !TakePrefix(key, kZhang) || !key.empty()) {
        return nullptr;
    }
    if (first >= story.partCount || second >= story.parts[first].chapterCount)
        return nullptr;
    return &story.parts[first].chapters[second];
}

// The chapter with that key. Keys are unique within a story, so the chapter the key's own form
// points at is the one; only keys of another form need the scan over every chapter.
const StoryChapter* FindChapter(const StoryData& story, std::string_view key)
{
    const StoryChapter* guess = GuessChapter(story, key);
    if (guess && guess->key.is(key))
        return guess;
    for (int i = 0; i < story.partCount; ++i) {
        const StoryPart& part = story.parts[i];
        for (int j = 0; j < part.chapterCount; ++j) {
            if (part.chapters[j].key.is(key))
                return &part.chapters[j];
        }
    }
    return nullptr;
}

} // namespace

int ChapterOverview::Build(const StoryData& story, std::string_view key, std::string& text)
{
    text.clear();
    const Pieces& p = P();

    const StoryChapter* chapter = FindChapter(story, key);
    if (!chapter)
        return -1;
    const SpanText& cspan = chapter->span;
    DayTime cs, ce;
    cspan.Parse(cs, ce);

    const NameIndex index(story);
    std::vector<char> seen(index.Size(), 0);
    std::vector<Mentioned> mentioned; // distinct names that match a record
    text.reserve(4096);
    for (int i = 0; i < story.eventCount; ++i) {
        const StoryEvent& event = story.events[i];
        const SpanText& espan = event.span;
        const bool startsIn = CompareDate(espan.start, cspan.start) >= 0
            && CompareDate(espan.start, cspan.end) <= 0;
        const bool endsIn
            = CompareDate(espan.end, cspan.start) >= 0 && CompareDate(espan.end, cspan.end) <= 0;
        const bool liesIn
            = CompareDate(espan.start, cspan.start) >= 0 && CompareDate(espan.end, cspan.end) <= 0;
        const bool underWay
            = CompareDate(espan.start, cspan.start) < 0 && CompareDate(espan.end, cspan.end) > 0;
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
            const NameIndex::Entry* entry = index.Find(event.members[m]);
            if (entry && !seen[entry->slot]) {
                seen[entry->slot] = 1;
                const bool group = entry->group >= 0;
                mentioned.push_back({ member, group, group ? entry->group : entry->role });
            }
        }
        text += "\r\n";
    }

    // Profiles follow the names in ascending byte order (a prefix first).
    std::sort(mentioned.begin(), mentioned.end(),
        [](const Mentioned& a, const Mentioned& b) { return a.name < b.name; });
    const auto people = std::count_if(
        mentioned.begin(), mentioned.end(), [](const Mentioned& m) { return !m.group; });
    const auto groups = static_cast<long>(mentioned.size()) - people;

    DayTime ss, se;
    story.span.Parse(ss, se);
    const long long storyElapsed = Days(cs - ss);
    const long long storyLength = Days(se - ss);

    if (people > 0)
        text += p.peopleHeader;
    for (const Mentioned& m : mentioned) {
        if (m.group || m.name.empty())
            continue;
        const std::string_view name = m.name;
        const StoryRole& role = story.roles[m.index];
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
    for (const Mentioned& m : mentioned) {
        if (!m.group || m.name.empty())
            continue;
        const std::string_view name = m.name;
        const StoryGroup& group = story.groups[m.index];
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
