/*
 * Runs the command line's story commands: Run picks one by its first word, the command parses its
 * options, opens the story through Open, works on the loaded data or chapter texts, and prints to
 * the output stream or saves. One CStory, m_story, is shared by them all, and so are Open, Save
 * and CloseFile, which the other command classes are lent as callbacks or followed by. Words
 * arrive as UTF-8 while the story holds GBK, so text is converted on the way in and back on the
 * way out. Refusals travel as CommandError, carrying 2 for wrong usage and 1 for other failures.
 */
#include "app/velmora-story/storycommand.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "app/velmora-story/commandcontext.h"
#include "app/velmora-story/exportfolder.h"
#include "app/velmora-story/interruption.h"
#include "app/velmora-story/splitcommands.h"
#include "app/velmora-story/statscommand.h"
#include "app/velmora-story/synccommand.h"
#include "app/velmora-story/terminaltext.h"
#include "app/velmora-story/versioncommands.h"
#include "app/velmora-story/writingtoolcommands.h"
#include "framework/dbenvironment.h"
#include "framework/systemreason.h"
#include "panel/core/chapterhistory.h"
#include "panel/core/charactercount.h"
#include "panel/core/compositeselection.h"
#include "panel/core/editorchecks.h"
#include "panel/core/livecount.h"
#include "panel/core/storyexport.h"
#include "panel/core/writingsettings.h"
#include "story/chapterlimit.h"
#include "story/gbkcodec.h"
#include "story/newstorybuilder.h"
#include "story/story.h"
#include "story/storyjson.h"

namespace fs = std::filesystem;

namespace {
// The Chinese word for an add or remove KIND.
std::string KindWords(const std::string& kind)
{
    // Any word other than the first three gives the word for an event, so the caller must have
    // checked the kind beforehand, as Remove does.
    if (kind == "place")
        return "地点";
    if (kind == "person")
        return "人物";
    return kind == "group" ? "组织" : "事件";
}

bool IsFile(const std::string& path)
{
    // The overload with an error code does not throw for a file system error: a missing path or
    // one that cannot be examined simply gives false.
    std::error_code error;
    return fs::is_regular_file(path, error);
}

// The most UTF-8 a chapter text may take (a GBK character takes at most half as many bytes
// again as UTF-8), with a byte-order mark: a longer file cannot be a chapter and is not read on.
std::size_t MaxTextFileBytes()
{
    // With a limit of 1000 GBK bytes, 500 two-byte characters take 1500 bytes as UTF-8, and the
    // mark makes it 1503.
    return ChapterLimit::Bytes() / 2 * 3 + 3;
}

void CheckTextFileSize(std::size_t size, const std::string& name)
{
    // A size equal to the maximum passes. ReadFileBytes makes the same comparison before calling,
    // because it has to close its descriptor first; there the call serves to throw the message.
    if (size > MaxTextFileBytes())
        throw CommandError(
            1, name + " 超过了一章正文 " + ChapterLimit::Text() + " 的上限，没有读取");
}

std::string ReadAll(std::istream& in)
{
    std::string text;
    char buffer[65536];
    // The last block is usually short, which makes read() fail although bytes arrived, so gcount()
    // decides whether there is still something to append.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<std::size_t>(in.gcount()));
        // Checked after each block, so endless input is stopped once it is at most one buffer past
        // the maximum.
        CheckTextFileSize(text.size(), "标准输入");
    }
    return text;
}

// The whole file, or an error naming it and the reason.
std::string ReadFileBytes(const std::string& path)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw CommandError(1, "无法读取 " + path + "：" + Tovask::SystemReason(errno));
    struct stat info { };
    // Opening a folder for reading can succeed and only the read would fail, so it is refused here
    // with a message that says what is wrong.
    if (::fstat(fd, &info) == 0 && S_ISDIR(info.st_mode)) {
        ::close(fd);
        throw CommandError(1, "无法读取 " + path + "：这是文件夹，不是文件");
    }
    // Refuses a large regular file before reading any of it. Pipes and devices have no useful size
    // here and are held to the limit in the loop below.
    if (S_ISREG(info.st_mode) && static_cast<std::size_t>(info.st_size) > MaxTextFileBytes()) {
        ::close(fd);
        CheckTextFileSize(static_cast<std::size_t>(info.st_size), path);
    }
    std::string bytes;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        // A signal arrived before any byte was read; nothing is lost by asking again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // Kept before close(), which may set errno itself and so replace the reason to be
            // reported.
            const int error = errno;
            ::close(fd);
            throw CommandError(1, "无法读取 " + path + "：" + Tovask::SystemReason(error));
        }
        bytes.append(buffer, static_cast<std::size_t>(n));
        // Needed besides the size test above, since a pipe has no size in advance and a file can
        // grow while it is being read.
        if (bytes.size() > MaxTextFileBytes()) {
            ::close(fd);
            CheckTextFileSize(bytes.size(), path);
        }
    }
    ::close(fd);
    return bytes;
}

// A text file (UTF-8, or "-" for standard input) as GBK; a failure names the place.
std::string ReadTextFile(const std::string& path, std::istream& standardInput)
{
    if (path == "-") {
        // A stream that has already been read to its end is an error, not an empty text. Empty
        // input that nobody has read yet still passes this test.
        if (!standardInput.good())
            throw CommandError(1, "无法读取标准输入");
        return Arguments::TextToGbk(ReadAll(standardInput), "标准输入");
    }
    return Arguments::TextToGbk(ReadFileBytes(path), path);
}

