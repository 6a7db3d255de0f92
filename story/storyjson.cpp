#include "story/storyjson.h"

#include <cstring>
#include <limits>
#include <stdexcept>
#include <unordered_set>

#include "story/gbkcodec.h"
#include "story/storymodel.h"

using nlohmann::json;

namespace {

const char kHexDigits[] = "0123456789abcdef";

json TextJson(const Text64& text)
{
    const std::string_view bytes = text.view();
    if (GbkCodec::isCleanGbk(bytes))
        return GbkCodec::toUtf8(bytes);
    // Bytes that are not GBK (a character cut in half by an older program) survive as hex.
    std::string hex;
    for (unsigned char c : bytes) {
        hex += kHexDigits[c >> 4];
        hex += kHexDigits[c & 15];
    }
    return json { { "gbkHex", hex } };
}

json SpanJson(const SpanText& span)
{
    return json { { "start", TextJson(span.start) }, { "end", TextJson(span.end) } };
}

json MembersJson(const Text64* members, int count)
{
    json list = json::array();
    for (int i = 0; i < count; ++i)
        list.push_back(TextJson(members[i]));
    return list;
}

// Reading: every failure throws a message naming the field; Load turns it into false.
struct Reader {
    [[noreturn]] static void Fail(const std::string& where, const std::string& what)
    {
        throw std::runtime_error(where + ": " + what);
    }

    static const json& Field(const json& object, const char* name, const std::string& where)
    {
        if (!object.is_object())
            Fail(where, "must be an object");
        const auto found = object.find(name);
        if (found == object.end())
            Fail(where, std::string("missing field \"") + name + "\"");
        return *found;
    }

    static std::string Bytes(const json& value, const std::string& where)
    {
        if (value.is_string()) {
            std::string gbk;
            if (!GbkCodec::fromUtf8(value.get<std::string>(), gbk))
                Fail(where, "holds a character GBK cannot hold");
            return gbk;
        }
        if (value.is_object() && value.size() == 1 && value.contains("gbkHex")
            && value["gbkHex"].is_string()) {
            const std::string hex = value["gbkHex"].get<std::string>();
            if (hex.size() % 2 != 0)
                Fail(where, "gbkHex must have an even number of digits");
            std::string bytes;
            for (std::size_t i = 0; i < hex.size(); i += 2) {
                const char* high = std::strchr(kHexDigits, std::tolower(hex[i]));
                const char* low = std::strchr(kHexDigits, std::tolower(hex[i + 1]));
                if (!high || !low || !*high || !*low)
                    Fail(where, "gbkHex holds a character that is not a hex digit");
                bytes += static_cast<char>((high - kHexDigits) * 16 + (low - kHexDigits));
            }
            if (bytes.find('\0') != std::string::npos)
                Fail(where, "gbkHex must not hold a NUL byte");
            return bytes;
        }
        Fail(where, "must be a text");
    }

    static void Text(const json& object, const char* name, Text64& target, const std::string& where)
    {
        const std::string field = where + "." + name;
        const std::string bytes = Bytes(Field(object, name, where), field);
        if (bytes.size() > Text64::kMaxBytes)
            Fail(field, "is longer than 62 bytes in GBK");
        if (bytes.find('\0') != std::string::npos)
            Fail(field, "must not hold a NUL character");
        target.assign(bytes);
    }

    static void Stamp(
        const json& object, const char* name, StampText& target, const std::string& where)
    {
        const std::string field = where + "." + name;
        const json& value = Field(object, name, where);
        if (value.is_string()) {
            const std::string text = value.get<std::string>();
            const bool digits = text.find_first_not_of("0123456789-") == std::string::npos;
            if (!text.empty() && (text.size() != 14 || !digits))
                Fail(field, "must be a stamp of 14 digits (YYYYMMDDhhmmss) or empty");
        }
        Text(object, name, target, where);
    }

    static void Span(
        const json& object, const char* name, SpanText& target, const std::string& where)
    {
        const std::string field = where + "." + name;
        const json& span = Field(object, name, where);
        Stamp(span, "start", target.start, field);
        Stamp(span, "end", target.end, field);
    }

