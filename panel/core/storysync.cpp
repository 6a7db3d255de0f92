/*
 * Brings a local story file and a numbered generation on a remote in step. A run reads the remote
 * manifest, then fetches the whole story when there is no local file, or else compares the local
 * content, the manifest and the state saved at the last sync to choose between doing nothing,
 * pushing and merging. A merge is written locally first and pushed only if the result differs from
 * the remote. A push sends content keyed by hash, then the manifest that refers to it. Refusals
 * travel as SyncRefusal and end as a Refused report.
 */
#include "panel/core/storysync.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <map>
#include <set>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "panel/core/chapterhistory.h"
#include "panel/core/storymerge.h"
#include "panel/core/storynotes.h"
#include "panel/core/storysnapshot.h"
#include "panel/core/syncfiles.h"
#include "panel/core/syncmanifest.h"
#include "panel/core/syncrefusal.h"
#include "panel/core/syncremote.h"
#include "panel/core/syncstate.h"
#include "story/gbkcodec.h"
#include "story/story.h"
#include "story/storyjson.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// A card or outline as the user knows it: "卡片“name”" or "大纲“chapter key”".
std::string NoteName(const std::string& key)
{
    // The name is what follows the last NUL: "card", NUL, "A" gives 卡片“A”. A key without a NUL is
    // shown whole.
    const std::size_t last = key.rfind('\0');
    const std::string name = last == std::string::npos ? key : key.substr(last + 1);
    return std::string(key.rfind("card", 0) == 0 ? "卡片" : "大纲") + "“" + GbkCodec::toUtf8(name)
        + "”";
}

std::string Utf8Key(const std::string& key)
{
    return GbkCodec::toUtf8(key);
}

// Writes the cards and outlines taken from the other machine (an empty value removes one), in
// one transaction of the notes file.
void ApplyNotes(const std::string& storyPath, const std::vector<StoryNotes::Record>& changes)
{
    if (!changes.empty() && StoryNotes(storyPath).Apply(changes) != 0)
        throw SyncRefusal { "无法写入卡片和大纲 " + StoryNotes::PathOf(storyPath) };
}

json ParseStory(const std::string& text)
{
    // With exceptions off, bad JSON gives a discarded value instead of a parse exception, so it
    // can be turned into the refusal that Run catches.
    json story = json::parse(text, nullptr, false);
    if (story.is_discarded() || !story.is_object())
        throw SyncRefusal { "远程的作品数据不是有效的 JSON" };
    return story;
}

void FillBlock(const json& story, StoryData& block)
{
    // Both callers fill the block before they write to the story, which the wording of the refusal
    // depends on.
    std::string error;
    if (!StoryJson::Load(story, block, error))
        throw SyncRefusal { "两边的改动合起来不是有效的作品（" + error + "），什么也没有改" };
}

// The text flags follow the texts the chapters now have.
void SetTextFlags(StoryData& block, const std::map<std::string, std::string>& texts)
{
    // Flags are set both ways, so an empty map clears them all; Fetch uses that for its first
    // save.
    for (int i = 0; i < block.partCount; ++i)
        for (int j = 0; j < block.parts[i].chapterCount; ++j) {
            StoryChapter& chapter = block.parts[i].chapters[j];
            chapter.hasText = texts.count(chapter.key.str()) ? 1 : 0;
        }
}

// One sync from start to end. Fetch, Merge and Push add to the same report, and a refusal thrown
// in any of them ends the run.
class Session {
public:
    explicit Session(const StorySync::Options& options)
        : m_options(options)
        , m_remote(options)
        , m_state(options.userFolder, options.storyPath, options.remote)
        , m_machine(options.machine.empty() ? StorySync::MachineName(options.userFolder)
                                            : options.machine)
        , m_tag(m_machine + "-" + SyncFiles::RandomHex(6))
    {
    }