// "2013-07-03T00:00:00", or "invalid" for a stamp that does not hold a date.
std::string ShowStamp(const StampText& stamp)
{
    int y, mo, d, h, mi, s;
    // ToFields fails for a stamp that holds no date, and then the six variables are unset and must
    // not be printed.
    if (!SpanText::ParseStamp(stamp).ToFields(y, mo, d, h, mi, s))
        return "invalid";
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", y, mo, d, h, mi, s);
    return text;
}

std::string Utf8(const Text64& text)
{
    return GbkCodec::toUtf8(text.view());
}

// A refused editor operation ends the command with the page's own message; a refusal the page
// shows nothing for ends it with the fallback.
void Check(const EditorChecks& checks, PageMessage message, const std::string& fallback)
{
    // The page's message goes first; the fallback is used only when there is none.
    if (message != PageMessage::None)
        throw CommandError(1, PageMessages::Text(message));
    // No message does not yet mean success: an operation that changed nothing is refused too.
    // Adding a place whose name is taken is told this way, by the fallback its caller passes.
    if (!checks.Changed())
        throw CommandError(1, fallback);
}

std::vector<std::string> ToGbk(const std::vector<std::string>& words)
{
    std::vector<std::string> gbk;
    for (const std::string& word : words)
        gbk.push_back(Arguments::ToGbk(word));
    return gbk;
}

// Reads an option that takes two dates and must be given. A missing one is a usage error, and the
// dates come back in the order typed, without being compared here.
std::pair<DayTime, DayTime> RequiredSpan(const Arguments& args, const std::string& option)
{
    const std::vector<std::string> pair = args.Pair(option);
    if (pair.size() != 2)
        throw CommandError(2, "缺少选项 " + option + " D D");
    return { Arguments::ParseDate(pair[0]), Arguments::ParseDate(pair[1]) };
}

} // namespace

// The streams are held by reference and must outlive the command. The story starts out empty; Open
// fills it from a file, while New and Load can fill it without one.
StoryCommand::StoryCommand(std::ostream& out, std::istream& in)
    : m_out(out)
    , m_in(in)
    , m_story(std::make_unique<CStory>())
{
}

// Defined here, where story.h is included, because destroying the unique_ptr needs the complete
// CStory.
StoryCommand::~StoryCommand() = default;

// Builds the text on the first call and keeps it in a static string, so the returned pointer stays
// valid for later callers.
const char* StoryCommand::Usage()
{
    // The version commands go with the others, before the closing notes on keys, texts and dates.
    static const std::string usage = [] {
        std::string text = BaseUsage();
        // The closing notes are found by their first words in BaseUsage. If those words are
        // changed there, the further commands land at the very end, after the notes; if they
        // appear again later in the text, the commands move down to that place.
        const std::size_t note = text.rfind("KEY 是");
        text.insert(note == std::string::npos ? text.size() : note,
            std::string(VersionCommands::Usage()) + SyncCommand::Usage() + NotesCommands::Usage()
                + SplitCommands::Usage());
        return text;
    }();
    return usage.c_str();
}

const char* StoryCommand::BaseUsage()
{
    // The exit codes in the last line must agree with the numbers given to CommandError in the
    // code below.
    return "用法：\n"
           "  velmora-story new FILE [--title T] [--place P] [--start D] [--end D] [--lead NAME]\n"
           "                         [--female] [--parts N] [--chapters N] [--absolute]\n"
           "  velmora-story info FILE [--keys]\n"
           "  velmora-story dump FILE\n"
           "  velmora-story load FILE                  （JSON 从标准输入读入）\n"
           "  velmora-story overview FILE KEY\n"
           "  velmora-story text FILE KEY [--set TEXTFILE]\n"
           "  velmora-story count FILE [KEY] | velmora-story count --file TEXTFILE\n"
           "  velmora-story retime FILE PART [CHAPTER] END\n"
           "  velmora-story add place FILE NAME [--desc T]\n"
           "  velmora-story add person FILE NAME [--female] [--birthday D] [--ability N]\n"
           "                           [--wealth N] [--camp friend|enemy|unknown] --life D D "
           "[--desc T]\n"
           "  velmora-story add group FILE NAME --hq PLACE --life D D [--member NAME]... [--desc "
           "T]\n"
           "  velmora-story add event FILE NAME --place PLACE --span D D [--member NAME]... "
           "[--desc T]\n"
           "  velmora-story remove place|person|group|event FILE NAME\n"
           "  velmora-story selection FILE [--from D --to D]\n"
           "  velmora-story add chapter FILE PART [--after N] [--name T]\n"
           "  velmora-story add part FILE [--name T]\n"
           "  velmora-story remove chapter FILE PART CHAPTER\n"
           "  velmora-story move chapter FILE PART CHAPTER --to PART [CHAPTER]\n"
           "  velmora-story find FILE TEXT [--regex] [--ignore-case] [--whole-word]\n"
           "  velmora-story replace FILE OLD NEW [--dry-run] [--regex] [--ignore-case]\n"
           "                        [--whole-word]\n"
           "  velmora-story stats FILE [--days N] [--goal N]\n"
           "  velmora-story --help | --version\n"
           "KEY 是章节保存的键，改名不会改变它。键从 0 数起：第一部的第一章是“第0部第0章”\n"
           "（用 --absolute 连续编号时是“第0章”）。`info FILE --keys` "
           "列出每章的部号、章号、键和章名。\n"
           "retime 从 1 数起：PART 1 是第一部，CHAPTER 1 是它的第一章。\n"
           "add、remove 和 move chapter 的 PART 和 CHAPTER 也从 1 数起。\n"
           "文字为 UTF-8（开头的字节顺序标记会跳过）；TEXTFILE 为“-”时读标准输入。\n"
           "日期为 YYYY-MM-DD 或 YYYY-MM-DDThh:mm:ss，年份 0100 到 9999。\n"
           "export 把每个有正文的章节以 GBK 写到 DIR/第<部>部<章名>.txt。\n"
           "退出码：0 完成，1 拒绝或输入有误（什么也没有写），2 用法错误。\n";
}

