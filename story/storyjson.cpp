/*
 * Converts a story block to JSON and back. Dump reads a block and returns a document; Parse builds
 * a document from a stream under size limits, and Load checks a document field by field and fills
 * a zeroed block from it. Both directions share the same tests: text that would fail a check on
 * loading is dumped as a gbkHex object, which Load takes byte for byte. Loading runs in the order
 * places, people, organisations, events, parts, because later records refer to earlier ones by
 * name. Reader reports a bad field by throwing, which Load turns into an error text, while
 * BoundedSax stops the parser by returning false.
 */
#include "story/storyjson.h"

#include <cstring>
#include <initializer_list>
#include <limits>
#include <stdexcept>
#include <unordered_set>
#include <vector>

#include "story/gbkcodec.h"
#include "story/spantext.h"
#include "story/storymodel.h"

using nlohmann::json;

namespace {

// Serves both directions: Hex picks digits by index and Reader::Bytes searches it for a digit's
// value, so the position of each character must equal its value.
const char kHexDigits[] = "0123456789abcdef";
// Exactly 14 characters long, so it also passes the length test in Reader::Stamp, which for its
// sake allows the minus sign.
const char kInvalidStamp[] = "-001-1-1-1-1-1";

std::string Hex(std::string_view bytes)
{
    std::string hex;
    // The bytes are taken as unsigned because GBK uses values of 0x80 and above, which as negative
    // chars would give a negative index. Byte 0xC4 gives index 12 and then 4, so "c4".
    for (unsigned char c : bytes) {
        hex += kHexDigits[c >> 4];
        hex += kHexDigits[c & 15];
    }
    return hex;
}

// A text as load reads it back: UTF-8 when it is clean GBK of at most 62 bytes and plain is true,
// else its stored bytes in hex (a character cut in half by an older program, a text of 63 or 64
// bytes without a NUL, a name the editors would refuse).
json TextJson(const Text64& text, bool plain = true)
{
    const std::string_view bytes = text.view();
    // The length limit is the one Reader::Text sets for plain strings, so a text dumped as a
    // string is short enough to be loaded again.
    if (plain && bytes.size() <= Text64::kMaxBytes && GbkCodec::isCleanGbk(bytes))
        return GbkCodec::toUtf8(bytes);
    // The shape matters: Reader::Bytes recognises an object with this one member and nothing else.
    return json { { "gbkHex", Hex(bytes) } };
}

// True for the stored forms of a stamp that load takes as text: empty, the invalid date, or a
// valid date written exactly as this program writes it.
bool PlainStamp(const StampText& stamp)
{
    const std::string_view text = stamp.view();
    if (text.empty() || text == kInvalidStamp)
        return true;
    // The digit test comes first so that nothing with a sign or a blank reaches the parser.
    // Parsing and formatting must then give back the same 14 characters, otherwise the stamp is
    // not plain and keeps its stored bytes.
    return text.size() == 14 && text.find_first_not_of("0123456789") == std::string_view::npos
        && SpanText::ParseStamp(stamp).Stamp() == text;
}

// Uses the same PlainStamp test as Reader::Stamp, so a stamp written as text passes the date check
// on loading.
json StampJson(const StampText& stamp)
{
    return TextJson(stamp, PlainStamp(stamp));
}

json SpanJson(const SpanText& span)
{
    return json { { "start", StampJson(span.start) }, { "end", StampJson(span.end) } };
}

// Looks only at the records before index, so the first holder of a name counts as the original and
// the later ones as repeats. For the names A, B, A it is false at 0 and 1 and true at 2. Load
// depends on this too, since the records after index are not filled in yet.
template <typename Record> bool EarlierHasName(const Record* records, int index)
{
    for (int i = 0; i < index; ++i) {
        if (records[i].name.view() == records[index].name.view())
            return true;
    }
    return false;
}

// The same test for a bare list of names. The entry at index must already be stored, as it is
// compared in place.
bool EarlierMember(const Text64* members, int index)
{
    for (int i = 0; i < index; ++i) {
        if (members[i].view() == members[index].view())
            return true;
    }
    return false;
}

// The limit leaves room for the suffix of the owner's two system events: each suffix is four GBK
// characters, 8 bytes, and 54 + 8 is exactly the 62 bytes a text may hold.
bool OwnerNameFits(const Text64& name)
{
    return !name.empty() && name.view().size() <= kMaxOwnerNameBytes;
}

// A member list: names that name no person (or organisation, for events) or repeat an earlier
// one are kept in hex, which load takes as stored.
json MembersJson(const StoryData& story, const Text64* members, int count, bool allowGroups)
{
    // The const_cast is there only to construct the model; nothing but lookups are made through it
    // here.
    const StoryModel model(const_cast<StoryData&>(story));
    json list = json::array();
    for (int i = 0; i < count; ++i) {
        const std::string_view name = members[i].view();
        const bool known = model.FindRole(name) >= 0 || (allowGroups && model.FindGroup(name) >= 0);
        list.push_back(TextJson(members[i], !name.empty() && known && !EarlierMember(members, i)));
    }
    return list;
}

// An empty place means that none is given and is accepted. Any other must already be in the
// block's list, which is why places are loaded before organisations and events.
bool PlacePlain(const StoryData& story, const Text64& place)
{
    return place.empty() || StoryModel(const_cast<StoryData&>(story)).FindSpace(place.view()) >= 0;
}

// Reading: every failure throws a message naming the field; Load turns it into false.
struct Reader {
    // Because it is marked noreturn, functions such as Bytes can end in a call to Fail without
    // returning a value.
    [[noreturn]] static void Fail(const std::string& where, const std::string& what)
    {
        throw std::runtime_error(where + ": " + what);
    }

