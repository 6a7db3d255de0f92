/*
 * Reads and writes a story's cards and outlines, which StoryNotes keeps beside the block, and
 * keeps a card in step with the short description field inside it. The card and outline commands
 * check their arguments and read text files before they open the story, so a usage mistake ends
 * them early. Other commands call the static helpers around their own save: KeepWhole before it
 * and Undo when it fails, TakeNotes before it and WriteNotes after it. Names and texts are GBK in
 * storage and UTF-8 in the JSON and on output.
 */
#include "app/velmora-story/notescommands.h"

#include <ostream>

#include "app/velmora-story/arguments.h"
#include "panel/core/livecount.h"
#include "panel/core/unicodetext.h"
#include "panel/core/writingsettings.h"
#include "story/gbkcodec.h"
#include "story/spantext.h"
#include "story/story.h"

namespace {

struct CardKind {
    const char* word;
    StoryNotes::Kind kind;
};

// The words serve both the command line and the JSON of a dump, so renaming one makes TakeNotes
// reject dumps written with the old word. The enumerator's value doubles as the letter inside a
// card's key, which KindOf looks up.
const CardKind kKinds[]
    = { { "place", StoryNotes::Kind::Place }, { "person", StoryNotes::Kind::Person },
          { "group", StoryNotes::Kind::Group }, { "event", StoryNotes::Kind::Event } };

// The block's description field of the record of that kind and name, or null when none.
Text64* DescriptionOf(
    StoryData& data, StoryNotes::Kind kind, const std::string& name, CStory& story)
{
    // Each lookup gives a negative index for an unknown name. The pointer goes into the story's
    // data, so an assignment through it changes the block in memory and still has to be saved.
    switch (kind) {
    case StoryNotes::Kind::Place: {
        const int i = story.FindSpaceByName(name);
        return i < 0 ? nullptr : &data.spaces[i].desc;
    }
    case StoryNotes::Kind::Person: {
        const int i = story.FindRoleByName(name);
        return i < 0 ? nullptr : &data.roles[i].desc;
    }
    case StoryNotes::Kind::Group: {
        const int i = story.FindGroupByName(name);
        return i < 0 ? nullptr : &data.groups[i].desc;
    }
    case StoryNotes::Kind::Event: {
        const int i = story.FindEventByName(name);
        return i < 0 ? nullptr : &data.events[i].desc;
    }
    }
    return nullptr;
}

// Compares the letter with each kind's value cast to char. An unknown letter gives null, and
// DumpNotes then passes over the record.
const CardKind* KindOf(char letter)
{
    for (const CardKind& k : kKinds)
        if (static_cast<char>(k.kind) == letter)
            return &k;
    return nullptr;
}

// Reads a required text of a notes entry and converts it to GBK. The entry must already be known
// to be an object, and contains has to come first, because operator[] on a const JSON value must
// not be given a missing key.
std::string Stored(const nlohmann::json& entry, const char* field)
{
    if (!entry.contains(field) || !entry[field].is_string())
        throw CommandError(1, std::string("作品 JSON 有误：notes 缺少文字“") + field + "”");
    return Arguments::ToGbk(entry[field].get<std::string>());
}

// Cuts at the first CR or LF, whichever comes first, so that a synopsis of several lines can't
// break a row of ListOutlines: "a\r\nb" gives "a", and a text without a line end comes back whole.
std::string FirstLine(const std::string& utf8)
{
    const std::size_t end = utf8.find_first_of("\r\n");
    return end == std::string::npos ? utf8 : utf8.substr(0, end);
}

} // namespace

const char* NotesCommands::Usage()
{
    return "  velmora-story card FILE place|person|group|event NAME [--set TEXTFILE]\n"
           "  velmora-story outline FILE [KEY [--set TEXTFILE] [--status 草稿|修改|定稿|已发布]\n"
           "                             [--set-note TEXTFILE] [--notes]]\n";
}

bool NotesCommands::Run(
    const std::string& command, const std::vector<std::string>& rest, const Context& context)
{
    if (command == "card")
        Card(rest, context);
    else if (command == "outline")
        Outline(rest, context);
    else
        return false;
    return true;
}

