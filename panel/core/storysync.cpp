#include "panel/core/storysync.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>

#include <fcntl.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "panel/core/chapterhistory.h"
#include "panel/core/contenthash.h"
#include "panel/core/filewriter.h"
#include "panel/core/rclone.h"
#include "panel/core/storymerge.h"
#include "panel/core/syncmanifest.h"
#include "story/gbkcodec.h"
#include "story/story.h"
#include "story/storyjson.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// A refusal, thrown inside Run and turned into its report.
struct Refusal {
    std::string reason;
};

std::string RandomHex(int bytes)
{
    std::random_device device;
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (int i = 0; i < bytes; ++i) {
        const unsigned value = device() & 0xFF;
        hex += digits[value >> 4];
        hex += digits[value & 15];
    }
    return hex;
}

bool ReadFile(const std::string& path, std::string& content)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream text;
    text << in.rdbuf();
    content = text.str();
    return true;
}

// Written beside, synced and renamed over: the old file or the new one, never half of either.
void WriteFileWhole(const std::string& path, const std::string& content)
{
    const std::string temporary = path + ".new";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    bool ok = fd >= 0;
    std::size_t written = 0;
    while (ok && written < content.size()) {
        const ssize_t n = ::write(fd, content.data() + written, content.size() - written);
        ok = n > 0;
        written += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    ok = ok && ::fsync(fd) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!ok || ::rename(temporary.c_str(), path.c_str()) != 0) {
        ::unlink(temporary.c_str());
        throw Refusal { "无法在用户文件夹写入同步状态 " + path };
    }
}

std::string Utf8Key(const std::string& key)
{
    return GbkCodec::toUtf8(key);
}

// The state of one story with one remote: the last generation both shared.
class SyncState {
public:
    SyncState(
        const std::string& userFolder, const std::string& storyPath, const std::string& remote)
    {
        std::error_code error;
        const fs::path absolute = fs::absolute(storyPath, error);
        m_folder = userFolder + "/sync/"
            + ContentHash::Of(absolute.lexically_normal().string() + "\n" + remote).substr(0, 32);
    }

    bool Load(SyncManifest& base, json& baseStory) const
    {
        std::string text;
        std::string story;
        std::string error;
        if (!ReadFile(m_folder + "/base.json", text)
            || !ReadFile(m_folder + "/base-story.json", story)
            || !SyncManifest::FromJson(text, base, error))
            return false;
        baseStory = json::parse(story, nullptr, false);
        return !baseStory.is_discarded();
    }

    void Save(const SyncManifest& base, const std::string& storyJson) const
    {
        std::error_code error;
        fs::create_directories(m_folder, error);
        fs::permissions(fs::path(m_folder).parent_path(), fs::perms::owner_all, error);
        WriteFileWhole(m_folder + "/base-story.json", storyJson);
        WriteFileWhole(m_folder + "/base.json", base.ToJson());
    }

    // The tag of a push about to send: a push killed before it ends leaves temporary objects
    // of that tag behind, and the next sync of this machine removes them.
    void NotePending(const std::string& tag) const
    {
        std::vector<std::string> tags = Pending();
        tags.push_back(tag);
        SetPending(tags);
    }
    void SetPending(const std::vector<std::string>& tags) const
    {
        std::error_code error;
        if (tags.empty()) {
            fs::remove(m_folder + "/pending", error);
            return;
        }
        std::string lines;
        for (const std::string& line : tags)
            lines += line + "\n";
        fs::create_directories(m_folder, error);
        WriteFileWhole(m_folder + "/pending", lines);
    }
    std::vector<std::string> Pending() const
    {
        std::string text;
        std::vector<std::string> tags;
        if (!ReadFile(m_folder + "/pending", text))
            return tags;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
            if (!line.empty())
                tags.push_back(line);
        return tags;
    }

private:
    std::string m_folder;
};

// The story as it is now: the block as JSON and every chapter text.
struct Snapshot {
    std::string storyJson;
    std::map<std::string, std::string> texts; // key -> GBK text
    std::map<std::string, std::string> hashes; // key -> hash of the text

