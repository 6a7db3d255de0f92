/*
 * Merges a story that changed on two sides, with the last shared state as the third input. Merge
 * first settles the JSON block, then compares two groups of hash maps, and each part adds its
 * findings to one Result. The block's decisions go through ThreeWay, where a null pointer stands
 * for an absent value, so additions and removals follow the same path as edits. For texts and
 * notes only hashes are compared and only keys come out, so the caller has to move the contents
 * itself.
 */
#include "panel/core/storymerge.h"

#include <set>

using nlohmann::json;

namespace {

// MergeBlock skips these same names in its field loop. A new array must be added in both places,
// or the field loop would replace the merged array with one side's whole array.
const char* const kWorldArrays[] = { "places", "people", "groups", "events" };

const char* KindName(const std::string& array)
{
    if (array == "places")
        return "地点";
    if (array == "people")
        return "人物";
    if (array == "groups")
        return "组织";
    return "事件";
}

// A name that is missing or not a string becomes its JSON dump, so a record without a name goes by
// "null".
std::string NameOf(const json& record)
{
    // The contains test has to come first: operator[] on a const object must not be given a
    // missing key.
    const json name = record.contains("name") ? record["name"] : json();
    return name.is_string() ? name.get<std::string>() : name.dump();
}

// The pointer returned points into array, so array must outlive it. The first record with the name
// wins.
const json* FindByName(const json& array, const std::string& name)
{
    if (!array.is_array())
        return nullptr;
    for (const json& record : array)
        if (NameOf(record) == name)
            return &record;
    return nullptr;
}

// One value changed on at most one side: that side's; on both: local's, and conflict is set.
// A null pointer is a value that is absent on that side.
const json* ThreeWay(const json* base, const json* local, const json* remote, bool& conflict)
{
    // Comparing the pointers first makes two absent values equal; an absent and a present value
    // differ.
    auto same = [](const json* a, const json* b) { return a == b || (a && b && *a == *b); };
    conflict = false;
    if (same(local, remote) || same(base, remote))
        return local;
    // Remote may be null here: a record with base A, local A and nothing on the remote was removed
    // there, and the null tells the caller to drop it.
    if (same(base, local))
        return remote;
    conflict = true;
    return local ? local : remote; // a record removed on one side and changed on the other stays
}

// Local order comes first, then what only the remote has. With base [A, B], local [A, C] and
// remote [A, B2, D], where B2 is a changed B, the result is A, C, B2, D with one conflict for B.
// Local and remote must be objects, since value() throws on other types; only base may be null.
json MergeNamedArray(const std::string& array, const json& base, const json& local,
    const json& remote, std::vector<std::string>& conflicts)
{
    const json empty = json::array();
    // value() returns a copy, which these references keep alive until the function ends; the
    // pointers chosen below point into those copies.
    const json& b = base.is_null() ? empty : base.value(array, empty);
    const json& l = local.value(array, empty);
    const json& r = remote.value(array, empty);
    json merged = json::array();
    std::set<std::string> seen;
    auto mergeOne = [&](const std::string& name) {
        // A name on both sides is met in both loops below but may be merged and reported only
        // once.
        if (!seen.insert(name).second)
            return;
        bool conflict = false;
        const json* chosen
            = ThreeWay(FindByName(b, name), FindByName(l, name), FindByName(r, name), conflict);
        if (conflict)
            conflicts.push_back(std::string(KindName(array)) + "“" + name
                + "”两边都改了：留下本机的，另一台电脑的改动没有采用");
        if (chosen)
            merged.push_back(*chosen);
    };
    for (const json& record : l)
        mergeOne(NameOf(record));
    // A remote record that still equals the base and is gone locally gets a null from ThreeWay, so
    // a local removal is not undone here.
    for (const json& record : r)
        mergeOne(NameOf(record));
    return merged;
}

// The parts without the chapters' text flags, which follow the texts, not the structure.
json Structure(const json& story)
{
    // Works on a copy, so erasing the flags leaves the input whole. Without the erasing, a text
    // added on one side would count as a change of structure.
    json parts = story.is_object() ? story.value("parts", json::array()) : json::array();
    for (json& part : parts)
        if (part.contains("chapters"))
            for (json& chapter : part["chapters"])
                chapter.erase("hasText");
    return parts;
}

// Keys are kept as JSON dumps, quotes included; MergeStructure must dump a key the same way before
// looking it up.
std::set<std::string> ChapterKeys(const json& parts)
{
    std::set<std::string> keys;
    for (const json& part : parts)
        for (const json& chapter : part.value("chapters", json::array()))
            keys.insert(chapter.value("key", json()).dump());
    return keys;
}

// Both sides changed the parts: local's stay, and chapters only the remote added join the part
// of the same number (or the last part), so that their texts keep a chapter.
json MergeStructure(
    const json& base, const json& local, const json& remote, std::vector<std::string>& conflicts)
{
    const json b = Structure(base);
    const json l = Structure(local);
    const json r = Structure(remote);
    bool conflict = false;
    // Without a base, a null pointer is passed instead of the empty b, so any difference between
    // the sides is a conflict.
    const json* chosen = ThreeWay(base.is_null() ? nullptr : &b, &l, &r, conflict);
    // The comparison ran on the stripped copies, but the result is taken from the full input so
    // that it keeps its text flags. The address tells which side was chosen.
    json parts
        = chosen == &r ? remote.value("parts", json::array()) : local.value("parts", json::array());
    if (!conflict)
        return parts;
    conflicts.push_back(
        "部和章节的结构两边都改了：留下本机的结构，另一台电脑新加的章节放在同一部的末尾");
    const std::set<std::string> known = ChapterKeys(l);
    // A chapter the base had and local lacks was removed here, so it must not come back as a new
    // one.
    const std::set<std::string> before = base.is_null() ? std::set<std::string>() : ChapterKeys(b);
    const json remoteParts = remote.value("parts", json::array());
    for (std::size_t p = 0; p < remoteParts.size(); ++p) {
        for (const json& chapter : remoteParts[p].value("chapters", json::array())) {
            const std::string key = chapter.value("key", json()).dump();
            // The test for empty parts also protects the subtraction below, which would wrap
            // around at size 0.
            if (known.count(key) || before.count(key) || parts.empty())
                continue;
            // With two local parts, a chapter from remote index 3 goes to index min(3, 1) = 1, the
            // last part.
            json& target = parts[std::min(p, parts.size() - 1)];
            target["chapters"].push_back(chapter);
        }
    }
    return parts;
}

const std::string* Find(const std::map<std::string, std::string>& map, const std::string& key)
{
    const auto found = map.find(key);
    return found == map.end() ? nullptr : &found->second;
}

} // namespace