NotesCommands::LongDescription NotesCommands::KeepWhole(
    CStory& story, StoryNotes::Kind kind, const std::string& name, const std::string& desc)
{
    LongDescription kept;
    kept.field = desc;
    if (desc.size() <= Text64::kMaxBytes)
        return kept;
    // The limit counts GBK bytes, not characters, so the cut goes through CutGbk, which keeps
    // whole characters.
    kept.field = std::string(UnicodeText::CutGbk(desc, Text64::kMaxBytes));
    StoryNotes notes(story.Path());
    // The old card is read before SetCard replaces it, as Undo needs it. When that read fails, ||
    // skips the write, so no card is overwritten that couldn't be put back.
    if (notes.Card(kind, name, kept.previousCard) != 0 || notes.SetCard(kind, name, desc) != 0)
        throw CommandError(
            1, "无法把完整的描述保存到 " + notes.Path() + "；没有它，描述最多只能有 62 字节");
    // Set only after both calls succeeded, so Undo acts only when previousCard holds what was
    // really there.
    kept.carded = true;
    return kept;
}

void NotesCommands::Undo(
    CStory& story, StoryNotes::Kind kind, const std::string& name, const LongDescription& kept)
{
    // A description that fitted the field wrote no card, so Undo has nothing to put back for it
    // and may follow any KeepWhole.
    if (kept.carded)
        StoryNotes(story.Path()).SetCard(kind, name, kept.previousCard);
}

nlohmann::json NotesCommands::DumpNotes(CStory& story)
{
    std::vector<StoryNotes::Record> records;
    StoryNotes notes(story.Path(), true);
    if (notes.All(records) != 0)
        throw CommandError(1, "无法读取 " + notes.Path());
    nlohmann::json list = nlohmann::json::array();
    for (const StoryNotes::Record& record : records) {
        const std::string_view key = record.key;
        const std::size_t nul = key.find('\0');
        // For a key without a NUL, nul is npos and head is the whole key.
        const std::string_view head = key.substr(0, nul);
        // A card's key is "card", a NUL at byte 4, the kind's letter at byte 5, one more byte, and
        // the name from byte 7. A name of 4 bytes thus makes a key of 11, and a key of 7 bytes or
        // fewer has no name and is left out.
        if (head == "card" && key.size() > 7 && KindOf(key[5])) {
            list.push_back(
                { { "card", KindOf(key[5])->word }, { "name", GbkCodec::toUtf8(key.substr(7)) },
                    { "text", GbkCodec::toUtf8(record.value) } });
            continue;
        }
        StoryNotes::Outline outline;
        // The chapter's key follows the NUL. A value that ParseOutline refuses is left out of the
        // dump instead of failing it.
        if (head == "outline" && StoryNotes::ParseOutline(record.value, outline)) {
            list.push_back({ { "outline", GbkCodec::toUtf8(key.substr(nul + 1)) },
                { "status", StoryNotes::StatusWord(outline.status) },
                { "synopsis", GbkCodec::toUtf8(outline.synopsis) },
                { "note", GbkCodec::toUtf8(outline.note) } });
        }
    }
    return list.empty() ? nlohmann::json() : list;
}