    void Add(const std::string& key, const std::string& text)
    {
        texts[key] = text;
        hashes[key] = ContentHash::Of(text);
    }
};

Snapshot TakeSnapshot(CStory& story)
{
    Snapshot snapshot;
    snapshot.storyJson = StoryJson::Dump(story.Data()).dump();
    const StoryData& data = story.Data();
    for (int i = 0; i < data.partCount; ++i) {
        for (int j = 0; j < data.parts[i].chapterCount; ++j) {
            const StoryChapter& chapter = data.parts[i].chapters[j];
            if (chapter.hasText != 1)
                continue;
            const std::string key = chapter.key.str();
            const StoryResult<std::string> text = story.ReadChapterText(key);
            if (!text.ok())
                throw Refusal { text.error().message };
            if (!text.value().empty())
                snapshot.Add(key, text.value());
        }
    }
    return snapshot;
}

class Remote {
public:
    Remote(const StorySync::Options& options)
        : m_rclone(options.userFolder + "/rclone.conf", options.timeoutSeconds)
        , m_remote(options.remote)
        , m_userFolder(options.userFolder)
        , m_timeoutSeconds(options.timeoutSeconds)
        , m_progress(options.progress)
    {
    }

    // The remote's manifest; false when it has none yet.
    bool Manifest(SyncManifest& manifest) const
    {
        std::string text;
        std::string error;
        const int read = m_rclone.Read(Rclone::Join(m_remote, "manifest.json"), text, error);
        if (read == 1)
            return false;
        if (read != 0)
            throw Refusal { error };
        if (!SyncManifest::FromJson(text, manifest, error))
            throw Refusal { error };
        return true;
    }

    // An object, checked against its hash.
    std::string Object(const std::string& hash) const
    {
        Tell("取来 " + hash.substr(0, 12));
        std::string content;
        std::string error;
        const int read = m_rclone.Read(ObjectPath(hash), content, error);
        if (read == 1)
            throw Refusal { "远程缺少数据 " + hash.substr(0, 12) + "：远程的作品不完整" };
        if (read != 0)
            throw Refusal { error };
        if (ContentHash::Of(content) != hash)
            throw Refusal { "远程的数据 " + hash.substr(0, 12) + " 已损坏（校验不符）" };
        return content;
    }

    // Many objects in one call of rclone, copied into a private folder of the user folder and
    // checked there: a process and a round trip for each of a thousand chapters cost a minute.
    std::map<std::string, std::string> Objects(const std::set<std::string>& hashes) const
    {
        std::map<std::string, std::string> contents;
        if (hashes.size() <= 1) {
            for (const std::string& hash : hashes)
                contents[hash] = Object(hash);
            return contents;
        }
        Tell("取来 " + std::to_string(hashes.size()) + " 项");
        const LocalFolder folder(m_userFolder);
        std::string list;
        for (const std::string& hash : hashes)
            list += RelativePath(hash) + "\n";
        WriteFileWhole(folder.path + "/list", list);
        const Rclone::Result result
            = m_rclone.Run({ "copy", "--no-traverse", "--files-from", folder.path + "/list",
                               Rclone::Join(m_remote, "objects"), folder.path + "/objects" },
                nullptr, BatchTimeout(hashes.size()));
        if (result.exitCode != 0 && !Rclone::SaysNotFound(result))
            throw Refusal { Rclone::Explain(result) };
        for (const std::string& hash : hashes) {
            std::string content;
            if (!ReadFile(folder.path + "/objects/" + RelativePath(hash), content))
                throw Refusal { "远程缺少数据 " + hash.substr(0, 12) + "：远程的作品不完整" };
            if (ContentHash::Of(content) != hash)
                throw Refusal { "远程的数据 " + hash.substr(0, 12) + " 已损坏（校验不符）" };
            contents[hash] = std::move(content);
        }
        return contents;
    }