const char* StoryCommand::Version()
{
    return "velmora-story 1.0.0 (Velmora写作助手 1.0 版)\n";
}

// Offers the command to the other command classes first and then to the methods here, and returns
// the exit code. Failures leave as exceptions, so a plain return means the command went through.
int StoryCommand::Run(const std::vector<std::string>& words)
{
    if (words.empty())
        throw CommandError(2, "没有给出命令");
    const std::string& command = words[0];
    const std::vector<std::string> rest(words.begin() + 1, words.end());
    // The callbacks capture this, so the context is good only while this StoryCommand lives; it is
    // used within this call. Through them other commands open and save the same m_story under the
    // same checks as the commands here.
    const CommandContext context { *m_story, m_out,
        [this](const std::string& path, bool readOnly) { Open(path, readOnly); },
        [this] { Save(); } };
    if (WritingToolCommands::Run(command, rest, context))
        return 0;
    // The notes commands need one callback more, to read a text file or standard input as GBK.
    const NotesCommands::Context notes { *m_story, m_out,
        [this](const std::string& path, bool readOnly) { Open(path, readOnly); },
        [this] { Save(); }, [this](const std::string& path) { return ReadTextFile(path, m_in); } };
    // SplitCommands is asked only when NotesCommands has declined the command. Whichever took it
    // shares m_story, so the file is closed here before success is reported.
    if (NotesCommands::Run(command, rest, notes) || SplitCommands::Run(command, rest, context)) {
        CloseFile();
        return 0;
    }
    if (VersionCommands(m_out, m_in).Run(command, rest))
        return 0;
    // The only command here whose own result becomes the exit code.
    if (command == "sync")
        return SyncCommand(m_out).Run(rest);
    // A command that throws skips the CloseFile after this chain; the ones that return all reach
    // it.
    if (command == "new")
        New(rest);
    else if (command == "info")
        Info(rest);
    else if (command == "dump")
        Dump(rest);
    else if (command == "load")
        Load(rest);
    else if (command == "overview")
        Overview(rest);
    else if (command == "text")
        Text(rest);
    else if (command == "count")
        Count(rest);
    else if (command == "export")
        Export(rest);
    else if (command == "retime")
        Retime(rest);
    else if (command == "add")
        Add(rest);
    else if (command == "remove")
        Remove(rest);
    else if (command == "selection")
        Selection(rest);
    else
        throw CommandError(2, "未知命令 " + command);
    // A failure while the file is brought up to the last save and closed is a failure of the
    // command, not a line in a log.
    CloseFile();
    return 0;
}

// Loads the story at path into m_story or throws. The kind of path is tested before LoadStory, so
// that a folder, a missing file and a pipe each get their own message.
void StoryCommand::Open(const std::string& path, bool readOnly)
{
    // Shared by the tests below so that they report through it and do not throw; a test that fails
    // in this way counts as false.
    std::error_code error;
    if (fs::is_directory(path, error))
        throw CommandError(1, path + "：这是文件夹，不是作品文件");
    if (!fs::exists(path, error))
        throw CommandError(1, "无法打开数据库，可能数据库文件不存在: " + path);
    // Follows the test for existence, so what is refused here is there but is neither a folder nor
    // a regular file.
    if (!IsFile(path))
        throw CommandError(1, path + "：不是普通文件（可能是管道或设备），不能当作作品打开");
    const CStory::OpenMode mode
        = readOnly ? CStory::OpenMode::ReadOnly : CStory::OpenMode::ReadWrite;
    if (m_story->LoadStory(path, mode) != 0)
        throw CommandError::CannotOpen(path, m_story->LastError());
    // Said on standard error, which keeps the command's own output free of it for whoever reads
    // that.
    if (m_story->Waited())
        std::fprintf(stderr, "velmora-story: 等待另一个程序保存完 %s 后才读取\n", path.c_str());
    // Loading for writing can succeed and still leave the story read-only. It is refused now,
    // before the command has changed anything it could not save.
    if (!readOnly && m_story->IsReadOnly())
        throw CommandError(1, "只读：" + path + " 不能写入（只读文件或只读介质）");
    // Reached only for a story that was opened for writing and accepts it.
    if (!readOnly)
        Interruption::Writing();
}

// Writes m_story to the path it holds, so a story that was not loaded from a file needs SetPath
// first, as in New and Load.
void StoryCommand::Save()
{
    if (m_story->SaveStory() != 0)
        throw CommandError(
            1, "无法把作品保存到 " + m_story->Path() + "：" + m_story->LastError().message);
}

// Closing can fail like a save can, so its result is checked and thrown as an error of the
// command.
void StoryCommand::CloseFile()
{
    if (m_story->CloseFile() != 0)
        throw CommandError(1, m_story->Path() + ": " + m_story->LastError().message);
}

// Throws unless a part holds a chapter with exactly this key. The comparison is made in GBK, so
// callers convert the typed key first; the message converts it back.
void StoryCommand::RequireChapter(const std::string& keyGbk) const
{
    const StoryData& data = m_story->Data();
    for (int i = 0; i < data.partCount; ++i) {
        for (int j = 0; j < data.parts[i].chapterCount; ++j) {
            if (data.parts[i].chapters[j].key.is(keyGbk))
                return;
        }
    }
    throw CommandError(1, "没有键为“" + GbkCodec::toUtf8(keyGbk) + "”的章节");
}