    template <typename Int>
    static Int Integer(const json& object, const char* name, const std::string& where)
    {
        const json& value = Field(object, name, where);
        const std::string field = where + "." + name;
        if (!value.is_number_integer())
            Fail(field, "must be an integer");
        if (value.is_number_unsigned()) {
            if (value.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<Int>::max()))
                Fail(field, "is out of range");
            return static_cast<Int>(value.get<uint64_t>());
        }
        const int64_t number = value.get<int64_t>();
        if (number < std::numeric_limits<Int>::min() || number > std::numeric_limits<Int>::max())
            Fail(field, "is out of range");
        return static_cast<Int>(number);
    }

    static const json& Array(
        const json& object, const char* name, std::size_t capacity, const std::string& where)
    {
        const json& value = Field(object, name, where);
        if (!value.is_array())
            Fail(where + "." + name, "must be an array");
        if (value.size() > capacity)
            Fail(where + "." + name, "holds more than " + std::to_string(capacity) + " entries");
        return value;
    }

    static int Members(const json& object, Text64* members, const std::string& where)
    {
        const json& list = Array(object, "members", kMaxMembers, where);
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::string field = where + ".members[" + std::to_string(i) + "]";
            const std::string bytes = Bytes(list[i], field);
            if (bytes.size() > Text64::kMaxBytes)
                Fail(field, "is longer than 62 bytes in GBK");
            members[i].assign(bytes);
        }
        return static_cast<int>(list.size());
    }
};

std::string At(const char* list, std::size_t i)
{
    return std::string(list) + "[" + std::to_string(i) + "]";
}

void LoadBlock(const json& root, StoryData& block)
{
    using R = Reader;
    if (!root.is_object())
        R::Fail("story", "must be an object");
    R::Text(root, "title", block.title, "story");
    R::Span(root, "span", block.span, "story");
    block.relativeNumbering = R::Integer<uint8_t>(root, "relativeNumbering", "story");

    const json& places = R::Array(root, "places", kMaxSpaces, "story");
    block.spaceCount = static_cast<int32_t>(places.size());
    for (std::size_t i = 0; i < places.size(); ++i) {
        const std::string where = At("places", i);
        R::Text(places[i], "name", block.spaces[i].name, where);
        R::Text(places[i], "desc", block.spaces[i].desc, where);
    }

    const json& people = R::Array(root, "people", kMaxRoles, "story");
    block.roleCount = static_cast<int32_t>(people.size());
    for (std::size_t i = 0; i < people.size(); ++i) {
        const std::string where = At("people", i);
        StoryRole& role = block.roles[i];
        const json& in = people[i];
        R::Text(in, "name", role.name, where);
        role.sex = R::Integer<int32_t>(in, "sex", where);
        role.lead = R::Integer<int32_t>(in, "lead", where);
        R::Stamp(in, "birthday", role.birthday, where);
        role.ability = R::Integer<int64_t>(in, "ability", where);
        role.wealth = R::Integer<int64_t>(in, "wealth", where);
        role.camp = R::Integer<int32_t>(in, "camp", where);
        R::Span(in, "life", role.life, where);
        R::Text(in, "desc", role.desc, where);
    }

    const json& groups = R::Array(root, "groups", kMaxGroups, "story");
    block.groupCount = static_cast<int32_t>(groups.size());
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const std::string where = At("groups", i);
        StoryGroup& group = block.groups[i];
        const json& in = groups[i];
        R::Text(in, "name", group.name, where);
        R::Text(in, "hq", group.hq, where);
        R::Span(in, "life", group.life, where);
        group.memberCount = R::Members(in, group.members, where);
        R::Text(in, "desc", group.desc, where);
    }

    const json& events = R::Array(root, "events", kMaxEvents, "story");
    block.eventCount = static_cast<int32_t>(events.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
        const std::string where = At("events", i);
        StoryEvent& event = block.events[i];
        const json& in = events[i];
        event.kind = R::Integer<int32_t>(in, "kind", where);
        R::Text(in, "name", event.name, where);
        R::Text(in, "place", event.place, where);
        R::Span(in, "span", event.span, where);
        event.memberCount = R::Members(in, event.members, where);
        R::Text(in, "desc", event.desc, where);
    }

    // Keys name the chapter text records: two chapters must never share one.
    std::unordered_set<std::string_view> keys;
    const json& parts = R::Array(root, "parts", kMaxParts, "story");
    block.partCount = static_cast<int32_t>(parts.size());
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const std::string where = At("parts", i);
        StoryPart& part = block.parts[i];
        const json& in = parts[i];
        R::Text(in, "name", part.name, where);
        R::Span(in, "span", part.span, where);
        R::Text(in, "text", part.text, where);
        const json& chapters = R::Array(in, "chapters", kMaxChapters, where);
        part.chapterCount = static_cast<int32_t>(chapters.size());
        for (std::size_t j = 0; j < chapters.size(); ++j) {
            const std::string at = where + "." + At("chapters", j);
            StoryChapter& chapter = part.chapters[j];
            R::Text(chapters[j], "name", chapter.name, at);
            R::Text(chapters[j], "key", chapter.key, at);
            if (!keys.insert(chapter.key.view()).second)
                R::Fail(at + ".key", "is the key of an earlier chapter");
            chapter.hasText = R::Integer<int32_t>(chapters[j], "hasText", at);
            R::Span(chapters[j], "span", chapter.span, at);
        }
    }
}

} // namespace