// Turns every entry into a stored record before returning, so one malformed entry throws before
// WriteNotes has been given anything. The flag present tells a document without notes from one
// with an empty array, since both give no records.
std::vector<StoryNotes::Record> NotesCommands::TakeNotes(nlohmann::json& document, bool& present)
{
    std::vector<StoryNotes::Record> records;
    present = document.is_object() && document.contains("notes");
    if (!present)
        return records;
    // This must be a copy: the erase on the next line destroys the array inside document, and a
    // reference to it would dangle.
    const nlohmann::json list = document["notes"];
    document.erase("notes");
    if (!list.is_array())
        throw CommandError(1, "作品 JSON 有误：notes 必须是数组");
    for (const nlohmann::json& entry : list) {
        if (entry.is_object() && entry.contains("card") && entry["card"].is_string()) {
            const std::string word = entry["card"].get<std::string>();
            const CardKind* kind = nullptr;
            for (const CardKind& k : kKinds)
                if (word == k.word)
                    kind = &k;
            if (!kind)
                throw CommandError(1, "作品 JSON 有误：notes 中有一张类型不明的卡片");
            records.push_back(
                { StoryNotes::CardKey(kind->kind, Stored(entry, "name")), Stored(entry, "text") });
        } else if (entry.is_object() && entry.contains("outline")) {
            StoryNotes::Outline outline;
            // ParseStatus also fills outline.status, so the condition both checks the status and
            // stores it.
            if (!entry.contains("status") || !entry["status"].is_string()
                || !StoryNotes::ParseStatus(entry["status"].get<std::string>(), outline.status))
                throw CommandError(1, "作品 JSON 有误：notes 中有一条状态不明的大纲");
            outline.synopsis = Stored(entry, "synopsis");
            outline.note = Stored(entry, "note");
            records.push_back({ StoryNotes::OutlineKey(Stored(entry, "outline")),
                StoryNotes::OutlineValue(outline) });
        } else {
            throw CommandError(1, "作品 JSON 有误：notes 中有一项既不是卡片也不是大纲");
        }
    }
    return records;
}

void NotesCommands::WriteNotes(CStory& story, const std::vector<StoryNotes::Record>& records)
{
    StoryNotes notes(story.Path());
    std::vector<StoryNotes::Record> changes;
    std::vector<StoryNotes::Record> existing;
    if (notes.All(existing) != 0)
        throw CommandError(1, "无法读取 " + notes.Path());
    // An empty value removes a key. The removals go in front of the new records, because a key
    // present in both must end with its new value: with A and B stored and B and C coming in, the
    // changes are A empty, B empty, B new, C new.
    for (const StoryNotes::Record& old : existing)
        changes.push_back({ old.key, "" });
    changes.insert(changes.end(), records.begin(), records.end());
    if (notes.Apply(changes) != 0)
        throw CommandError(1, "作品已载入，但它的笔记没能写入 " + notes.Path());
}

void NotesCommands::Card(const std::vector<std::string>& words, const Context& context)
{
    const Arguments args(words, { {}, { "--set" }, {}, {} });
    args.ExpectPositional(3, 3);
    const std::vector<std::string>& p = args.Positional();
    const CardKind* kind = nullptr;
    for (const CardKind& k : kKinds)
        if (p[1] == k.word)
            kind = &k;
    if (!kind)
        throw CommandError(
            2, "哪一类的卡片？place（地点）、person（人物）、group（组织）或 event（事件）");
    const bool set = args.Has("--set");
    // Read before the story is opened for writing, so a text that can't be read stops the command
    // first.
    const std::string text = set ? context.readText(args.Value("--set")) : std::string();
    context.open(p[0], !set);
    const std::string name = Arguments::ToGbk(p[2]);
    Text64* desc = DescriptionOf(context.story.Data(), kind->kind, name, context.story);
    if (!desc)
        throw CommandError(1, std::string("no ") + kind->word + " named \"" + p[2] + "\"");
    StoryNotes notes(context.story.Path(), !set);
    std::string card;
    // The old card is needed when setting too, as the text to put back if the save fails.
    if (notes.Card(kind->kind, name, card) != 0)
        throw CommandError(1, "无法读取 " + notes.Path());
    if (!set) {
        // The card wins because it holds the whole description, while the field may hold only its
        // start. The field is shown when there is no card text.
        context.out << GbkCodec::toUtf8(card.empty() ? desc->str() : card);
        return;
    }
    // The card first, then the block with the card's start; a failed save puts the card back.
    if (notes.SetCard(kind->kind, name, text) != 0)
        throw CommandError(1, "无法把卡片存入 " + notes.Path());
    // The card has the full text by now, so the cut loses nothing: of a 200-byte text the card
    // keeps all 200 and the field only what fits.
    desc->assign(UnicodeText::CutGbk(text, Text64::kMaxBytes));
    try {
        context.save();
    } catch (...) {
        notes.SetCard(kind->kind, name, card);
        // Rethrown so that the command still fails with the save's own error after the card is
        // back.
        throw;
    }
}

