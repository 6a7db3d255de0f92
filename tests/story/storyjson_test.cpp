/*
 * Checks that a story block survives the trip to JSON and back byte for byte, and that bad JSON is
 * turned down with a message naming the field. SampleStory makes one block that holds a builder
 * layout, a place, a person, a group and a damaged text, and most of the tests start from it. Dump
 * turns a block into JSON, Parse reads JSON text from a stream while watching sizes, and Load
 * checks the values and writes them into a block. Comparing whole blocks with memcmp catches what
 * a second dump would hide.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "story/newstorybuilder.h"
#include "story/storyjson.h"
#include "story/storymodel.h"
#include "tests/common/casename.h"
#include "tests/common/storytestutil.h"

namespace {

// The order of the model calls matters: a group's hq must name a place and its members must name
// people that are already stored, so the place and the person go in before the group. What the
// builder adds comes first, which is why 张三 is people[1] and 京城 is places[1] in the tests.
std::unique_ptr<StoryData> SampleStory()
{
    auto block = EmptyBlock();
    NewStoryAnswers answers;
    answers.title = G("长篇");
    answers.start = Day(2013, 7, 3);
    answers.end = answers.start + 100.0;
    answers.parts = 2;
    answers.chaptersPerPart = 3;
    NewStoryBuilder::Build(answers, *block);
    StoryModel model(*block);
    model.AddSpace(G("京城"), G("都城"));
    RoleFields person;
    person.name = G("张三");
    // A negative number and the largest 64-bit one show that numbers keep their sign and full
    // width in JSON.
    person.ability = -5;
    person.wealth = INT64_MAX;
    person.lifeStart = Day(2013, 7, 3);
    person.lifeEnd = Day(2013, 8, 3);
    model.AddRole(person);
    GroupFields group;
    group.name = G("天门");
    group.hq = G("京城");
    group.members = { G("张三") };
    model.AddGroup(group);
    // Two parts of three chapters make this the last chapter of the layout, so the flag has to
    // travel through both array levels.
    block->parts[1].chapters[2].hasText = 1;
    block->parts[0].text.assign(G("序"));
    // A text cut inside a character by an older program.
    std::memcpy(block->spaces[1].desc.bytes, "ab\xD6\0", 4);
    return block;
}

TEST(StoryJson, DumpLoadDumpIsIdenticalAndKeepsTheBlock)
{
    auto original = SampleStory();
    const nlohmann::json first = StoryJson::Dump(*original);
    EXPECT_EQ(first["title"], "长篇");
    EXPECT_EQ(first["people"][1]["wealth"], INT64_MAX);
    // A text that does not decode as GBK is written as an object with its bytes in hex: 'a', 'b'
    // and the lone lead byte D6 give 6162d6.
    EXPECT_EQ(first["places"][1]["desc"]["gbkHex"], "6162d6");
    EXPECT_EQ(first["parts"][0]["chapters"][0]["span"]["start"], "20130703000000");

    auto loaded = EmptyBlock();
    std::string error;
    ASSERT_TRUE(StoryJson::Load(first, *loaded, error)) << error;
    EXPECT_EQ(StoryJson::Dump(*loaded), first);
    // The comparison covers the whole struct, so unused slots and the bytes behind a text's end
    // must match as well as the visible values.
    EXPECT_EQ(std::memcmp(loaded.get(), original.get(), sizeof(StoryData)), 0);

    // This load goes into the block filled above, so it must replace old content and not add to
    // it.
    const std::string text = first.dump();
    ASSERT_TRUE(StoryJson::Load(nlohmann::json::parse(text), *loaded, error)) << error;
    EXPECT_EQ(StoryJson::Dump(*loaded).dump(), text);
}

// A block as another program may have written it: what the editors would refuse comes back
// exactly through dump and load.
TEST(StoryJson, ForeignTextsLoadBackToTheSameBlock)
{
    auto original = SampleStory();
    StoryData& story = *original;
    std::memset(story.title.bytes, 'T', Text64::kSize); // 64 bytes, no NUL
    // One byte more than the 62 that Load accepts as plain text, so only the hex form can bring it
    // back.
    std::memset(story.spaces[0].desc.bytes, 'd', 63);
    story.span.start.assign("2013070300000"); // 13 characters
    story.span.end.assign("20131303000000"); // month 13
    story.parts[1].chapters[1].key = story.parts[0].chapters[0].key; // a shared key
    story.groups[0].memberCount = 2;
    story.groups[0].members[1].assign(G("王五")); // a person removed long ago
    StoryRole& longName = story.roles[story.roleCount++];
    // A name may have 54 bytes, since its system events append 8 more and a text keeps 62. These
    // 60 are past that limit.
    std::memset(longName.name.bytes, 'n', 60);
    story.roles[story.roleCount++].name = story.roles[1].name; // a second 张三
    story.events[0].place.assign(G("旧地")); // no such place

    const nlohmann::json dumped = StoryJson::Dump(story);
    EXPECT_TRUE(dumped["title"].contains("gbkHex"));
    EXPECT_TRUE(dumped["span"]["end"].contains("gbkHex"));
    EXPECT_TRUE(dumped["parts"][1]["chapters"][1]["key"].contains("gbkHex"));
    // The choice between text and hex is made per entry: the member that exists stays readable
    // beside the one that does not.
    EXPECT_EQ(dumped["groups"][0]["members"][0], "张三");
    EXPECT_TRUE(dumped["groups"][0]["members"][1].contains("gbkHex"));

    // Going through text and Parse shows that the reading limits let the hex objects through.
    std::stringstream text(dumped.dump());
    nlohmann::json parsed;
    std::string error;
    ASSERT_TRUE(StoryJson::Parse(text, parsed, error)) << error;
    auto loaded = EmptyBlock();
    ASSERT_TRUE(StoryJson::Load(parsed, *loaded, error)) << error;
    EXPECT_EQ(std::memcmp(loaded.get(), original.get(), sizeof(StoryData)), 0);
    EXPECT_EQ(StoryJson::Dump(*loaded), dumped);
}

// A large input is refused when an array passes its capacity, with its path, before the rest is
// read; an array at its capacity is read.
TEST(StoryJson, ParseRefusesAnArrayPastItsCapacityWhileReading)
{
    // Builds entries that share one name. Parse accepts them, so it judges shape and size and
    // leaves repeated names alone.
    const auto places = [](int count) {
        std::string json = R"({"title": "t", "places": [)";
        for (int i = 0; i < count; ++i)
            json += std::string(i ? "," : "") + R"({"name": "p", "desc": ""})";
        return json + "]}";
    };
    nlohmann::json parsed;
    std::string error;
    std::stringstream full(places(kMaxSpaces));
    EXPECT_TRUE(StoryJson::Parse(full, parsed, error)) << error;
    EXPECT_EQ(parsed["places"].size(), std::size_t(kMaxSpaces));

    // An entry with its comma takes 26 bytes, so entry 1025 comes after about 26,650 bytes of some
    // 5.2 million. The bound checked below is 30,820, which leaves room for a little reading
    // ahead.
    std::stringstream over(places(200000));
    EXPECT_FALSE(StoryJson::Parse(over, parsed, error));
    EXPECT_EQ(error, "story.places: 超过 1024 项");
    // Only the start of the input was read.
    EXPECT_LT(over.tellg(), std::streampos(1024 * 30 + 100));

    // Three more refusals during reading: a text longer than a story can hold, an array where a
    // text belongs, and input that ends in the middle of an object.
    const struct {
        std::string json;
        const char* message;
    } cases[] = {
        { R"({"parts": [{"chapters": [{"name": ")" + std::string(200, 'x') + R"("}]}]})",
            "parts[0].chapters[0].name: 比作品中任何文字都长" },
        { R"({"title": [1]})", "story.title: 不能是数组" },
        { R"({"title": "t",)", "标准输入不是 JSON" },
    };
    for (const auto& c : cases) {
        std::stringstream in(c.json);
        EXPECT_FALSE(StoryJson::Parse(in, parsed, error));
        EXPECT_NE(error.find(c.message), std::string::npos) << error;
    }
}

// One change to a valid story and a part of the message it must cause. The pointer is a JSON
// Pointer such as /people/0/sex, and a discarded value means that the field is erased, which
// leaves null free to be a real value.
struct BadCase {
    const char* what;
    const char* pointer;
    nlohmann::json value;
    const char* message;
};

class StoryJsonRefuses : public ::testing::TestWithParam<BadCase> { };

TEST_P(StoryJsonRefuses, BadInputWithAMessageNamingTheField)
{
    // Starting from a dump that loads means the single change below is the sole reason for the
    // refusal.
    nlohmann::json story = StoryJson::Dump(*SampleStory());
    const BadCase& c = GetParam();
    if (c.value.is_discarded())
        story.at(nlohmann::json::json_pointer(c.pointer).parent_pointer())
            .erase(nlohmann::json::json_pointer(c.pointer).back());
    else
        story[nlohmann::json::json_pointer(c.pointer)] = c.value;
    auto block = EmptyBlock();
    // A count other than zero beforehand makes the last check meaningful: a refused load must
    // leave the block emptied, not as it was.
    block->roleCount = 7;
    std::string error;
    EXPECT_FALSE(StoryJson::Load(story, *block, error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_EQ(block->roleCount, 0);
}

// Several values sit just past a limit: 63 bytes against 62, 55 against 54, 33 members against 32.
// 4294967296 is 2 to the 32nd, which would become 0 if cut to 32 bits. The 33 members are one
// repeated name, so the count has to be checked before repeats. 第0部第2章 is already the key of the
// third chapter of the first part, and 必填 is the name of people[0]. Pointers to fields that do not
// exist create them, which gives the unknown field cases.
INSTANTIATE_TEST_SUITE_P(Cases, StoryJsonRefuses,
    ::testing::Values(
        BadCase { "replacement mark", "/title", "\xEF\xBF\xBD", "story.title: 含有无法保存的字符" },
        BadCase {
            "long", "/places/0/name", std::string(63, 'x'), "places[0].name: 按 GBK 超过 62 字节" },
        BadCase { "stamp", "/span/start", "2013-07-03", "story.span.start: 必须是 14 位的时间" },
        BadCase { "not a number", "/people/0/ability", "12", "people[0].ability: 必须是整数" },
        BadCase { "int32 range", "/people/0/sex", 4294967296LL, "people[0].sex: 超出范围" },
        BadCase { "missing", "/parts/1/chapters/2/key",
            nlohmann::json(nlohmann::json::value_t::discarded),
            "parts[1].chapters[2]: 缺少字段“key”" },
        BadCase { "too many members", "/groups/0/members",
            nlohmann::json(std::vector<std::string>(33, "张三")), "超过 32 项" },
        BadCase { "hex", "/title", nlohmann::json { { "gbkHex", "zz" } }, "不是十六进制数字" },
        BadCase { "month 13", "/people/0/birthday", "19951308000000",
            "people[0].birthday: 不是有效的日期" },
        BadCase { "unknown field", "/places/0/nmae", "x", "places[0]: 未知字段“nmae”" },
        BadCase { "unknown root field", "/chapters", 1, "story: 未知字段“chapters”" },
        BadCase { "no such hq", "/groups/0/hq", "江南", "groups[0].hq: 没有这个地点" },
        BadCase {
            "unknown member", "/groups/0/members/0", "王五", "groups[0].members[0]: 没有这个人物" },
        BadCase { "group member", "/groups/0/members/0", "天门", "没有这个人物" },
        BadCase { "unknown participant", "/events/0/members/0", "王五",
            "events[0].members[0]: 没有这个人物或组织" },
        BadCase { "repeated person", "/people/1/name", "必填", "people[1].name: 和前面一项同名" },
        BadCase { "person as group", "/groups/0/name", "张三", "groups[0].name: 是人物的名字" },
        BadCase { "name too long", "/people/1/name", std::string(55, 'x'),
            "people[1].name: 按 GBK 超过 54 字节" },
        BadCase { "empty event", "/events/0/name", "", "events[0].name: 为空" },
        BadCase { "repeated key", "/parts/1/chapters/0/key", "第0部第2章",
            "parts[1].chapters[0].key: 和前面一章的键相同" }),
    CaseNameOfWhat());

} // namespace