    // Returns a reference into the document, so the document must outlive its use. This is where a
    // missing field is found; Fields looks only for surplus ones.
    static const json& Field(const json& object, const char* name, const std::string& where)
    {
        if (!object.is_object())
            Fail(where, "必须是对象");
        const auto found = object.find(name);
        if (found == object.end())
            Fail(where, std::string("缺少字段“") + name + "”");
        return *found;
    }

    // Refuses a field that is not one of names (a misspelt field would be lost unseen).
    static void Fields(
        const json& object, std::initializer_list<const char*> names, const std::string& where)
    {
        if (!object.is_object())
            Fail(where, "必须是对象");
        for (const auto& item : object.items()) {
            bool known = false;
            for (const char* name : names)
                known = known || item.key() == name;
            if (!known)
                Fail(where, "未知字段“" + item.key() + "”");
        }
    }

    // The bytes of a text; raw tells that they came as gbkHex, stored bytes taken as they are.
    static std::string Bytes(const json& value, const std::string& where, bool& raw)
    {
        raw = false;
        // A string is converted but not measured here: the length limit for plain text is left to
        // the callers, Text and Members.
        if (value.is_string()) {
            std::string gbk;
            if (!GbkCodec::fromUtf8(value.get<std::string>(), gbk))
                Fail(where, "含有无法保存的字符（U+FFFD 或私用区字符）");
            return gbk;
        }
        // An object with any further member beside gbkHex does not match and falls through to the
        // failure at the end.
        if (value.is_object() && value.size() == 1 && value.contains("gbkHex")
            && value["gbkHex"].is_string()) {
            const std::string hex = value["gbkHex"].get<std::string>();
            // The loop below reads digits in pairs, so an odd count would make it read past the
            // last digit.
            if (hex.size() % 2 != 0)
                Fail(where, "gbkHex 的位数必须是偶数");
            std::string bytes;
            for (std::size_t i = 0; i < hex.size(); i += 2) {
                // Upper-case digits are accepted through tolower. strchr also finds the
                // terminating NUL when it is asked for character 0, so a hit on the terminator has
                // to be rejected as well as a null result.
                const char* high = std::strchr(kHexDigits, std::tolower(hex[i]));
                const char* low = std::strchr(kHexDigits, std::tolower(hex[i + 1]));
                if (!high || !low || !*high || !*low)
                    Fail(where, "gbkHex 含有不是十六进制数字的字符");
                // For "c4" the positions are 12 and 4, giving 12 * 16 + 4 = 196, the byte 0xC4.
                bytes += static_cast<char>((high - kHexDigits) * 16 + (low - kHexDigits));
            }
            if (bytes.find('\0') != std::string::npos)
                Fail(where, "gbkHex 不能含有 NUL 字节");
            // Stored bytes may fill the whole field, 64 bytes, while plain text stops at 62. This
            // bound is also what keeps the memcpy in Store inside the field.
            if (bytes.size() > Text64::kSize)
                Fail(where, "gbkHex 超过 64 字节");
            raw = true;
            return bytes;
        }
        Fail(where, "必须是文字");
    }