void StoryCommand::New(const std::vector<std::string>& words)
{
    const Arguments args(words,
        { { "--female", "--absolute" },
            { "--title", "--place", "--start", "--end", "--lead", "--parts", "--chapters" }, {},
            {} });
    args.ExpectPositional(1, 1);
    const std::string path = args.Positional()[0];
    std::error_code error;
    // A history left beside the name would lend its versions to the new story's chapters.
    if (fs::exists(path, error) || fs::exists(path + ".journal", error)
        || fs::exists(StoryNotes::PathOf(path), error)
        || fs::exists(ChapterHistory::PathOf(path), error))
        throw CommandError(1, path + " 已存在；new 从不覆盖文件");

    // An option that is not given leaves the default NewStoryAnswers starts with.
    NewStoryAnswers answers;
    if (args.Has("--title"))
        answers.title = Arguments::ToGbk(args.Value("--title"));
    if (args.Has("--place"))
        answers.place = Arguments::ToGbk(args.Value("--place"));
    if (args.Has("--lead"))
        answers.lead = Arguments::ToGbk(args.Value("--lead"));
    if (args.Has("--start")) {
        answers.start = Arguments::ParseDate(args.Value("--start"));
        // With a start but no end, the end is set at a fixed distance from the start. Left at its
        // default it could lie before the start the user chose.
        if (!args.Has("--end"))
            answers.end = answers.start + 1095.0;
    }
    if (args.Has("--end"))
        answers.end = Arguments::ParseDate(args.Value("--end"));
    answers.male = !args.Flag("--female");
    answers.relativeNumbering = !args.Flag("--absolute");
    // The range only makes the cast to int exact. Zero and negative numbers are passed on as
    // typed, so it is for the builder to deal with them.
    if (args.Has("--parts"))
        answers.parts = static_cast<int>(
            Arguments::ParseInteger(args.Value("--parts"), INT32_MIN, INT32_MAX));
    if (args.Has("--chapters"))
        answers.chaptersPerPart = static_cast<int>(
            Arguments::ParseInteger(args.Value("--chapters"), INT32_MIN, INT32_MAX));

    // Fills the data in memory only; SetPath then names the file that SaveStory creates.
    NewStoryBuilder::Build(answers, m_story->Data());
    m_story->SetPath(path);
    // Only a file that opens as a story afterwards counts as made.
    std::string why;
    // The steps run in order and stop at the first failure: save, close, then load the finished
    // file afresh with a second CStory and close that one too.
    if (m_story->SaveStory() != 0 || m_story->CloseFile() != 0)
        why = m_story->LastError().message;
    else if (CStory check;
             check.LoadStory(path, CStory::OpenMode::ReadOnly) != 0 || check.CloseFile() != 0)
        why = check.LastError().message;
    // The names were found free at the start, so what is removed here comes from the failed
    // attempt and the same command can be tried again.
    if (!why.empty()) {
        fs::remove(path, error);
        // remove_all accepts a file, a folder or nothing at all under the journal's name.
        fs::remove_all(path + ".journal", error);
        throw CommandError(1, "无法创建作品文件 " + path + "：" + why);
    }
}

void StoryCommand::Info(const std::vector<std::string>& words)
{
    const Arguments args(words, { { "--keys" }, {}, {}, {} });
    args.ExpectPositional(1, 1);
    Open(args.Positional()[0], true);
    const StoryData& data = m_story->Data();
    // A listing of its own, with tabs between the fields; the summary further down is left out.
    if (args.Flag("--keys")) {
        // One chapter a line: part and chapter as retime counts them, the key, the name.
        for (int i = 0; i < data.partCount; ++i) {
            for (int j = 0; j < data.parts[i].chapterCount; ++j) {
                const StoryChapter& chapter = data.parts[i].chapters[j];
                // Indexes are shown plus one, so the chapter at parts[0].chapters[2] is listed as
                // 1 and 3, the numbers retime takes.
                m_out << i + 1 << "\t" << j + 1 << "\t"
                      << TerminalText::PlainGbk(chapter.key.view()) << "\t"
                      << TerminalText::PlainGbk(chapter.name.view()) << "\n";
            }
        }
        return;
    }
    // Counts the events that are not of the system kind: with 10 events, 2 of them system ones,
    // the line reads 10 (8 custom, 2 system).
    int custom = 0;
    for (int i = 0; i < data.eventCount; ++i)
        custom += data.events[i].kind != kEventSystem;
    m_out << "title: " << TerminalText::PlainGbk(data.title.view()) << "\n"
          << "span: " << ShowStamp(data.span.start) << " " << ShowStamp(data.span.end) << "\n"
          << "places: " << data.spaceCount << "\n"
          << "people: " << data.roleCount << "\n"
          << "organisations: " << data.groupCount << "\n"
          << "events: " << data.eventCount << " (" << custom << " custom, "
          << data.eventCount - custom << " system)\n"
          << "numbering: " << (data.relativeNumbering ? "relative" : "absolute") << "\n"
          << "parts: " << data.partCount << "\n";
    for (int i = 0; i < data.partCount; ++i)
        m_out << "  " << i + 1 << " " << TerminalText::PlainGbk(data.parts[i].name.view()) << ": "
              << data.parts[i].chapterCount << " chapters\n";
}

void StoryCommand::Dump(const std::vector<std::string>& words)
{
    const Arguments args(words, {});
    args.ExpectPositional(1, 1);
    Open(args.Positional()[0], true);
    nlohmann::json document = StoryJson::Dump(m_story->Data());
    // Cards and outlines travel with the block, after it; a story without them dumps as before.
    const nlohmann::json notes = NotesCommands::DumpNotes(*m_story);
    if (!notes.is_null())
        document["notes"] = notes;
    m_out << document.dump(2) << "\n";
}