    StorySync::Report Run()
    {
        // The empty test comes first because front() needs at least one character.
        if (m_options.remote.empty() || m_options.remote.front() == '-')
            throw SyncRefusal { "远程的写法不对：" + m_options.remote };
        SyncManifest remote;
        const bool remoteHas = m_remote.Manifest(remote);
        RemoveLeftovers();
        std::error_code error;
        if (!fs::exists(m_options.storyPath, error)) {
            if (!remoteHas)
                throw SyncRefusal { "远程还没有作品，本地也没有 " + m_options.storyPath };
            Fetch(remote);
            return m_report;
        }
        Update(remoteHas ? &remote : nullptr);
        return m_report;
    }

private:
    // What a push of this machine that was killed left on the remote under temporary names.
    void RemoveLeftovers()
    {
        // Tags whose files could not be removed stay pending, so the next sync tries them again.
        // This runs before Push notes the tag of the current run, so that one is not touched.
        std::vector<std::string> left;
        for (const std::string& tag : m_state.Pending())
            if (!m_remote.RemoveTemporaries(tag))
                left.push_back(tag);
        m_state.SetPending(left);
    }

    void Fetch(const SyncManifest& remote)
    {
        // A set of hashes, so content that several chapters or notes share is asked for once.
        std::set<std::string> hashes { remote.storyObject };
        for (const auto& entry : remote.chapters)
            hashes.insert(entry.second);
        for (const auto& entry : remote.notes)
            hashes.insert(entry.second);
        const std::map<std::string, std::string> objects = m_remote.Objects(hashes);
        const std::string& storyJson = objects.at(remote.storyObject);
        std::map<std::string, std::string> texts;
        for (const auto& [key, hash] : remote.chapters)
            texts[key] = objects.at(hash);
        auto block = std::make_unique<StoryData>();
        FillBlock(ParseStory(storyJson), *block);

        // A story made here is removed again if it cannot be made whole.
        const std::string& path = m_options.storyPath;
        // Stays false until everything is written and closed; leaving earlier makes Cleanup remove
        // the story with its journal, history and notes.
        bool made = false;
        struct Cleanup {
            const std::string& path;
            bool& made;
            ~Cleanup()
            {
                if (made)
                    return;
                // The overload with an error code is used because a destructor that runs during a
                // throw must not throw itself.
                std::error_code ignored;
                for (const char* suffix : { "", ".journal", ".history", ".notes" })
                    fs::remove_all(path + suffix, ignored);
            }
        } cleanup { path, made };
        // Declared after cleanup and so destroyed before it: the story object is gone by the time
        // its files are removed.
        CStory story;
        // Each commit is durable in the journal; the file is made whole once, when it closes,
        // not after each of a thousand chapters.
        story.SetCheckpointAfterSave(false);
        story.SetPath(path);
        // The block first without text flags, then every text with its flag in one
        // transaction: a story cut short here never marks a chapter whose text is missing.
        SetTextFlags(*block, {});
        story.Data() = *block;
        if (story.SaveStory() != 0)
            throw SyncRefusal { "无法建立 " + path + "：" + story.LastError().message };
        std::vector<CStory::ChapterText> records;
        for (const auto& [key, text] : texts)
            records.push_back({ key, text });
        if (story.SaveChapterTexts(records) != 0)
            throw SyncRefusal { "无法写入 " + path + "：" + story.LastError().message };
        std::vector<StoryNotes::Record> notes;
        for (const auto& [key, hash] : remote.notes)
            notes.push_back({ key, objects.at(hash) });
        ApplyNotes(path, notes);
        if (story.CloseFile() != 0 || StoryNotes::CloseFile(path) != 0)
            throw SyncRefusal { path + "：" + story.LastError().message };
        // The story is whole from here on, so a failure to save the state below no longer removes
        // it.
        made = true;
        // The manifest and the block JSON are saved as the remote has them; they are the base the
        // next sync compares and merges with.
        m_state.Save(remote, storyJson);
        m_report.code = StorySync::InStep;
        m_report.generation = remote.generation;
        m_report.done.push_back("已从远程取来第 " + std::to_string(remote.generation) + " 代："
            + std::to_string(texts.size()) + " 章有文字");
    }