    // Raw bytes bypass assign so that they arrive unchanged. The field is cleared first because
    // memcpy writes no more than bytes.size() bytes.
    static void Store(Text64& target, const std::string& bytes, bool raw)
    {
        target.clear();
        if (raw)
            std::memcpy(target.bytes, bytes.data(), bytes.size());
        else
            target.assign(bytes);
    }

    // Returns true when the text came as gbkHex.
    static bool Text(const json& object, const char* name, Text64& target, const std::string& where)
    {
        // With where "places[3]" and name "desc" the message names "places[3].desc".
        const std::string field = where + "." + name;
        bool raw = false;
        const std::string bytes = Bytes(Field(object, name, where), field, raw);
        if (!raw && bytes.size() > Text64::kMaxBytes)
            Fail(field, "按 GBK 超过 62 字节");
        // A NUL would end the field there and drop the rest without a word.
        if (!raw && bytes.find('\0') != std::string::npos)
            Fail(field, "含有 NUL 字符");
        Store(target, bytes, raw);
        // Callers use the result to skip their own checks: a gbkHex value is not tested for a
        // valid date, a known place or a unique name.
        return raw;
    }

    static void Stamp(
        const json& object, const char* name, StampText& target, const std::string& where)
    {
        const std::string field = where + "." + name;
        const json& value = Field(object, name, where);
        if (value.is_string()) {
            const std::string text = value.get<std::string>();
            const bool digits = text.find_first_not_of("0123456789-") == std::string::npos;
            // A first test of the shape, on strings only. It lets the minus sign through for the
            // invalid date; a text such as "2023-01-01-000" has 14 permitted characters, passes
            // here and is refused by PlainStamp below.
            if (!text.empty() && (text.size() != 14 || !digits))
                Fail(field, "必须是 14 位的时间（YYYYMMDDhhmmss）或为空");
        }
        if (Text(object, name, target, where))
            return;
        if (!PlainStamp(target))
            Fail(field, "不是有效的日期（YYYYMMDDhhmmss，年份 0100 到 9999）");
    }

    static void Span(
        const json& object, const char* name, SpanText& target, const std::string& where)
    {
        // The field name grows with each level, so an error inside a person's life reads
        // "people[2].life.start".
        const std::string field = where + "." + name;
        const json& span = Field(object, name, where);
        Fields(span, { "start", "end" }, field);
        Stamp(span, "start", target.start, field);
        Stamp(span, "end", target.end, field);
    }

    // Reads an integer and refuses one that Int cannot hold instead of cutting it down. A number
    // with a fraction or an exponent, even 1.0, is not an integer here.
    template <typename Int>
    static Int Integer(const json& object, const char* name, const std::string& where)
    {
        const json& value = Field(object, name, where);
        const std::string field = where + "." + name;
        if (!value.is_number_integer())
            Fail(field, "必须是整数");
        // The library keeps non-negative numbers from parsed text as unsigned, so they are
        // compared as such; going through int64_t could wrap a very large one into a negative
        // number. For int32_t, 2147483648 is refused and 2147483647 accepted.
        if (value.is_number_unsigned()) {
            if (value.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<Int>::max()))
                Fail(field, "超出范围");
            return static_cast<Int>(value.get<uint64_t>());
        }
        // Negative numbers come this way. For uint8_t the minimum is 0, so -1 is refused.
        const int64_t number = value.get<int64_t>();
        if (number < std::numeric_limits<Int>::min() || number > std::numeric_limits<Int>::max())
            Fail(field, "超出范围");
        return static_cast<Int>(number);
    }