void StoryCommand::Load(const std::vector<std::string>& words)
{
    const Arguments args(words, {});
    args.ExpectPositional(1, 1);
    const std::string path = args.Positional()[0];
    nlohmann::json json;
    std::string error;
    // Parsed before the file is opened, so malformed input ends the command without touching the
    // story.
    if (!StoryJson::Parse(m_in, json, error))
        throw CommandError(1, "作品 JSON 有误：" + error);
    // Tells a document with notes from one without: WriteNotes runs at the end only when this was
    // set.
    bool withNotes = false;
    const std::vector<StoryNotes::Record> notes = NotesCommands::TakeNotes(json, withNotes);
    // An existing file must be a story: its chapter texts stay, only the block is replaced.
    if (IsFile(path))
        Open(path);
    else if (fs::exists(path))
        throw CommandError(1, path + " 不是文件");
    // Replaces the data in memory. A refusal throws before Save, so the stored block stays as it
    // was.
    if (!StoryJson::Load(json, m_story->Data(), error))
        throw CommandError(1, "作品 JSON 有误：" + error);
    // A chapter has a text when the file holds one under its key, whatever the JSON says: one
    // marked without a record would read as damaged.
    StoryData& data = m_story->Data();
    // One buffer for the loop below; the texts read into it are not used, only whether reading
    // succeeded.
    std::string text;
    for (int i = 0; i < data.partCount; ++i)
        for (int j = 0; j < data.parts[i].chapterCount; ++j) {
            // The flag from the JSON is thrown away: a 1 without a stored text becomes 0, and a 0
            // with one becomes 1.
            StoryChapter& chapter = data.parts[i].chapters[j];
            chapter.hasText = 0;
            if (m_story->LoadChapterText(chapter.key.view(), text) == 0)
                chapter.hasText = 1;
        }
    // Needed when there was no file to open, since Save writes to the path the story holds.
    m_story->SetPath(path);
    Save();
    // After Save, so a block that could not be saved does not get the new notes.
    if (withNotes)
        NotesCommands::WriteNotes(*m_story, notes);
}

void StoryCommand::Overview(const std::vector<std::string>& words)
{
    const Arguments args(words, {});
    args.ExpectPositional(2, 2);
    Open(args.Positional()[0], true);
    const std::string key = Arguments::ToGbk(args.Positional()[1]);
    std::string text;
    // An unknown key comes back as a nonzero result, which is why RequireChapter is not called
    // first.
    if (m_story->BuildChapterOverview(key, text) != 0)
        throw CommandError(1, "没有键为“" + args.Positional()[1] + "”的章节");
    m_out << TerminalText::Body(GbkCodec::toUtf8(text), m_out);
}

void StoryCommand::Text(const std::vector<std::string>& words)
{
    const Arguments args(words, { {}, { "--set" }, {}, {} });
    args.ExpectPositional(2, 2);
    // Decides how the file is opened: showing a text asks only for reading, so it also works on a
    // story that cannot be written.
    const bool set = args.Has("--set");
    Open(args.Positional()[0], !set);
    const std::string key = Arguments::ToGbk(args.Positional()[1]);
    // Before the new text is read, so a wrong key is reported without waiting for standard input.
    RequireChapter(key);
    if (!set) {
        std::string text;
        LoadText(key, text);
        m_out << TerminalText::Body(GbkCodec::toUtf8(text), m_out);
        return;
    }
    // Read and converted as a whole before anything is stored; a file that is too long or cannot
    // be converted leaves the chapter as it is.
    const std::string text = ReadTextFile(args.Value("--set"), m_in);
    // What it replaces, for the statistics; a text that cannot be read counts as none.
    std::string before;
    // With nothing to compare against, the whole new text counts as written: 300 counted
    // characters are recorded as 300 more, not as a difference.
    if (m_story->LoadChapterText(key, before) != 0)
        before.clear();
    // The text and the chapter's hasText flag are stored together or not at all; the text it
    // replaces goes to the chapter's history first.
    bool kept = true;
    // A history that could not be written does not fail the command: kept reports it, and the
    // warning below follows once the text is stored.
    if (ChapterHistory::SaveChapterText(*m_story, key, text, &kept) != 0)
        throw CommandError(
            1, "无法把章节正文存入 " + m_story->Path() + "：" + m_story->LastError().message);
    // Only after the text was stored, so a failed save adds nothing to the statistics. The old
    // text had to be fetched before the save replaced it.
    StatsCommand::Record(m_story->Path(), before, text);
    // Standard error itself: the stream is caught for the library's messages meanwhile.
    if (!kept)
        std::fprintf(stderr, "velmora-story：被替换的正文没能保存到 %s\n",
            ChapterHistory::PathOf(m_story->Path()).c_str());
}

// Reads a chapter's text and throws with the reader's own message when that fails. Text with --set
// does not use it for the old text, because there a failure must not prevent the replacement.
void StoryCommand::LoadText(const std::string& keyGbk, std::string& text)
{
    StoryResult<std::string> read = m_story->ReadChapterText(keyGbk);
    if (!read.ok())
        throw CommandError(1, read.error().message);
    text = std::move(read).value();
}

// Adds up the live counts of the chapters in all parts. A single text that cannot be read ends the
// count with an error, so a total is not printed with a chapter silently missing.
long long StoryCommand::CountBook(bool countFullWidthSpaces)
{
    const StoryData& data = m_story->Data();
    long long total = 0;
    for (int i = 0; i < data.partCount; ++i) {
        for (int j = 0; j < data.parts[i].chapterCount; ++j) {
            std::string text;
            LoadText(data.parts[i].chapters[j].key.str(), text);
            total += LiveCount::Count(text, countFullWidthSpaces);
        }
    }
    return total;
}