    // Many objects in three calls: copied into a folder of this push's own on the remote, then
    // moved into place (a rename on the remote each, as for one object), so that no object
    // ever has its name before it is whole. Returns the bytes sent.
    std::uint64_t SendAll(
        const std::map<std::string, const std::string*>& objects, const std::string& tag) const
    {
        std::uint64_t bytes = 0;
        if (objects.size() <= 1) {
            for (const auto& [hash, content] : objects)
                bytes += Send(hash, *content, tag);
            return bytes;
        }
        Tell("发送 " + std::to_string(objects.size()) + " 项");
        const LocalFolder folder(m_userFolder);
        for (const auto& [hash, content] : objects) {
            const std::string path = folder.path + "/objects/" + RelativePath(hash);
            std::error_code error;
            fs::create_directories(fs::path(path).parent_path(), error);
            std::ofstream out(path, std::ios::binary);
            out.write(content->data(), static_cast<std::streamsize>(content->size()));
            if (!out.flush())
                throw Refusal { "无法在用户文件夹写入要发送的数据 " + folder.path };
            bytes += content->size();
        }
        const std::string incoming = Incoming(tag);
        const int timeout = BatchTimeout(objects.size());
        for (const std::vector<std::string>& call :
            { std::vector<std::string> {
                  "copy", "--no-traverse", folder.path + "/objects", incoming },
                std::vector<std::string> { "move", "--no-traverse", "--ignore-times",
                    "--delete-empty-src-dirs", incoming, Rclone::Join(m_remote, "objects") } }) {
            const Rclone::Result result = m_rclone.Run(call, nullptr, timeout);
            if (result.exitCode != 0)
                throw Refusal { Rclone::Explain(result) };
        }
        m_rclone.Run({ "rmdir", incoming });
        return bytes;
    }

    // Removes every temporary object of tag, in one call however many there are. False when
    // the remote could not be asked.
    bool RemoveTemporaries(const std::string& tag) const
    {
        const Rclone::Result incoming = m_rclone.Run({ "purge", Incoming(tag) });
        if (incoming.exitCode != 0 && !Rclone::SaysNotFound(incoming))
            return false;
        std::string pattern = "*.part-";
        for (char c : tag) {
            if (std::strchr("\\*?[]{}", c))
                pattern += '\\';
            pattern += c;
        }
        const Rclone::Result result = m_rclone.Run({ "delete", m_remote, "--include", pattern });
        return result.exitCode == 0 || Rclone::SaysNotFound(result);
    }

    // Sends an object under a name of its own first, so that a half-sent one never has the name
    // the manifest gives.
    std::uint64_t Send(
        const std::string& hash, const std::string& content, const std::string& tag) const
    {
        Tell("发送 " + hash.substr(0, 12));
        const std::string temporary = ObjectPath(hash) + ".part-" + tag;
        std::string error;
        if (m_rclone.Write(temporary, content, error) != 0
            || m_rclone.Move(temporary, ObjectPath(hash), error) != 0) {
            std::string ignored;
            m_rclone.Remove(temporary, ignored);
            throw Refusal { error };
        }
        return content.size();
    }

    // The manifest last: the remote holds the new generation from this rename on.
    // The bytes sent.
    std::uint64_t Publish(const SyncManifest& manifest, const std::string& tag) const
    {
        const std::string temporary = Rclone::Join(m_remote, "manifest.json.part-" + tag);
        const std::string text = manifest.ToJson();
        std::string error;
        if (m_rclone.Write(temporary, text, error) != 0
            || m_rclone.Move(temporary, Rclone::Join(m_remote, "manifest.json"), error) != 0) {
            std::string ignored;
            m_rclone.Remove(temporary, ignored);
            throw Refusal { error };
        }
        return text.size();
    }

private:
    // A private folder in the user folder for the files of one batch, removed with it.
    struct LocalFolder {
        explicit LocalFolder(const std::string& userFolder)
        {
            std::string error;
            FileWriter::MakeFolders(userFolder + "/sync", error);
            path = FileWriter::MakeTempFolder(userFolder + "/sync");
            if (path.empty())
                throw Refusal { "无法在用户文件夹 " + userFolder + "/sync 建立临时文件夹" };
        }
        ~LocalFolder()
        {
            std::error_code error;
            fs::remove_all(path, error);
        }
        LocalFolder(const LocalFolder&) = delete;
        LocalFolder& operator=(const LocalFolder&) = delete;
        std::string path;
    };