    void Update(const SyncManifest* remote)
    {
        CStory story;
        if (story.LoadStory(m_options.storyPath) != 0)
            throw SyncRefusal { story.LastError().message };
        if (story.IsReadOnly())
            throw SyncRefusal { "只读：" + m_options.storyPath + " 不能写入，无法同步" };
        // As when fetching: the merged texts are made whole in the file once, at its close.
        story.SetCheckpointAfterSave(false);
        StorySnapshot local = StorySnapshot::Take(story);

        SyncManifest base;
        json baseStory;
        const bool baseKnown = m_state.Load(base, baseStory);
        // Generations can only be compared within one story, so its identity is checked before any
        // of the choices below.
        if (remote && baseKnown && remote->story != base.story)
            throw SyncRefusal { "远程保存的是另一部作品，没有同步" };

        if (!remote) {
            // Nothing on the remote yet: the push starts after generation 0 and publishes
            // generation 1. A story synced before keeps its identity, otherwise it gets a random
            // one.
            SyncManifest fresh;
            fresh.story = baseKnown ? base.story : SyncFiles::RandomHex(16);
            Push(fresh, 0, local);
        } else if (baseKnown && remote->generation == base.generation) {
            // The remote has not moved since the last sync, so a difference can only be local.
            // Both block strings come from dump(), which makes them comparable as text.
            if (local.storyJson == baseStory.dump() && local.hashes == base.chapters
                && local.noteHashes == base.notes) {
                m_report.code = StorySync::InStep;
                m_report.generation = base.generation;
                m_report.done.push_back("两边一致，没有要同步的改动");
            } else {
                // Only this side changed, so its content goes out as the next generation without a
                // merge.
                Push(*remote, remote->generation, local);
            }
        } else {
            // The remote is at another generation than the base, or no base is known; the merge
            // then gets a null pointer for it.
            Merge(story, *remote, baseKnown ? &base : nullptr, baseStory, local);
        }
        if (story.CloseFile() != 0)
            throw SyncRefusal { m_options.storyPath + "：" + story.LastError().message };
    }