// Counts a whole story, one chapter or a loose text file, the same way in each case, so the
// numbers can be compared with each other.
void StoryCommand::Count(const std::vector<std::string>& words)
{
    const Arguments args(words, { {}, { "--file" }, {}, {} });
    // The window's live counts leave full-width spaces out when the user asks: so does this.
    const bool spaces = WritingSettings::CountFullWidthSpaces();
    std::string text;
    // No story is opened for a loose file, so a FILE or KEY given beside --file is a usage matter
    // for ExpectPositional.
    if (args.Has("--file")) {
        args.ExpectPositional(0, 0);
        text = ReadTextFile(args.Value("--file"), m_in);
    } else {
        args.ExpectPositional(1, 2);
        Open(args.Positional()[0], true);
        // Without a KEY the whole book is counted and the single count at the end is skipped.
        if (args.Positional().size() == 1) {
            m_out << CountBook(spaces) << "\n";
            return;
        }
        const std::string key = Arguments::ToGbk(args.Positional()[1]);
        RequireChapter(key);
        LoadText(key, text);
    }
    m_out << LiveCount::Count(text, spaces) << "\n";
}

void StoryCommand::Export(const std::vector<std::string>& words)
{
    const Arguments args(words, {});
    args.ExpectPositional(2, 2);
    // The story comes first: if it cannot be opened, the folder has not been touched yet.
    Open(args.Positional()[0], true);
    const std::string folder = args.Positional()[1];
    ExportFolder::Prepare(folder);
    const StoryExport::Result result
        = StoryExport::Export(m_story->Data(), folder, StoryExport::StoredTexts(*m_story));
    // Printed even when some chapters failed, as the others have been written and stay in the
    // folder.
    m_out << result.written << " files\n";
    if (result.failed.empty())
        return;
    std::string names;
    for (const std::string& name : result.failed) {
        // A failed chapter is either listed as unreadable, so its stored text is to blame, or it
        // could not be written out. The two get different reasons, since only the second can be
        // cured at the folder.
        const bool unreadable = std::find(result.unreadable.begin(), result.unreadable.end(), name)
            != result.unreadable.end();
        names += "\n  " + TerminalText::Plain(name)
            + (unreadable ? "（保存的正文已损坏）" : "（文件无法写入）");
    }
    throw CommandError(
        1, std::to_string(result.failed.size()) + " 章没有写入 " + folder + "：" + names);
}

void StoryCommand::Retime(const std::vector<std::string>& words)
{
    const Arguments args(words, {});
    // Three words are FILE PART END and four are FILE PART CHAPTER END. The end is the last word
    // in both forms, which is why p.back() reads it.
    args.ExpectPositional(3, 4);
    const std::vector<std::string>& p = args.Positional();
    Open(p[0]);
    StoryData& data = m_story->Data();
    // Counted from 1 outside and from 0 inside: PART 2 becomes index 1, and a story with one part
    // refuses it because 1 >= 1. The upper bound keeps the cast to int exact.
    const int part = static_cast<int>(Arguments::ParseInteger(p[1], 1, kMaxParts)) - 1;
    if (part >= data.partCount)
        throw CommandError(1, "作品没有第 " + p[1] + " 部");
    // Stays -1 when no chapter was given, which means the part as a whole, here and for SaveTimes.
    int chapter = -1;
    if (p.size() == 4) {
        chapter = static_cast<int>(Arguments::ParseInteger(p[2], 1, kMaxChapters)) - 1;
        if (chapter >= data.parts[part].chapterCount)
            throw CommandError(1, "第 " + p[1] + " 部没有第 " + p[2] + " 章");
    }
    const DayTime end = Arguments::ParseDate(p.back());
    // Taken from the part or from the chapter, whichever is being changed, because its present
    // start is handed back to SaveTimes with the new end.
    const SpanText& span
        = chapter < 0 ? data.parts[part].span : data.parts[part].chapters[chapter].span;
    EditorChecks checks(data);
    const PageMessage message
        = checks.SaveTimes(part, chapter, SpanText::ParseStamp(span.start), end);
    // Check is not used here: it would refuse an operation that changed nothing, while giving the
    // end that is already set is accepted and saved.
    if (message != PageMessage::None)
        throw CommandError(1, PageMessages::Text(message));
    Save();
}

void StoryCommand::Add(const std::vector<std::string>& words)
{
    if (words.empty())
        throw CommandError(
            2, "添加什么？place（地点）、person（人物）、group（组织）或 event（事件）");
    const std::string what = words[0];
    const std::vector<std::string> rest(words.begin() + 1, words.end());
    // A description longer than its field goes whole to the record's card, written before the
    // block is saved and put back as it was when the addition does not go through.
    NotesCommands::LongDescription kept;
    // Only a starting value. AddRecord sets the kind and the name through references, so they are
    // known here even when it ends in an exception.
    StoryNotes::Kind kind = StoryNotes::Kind::Place;
    std::string cardName;
    // Whatever the exception, the card is put back and the exception goes on to the caller. This
    // covers a failed Save as well, since AddRecord saves as its last step.
    const auto guard = [&](auto add) {
        try {
            add();
        } catch (...) {
            NotesCommands::Undo(*m_story, kind, cardName, kept);
            throw;
        }
    };
    guard([&] { AddRecord(what, rest, kept, kind, cardName); });
}