void NotesCommands::Outline(const std::vector<std::string>& words, const Context& context)
{
    const Arguments args(words, { { "--notes" }, { "--set", "--status", "--set-note" }, {}, {} });
    args.ExpectPositional(1, 2);
    if (args.Positional().size() == 1) {
        context.open(args.Positional()[0], true);
        ListOutlines(context);
        return;
    }
    const bool set = args.Has("--set") || args.Has("--status") || args.Has("--set-note");
    StoryNotes::Status status = StoryNotes::Draft;
    // Parsed before the story is opened, so a wrong status word is reported as bad usage. The
    // Draft default above is never stored unless --status set it.
    if (args.Has("--status") && !StoryNotes::ParseStatus(args.Value("--status"), status))
        throw CommandError(2, "--status is 草稿, 修改, 定稿 or 已发布");
    const std::string synopsis
        = args.Has("--set") ? context.readText(args.Value("--set")) : std::string();
    const std::string note
        = args.Has("--set-note") ? context.readText(args.Value("--set-note")) : std::string();
    context.open(args.Positional()[0], !set);
    const std::string key = Arguments::ToGbk(args.Positional()[1]);
    bool found = false;
    const StoryData& data = context.story.Data();
    // Outlines are stored by chapter key, and ListOutlines finds them by walking the chapters, so
    // one stored under an unknown key would never be listed. Both loops stop at the first match.
    for (int i = 0; i < data.partCount && !found; ++i)
        for (int j = 0; j < data.parts[i].chapterCount && !found; ++j)
            found = data.parts[i].chapters[j].key.is(key);
    if (!found)
        throw CommandError(1, "没有键为“" + args.Positional()[1] + "”的章节");
    StoryNotes notes(context.story.Path(), !set);
    StoryNotes::Outline outline;
    // SetOutline writes status, synopsis and note together, so the stored outline is loaded first
    // and only the given options replace their part. With --status alone, the synopsis and note
    // stay as they were.
    if (notes.GetOutline(key, outline) != 0)
        throw CommandError(1, "无法读取 " + notes.Path());
    if (!set) {
        context.out << StoryNotes::StatusWord(outline.status) << "\n"
                    << GbkCodec::toUtf8(args.Flag("--notes") ? outline.note : outline.synopsis);
        return;
    }
    if (args.Has("--status"))
        outline.status = status;
    if (args.Has("--set"))
        outline.synopsis = synopsis;
    if (args.Has("--set-note"))
        outline.note = note;
    // No context.save() follows, because the outline goes into the notes and the block hasn't
    // changed.
    if (notes.SetOutline(key, outline) != 0)
        throw CommandError(1, "无法把大纲存入 " + notes.Path());
}

// One line per chapter: part, chapter (from 1), key, status, count, name and the synopsis's
// first line, separated by tabs.
void NotesCommands::ListOutlines(const Context& context)
{
    CStory& story = context.story;
    const StoryData& data = story.Data();
    StoryNotes notes(story.Path(), true);
    const bool spaces = WritingSettings::CountFullWidthSpaces();
    for (int i = 0; i < data.partCount; ++i) {
        for (int j = 0; j < data.parts[i].chapterCount; ++j) {
            const StoryChapter& chapter = data.parts[i].chapters[j];
            StoryNotes::Outline outline;
            if (notes.GetOutline(chapter.key.view(), outline) != 0)
                throw CommandError(1, "无法读取 " + notes.Path());
            // Declared inside the loop, so a chapter that loads nothing is counted as empty and
            // not with the text of the one before.
            std::string text;
            // A non-zero result alone doesn't end the listing. Only one with a fault recorded in
            // LastError does.
            if (story.LoadChapterText(chapter.key.view(), text) != 0
                && story.LastError().fault != StoryError::None)
                throw CommandError(1, story.LastError().message);
            context.out << i + 1 << "\t" << j + 1 << "\t" << GbkCodec::toUtf8(chapter.key.view())
                        << "\t" << StoryNotes::StatusWord(outline.status) << "\t"
                        << LiveCount::Count(text, spaces) << "\t"
                        << GbkCodec::toUtf8(chapter.name.view()) << "\t"
                        << FirstLine(GbkCodec::toUtf8(outline.synopsis)) << "\n";
        }
    }
}
