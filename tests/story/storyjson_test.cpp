#include <gtest/gtest.h>

#include "story/newstorybuilder.h"
#include "story/storyjson.h"
#include "story/storymodel.h"
#include "tests/common/casename.h"
#include "tests/common/storytestutil.h"

namespace {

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
    EXPECT_EQ(first["places"][1]["desc"]["gbkHex"], "6162d6");
    EXPECT_EQ(first["parts"][0]["chapters"][0]["span"]["start"], "20130703000000");

    auto loaded = EmptyBlock();
    std::string error;
    ASSERT_TRUE(StoryJson::Load(first, *loaded, error)) << error;
    EXPECT_EQ(StoryJson::Dump(*loaded), first);
    EXPECT_EQ(std::memcmp(loaded.get(), original.get(), sizeof(StoryData)), 0);

    const std::string text = first.dump();
    ASSERT_TRUE(StoryJson::Load(nlohmann::json::parse(text), *loaded, error)) << error;
    EXPECT_EQ(StoryJson::Dump(*loaded).dump(), text);
}

struct BadCase {
    const char* what;
    const char* pointer;
    nlohmann::json value;
    const char* message;
};

class StoryJsonRefuses : public ::testing::TestWithParam<BadCase> { };

TEST_P(StoryJsonRefuses, BadInputWithAMessageNamingTheField)
{
    nlohmann::json story = StoryJson::Dump(*SampleStory());
    const BadCase& c = GetParam();
    if (c.value.is_discarded())
        story.at(nlohmann::json::json_pointer(c.pointer).parent_pointer())
            .erase(nlohmann::json::json_pointer(c.pointer).back());
    else
        story[nlohmann::json::json_pointer(c.pointer)] = c.value;
    auto block = EmptyBlock();
    block->roleCount = 7;
    std::string error;
    EXPECT_FALSE(StoryJson::Load(story, *block, error));
    EXPECT_NE(error.find(c.message), std::string::npos) << error;
    EXPECT_EQ(block->roleCount, 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, StoryJsonRefuses,
    ::testing::Values(BadCase { "emoji", "/title", "\xF0\x9F\x98\x80",
                          "story.title: holds a character GBK cannot hold" },
        BadCase {
            "long", "/places/0/name", std::string(63, 'x'), "places[0].name: is longer than 62" },
        BadCase { "stamp", "/span/start", "2013-07-03", "story.span.start: must be a stamp" },
        BadCase {
            "not a number", "/people/0/ability", "12", "people[0].ability: must be an integer" },
        BadCase { "int32 range", "/people/0/sex", 4294967296LL, "people[0].sex: is out of range" },
        BadCase { "missing", "/parts/1/chapters/2/key",
            nlohmann::json(nlohmann::json::value_t::discarded),
            "parts[1].chapters[2]: missing field \"key\"" },
        BadCase { "too many members", "/groups/0/members",
            nlohmann::json(std::vector<std::string>(33, "张三")), "holds more than 32" },
        BadCase { "hex", "/title", nlohmann::json { { "gbkHex", "zz" } }, "not a hex digit" },
        BadCase { "repeated key", "/parts/1/chapters/0/key", "第0部第2章",
            "parts[1].chapters[0].key: is the key of an earlier chapter" }),
    CaseNameOfWhat());

} // namespace