// Adds one record of the kind named by what and saves. In each branch the options are parsed
// before Open, the card is written before the record is added, and kept, kind and cardName are
// filled on the way so that Add can undo the card.
void StoryCommand::AddRecord(const std::string& what, const std::vector<std::string>& rest,
    NotesCommands::LongDescription& kept, StoryNotes::Kind& kind, std::string& cardName)
{
    // Only a new record of a free name gets a card (the addition is refused otherwise).
    const auto CanCard = [&](int existing, const std::string& name) {
        // Set whether or not the answer is yes, so that Add has the name in any case.
        cardName = name;
        // The Find methods give a negative index when the name is not there.
        return existing < 0 && !name.empty();
    };
    if (what == "place") {
        const Arguments args(rest, { {}, { "--desc" }, {}, {} });
        args.ExpectPositional(2, 2);
        Open(args.Positional()[0]);
        EditorChecks checks(m_story->Data());
        const std::string name = Arguments::ToGbk(args.Positional()[1]);
        const std::string desc = Arguments::ToGbk(args.Value("--desc"));
        // The kind is assigned inside the call's arguments, so it is already right if KeepWhole
        // throws.
        if (CanCard(m_story->FindSpaceByName(name), name))
            kept = NotesCommands::KeepWhole(*m_story, kind = StoryNotes::Kind::Place, name, desc);
        // When a card took the whole description, the record gets the field KeepWhole returned;
        // otherwise it gets the description as typed. Testing carded matters because kept is still
        // untouched when KeepWhole was not called.
        const PageMessage message = checks.AddSpace(name, kept.carded ? kept.field : desc);
        Check(checks, message, "名为“" + args.Positional()[1] + "”的地点已经存在");
    } else if (what == "person") {
        const Arguments args(rest,
            { { "--female" }, { "--birthday", "--ability", "--wealth", "--camp", "--desc" },
                { "--life" }, {} });
        args.ExpectPositional(2, 2);
        RoleFields fields;
        fields.name = Arguments::ToGbk(args.Positional()[1]);
        fields.sex = args.Flag("--female") ? kSexFemale : kSexMale;
        std::tie(fields.lifeStart, fields.lifeEnd) = RequiredSpan(args, "--life");
        // Reads lifeStart as its default, so it has to come after the life span has been filled
        // in.
        fields.birthday = args.Has("--birthday") ? Arguments::ParseDate(args.Value("--birthday"))
                                                 : fields.lifeStart;
        // The full 64-bit range is accepted here; any narrower limit is for AddRole to apply.
        fields.ability
            = Arguments::ParseInteger(args.Value("--ability", "0"), INT64_MIN, INT64_MAX);
        fields.wealth = Arguments::ParseInteger(args.Value("--wealth", "0"), INT64_MIN, INT64_MAX);
        const std::string camp = args.Value("--camp", "unknown");
        // Tested by hand before the file is opened, because the choice of constant below would
        // turn a misspelt camp into the unknown one.
        if (camp != "friend" && camp != "enemy" && camp != "unknown")
            throw CommandError(2, "--camp 只能是 friend、enemy 或 unknown");
        fields.camp = camp == "friend" ? kCampFriend : camp == "enemy" ? kCampEnemy : kCampUnknown;
        fields.desc = Arguments::ToGbk(args.Value("--desc"));
        Open(args.Positional()[0]);
        EditorChecks checks(m_story->Data());
        if (CanCard(m_story->FindRoleByName(fields.name), fields.name)) {
            kept = NotesCommands::KeepWhole(
                *m_story, kind = StoryNotes::Kind::Person, fields.name, fields.desc);
            fields.desc = kept.field;
        }
        // AddRole runs while the arguments are evaluated, and checks is passed by reference, so
        // Check already sees whether the role was added.
        Check(checks, checks.AddRole(fields), "人物没有添加");
    } else if (what == "group") {
        const Arguments args(rest, { {}, { "--hq", "--desc" }, { "--life" }, { "--member" } });
        args.ExpectPositional(2, 2);
        // ExpectPositional covers only the plain words, so a required option needs a test of its
        // own.
        if (!args.Has("--hq"))
            throw CommandError(2, "缺少选项 --hq PLACE");
        GroupFields fields;
        fields.name = Arguments::ToGbk(args.Positional()[1]);
        fields.hq = Arguments::ToGbk(args.Value("--hq"));
        std::tie(fields.lifeStart, fields.lifeEnd) = RequiredSpan(args, "--life");
        // --member may be repeated; each use adds one name, and without any the list is empty.
        fields.members = ToGbk(args.All("--member"));
        fields.desc = Arguments::ToGbk(args.Value("--desc"));
        Open(args.Positional()[0]);
        EditorChecks checks(m_story->Data());
        if (CanCard(m_story->FindGroupByName(fields.name), fields.name)) {
            kept = NotesCommands::KeepWhole(
                *m_story, kind = StoryNotes::Kind::Group, fields.name, fields.desc);
            fields.desc = kept.field;
        }
        Check(checks, checks.AddGroup(fields), "组织没有添加");
    } else if (what == "event") {
        const Arguments args(rest, { {}, { "--place", "--desc" }, { "--span" }, { "--member" } });
        args.ExpectPositional(2, 2);
        if (!args.Has("--place"))
            throw CommandError(2, "缺少选项 --place PLACE");
        EventFields fields;
        fields.name = Arguments::ToGbk(args.Positional()[1]);
        fields.place = Arguments::ToGbk(args.Value("--place"));
        std::tie(fields.start, fields.end) = RequiredSpan(args, "--span");
        fields.desc = Arguments::ToGbk(args.Value("--desc"));
        // Held back from fields, so the event is first added without participants.
        const std::vector<std::string> members = ToGbk(args.All("--member"));
        Open(args.Positional()[0]);
        EditorChecks checks(m_story->Data());
        if (CanCard(m_story->FindEventByName(fields.name), fields.name)) {
            kept = NotesCommands::KeepWhole(
                *m_story, kind = StoryNotes::Kind::Event, fields.name, fields.desc);
            fields.desc = kept.field;
        }
        Check(checks, checks.AddEvent(fields), "事件没有添加");
        // As on the event page: the event first, then its participants by a save of it. A
        // refused participant leaves the file untouched, since nothing has been saved yet.
        if (!members.empty()) {
            // The same fields again, now with the participants, saved under the name the event was
            // just added with.
            fields.members = members;
            Check(checks, checks.SaveEvent(fields.name, fields), "事件没有添加");
        }
    } else {
        throw CommandError(
            2, "添加什么？place（地点）、person（人物）、group（组织）或 event（事件）");
    }
    // The one save for the four kinds. A refusal in any branch throws before this line, so the
    // stored block keeps its old content.
    Save();
}