    // The callers write the elements into fixed arrays of the block, so the capacity passed here
    // must be that of the array being filled: this check is what keeps their index in range.
    static const json& Array(
        const json& object, const char* name, std::size_t capacity, const std::string& where)
    {
        const json& value = Field(object, name, where);
        if (!value.is_array())
            Fail(where + "." + name, "必须是数组");
        if (value.size() > capacity)
            Fail(where + "." + name, "超过 " + std::to_string(capacity) + " 项");
        return value;
    }

    // Names given as text must name a person (or, with allowGroups, an organisation) and must not
    // repeat; names given as gbkHex are kept as stored.
    static int Members(const json& object, const StoryData& block, Text64* members,
        bool allowGroups, const std::string& where)
    {
        const StoryModel model(const_cast<StoryData&>(block));
        const json& list = Array(object, "members", kMaxMembers, where);
        for (std::size_t i = 0; i < list.size(); ++i) {
            const std::string field = where + ".members[" + std::to_string(i) + "]";
            bool raw = false;
            const std::string bytes = Bytes(list[i], field, raw);
            if (!raw && bytes.size() > Text64::kMaxBytes)
                Fail(field, "按 GBK 超过 62 字节");
            // The name is stored before it is checked because EarlierMember compares it in place.
            // An entry left behind by a failure does no harm, as Load then clears the whole block.
            Store(members[i], bytes, raw);
            if (raw)
                continue;
            const bool known
                = model.FindRole(bytes) >= 0 || (allowGroups && model.FindGroup(bytes) >= 0);
            if (bytes.empty() || !known)
                Fail(field, allowGroups ? "没有这个人物或组织" : "没有这个人物");
            // Raw entries count as earlier members too. A stored list A, A is dumped as the text A
            // followed by its bytes in hex, and loads again because the second entry skips this
            // check.
            if (EarlierMember(members, static_cast<int>(i)))
                Fail(field, "重复了前面的成员");
        }
        return static_cast<int>(list.size());
    }

    static void Place(const json& object, const char* name, Text64& target, const StoryData& block,
        const std::string& where)
    {
        // Text runs first and fills target; PlacePlain is asked only when the value came as plain
        // text.
        if (!Text(object, name, target, where) && !PlacePlain(block, target))
            Fail(where + "." + name, "没有这个地点");
    }

    // A name given as text: not empty unless allowed, unique, within the owner limit if asked.
    template <typename Record>
    static void Name(const json& object, Record* records, int index, bool allowEmpty, bool owner,
        const std::string& where)
    {
        // A raw name skips every check below, so names that the editors would refuse can still be
        // restored from a dump.
        if (Text(object, "name", records[index].name, where))
            return;
        const std::string field = where + ".name";
        const Text64& name = records[index].name;
        if (name.empty() && !allowEmpty)
            Fail(field, "为空");
        if (owner && !OwnerNameFits(name))
            Fail(field, "按 GBK 超过 54 字节（它的系统事件名会被截断）");
        // This applies to empty names as well. Of two places without a name, Dump writes the first
        // as an empty string and the second as an empty gbkHex, and both load.
        if (EarlierHasName(records, index))
            Fail(field, "和前面一项同名");
    }
};

// Gives the same form of path that BoundedSax builds, "places[3]", so errors from Parse and Load
// read alike.
std::string At(const char* list, std::size_t i)
{
    return std::string(list) + "[" + std::to_string(i) + "]";
}