    void Merge(CStory& story, const SyncManifest& remote, const SyncManifest* base,
        const json& baseStory, StorySnapshot& local)
    {
        const std::string remoteJson = m_remote.Object(remote.storyObject);
        StoryMerge::Input input;
        // Without a base the merge gets a null JSON value here and leaves the base maps for texts
        // and notes empty.
        input.base = base ? baseStory : json();
        input.local = ParseStory(local.storyJson);
        input.remote = ParseStory(remoteJson);
        if (base)
            input.baseTexts = base->chapters;
        input.localTexts = local.hashes;
        input.remoteTexts = remote.chapters;
        if (base)
            input.baseNotes = base->notes;
        input.localNotes = local.noteHashes;
        input.remoteNotes = remote.notes;
        const StoryMerge::Result merged = StoryMerge::Merge(input);

        // Everything is fetched and checked before anything here changes.
        auto block = std::make_unique<StoryData>();
        FillBlock(merged.story, *block);
        // Only what the merge takes or keeps aside is fetched. Keys the remote manifest lacks have
        // no object to ask for.
        std::set<std::string> needed;
        for (const auto* keys : { &merged.textsFromRemote, &merged.textConflicts })
            for (const std::string& key : *keys)
                if (remote.chapters.count(key))
                    needed.insert(remote.chapters.at(key));
        for (const std::string& key : merged.notesFromRemote)
            if (remote.notes.count(key))
                needed.insert(remote.notes.at(key));
        const std::map<std::string, std::string> objects = m_remote.Objects(needed);
        std::map<std::string, std::string> taken;
        for (const std::string& key : merged.textsFromRemote) {
            const auto hash = remote.chapters.find(key);
            // A key the merge takes from the remote but the manifest lacks was emptied there, so
            // it is taken as an empty text.
            taken[key] = hash == remote.chapters.end() ? std::string() : objects.at(hash->second);
        }
        // In a conflict the local text stays current and the remote one goes to the history. A
        // chapter without a remote text has nothing to keep and is only reported further down.
        std::map<std::string, std::string> keptAside;
        for (const std::string& key : merged.textConflicts) {
            const auto hash = remote.chapters.find(key);
            if (hash != remote.chapters.end())
                keptAside[key] = objects.at(hash->second);
        }

        ChapterHistory history(story.Path());
        for (const auto& [key, text] : keptAside) {
            // Done before the block or a chapter text is written, so a failure here stops the
            // merge with the current texts as they were.
            if (history.Keep(key, text) != 0)
                throw SyncRefusal { "无法把另一台电脑的文字存进历史 " + history.Path()
                    + "，什么也没有合并" };
            // The list is read only to name the version in the report; an empty list shows "?"
            // instead of failing the merge.
            std::vector<ChapterHistory::Version> versions;
            history.List(key, versions, false);
            const std::string number
                = versions.empty() ? "?" : std::to_string(versions.back().number);
            m_report.conflictChapters.push_back(key);
            m_report.conflicts.push_back(Utf8Key(key)
                + "：两边都改了这一章；本机的文字留作当前，另一台电脑（" + remote.machine
                + "）的存为历史版本 " + number);
        }
        for (const std::string& key : merged.textConflicts)
            if (!keptAside.count(key))
                m_report.conflicts.push_back(Utf8Key(key) + "：这一章在另一台电脑（"
                    + remote.machine + "）上清空了，本机改过：留下本机的文字");
        for (const std::string& line : merged.conflicts)
            m_report.conflicts.push_back(line);

        // Cards and outlines first: cut short after them, the next sync finds them in step.
        std::vector<StoryNotes::Record> noteChanges;
        // An empty value stands for a removal, both in the records written and in the local
        // snapshot.
        for (const std::string& key : merged.notesFromRemote) {
            const auto hash = remote.notes.find(key);
            const std::string value
                = hash == remote.notes.end() ? std::string() : objects.at(hash->second);
            noteChanges.push_back({ key, value });
            if (value.empty())
                local.RemoveNote(key);
            else
                local.AddNote(key, value);
        }
        ApplyNotes(story.Path(), noteChanges);
        for (const std::string& key : merged.noteConflicts)
            m_report.conflicts.push_back(NoteName(key) + "两边都改了：留下本机的，另一台电脑（"
                + remote.machine + "）的改动没有采用");

        // The texts taken from the other machine and the merged block commit together (the
        // texts they replace kept as history versions first): all of the merge or none of it.
        std::vector<CStory::ChapterText> records;
        // The local snapshot follows each text taken, and an emptied chapter leaves it, because
        // the flags are set from it next.
        for (const auto& [key, text] : taken) {
            records.push_back({ key, text });
            if (text.empty()) {
                local.texts.erase(key);
                local.hashes.erase(key);
            } else {
                local.Add(key, text);
            }
        }
        // Flags follow the texts as they are after the merge. If local has A and B, and the merge
        // takes an empty A and a new C, local ends with B and C, so A gets 0 and B and C get 1.
        SetTextFlags(*block, local.texts);
        story.Data() = *block;
        if (ChapterHistory::SaveChapterTexts(story, records, true) != 0)
            throw SyncRefusal { "无法保存 " + story.Path() + "：" + story.LastError().message };
        m_report.done.push_back("已合并另一台电脑（" + remote.machine + "）的第 "
            + std::to_string(remote.generation) + " 代：" + std::to_string(taken.size())
            + " 章取自远程");

        // Taken again from the story after the save, so what is compared and pushed is what was
        // stored.
        StorySnapshot result = StorySnapshot::Take(story);
        // When the merge only took remote changes, the result equals the remote and no push is
        // needed. With the remote at generation 6, this records 6; any difference is pushed as 7.
        if (result.storyJson == remoteJson && result.hashes == remote.chapters
            && result.noteHashes == remote.notes) {
            m_state.Save(remote, remoteJson);
            m_report.generation = remote.generation;
        } else {
            Push(remote, remote.generation, result);
        }
        // Set after Push, which sets InStep itself and would otherwise hide the conflicts.
        m_report.code = m_report.conflicts.empty() ? StorySync::InStep : StorySync::Conflicts;
    }