void StoryCommand::Remove(const std::vector<std::string>& words)
{
    // The words are taken as they stand and not through Arguments, so a name that begins with two
    // dashes is not mistaken for an option.
    if (words.size() != 3)
        throw CommandError(
            2, "用法：remove KIND FILE NAME（KIND 为 place、person、group 或 event）");
    const std::string& kind = words[0];
    // Checked before the file is opened. It also lets the last branch below, and KindWords, treat
    // whatever remains as an event.
    if (kind != "place" && kind != "person" && kind != "group" && kind != "event")
        throw CommandError(
            2, "删除什么？place（地点）、person（人物）、group（组织）或 event（事件）");
    Open(words[1]);
    const std::string name = Arguments::ToGbk(words[2]);
    EditorChecks checks(m_story->Data());
    // Serves twice: when the name is not found, and as the fallback when the deletion changed
    // nothing.
    const std::string missing = "没有名为“" + words[2] + "”的" + KindWords(kind);
    PageMessage message = PageMessage::None;
    if (kind == "place") {
        const int index = m_story->FindSpaceByName(name);
        if (index < 0)
            throw CommandError(1, missing);
        message = checks.DeleteSpace(index);
    } else if (kind == "person") {
        const int index = m_story->FindRoleByName(name);
        if (index < 0)
            throw CommandError(1, missing);
        message = checks.DeleteRole(index);
    } else if (kind == "group") {
        const int index = m_story->FindGroupByName(name);
        if (index < 0)
            throw CommandError(1, missing);
        message = checks.DeleteGroup(index);
    } else {
        // Events are deleted by name, so the index is only looked at to see whether there is one.
        if (m_story->FindEventByName(name) < 0)
            throw CommandError(1, missing);
        message = checks.DeleteEvent(name);
    }
    Check(checks, message, missing);
    // Saved before the cards are pruned: if the save fails, the record and its card are both still
    // there.
    Save();
    // The removed record's card goes with it (the block is saved: a failure here loses nothing).
    if (StoryNotes(m_story->Path()).PruneCards(m_story->Data()) != 0)
        throw CommandError(
            1, "已删除，但没能从 " + StoryNotes::PathOf(m_story->Path()) + " 中删除它的卡片");
}

void StoryCommand::Selection(const std::vector<std::string>& words)
{
    const Arguments args(words, { {}, { "--from", "--to" }, {}, {} });
    args.ExpectPositional(1, 1);
    // True when exactly one of the two is given; neither means the whole story.
    if (args.Has("--from") != args.Has("--to"))
        throw CommandError(2, "--from 和 --to 要一起给出");
    Open(args.Positional()[0], true);
    const StoryData& data = m_story->Data();
    auto selection = std::make_unique<CompositeSelection>();
    // The story's own span is the period unless --from and --to replace it.
    selection->periodSpan = data.span;
    if (args.Has("--from"))
        selection->SetPeriodClamped(data, Arguments::ParseDate(args.Value("--from")),
            Arguments::ParseDate(args.Value("--to")));
    // Comes after the period is settled, because the lists printed below are built for that
    // period.
    selection->RebuildSelection(data);

    using nlohmann::json;
    // Turns a fixed list into a vector by taking only the first count entries: a count of 2 over
    // 4, 7 and leftovers gives 4 and 7.
    auto rows = [](const EventList& list) {
        return std::vector<int>(list.index, list.index + list.count);
    };
    json out;
    // The stamps are printed as the story stores them, not in the form ShowStamp gives for info.
    out["period"] = { { "start", selection->periodSpan.start.str() },
        { "end", selection->periodSpan.end.str() } };
    // Made an array explicitly, so a period without events prints as an empty list and not as
    // null. The same goes for people and groups.
    out["events"] = json::array();
    for (int i = 0; i < selection->eventCount; ++i) {
        // The selection stores positions in the story's event table, so the number serves both as
        // the printed index and to look up the name.
        const int e = selection->eventIndex[i];
        out["events"].push_back({ { "index", e }, { "name", Utf8(data.events[e].name) } });
    }
    out["people"] = json::array();
    for (int r = 0; r < selection->roleCount; ++r) {
        // r is the row in the selection and p the person in the story: with row 0 holding person
        // 5, the name comes from roles[5] but the events from roleEvents[0].
        const int p = selection->roleIndex[r];
        out["people"].push_back({ { "index", p }, { "name", Utf8(data.roles[p].name) },
            { "events", rows(selection->roleEvents[r]) } });
    }
    out["groups"] = json::array();
    for (int r = 0; r < selection->groupCount; ++r) {
        // The same two numberings as for people: g finds the name, r the row's events.
        const int g = selection->groupIndex[r];
        out["groups"].push_back({ { "index", g }, { "name", Utf8(data.groups[g].name) },
            { "events", rows(selection->groupEvents[r]) } });
    }
    m_out << out.dump(2) << "\n";
}