// Expects a zeroed block and fills it in place. Each section must be complete before a later one
// looks names up in it: organisations need places and people, events need organisations as well.
// On failure it throws and leaves the block half filled; Load does the clearing.
void LoadBlock(const json& root, StoryData& block)
{
    using R = Reader;
    if (!root.is_object())
        R::Fail("story", "必须是对象");
    R::Fields(root,
        { "title", "span", "relativeNumbering", "places", "people", "groups", "events", "parts" },
        "story");
    R::Text(root, "title", block.title, "story");
    R::Span(root, "span", block.span, "story");
    block.relativeNumbering = R::Integer<uint8_t>(root, "relativeNumbering", "story");
    const StoryModel model(block);

    const json& places = R::Array(root, "places", kMaxSpaces, "story");
    // The count is set before the records are read. Those not reached yet are still zero, and the
    // comparisons inside the list look only backwards.
    block.spaceCount = static_cast<int32_t>(places.size());
    for (std::size_t i = 0; i < places.size(); ++i) {
        const std::string where = At("places", i);
        R::Fields(places[i], { "name", "desc" }, where);
        // The new-story dialog may make a place without a name.
        R::Name(places[i], block.spaces, static_cast<int>(i), true, false, where);
        R::Text(places[i], "desc", block.spaces[i].desc, where);
    }

    const json& people = R::Array(root, "people", kMaxRoles, "story");
    block.roleCount = static_cast<int32_t>(people.size());
    for (std::size_t i = 0; i < people.size(); ++i) {
        const std::string where = At("people", i);
        StoryRole& role = block.roles[i];
        const json& in = people[i];
        R::Fields(in,
            { "name", "sex", "lead", "birthday", "ability", "wealth", "camp", "life", "desc" },
            where);
        R::Name(in, block.roles, static_cast<int>(i), false, true, where);
        // The numeric codes are held to the range of their type and otherwise kept as given, just
        // as Dump writes them out as stored.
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
        R::Fields(in, { "name", "hq", "life", "members", "desc" }, where);
        R::Name(in, block.groups, static_cast<int>(i), false, true, where);
        // An event's member list holds bare names looked up among both people and organisations,
        // so one name for both would be ambiguous. Name has already made sure that the field
        // exists, which the const operator[] requires.
        if (in["name"].is_string() && model.FindRole(group.name.view()) >= 0)
            R::Fail(where + ".name", "是人物的名字");
        R::Place(in, "hq", group.hq, block, where);
        R::Span(in, "life", group.life, where);
        // An organisation has only people as members, so organisation names are not accepted here;
        // for events they are.
        group.memberCount = R::Members(in, block, group.members, false, where);
        R::Text(in, "desc", group.desc, where);
    }

    const json& events = R::Array(root, "events", kMaxEvents, "story");
    block.eventCount = static_cast<int32_t>(events.size());
    for (std::size_t i = 0; i < events.size(); ++i) {
        const std::string where = At("events", i);
        StoryEvent& event = block.events[i];
        const json& in = events[i];
        R::Fields(in, { "kind", "name", "place", "span", "members", "desc" }, where);
        event.kind = R::Integer<int32_t>(in, "kind", where);
        R::Name(in, block.events, static_cast<int>(i), false, false, where);
        R::Place(in, "place", event.place, block, where);
        R::Span(in, "span", event.span, where);
        event.memberCount = R::Members(in, block, event.members, true, where);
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
        R::Fields(in, { "name", "span", "text", "chapters" }, where);
        R::Text(in, "name", part.name, where);
        R::Span(in, "span", part.span, where);
        R::Text(in, "text", part.text, where);
        const json& chapters = R::Array(in, "chapters", kMaxChapters, where);
        part.chapterCount = static_cast<int32_t>(chapters.size());
        for (std::size_t j = 0; j < chapters.size(); ++j) {
            const std::string at = where + "." + At("chapters", j);
            StoryChapter& chapter = part.chapters[j];
            R::Fields(chapters[j], { "name", "key", "hasText", "span" }, at);
            R::Text(chapters[j], "name", chapter.name, at);
            // Being raw excuses a key from the test for repeats but not from the test for
            // emptiness that follows.
            const bool raw = R::Text(chapters[j], "key", chapter.key, at);
            // Texts are stored under the key: a chapter without one could never hold its text.
            if (chapter.key.view().empty())
                R::Fail(at + ".key", "为空");
            // The insert runs first, so raw keys are recorded too and a later plain key equal to
            // one of them is refused. The set holds views into the block; they stay valid because
            // the block is filled in place and each key is written once. It spans all parts, not
            // one at a time.
            if (!keys.insert(chapter.key.view()).second && !raw)
                R::Fail(at + ".key", "和前面一章的键相同");
            chapter.hasText = R::Integer<int32_t>(chapters[j], "hasText", at);
            R::Span(chapters[j], "span", chapter.span, at);
        }
    }
}