    // Sends what the remote lacks, then the manifest of generation after + 1.
    void Push(const SyncManifest& current, std::int64_t after, const StorySnapshot& snapshot)
    {
        // Content by hash, so equal texts are sent once. The pointers refer into the snapshot,
        // which must stay unchanged until SendAll returns.
        std::map<std::string, const std::string*> objects;
        const std::string storyHash = ContentHash::Of(snapshot.storyJson);
        objects[storyHash] = &snapshot.storyJson;
        for (const auto& [key, text] : snapshot.texts)
            objects[snapshot.hashes.at(key)] = &text;
        for (const auto& [key, value] : snapshot.notes)
            objects[snapshot.noteHashes.at(key)] = &value;
        // What the current manifest names is on the remote already. After an edit to one chapter
        // text, only that text is sent, plus the block JSON if it changed too. With after at 0
        // nothing counts as present.
        std::map<std::string, bool> present;
        if (after > 0) {
            present[current.storyObject] = true;
            for (const auto& entry : current.chapters)
                present[entry.second] = true;
            for (const auto& entry : current.notes)
                present[entry.second] = true;
        }
        // Noted before the first byte is sent: if the run is cut short, the next one finds the tag
        // and removes the temporary files.
        m_state.NotePending(m_tag);
        std::map<std::string, const std::string*> missing;
        for (const auto& [hash, content] : objects)
            if (!present.count(hash))
                missing[hash] = content;
        m_report.bytesSent += m_remote.SendAll(missing, m_tag);
        m_report.objectsSent += static_cast<int>(missing.size());

        // Someone else may have synced meanwhile: their generation is never overwritten.
        SyncManifest now;
        // No manifest counts as generation 0, which is what a first push expects. If after is 5
        // and the remote is now at 6, the push is refused before it publishes, and the tag stays
        // pending for the next run to clean up.
        const bool has = m_remote.Manifest(now);
        if ((has ? now.generation : 0) != after)
            throw SyncRefusal { "另一台电脑刚刚同步过：请再同步一次" };

        SyncManifest next;
        next.story = current.story;
        next.generation = after + 1;
        next.base = after;
        next.machine = m_machine;
        next.storyObject = storyHash;
        next.chapters = snapshot.hashes;
        next.notes = snapshot.noteHashes;
        // The manifest counts too: it names every chapter, so it grows with the story.
        m_report.bytesSent += m_remote.Publish(next, m_tag);
        // The tag is dropped only after publishing, and only this one, so older tags still waiting
        // for removal are kept.
        std::vector<std::string> pending = m_state.Pending();
        pending.erase(std::remove(pending.begin(), pending.end(), m_tag), pending.end());
        m_state.SetPending(pending);
        // The published generation becomes the new base. If the run ends before this is saved, the
        // next sync sees a generation other than its base and merges.
        m_state.Save(next, snapshot.storyJson);
        m_report.generation = next.generation;
        m_report.code = StorySync::InStep;
        m_report.done.push_back("已发送第 " + std::to_string(next.generation) + " 代："
            + std::to_string(m_report.objectsSent) + " 项，" + std::to_string(m_report.bytesSent)
            + " 字节");
    }

    // A reference, so the options must outlive the session.
    const StorySync::Options& m_options;
    SyncRemote m_remote;
    SyncState m_state;
    // Must stay declared before m_tag: members are initialized in this order, and the tag is built
    // from the machine name.
    std::string m_machine;
    std::string m_tag;
    StorySync::Report m_report;
};

} // namespace

// Returns the name kept in the user folder, or makes one and tries to keep it, so later syncs from
// the same folder use the same name.
std::string StorySync::MachineName(const std::string& userFolder)
{
    const std::string path = userFolder + "/sync/machine";
    std::string name;
    // An empty file, or one of 200 bytes or more, is ignored and replaced by a new name.
    if (SyncFiles::Read(path, name) && !name.empty() && name.size() < 200) {
        // The name is written with a line end, which is stripped here; a file holding only line
        // ends counts as having no name.
        while (!name.empty() && (name.back() == '\n' || name.back() == '\r'))
            name.pop_back();
        if (!name.empty())
            return name;
    }
    // Zeroed and filled to one byte less than its size, so the name ends in a NUL even when the
    // host name is cut short.
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0 || !host[0])
        std::snprintf(host, sizeof host, "machine");
    // The random part tells apart machines that have the same host name, or none.
    name = std::string(host) + "-" + SyncFiles::RandomHex(4);
    std::error_code error;
    fs::create_directories(userFolder + "/sync", error);
    try {
        SyncFiles::WriteWhole(path, name + "\n");
    } catch (const SyncRefusal&) {
        // Without a kept name the next sync makes another; nothing else depends on it.
    }
    return name;
}

// A refusal gives a fresh report with only the code and the reason; what the session had noted
// until then is dropped.
StorySync::Report StorySync::Run(const Options& options)
{
    try {
        Session session(options);
        return session.Run();
    } catch (const SyncRefusal& refusal) {
        Report report;
        report.code = Refused;
        report.reason = refusal.reason;
        return report;
    }
}