json StoryJson::Dump(const StoryData& story)
{
    json root;
    root["title"] = TextJson(story.title);
    root["span"] = SpanJson(story.span);
    root["relativeNumbering"] = story.relativeNumbering;

    json places = json::array();
    for (int i = 0; i < story.spaceCount; ++i)
        places.push_back({ { "name", TextJson(story.spaces[i].name) },
            { "desc", TextJson(story.spaces[i].desc) } });
    root["places"] = std::move(places);

    json people = json::array();
    for (int i = 0; i < story.roleCount; ++i) {
        const StoryRole& role = story.roles[i];
        people.push_back({ { "name", TextJson(role.name) }, { "sex", role.sex },
            { "lead", role.lead }, { "birthday", TextJson(role.birthday) },
            { "ability", role.ability }, { "wealth", role.wealth }, { "camp", role.camp },
            { "life", SpanJson(role.life) }, { "desc", TextJson(role.desc) } });
    }
    root["people"] = std::move(people);

    json groups = json::array();
    for (int i = 0; i < story.groupCount; ++i) {
        const StoryGroup& group = story.groups[i];
        groups.push_back({ { "name", TextJson(group.name) }, { "hq", TextJson(group.hq) },
            { "life", SpanJson(group.life) },
            { "members", MembersJson(group.members, group.memberCount) },
            { "desc", TextJson(group.desc) } });
    }
    root["groups"] = std::move(groups);

    json events = json::array();
    for (int i = 0; i < story.eventCount; ++i) {
        const StoryEvent& event = story.events[i];
        events.push_back({ { "kind", event.kind }, { "name", TextJson(event.name) },
            { "place", TextJson(event.place) }, { "span", SpanJson(event.span) },
            { "members", MembersJson(event.members, event.memberCount) },
            { "desc", TextJson(event.desc) } });
    }
    root["events"] = std::move(events);

    json parts = json::array();
    for (int i = 0; i < story.partCount; ++i) {
        const StoryPart& part = story.parts[i];
        json chapters = json::array();
        for (int j = 0; j < part.chapterCount; ++j) {
            const StoryChapter& chapter = part.chapters[j];
            chapters.push_back(
                { { "name", TextJson(chapter.name) }, { "key", TextJson(chapter.key) },
                    { "hasText", chapter.hasText }, { "span", SpanJson(chapter.span) } });
        }
        parts.push_back({ { "name", TextJson(part.name) }, { "span", SpanJson(part.span) },
            { "text", TextJson(part.text) }, { "chapters", std::move(chapters) } });
    }
    root["parts"] = std::move(parts);
    return root;
}

bool StoryJson::Load(const json& root, StoryData& block, std::string& error)
{
    std::memset(&block, 0, sizeof block);
    try {
        LoadBlock(root, block);
    } catch (const std::exception& failure) {
        std::memset(&block, 0, sizeof block);
        error = failure.what();
        return false;
    }
    return true;
}