// Builds the document while it is read, refusing at once what cannot be a story: an array past
// its capacity, a text longer than any field holds, nesting deeper than a story's. Memory stays
// bounded by the story's capacities, whatever the size of the input.
class BoundedSax : public nlohmann::json_sax<json> {
public:
    // A handler that returns false makes the parser stop. The handlers for single values pass on
    // the result of add or fail, so the first refusal ends the reading.
    bool null() override { return add(json(nullptr)); }
    bool boolean(bool value) override { return add(json(value)); }
    bool number_integer(number_integer_t value) override { return add(json(value)); }
    bool number_unsigned(number_unsigned_t value) override { return add(json(value)); }
    bool number_float(number_float_t value, const string_t&) override { return add(json(value)); }
    bool string(string_t& value) override
    {
        // 62 stored bytes are at most 124 UTF-8 bytes; gbkHex holds at most 128 digits. The
        // cards and outlines that a dump carries beside the block ("notes") may be long.
        if (value.size() > (inNotes() ? kMaxNoteBytes : 128))
            return fail("比作品中任何文字都长");
        return add(json(std::move(value)));
    }
    bool binary(binary_t&) override { return fail("不能是二进制数据"); }
    bool start_object(std::size_t) override { return open(json::object()); }
    bool end_object() override { return close(); }
    // The size announced by the parser is ignored; limits are applied as each element arrives.
    bool start_array(std::size_t) override { return open(json::array()); }
    bool end_array() override { return close(); }
    bool key(string_t& value) override
    {
        if (value.size() > 64)
            return fail("字段名比作品的任何字段名都长");
        // Remembered until the value arrives, when slot uses it as the member's name and open uses
        // it to find an array's capacity.
        m_key = value;
        return true;
    }
    bool parse_error(
        std::size_t position, const std::string&, const nlohmann::detail::exception&) override
    {
        m_error = "标准输入不是 JSON（第 " + std::to_string(position) + " 字节出错）";
        return false;
    }

    // Not const, so that Parse can move the finished document out instead of copying it.
    json& result() { return m_root; }
    const std::string& error() const { return m_error; }

private:
    // One open object or array. value points into the tree under m_root and stays valid because
    // new values go only into the innermost level: a parent array cannot grow, and so cannot move
    // its elements, while one of its children is open.
    struct Level {
        json* value;
        std::string name; // the key (or index) that holds it
        std::size_t capacity; // for arrays
    };

    // A card for every record and an outline for every chapter; one of them at most 16 MB.
    static constexpr std::size_t kMaxNotes
        = kMaxSpaces + kMaxRoles + kMaxGroups + kMaxEvents + kMaxParts * kMaxChapters;
    static constexpr std::size_t kMaxNoteBytes = 16 << 20;

    // Level 0 is the root and level 1 the value of a top-level field, so this holds at any depth
    // below "notes". The dot belongs to the name as slot builds it.
    bool inNotes() const { return m_levels.size() >= 2 && m_levels[1].name == ".notes"; }

    // Goes by the field name alone, wherever it stands. Zero means that no array may stand under
    // that name, which open relies on.
    static std::size_t Capacity(const std::string& key)
    {
        // kMaxNotes comes to 3,328 records plus 8 * 8,192 chapters, 68,864 entries.
        if (key == "notes")
            return kMaxNotes;
        if (key == "places")
            return kMaxSpaces;
        if (key == "people")
            return kMaxRoles;
        if (key == "events")
            return kMaxEvents;
        if (key == "groups")
            return kMaxGroups;
        if (key == "parts")
            return kMaxParts;
        if (key == "chapters")
            return kMaxChapters;
        if (key == "members")
            return kMaxMembers;
        return 0;
    }

