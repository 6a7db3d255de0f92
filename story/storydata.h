#pragma once

// The story block: one flat, fixed-size structure that is stored byte for byte as the record
// "main story info" of a story file. All integers are little-endian; every text is GBK.

#include <cstddef>
#include <cstdint>
#include <type_traits>

#include "story/spantext.h"
#include "story/text64.h"

constexpr int kMaxSpaces = 1024;
constexpr int kMaxRoles = 1024;
constexpr int kMaxGroups = 256;
constexpr int kMaxEvents = 1024;
constexpr int kMaxParts = 8;
constexpr int kMaxChapters = 8192; // per part
constexpr int kMaxMembers = 32; // members of an organisation, participants of an event

constexpr int kSexMale = 1;
constexpr int kSexFemale = 2;
constexpr int kCampUnknown = 0;
constexpr int kCampFriend = 1;
constexpr int kCampEnemy = 2;
constexpr int kEventSystem = 0;
constexpr int kEventCustom = 1;

// Suffixes of the two system events of every person and organisation, GBK.
extern const char* const kEnterPlotSuffix; // "进入剧情"
extern const char* const kLeavePlotSuffix; // "退出剧情"

struct StorySpace {
    Text64 name;
    Text64 desc;
};

struct StoryRole {
    Text64 name;
    int32_t sex; // 1 male, 2 female
    int32_t lead; // 1 for the protagonist made with the story
    StampText birthday;
    int64_t ability;
    int64_t wealth; // in 10,000 yuan
    int32_t camp; // 0 unknown, 1 friend, 2 enemy
    SpanText life;
    Text64 desc;
    uint8_t reserved[4];
};

struct StoryGroup {
    Text64 name;
    Text64 hq; // name of the headquarters place
    SpanText life;
    int32_t memberCount;
    Text64 members[kMaxMembers]; // names of people
    Text64 desc;
};

struct StoryEvent {
    int32_t kind; // 0 system, 1 custom
    Text64 name;
    Text64 place;
    SpanText span;
    int32_t memberCount;
    Text64 members[kMaxMembers]; // names of people or organisations
    Text64 desc;
};

struct StoryChapter {
    Text64 name;
    Text64 key; // storage key of the chapter text; never changes
    int32_t hasText;
    SpanText span;
};

struct StoryPart {
    Text64 name;
    SpanText span;
    int32_t chapterCount;
    StoryChapter chapters[kMaxChapters];
    Text64 text; // the short text kept for the part itself
};

struct StoryData {
    Text64 title;
    int32_t spaceCount;
    StorySpace spaces[kMaxSpaces];
    SpanText span;
    int32_t roleCount;
    StoryRole roles[kMaxRoles];
    int32_t groupCount;
    StoryGroup groups[kMaxGroups];
    int32_t eventCount;
    StoryEvent events[kMaxEvents];
    int32_t partCount;
    StoryPart parts[kMaxParts];
    uint8_t relativeNumbering; // 1: chapters numbered within each part
    uint8_t reserved[3];
};

// The 128-byte record "story db info".
struct StoryDbHeader {
    char identity[64]; // "Velmora penvar"
    char version[64]; // "1.0"
};

constexpr std::size_t kStoryDataSize = 20573432;

static_assert(std::is_trivially_copyable_v<StoryData> && std::is_standard_layout_v<StoryData>);
static_assert(sizeof(StoryDbHeader) == 128);
static_assert(offsetof(StoryDbHeader, version) == 64);

static_assert(sizeof(StorySpace) == 128);
static_assert(offsetof(StorySpace, desc) == 64);

static_assert(sizeof(StoryRole) == 352);
static_assert(offsetof(StoryRole, sex) == 64);
static_assert(offsetof(StoryRole, lead) == 68);
static_assert(offsetof(StoryRole, birthday) == 72);
static_assert(offsetof(StoryRole, ability) == 136);
static_assert(offsetof(StoryRole, wealth) == 144);
static_assert(offsetof(StoryRole, camp) == 152);
static_assert(offsetof(StoryRole, life) == 156);
static_assert(offsetof(StoryRole, life) + offsetof(SpanText, end) == 220);
static_assert(offsetof(StoryRole, desc) == 284);
static_assert(offsetof(StoryRole, reserved) == 348);

static_assert(sizeof(StoryGroup) == 2372);
static_assert(offsetof(StoryGroup, hq) == 64);
static_assert(offsetof(StoryGroup, life) == 128);
static_assert(offsetof(StoryGroup, memberCount) == 256);
static_assert(offsetof(StoryGroup, members) == 260);
static_assert(offsetof(StoryGroup, desc) == 2308);

static_assert(sizeof(StoryEvent) == 2376);
static_assert(offsetof(StoryEvent, name) == 4);
static_assert(offsetof(StoryEvent, place) == 68);
static_assert(offsetof(StoryEvent, span) == 132);
static_assert(offsetof(StoryEvent, memberCount) == 260);
static_assert(offsetof(StoryEvent, members) == 264);
static_assert(offsetof(StoryEvent, desc) == 2312);

static_assert(sizeof(StoryChapter) == 260);
static_assert(offsetof(StoryChapter, key) == 64);
static_assert(offsetof(StoryChapter, hasText) == 128);
static_assert(offsetof(StoryChapter, span) == 132);

static_assert(sizeof(StoryPart) == 2130180);
static_assert(offsetof(StoryPart, span) == 64);
static_assert(offsetof(StoryPart, chapterCount) == 192);
static_assert(offsetof(StoryPart, chapters) == 196);
static_assert(offsetof(StoryPart, text) == 2130116);

static_assert(sizeof(StoryData) == kStoryDataSize);
static_assert(offsetof(StoryData, spaceCount) == 64);
static_assert(offsetof(StoryData, spaces) == 68);
static_assert(offsetof(StoryData, span) == 131140);
static_assert(offsetof(StoryData, span) + offsetof(SpanText, end) == 131204);
static_assert(offsetof(StoryData, roleCount) == 131268);
static_assert(offsetof(StoryData, roles) == 131272);
static_assert(offsetof(StoryData, groupCount) == 491720);
static_assert(offsetof(StoryData, groups) == 491724);
static_assert(offsetof(StoryData, eventCount) == 1098956);
static_assert(offsetof(StoryData, events) == 1098960);
static_assert(offsetof(StoryData, partCount) == 3531984);
static_assert(offsetof(StoryData, parts) == 3531988);
static_assert(offsetof(StoryData, relativeNumbering) == 20573428);
static_assert(offsetof(StoryData, reserved) == 20573429);

static_assert(
    __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "the story file stores little-endian integers");