StoryMerge::Result StoryMerge::Merge(const Input& input)
{
    Result result;
    MergeBlock(input, result);
    MergeKeyed(input.baseTexts, input.localTexts, input.remoteTexts, result.textsFromRemote,
        result.textConflicts);
    MergeKeyed(input.baseNotes, input.localNotes, input.remoteNotes, result.notesFromRemote,
        result.noteConflicts);
    return result;
}

// Starts from a copy of local and overwrites it field by field, so what no step touches stays
// local.
void StoryMerge::MergeBlock(const Input& input, Result& result)
{
    // A side that did not change the block at all takes the other's as it is, order included.
    if (!input.base.is_null() && (input.base == input.local || input.base == input.remote)) {
        result.story = input.base == input.local ? input.remote : input.local;
        return;
    }
    json story = input.local;
    for (const char* array : kWorldArrays)
        story[array]
            = MergeNamedArray(array, input.base, input.local, input.remote, result.conflicts);
    story["parts"] = MergeStructure(input.base, input.local, input.remote, result.conflicts);

    // Every other field of the block on its own.
    std::set<std::string> fields;
    // The base's fields need no visit: one that both sides dropped is already absent from the copy
    // of local.
    for (const json* side : { &input.local, &input.remote })
        for (const auto& item : side->items())
            fields.insert(item.key());
    for (const std::string& field : fields) {
        if (field == "parts" || field == "places" || field == "people" || field == "groups"
            || field == "events")
            continue;
        // Gives a pointer into the input, or null when the side lacks the field or is itself null,
        // as a base may be.
        auto at = [&](const json& side) -> const json* {
            return side.is_object() && side.contains(field) ? &side[field] : nullptr;
        };
        bool conflict = false;
        const json* chosen = ThreeWay(at(input.base), at(input.local), at(input.remote), conflict);
        if (conflict)
            result.conflicts.push_back("作品的“" + field + "”两边都改了：留下本机的");
        // A null choice means one side removed the field and the other left it alone; the copy of
        // local may still hold it.
        if (chosen)
            story[field] = *chosen;
        else
            story.erase(field);
    }
    result.story = story;
}

// With hashes in the order base, local, remote: a, a, b goes to fromRemote; a, b, a needs nothing;
// a, b, c is a conflict. A missing hash counts as a value of its own, so a, a, none also goes to
// fromRemote, and the caller must then remove the entry. Both lists come out sorted by key.
void StoryMerge::MergeKeyed(const std::map<std::string, std::string>& base,
    const std::map<std::string, std::string>& local,
    const std::map<std::string, std::string>& remote, std::vector<std::string>& fromRemote,
    std::vector<std::string>& conflicts)
{
    std::set<std::string> keys;
    for (const auto* side : { &local, &remote, &base })
        for (const auto& entry : *side)
            keys.insert(entry.first);
    for (const std::string& key : keys) {
        const std::string* b = Find(base, key);
        const std::string* l = Find(local, key);
        const std::string* r = Find(remote, key);
        auto same = [](const std::string* x, const std::string* y) {
            return x == y || (x && y && *x == *y);
        };
        if (same(l, r) || same(b, r))
            continue;
        if (same(b, l))
            fromRemote.push_back(key);
        else
            conflicts.push_back(key);
    }
}