    // Starts at level 1 because the root has no name. Inside the fourth place the names join to
    // ".places[3]" and the leading dot is cut off; directly in the root nothing is joined and the
    // result is "story".
    std::string path() const
    {
        std::string where;
        for (std::size_t i = 1; i < m_levels.size(); ++i)
            where += m_levels[i].name;
        // As the loader names them: "places[3].name", but "story.title".
        if (m_levels.size() >= 3 && m_levels[1].value->is_array())
            return where.substr(1);
        return "story" + where;
    }

    bool fail(const std::string& what)
    {
        // The pending key is added only inside an object. In an array m_key is left over from an
        // enclosing field and would name the wrong thing.
        m_error = path()
            + (m_levels.empty() || m_levels.back().value->is_object() ? "." + m_key : "") + ": "
            + what;
        return false;
    }

    // Where the next value goes: the root, the current object's key or the current array's end.
    json* slot(std::string& name)
    {
        if (m_levels.empty())
            return &m_root;
        json& parent = *m_levels.back().value;
        if (parent.is_object()) {
            // Unknown field names are refused only in Load, so this cap is what bounds an object
            // while it is read. The largest record, a person, has 9 fields.
            if (parent.size() >= 16) {
                fail("字段比作品任何部分的都多");
                return nullptr;
            }
            name = "." + m_key;
            // A repeated key leads to the same slot, so the later value replaces the earlier one.
            return &parent[m_key];
        }
        if (parent.size() >= m_levels.back().capacity) {
            m_error = path() + ": 超过 " + std::to_string(m_levels.back().capacity) + " 项";
            return nullptr;
        }
        name = "[" + std::to_string(parent.size()) + "]";
        // A null holds the place until the caller assigns the real value through the returned
        // pointer.
        parent.push_back(nullptr);
        return &parent.back();
    }

    // Stores a value that has no children, so no level is opened. When slot returns null it has
    // already set the error.
    bool add(json value)
    {
        std::string name;
        json* target = slot(name);
        if (!target)
            return false;
        *target = std::move(value);
        return true;
    }

    bool open(json value)
    {
        // A story needs at most seven levels: root, parts, part, chapters, chapter, span, and a
        // stamp given as a gbkHex object.
        if (m_levels.size() >= 8)
            return fail("嵌套比作品任何部分都深");
        const bool array = value.is_array();
        const bool inArray = !m_levels.empty() && m_levels.back().value->is_array();
        // Refuses an array directly inside an array, an array under a name without a capacity, and
        // an array as the whole document, where m_key is still empty. It has to run before slot,
        // which would already have added an element to the parent.
        if (array && (inArray || Capacity(m_key) == 0))
            return fail("不能是数组");
        std::string name;
        const std::string key = m_key;
        json* target = slot(name);
        if (!target)
            return false;
        *target = std::move(value);
        // The capacity of an object is set to 0 and not consulted, since slot handles objects
        // before it compares capacities.
        m_levels.push_back(Level { target, name, array ? Capacity(key) : 0 });
        return true;
    }

    bool close()
    {
        m_levels.pop_back();
        return true;
    }

    json m_root;
    std::vector<Level> m_levels;
    std::string m_key;
    std::string m_error;
};

} // namespace

// Leaves document untouched on failure. Success says only that the input is JSON within the
// limits; the fields themselves are checked in Load.
bool StoryJson::Parse(std::istream& in, json& document, std::string& error)
{
    BoundedSax sax;
    const bool parsed = json::sax_parse(in, &sax);
    if (!parsed) {
        error = sax.error().empty() ? "标准输入不是 JSON" : sax.error();
        return false;
    }
    document = std::move(sax.result());
    return true;
}