    static std::string RelativePath(const std::string& hash)
    {
        return hash.substr(0, 2) + "/" + hash;
    }
    std::string ObjectPath(const std::string& hash) const
    {
        return Rclone::Join(m_remote, "objects/" + RelativePath(hash));
    }
    std::string Incoming(const std::string& tag) const
    {
        return Rclone::Join(m_remote, "incoming/" + tag);
    }
    // The bound of one call of rclone, and a second more for every ten files it moves.
    int BatchTimeout(std::size_t files) const
    {
        return m_timeoutSeconds + static_cast<int>(files / 10);
    }
    void Tell(const std::string& what) const
    {
        if (m_progress)
            m_progress(what);
    }

    Rclone m_rclone;
    std::string m_remote;
    std::string m_userFolder;
    int m_timeoutSeconds;
    std::function<void(const std::string&)> m_progress;
};

json ParseStory(const std::string& text)
{
    json story = json::parse(text, nullptr, false);
    if (story.is_discarded() || !story.is_object())
        throw Refusal { "远程的作品数据不是有效的 JSON" };
    return story;
}

void FillBlock(const json& story, StoryData& block)
{
    std::string error;
    if (!StoryJson::Load(story, block, error))
        throw Refusal { "两边的改动合起来不是有效的作品（" + error + "），什么也没有改" };
}

// The text flags follow the texts the chapters now have.
void SetTextFlags(StoryData& block, const std::map<std::string, std::string>& texts)
{
    for (int i = 0; i < block.partCount; ++i)
        for (int j = 0; j < block.parts[i].chapterCount; ++j) {
            StoryChapter& chapter = block.parts[i].chapters[j];
            chapter.hasText = texts.count(chapter.key.str()) ? 1 : 0;
        }
}

class Session {
public:
    explicit Session(const StorySync::Options& options)
        : m_options(options)
        , m_remote(options)
        , m_state(options.userFolder, options.storyPath, options.remote)
        , m_machine(options.machine.empty() ? StorySync::MachineName(options.userFolder)
                                            : options.machine)
        , m_tag(m_machine + "-" + RandomHex(6))
    {
    }