// Decides for each text whether Load would accept it as a string, and otherwise writes its bytes
// in hex. A new check in Reader therefore needs its counterpart here, or a stored story that fails
// it could be dumped but not loaded.
json StoryJson::Dump(const StoryData& story)
{
    json root;
    root["title"] = TextJson(story.title);
    root["span"] = SpanJson(story.span);
    root["relativeNumbering"] = story.relativeNumbering;

    json places = json::array();
    for (int i = 0; i < story.spaceCount; ++i)
        places.push_back(
            { { "name", TextJson(story.spaces[i].name, !EarlierHasName(story.spaces, i)) },
                { "desc", TextJson(story.spaces[i].desc) } });
    root["places"] = std::move(places);

    const StoryModel model(const_cast<StoryData&>(story));
    json people = json::array();
    for (int i = 0; i < story.roleCount; ++i) {
        const StoryRole& role = story.roles[i];
        const bool plainName = OwnerNameFits(role.name) && !EarlierHasName(story.roles, i);
        people.push_back({ { "name", TextJson(role.name, plainName) }, { "sex", role.sex },
            { "lead", role.lead }, { "birthday", StampJson(role.birthday) },
            { "ability", role.ability }, { "wealth", role.wealth }, { "camp", role.camp },
            { "life", SpanJson(role.life) }, { "desc", TextJson(role.desc) } });
    }
    root["people"] = std::move(people);

    json groups = json::array();
    for (int i = 0; i < story.groupCount; ++i) {
        const StoryGroup& group = story.groups[i];
        // Mirrors the three checks Load makes on an organisation's name: its length, its
        // uniqueness in the list and that no person bears it.
        const bool plainName = OwnerNameFits(group.name) && !EarlierHasName(story.groups, i)
            && model.FindRole(group.name.view()) < 0;
        groups.push_back({ { "name", TextJson(group.name, plainName) },
            { "hq", TextJson(group.hq, PlacePlain(story, group.hq)) },
            { "life", SpanJson(group.life) },
            { "members", MembersJson(story, group.members, group.memberCount, false) },
            { "desc", TextJson(group.desc) } });
    }
    root["groups"] = std::move(groups);

    json events = json::array();
    for (int i = 0; i < story.eventCount; ++i) {
        const StoryEvent& event = story.events[i];
        const bool plainName = !event.name.empty() && !EarlierHasName(story.events, i);
        events.push_back({ { "kind", event.kind }, { "name", TextJson(event.name, plainName) },
            { "place", TextJson(event.place, PlacePlain(story, event.place)) },
            { "span", SpanJson(event.span) },
            { "members", MembersJson(story, event.members, event.memberCount, true) },
            { "desc", TextJson(event.desc) } });
    }
    root["events"] = std::move(events);

    std::unordered_set<std::string_view> keys;
    json parts = json::array();
    for (int i = 0; i < story.partCount; ++i) {
        const StoryPart& part = story.parts[i];
        json chapters = json::array();
        for (int j = 0; j < part.chapterCount; ++j) {
            const StoryChapter& chapter = part.chapters[j];
            // The first chapter with a given key writes it as text, and later ones, in whatever
            // part, write it in hex, which Load lets pass as a repeat.
            const bool plainKey = keys.insert(chapter.key.view()).second;
            chapters.push_back(
                { { "name", TextJson(chapter.name) }, { "key", TextJson(chapter.key, plainKey) },
                    { "hasText", chapter.hasText }, { "span", SpanJson(chapter.span) } });
        }
        parts.push_back({ { "name", TextJson(part.name) }, { "span", SpanJson(part.span) },
            { "text", TextJson(part.text) }, { "chapters", std::move(chapters) } });
    }
    root["parts"] = std::move(parts);
    return root;
}

// Clears the block before filling it, so that unused entries and reserved bytes do not carry old
// content into a structure that is stored byte for byte. A document that still has a "notes" field
// is refused as holding an unknown one, so the caller has to take it out first.
bool StoryJson::Load(const json& root, StoryData& block, std::string& error)
{
    std::memset(&block, 0, sizeof block);
    try {
        LoadBlock(root, block);
    } catch (const std::exception& failure) {
        // A failure can come after many records have been written, so the block is cleared again
        // and the caller gets an empty story, not a partial one.
        std::memset(&block, 0, sizeof block);
        error = failure.what();
        return false;
    }
    return true;
}