    StorySync::Report Run()
    {
        if (m_options.remote.empty() || m_options.remote.front() == '-')
            throw Refusal { "远程的写法不对：" + m_options.remote };
        SyncManifest remote;
        const bool remoteHas = m_remote.Manifest(remote);
        RemoveLeftovers();
        std::error_code error;
        if (!fs::exists(m_options.storyPath, error)) {
            if (!remoteHas)
                throw Refusal { "远程还没有作品，本地也没有 " + m_options.storyPath };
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
        std::vector<std::string> left;
        for (const std::string& tag : m_state.Pending())
            if (!m_remote.RemoveTemporaries(tag))
                left.push_back(tag);
        m_state.SetPending(left);
    }

    void Fetch(const SyncManifest& remote)
    {
        std::set<std::string> hashes { remote.storyObject };
        for (const auto& entry : remote.chapters)
            hashes.insert(entry.second);
        const std::map<std::string, std::string> objects = m_remote.Objects(hashes);
        const std::string& storyJson = objects.at(remote.storyObject);
        std::map<std::string, std::string> texts;
        for (const auto& [key, hash] : remote.chapters)
            texts[key] = objects.at(hash);
        auto block = std::make_unique<StoryData>();
        FillBlock(ParseStory(storyJson), *block);
        SetTextFlags(*block, texts);

        // A story made here is removed again if it cannot be made whole.
        const std::string& path = m_options.storyPath;
        bool made = false;
        struct Cleanup {
            const std::string& path;
            bool& made;
            ~Cleanup()
            {
                if (made)
                    return;
                std::error_code ignored;
                for (const char* suffix : { "", ".journal", ".history" })
                    fs::remove_all(path + suffix, ignored);
            }
        } cleanup { path, made };
        CStory story;
        // Each commit is durable in the journal; the file is made whole once, when it closes,
        // not after each of a thousand chapters.
        story.SetCheckpointAfterSave(false);
        story.SetPath(path);
        story.Data() = *block;
        if (story.SaveStory() != 0)
            throw Refusal { "无法建立 " + path + "：" + story.LastError().message };
        for (const auto& [key, text] : texts)
            if (story.SaveChapterText(key, text) != 0)
                throw Refusal { "无法写入 " + path + "：" + story.LastError().message };
        if (story.CloseFile() != 0)
            throw Refusal { path + "：" + story.LastError().message };
        made = true;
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
            throw Refusal { story.LastError().message };
        if (story.IsReadOnly())
            throw Refusal { "只读：" + m_options.storyPath + " 不能写入，无法同步" };
        // As when fetching: the merged texts are made whole in the file once, at its close.
        story.SetCheckpointAfterSave(false);
        Snapshot local = TakeSnapshot(story);

        SyncManifest base;
        json baseStory;
        const bool baseKnown = m_state.Load(base, baseStory);
        if (remote && baseKnown && remote->story != base.story)
            throw Refusal { "远程保存的是另一部作品，没有同步" };

        if (!remote) {
            SyncManifest fresh;
            fresh.story = baseKnown ? base.story : RandomHex(16);
            Push(fresh, 0, local);
        } else if (baseKnown && remote->generation == base.generation) {
            if (local.storyJson == baseStory.dump() && local.hashes == base.chapters) {
                m_report.code = StorySync::InStep;
                m_report.generation = base.generation;
                m_report.done.push_back("两边一致，没有要同步的改动");
            } else {
                Push(*remote, remote->generation, local);
            }
        } else {
            Merge(story, *remote, baseKnown ? &base : nullptr, baseStory, local);
        }
        if (story.CloseFile() != 0)
            throw Refusal { m_options.storyPath + "：" + story.LastError().message };
    }

    void Merge(CStory& story, const SyncManifest& remote, const SyncManifest* base,
        const json& baseStory, Snapshot& local)
    {
        const std::string remoteJson = m_remote.Object(remote.storyObject);
        StoryMerge::Input input;
        input.base = base ? baseStory : json();
        input.local = ParseStory(local.storyJson);
        input.remote = ParseStory(remoteJson);
        if (base)
            input.baseTexts = base->chapters;
        input.localTexts = local.hashes;
        input.remoteTexts = remote.chapters;
        const StoryMerge::Result merged = StoryMerge::Merge(input);

        // Everything is fetched and checked before anything here changes.
        auto block = std::make_unique<StoryData>();
        FillBlock(merged.story, *block);
        std::set<std::string> needed;
        for (const auto* keys : { &merged.textsFromRemote, &merged.textConflicts })
            for (const std::string& key : *keys)
                if (remote.chapters.count(key))
                    needed.insert(remote.chapters.at(key));
        const std::map<std::string, std::string> objects = m_remote.Objects(needed);
        std::map<std::string, std::string> taken;
        for (const std::string& key : merged.textsFromRemote) {
            const auto hash = remote.chapters.find(key);
            taken[key] = hash == remote.chapters.end() ? std::string() : objects.at(hash->second);
        }
        std::map<std::string, std::string> keptAside;
        for (const std::string& key : merged.textConflicts) {
            const auto hash = remote.chapters.find(key);
            if (hash != remote.chapters.end())
                keptAside[key] = objects.at(hash->second);
        }

        ChapterHistory history(story.Path());
        for (const auto& [key, text] : keptAside) {
            if (history.Keep(key, text) != 0)
                throw Refusal { "无法把另一台电脑的文字存进历史 " + history.Path()
                    + "，什么也没有合并" };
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

        for (const auto& [key, text] : taken) {
            if (ChapterHistory::SaveChapterText(story, key, text) != 0)
                throw Refusal { "无法写入 " + story.Path() + "：" + story.LastError().message };
            if (text.empty()) {
                local.texts.erase(key);
                local.hashes.erase(key);
            } else {
                local.Add(key, text);
            }
        }
        SetTextFlags(*block, local.texts);
        story.Data() = *block;
        if (story.SaveStory() != 0)
            throw Refusal { "无法保存 " + story.Path() + "：" + story.LastError().message };
        m_report.done.push_back("已合并另一台电脑（" + remote.machine + "）的第 "
            + std::to_string(remote.generation) + " 代：" + std::to_string(taken.size())
            + " 章取自远程");

        Snapshot result = TakeSnapshot(story);
        if (result.storyJson == remoteJson && result.hashes == remote.chapters) {
            m_state.Save(remote, remoteJson);
            m_report.generation = remote.generation;
        } else {
            Push(remote, remote.generation, result);
        }
        m_report.code = m_report.conflicts.empty() ? StorySync::InStep : StorySync::Conflicts;
    }

    // Sends what the remote lacks, then the manifest of generation after + 1.
    void Push(const SyncManifest& current, std::int64_t after, const Snapshot& snapshot)
    {
        std::map<std::string, const std::string*> objects;
        const std::string storyHash = ContentHash::Of(snapshot.storyJson);
        objects[storyHash] = &snapshot.storyJson;
        for (const auto& [key, text] : snapshot.texts)
            objects[snapshot.hashes.at(key)] = &text;
        std::map<std::string, bool> present;
        if (after > 0) {
            present[current.storyObject] = true;
            for (const auto& entry : current.chapters)
                present[entry.second] = true;
        }
        m_state.NotePending(m_tag);
        std::map<std::string, const std::string*> missing;
        for (const auto& [hash, content] : objects)
            if (!present.count(hash))
                missing[hash] = content;
        m_report.bytesSent += m_remote.SendAll(missing, m_tag);
        m_report.objectsSent += static_cast<int>(missing.size());

        // Someone else may have synced meanwhile: their generation is never overwritten.
        SyncManifest now;
        const bool has = m_remote.Manifest(now);
        if ((has ? now.generation : 0) != after)
            throw Refusal { "另一台电脑刚刚同步过：请再同步一次" };

        SyncManifest next;
        next.story = current.story;
        next.generation = after + 1;
        next.base = after;
        next.machine = m_machine;
        next.storyObject = storyHash;
        next.chapters = snapshot.hashes;
        // The manifest counts too: it names every chapter, so it grows with the story.
        m_report.bytesSent += m_remote.Publish(next, m_tag);
        std::vector<std::string> pending = m_state.Pending();
        pending.erase(std::remove(pending.begin(), pending.end(), m_tag), pending.end());
        m_state.SetPending(pending);
        m_state.Save(next, snapshot.storyJson);
        m_report.generation = next.generation;
        m_report.code = StorySync::InStep;
        m_report.done.push_back("已发送第 " + std::to_string(next.generation) + " 代："
            + std::to_string(m_report.objectsSent) + " 项，" + std::to_string(m_report.bytesSent)
            + " 字节");
    }

    const StorySync::Options& m_options;
    Remote m_remote;
    SyncState m_state;
    std::string m_machine;
    std::string m_tag;
    StorySync::Report m_report;
};

} // namespace

std::string StorySync::MachineName(const std::string& userFolder)
{
    const std::string path = userFolder + "/sync/machine";
    std::string name;
    if (ReadFile(path, name) && !name.empty() && name.size() < 200) {
        while (!name.empty() && (name.back() == '\n' || name.back() == '\r'))
            name.pop_back();
        if (!name.empty())
            return name;
    }
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0 || !host[0])
        std::snprintf(host, sizeof host, "machine");
    name = std::string(host) + "-" + RandomHex(4);
    std::error_code error;
    fs::create_directories(userFolder + "/sync", error);
    try {
        WriteFileWhole(path, name + "\n");
    } catch (const Refusal&) {
        // Without a kept name the next sync makes another; nothing else depends on it.
    }
    return name;
}

StorySync::Report StorySync::Run(const Options& options)
{
    try {
        Session session(options);
        return session.Run();
    } catch (const Refusal& refusal) {
        Report report;
        report.code = Refused;
        report.reason = refusal.reason;
        return report;
    }
}
