/*
 * Carries out the writing menu's commands on the open story: history, formatting, import, export,
 * backup, focus mode and the look of the editor. Before history, whole-story formatting, import,
 * export and a requested backup use the file, the editor's text is saved and the background save
 * waited for, so that both agree. Long work goes through one StoryStepRunner, either unit by unit
 * or as a single job on a worker that opens the file by its path. A story marked as changed is
 * backed up when it closes.
 */
#include "panel/versionactions.h"

#include "panel/cdiaexportbook.h"
#include "panel/cdiaformat.h"
#include "panel/cdiahistory.h"
#include "panel/cdiaimport.h"
#include "panel/cfocuswriter.h"
#include "panel/core/bookexport.h"
#include "panel/core/chapterhistory.h"
#include "panel/core/publishsettings.h"
#include "panel/core/storybackup.h"
#include "panel/core/storycontroller.h"
#include "panel/core/textformatter.h"
#include "panel/core/unicodetext.h"
#include "panel/core/writingsettings.h"
#include "panel/core/writingstats.h"
#include "panel/cstorydiabar.h"
#include "panel/gbktext.h"
#include "panel/panelprompts.h"
#include "panel/publishactions.h"
#include "panel/storysteprunner.h"
#include "panel/storytree.h"
#include "panel/writingtools.h"
#include "story/gbkcodec.h"
#include "story/newstorybuilder.h"

#include <QActionGroup>

#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QKeyEvent>
#include <QMenu>
#include <QPlainTextEdit>
#include <QSettings>
#include <QStringList>
#include <QTextCursor>
#include <algorithm>

namespace {

// Indexes without a check: both callers pass a pair that selectedChapter has accepted.
QString chapterName(const StoryData& data, int part, int chapter)
{
    return GbkText::decodeField(data.parts[part].chapters[chapter].name);
}

} // namespace

VersionActions::VersionActions(CStoryDiaBar& panel)
    : QObject(&panel)
    , m_panel(panel)
    , m_appearance(EditorAppearance::load())
    , m_pSteps(new StoryStepRunner(&panel))
{
    applyAppearance();
    if (m_appearance.dark)
        EditorAppearance::applyTheme(true);
    // The keys act while the chapter editor has the focus.
    m_editor = m_panel.editor();
    m_panel.editor()->installEventFilter(this);
    m_pPublish = new PublishActions(panel);
}

// True keeps the key from the editor, false lets the editor handle it as usual.
bool VersionActions::eventFilter(QObject* watched, QEvent* event)
{
    if (!m_editor || watched != m_editor || event->type() != QEvent::KeyPress)
        return QObject::eventFilter(watched, event);
    const auto* key = static_cast<QKeyEvent*>(event);
    const bool control = key->modifiers().testFlag(Qt::ControlModifier);
    // Ctrl+F11 is no focus key; it goes on to the switch below, whose default leaves it to the
    // editor.
    if (key->key() == Qt::Key_F11 && !control) {
        enterFocusMode();
        return true;
    }
    if (!control)
        return false;
    switch (key->key()) {
    // On many keyboards plus is Shift with the equals key, so both codes zoom in and Shift makes
    // no difference.
    case Qt::Key_Equal:
    case Qt::Key_Plus:
        zoom(1);
        return true;
    case Qt::Key_Minus:
        zoom(-1);
        return true;
    case Qt::Key_0:
        zoom(0);
        return true;
    default:
        return false;
    }
}

void VersionActions::addToMenu(QMenu* menu)
{
    const auto add = [this, menu](const QString& caption, auto slot) {
        QAction* action = menu->addAction(caption);
        connect(action, &QAction::triggered, this, slot);
        return action;
    };
    menu->addSeparator();
    add(QStringLiteral("章节历史…"), [this] { showHistory(); });
    add(QStringLiteral("一键排版（本章）…"), [this] { formatChapter(); });
    add(QStringLiteral("一键排版（全书）…"), [this] { formatStory(); });
    menu->addSeparator();
    add(QStringLiteral("导入文稿…"), [this] { importManuscript(); });
    add(QStringLiteral("导出为文本、Markdown、EPUB或Word…"), [this] { exportBook(); });
    m_pPublish->addToMenu(menu);
    add(QStringLiteral("备份作品"), [this] { backupNow(); });
    add(QStringLiteral("打开备份…"), [this] { openBackup(); });
    menu->addSeparator();
    // The part after the tab is only text in the shortcut column; the key itself is caught by
    // eventFilter, so it acts just while the editor has the focus.
    add(QStringLiteral("专注写作\tF11"), [this] { enterFocusMode(); });
    add(QStringLiteral("编辑器字体…"), [this] { chooseFont(); });
    QMenu* lines = menu->addMenu(QStringLiteral("行距"));
    QMenu* paragraphs = menu->addMenu(QStringLiteral("段距"));
    auto* lineGroup = new QActionGroup(lines);
    // Division by 100.0 keeps the fraction: 150 gives 1.5. A stored spacing that is none of these
    // leaves every entry unchecked.
    for (const int percent : { 100, 150, 200 }) {
        QAction* action = lines->addAction(QStringLiteral("%1倍").arg(percent / 100.0));
        action->setCheckable(true);
        action->setChecked(m_appearance.lineSpacing == percent);
        lineGroup->addAction(action);
        connect(action, &QAction::triggered, this, [this, percent] { setLineSpacing(percent); });
    }
    auto* paragraphGroup = new QActionGroup(paragraphs);
    for (const auto& [caption, pixels] :
        { std::pair<const char*, int> { "无", 0 }, { "半行", 8 }, { "一行", 16 } }) {
        QAction* action = paragraphs->addAction(QString::fromUtf8(caption));
        action->setCheckable(true);
        action->setChecked(m_appearance.paragraphSpacing == pixels);
        paragraphGroup->addAction(action);
        // The init capture makes a plain copy of the structured binding, which C++17 does not let
        // a lambda capture by name.
        connect(action, &QAction::triggered, this,
            [this, pixels = pixels] { setParagraphSpacing(pixels); });
    }
    m_pDarkAction = menu->addAction(QStringLiteral("深色主题"));
    m_pDarkAction->setCheckable(true);
    // Set before the connection below, so that showing the stored state does not run setDarkTheme
    // and save the settings again.
    m_pDarkAction->setChecked(m_appearance.dark);
    connect(m_pDarkAction, &QAction::toggled, this, &VersionActions::setDarkTheme);
}

// Writes both indexes even when it returns false, so a caller must not use them then. The part is
// checked before it indexes the parts, and a story without a path is refused because these
// commands need its file.
bool VersionActions::selectedChapter(int& part, int& chapter)
{
    part = m_panel.selectedPart();
    chapter = m_panel.selectedChapter();
    if (part >= 0 && chapter >= 0 && part < m_panel.data().partCount
        && chapter < m_panel.data().parts[part].chapterCount && !m_panel.story().Path().empty())
        return true;
    m_panel.prompts().message(&m_panel, QStringLiteral("请先在作品树中选择一个已保存作品的章节"));
    return false;
}

void VersionActions::saveAndSettle()
{
    // What the editor holds goes to the file, and the worker is done with it, before the
    // commands below read or write the file themselves.
    m_panel.SaveAll();
    m_panel.session().finishSaves();
}

// Replaces the text through a cursor in one edit block: setPlainText would clear the undo history,
// while this leaves a single step that brings the former text back.
void VersionActions::replaceEditorText(const QString& text)
{
    QPlainTextEdit* editor = m_panel.editor();
    QTextCursor cursor(editor->document());
    cursor.beginEditBlock();
    cursor.select(QTextCursor::Document);
    cursor.insertText(text);
    cursor.endEditBlock();
}

// Shows the versions of the selected chapter and restores the one chosen. The restore works on the
// file, and the editor is then filled from the file.
void VersionActions::showHistory()
{
    int part = 0;
    int chapter = 0;
    if (!selectedChapter(part, chapter))
        return;
    saveAndSettle();
    const std::string key = m_panel.data().parts[part].chapters[chapter].key.str();
    ChapterHistory history(m_panel.story().Path());
    std::vector<ChapterHistory::Version> versions;
    if (history.List(key, versions) != 0) {
        m_panel.prompts().message(&m_panel,
            QStringLiteral("无法读取章节历史文件“%1”").arg(QString::fromStdString(history.Path())));
        return;
    }
    // A damaged version is named, never shown or restored.
    QStringList damaged;
    // erase returns the element after the removed one, so the iterator moves on by hand only for a
    // version that stays. With 1, 2 and 3 stored and 2 damaged, the message names 2 and the dialog
    // gets 1 and 3.
    for (auto it = versions.begin(); it != versions.end();) {
        if (!it->damaged) {
            ++it;
            continue;
        }
        damaged << QString::number(it->number);
        it = versions.erase(it);
    }
    if (!damaged.isEmpty())
        m_panel.prompts().message(&m_panel,
            QStringLiteral("章节历史文件“%1”中的版本 %2 已损坏，无法显示或恢复")
                .arg(QString::fromStdString(history.Path()), damaged.join(QStringLiteral("、"))));
    std::string current;
    m_panel.story().LoadChapterText(key, current);
    CDiaHistory dialog(
        chapterName(m_panel.data(), part, chapter), std::move(versions), current, &m_panel);
    // Number 0 stands for no choice, so an accepted dialog can still end here.
    if (m_panel.prompts().execDialog(dialog) != QDialog::Accepted || dialog.chosenNumber() == 0)
        return;
    // Until the editor is refilled below it holds the former text, and a save in between would
    // store that over the restored version.
    if (ChapterHistory::Restore(m_panel.story(), key, dialog.chosenNumber()) != 0) {
        m_panel.prompts().message(&m_panel, QStringLiteral("无法恢复这个版本：写入作品文件失败"));
        return;
    }
    std::string restored;
    m_panel.story().LoadChapterText(key, restored);
    replaceEditorText(GbkText::decodeLines(restored));
    m_panel.SaveAll();
}

void VersionActions::formatChapter()
{
    int part = 0;
    int chapter = 0;
    if (!selectedChapter(part, chapter))
        return;
    // Taken from the editor, not the file, so words typed since the last save are formatted too.
    const QString before = m_panel.editor()->toPlainText();
    const std::string formatted
        = TextFormatter::FormatUtf8(before.toStdString(), TextFormatter::Configured());
    if (formatted == before.toStdString()) {
        m_panel.prompts().message(&m_panel, QStringLiteral("这一章已经排好版了"));
        return;
    }
    CDiaFormat dialog(
        chapterName(m_panel.data(), part, chapter), before.toStdString(), formatted, &m_panel);
    if (m_panel.prompts().execDialog(dialog) != QDialog::Accepted)
        return;
    // The text before goes into the chapter's history first, then the result is one undo step.
    m_panel.SaveAll();
    replaceEditorText(QString::fromStdString(formatted));
    m_panel.SaveAll();
}

// Works in two runs. The first formats the chapters in memory and writes nothing; after the user
// agrees, the second stores those that differ. Both compare the path in each unit, because the
// window may answer between units and another story may have been opened.
void VersionActions::formatStory()
{
    if (m_panel.story().Path().empty()) {
        m_panel.prompts().message(&m_panel, QStringLiteral("请先保存作品"));
        return;
    }
    if (m_pSteps->running())
        return;
    saveAndSettle();
    CStory& story = m_panel.story();
    const std::string path = story.Path();
    const TextFormatter::Options options = TextFormatter::Configured();
    // Chapters are held by key, not by position, and looked up by key in both runs. Only those
    // with hasText of 1 are taken.
    std::vector<std::string> keys;
    for (int p = 0; p < story.Data().partCount; ++p) {
        for (int c = 0; c < story.Data().parts[p].chapterCount; ++c) {
            if (story.Data().parts[p].chapters[c].hasText == 1)
                keys.push_back(story.Data().parts[p].chapters[c].key.str());
        }
    }
    struct Change {
        std::string key, before, after;
    };
    std::vector<Change> changes;
    StoryStepRunner::Step scan;
    scan.title = QStringLiteral("正在排版…");
    scan.total = static_cast<int>(keys.size());
    scan.unit = [&](int index) {
        if (story.Path() != path)
            return false;
        // A save still under way must reach the file before the chapter is read from it.
        settle();
        Change change { keys[static_cast<std::size_t>(index)], {}, {} };
        // The text before is kept beside the result: the second run compares it with the file and
        // puts it back if the run is undone. A chapter that cannot be loaded or formatted is left
        // out, like one that formatting does not alter.
        if (story.LoadChapterText(change.key, change.before) == 0
            && TextFormatter::FormatGbk(change.before, options, change.after)
            && change.after != change.before)
            changes.push_back(std::move(change));
        return true;
    };
    if (m_pSteps->run(scan) != StoryStepRunner::Done)
        return;
    if (changes.empty()) {
        m_panel.prompts().message(&m_panel, QStringLiteral("全书已经排好版了"));
        return;
    }
    if (!m_panel.prompts().confirm(&m_panel,
            QStringLiteral(
                "一键排版将改动%1章。排版前的文字保存在各章的章节历史中，可以恢复。继续吗？")
                .arg(changes.size())))
        return;
    // The chapter open in the editor goes last, so that the author may type in it for as long
    // as possible; it is committed before it is read and shows its new text at once.
    const std::string open = openKey();
    // With B open, A, B, C becomes A, C, B; the others keep their order.
    std::stable_partition(changes.begin(), changes.end(),
        [&open](const Change& change) { return change.key != open; });
    // Indexed like changes, so it belongs after the partition, which moves the entries. It tells
    // the reversal which chapters this run has stored.
    std::vector<bool> written(changes.size(), false);
    int changedSince = 0;
    std::string now;
    // Used for writing and for undoing, so the file and the open editor change together in both
    // directions.
    const auto writeText = [&](const std::string& key, const std::string& text) {
        if (ChapterHistory::SaveChapterText(story, key, text) != 0)
            return false;
        // Only a text that was written replaces the editor's: a damaged record must never come
        // back as an empty text that the save then stores.
        if (key == openKey())
            replaceEditorText(GbkText::decodeLines(text));
        return true;
    };
    StoryStepRunner::Step write;
    write.title = QStringLiteral("正在保存排版后的章节…");
    write.total = static_cast<int>(changes.size());
    write.unit = [&](int index) {
        const Change& change = changes[static_cast<std::size_t>(index)];
        if (story.Path() != path)
            return false;
        // For the open chapter the editor's text is stored first, so that the comparison below
        // sees the latest typing; for another chapter it is enough to wait for a running save.
        if (change.key == openKey())
            saveAndSettle();
        else
            settle();
        // This call reports a failed read apart from the text, so an unreadable chapter ends the
        // run and is not mistaken for one edited in the meantime.
        StoryResult<std::string> read = story.ReadChapterText(change.key);
        if (!read.ok())
            return false;
        now = std::move(read).value();
        if (now != change.before) {
            // Written again after it was formatted: the later text stays.
            ++changedSince;
            return true;
        }
        if (!writeText(change.key, change.after))
            return false;
        // Set only after the write succeeded. A chapter skipped above stays false, so undoing does
        // not put an older text over the author's later one.
        written[static_cast<std::size_t>(index)] = true;
        return true;
    };
    // Puts back the text from before formatting, for chapters this run stored and only while the
    // same story is open. The messages below that no chapter was changed rest on this.
    write.reverse = [&](int index) {
        const Change& change = changes[static_cast<std::size_t>(index)];
        if (written[static_cast<std::size_t>(index)] && story.Path() == path) {
            settle();
            writeText(change.key, change.before);
        }
    };
    write.writes = &story;
    const StoryStepRunner::Outcome outcome = m_pSteps->run(write);
    // Noted for each outcome, since a run that failed or was cancelled may have written to the
    // file as well.
    noteChanged();
    if (outcome == StoryStepRunner::Failed)
        m_panel.prompts().message(
            &m_panel, QStringLiteral("无法写入作品文件，全书的排版没有改动任何章节"));
    else if (outcome == StoryStepRunner::Cancelled)
        m_panel.prompts().message(&m_panel, QStringLiteral("排版已取消，没有改动任何章节"));
    else if (changedSince > 0)
        m_panel.prompts().message(&m_panel,
            QStringLiteral("有%1章在排版时又修改过，保留了修改后的文字").arg(changedSince));
}

// Waits for a running save but, unlike saveAndSettle, does not store the editor's text first.
void VersionActions::settle()
{
    if (m_panel.session().saving())
        m_panel.session().finishSaves();
}

// Asked again for each unit, since the user may select another chapter while a run is going. Empty
// when no chapter is selected.
std::string VersionActions::openKey() const
{
    const int part = m_panel.selectedPart(), chapter = m_panel.selectedChapter();
    if (part < 0 || chapter < 0)
        return {};
    return m_panel.data().parts[part].chapters[chapter].key.str();
}

// Imports into a part of the open story or, when the dialog gives a negative part, into a new
// story that replaces it in the panel. Either way the chapters are added by importOnWorker, which
// needs a story with a file.
void VersionActions::importManuscript()
{
    if (m_panel.longStepRunning()) {
        m_panel.prompts().message(&m_panel, QStringLiteral("正在进行其他操作，请等它完成后再导入"));
        return;
    }
    saveAndSettle();
    StoryData& data = m_panel.data();
    QStringList parts;
    for (int p = 0; p < data.partCount; ++p)
        parts << GbkText::decodeField(data.parts[p].name);
    CDiaImport dialog(parts, &m_panel);
    if (m_panel.prompts().execDialog(dialog) != QDialog::Accepted || !dialog.ready())
        return;
    int part = dialog.part();
    if (part < 0) {
        // A new story of one part named after the manuscript, in place of the open one, which
        // stays in its own file; the new one asks for a file of its own.
        StoryController& controller = m_panel.controller();
        // False stops before anything is replaced, so the open story stays.
        if (!controller.saveBeforeReplacing())
            return;
        NewStoryAnswers answers;
        const std::optional<std::string> title
            = GbkText::encode(QFileInfo(dialog.manuscriptPath()).completeBaseName());
        // The limit is in bytes: a Chinese character takes two in GBK, so a file name of 40 of
        // them, 80 bytes, is cut to 31. A name that cannot be encoded leaves the title as
        // NewStoryAnswers has it.
        if (title)
            answers.title = std::string(UnicodeText::CutGbk(*title, 62));
        // One part without chapters, so the manuscript's chapters will be the first in it.
        answers.parts = 1;
        answers.chaptersPerPart = 0;
        auto block = std::make_unique<StoryData>();
        NewStoryBuilder::Build(answers, *block);
        controller.startNew(*block);
        // Without a path the new story got no file, and the worker would have nothing to open.
        if (m_panel.story().Path().empty())
            return;
        part = 0;
    }
    std::string error;
    if (importOnWorker(part, dialog, error) != 0) {
        m_panel.prompts().message(
            &m_panel, QStringLiteral("导入失败：%1").arg(QString::fromStdString(error)));
        return;
    }
    noteChanged();
    m_panel.prompts().message(
        &m_panel, QStringLiteral("已导入%1章").arg(dialog.split().chapters.size()));
}

// Returns 0 when the chapters were stored; otherwise error holds the reason the caller shows.
int VersionActions::importOnWorker(int part, const CDiaImport& dialog, std::string& error)
{
    // As a sync does: the story is saved and its file closed, a worker appends the chapters
    // through a handle of its own in one transaction while the window answers, and the story
    // is opened again with them (or as it was, when the import stored nothing).
    const std::string path = m_panel.story().Path();
    // Read before the close, so that the same chapter can be selected again after reopening.
    const int selectedPart = m_panel.selectedPart(), selectedChapter = m_panel.selectedChapter();
    m_panel.controller().close();
    // Still dirty after the close means the last text did not reach the file, and the chapters
    // would be added to an older state of the story.
    if (m_panel.session().dirty() || m_panel.textDirty()) {
        error = "作品没能保存到文件，没有导入（原因见上一条消息）";
        return -1;
    }
    // No input may reach the panel while its story is closed and the worker writes the file.
    m_panel.setEnabled(false);
    // The job uses locals by reference; that holds because the call returns only with the job's
    // result.
    const int stored = m_pSteps->runOnWorker(QStringLiteral("正在导入…"), [&] {
        CStory writer;
        if (writer.LoadStory(path) != 0) {
            error = writer.LastError().message;
            return -1;
        }
        // A manuscript held in memory is added from its split alone; otherwise the file's path and
        // the pattern go along with it.
        return dialog.inMemory() ? ManuscriptImport::Append(writer, part, dialog.split(), error)
                                 : ManuscriptImport::AppendFile(writer, part, dialog.filePath(),
                                     dialog.pattern(), dialog.split(), error);
    });
    m_panel.setEnabled(true);
    if (m_panel.controller().reopen())
        m_panel.tree()->selectChapter(selectedPart, selectedChapter);
    // A failure that left no text of its own gets one here, which the caller can put into its
    // message.
    if (stored != 0 && error.empty())
        error = "正在进行其他操作";
    return stored;
}

// Exports the story as the dialog asks. One kind goes to the panel's own export; the others share
// a helper that chooses between the open story and a reader on a worker.
void VersionActions::exportBook()
{
    saveAndSettle();
    QStringList parts;
    for (int p = 0; p < m_panel.data().partCount; ++p)
        parts << GbkText::decodeField(m_panel.data().parts[p].name);
    CDiaExportBook dialog(parts, &m_panel);
    // The settings are kept per story path, so a story without a file neither loads nor saves
    // them.
    PublishSettings remembered(StoryBackup::UserFolder(), m_panel.story().Path());
    if (!m_panel.story().Path().empty())
        remembered.Load();
    dialog.setRemembered(remembered);
    dialog.setWordCheck([this] { return m_pPublish->checkStory(); });
    if (m_panel.prompts().execDialog(dialog) != QDialog::Accepted)
        return;
    dialog.remember(remembered);
    // Settings that cannot be kept cause a message only; the export goes on.
    std::string unkept;
    if (!m_panel.story().Path().empty() && remembered.Save(unkept) != 0)
        m_panel.prompts().message(
            &m_panel, QStringLiteral("无法记住导出设置：%1").arg(QString::fromStdString(unkept)));
    if (dialog.kind() == CDiaExportBook::ChaptersGbk) {
        m_panel.exportStory();
        return;
    }
    const QString folder = m_panel.prompts().exportFolder(&m_panel);
    if (folder.isEmpty())
        return;
    std::string error;
    // A story with a file is exported on a worker, read through a CStory of its own (as the
    // background saves write through one); the window answers meanwhile.
    const std::string storyPath = m_panel.story().Path();
    // Without a file there is nothing a second CStory could load, so the work runs on the open
    // story, in this thread. Otherwise a failed load gives -1, which both uses below treat as a
    // failure.
    const auto exported = [&](const std::function<int(CStory&)>& work) {
        if (storyPath.empty())
            return work(m_panel.story());
        return m_pSteps->runOnWorker(QStringLiteral("正在导出…"), [&] {
            CStory reader;
            if (reader.LoadStory(storyPath) != 0) {
                error = reader.LastError().message;
                return -1;
            }
            return work(reader);
        });
    };
    // Both kinds make the same call and differ only in the dialog's options.
    if (dialog.kind() == CDiaExportBook::ChaptersUtf8
        || dialog.kind() == CDiaExportBook::ChaptersDocx) {
        // The result is a count, negative on failure. A count with a text in error is a partial
        // success: 9 files and a reason are reported together.
        const int files = exported([&](CStory& story) {
            return BookExport::ExportChaptersUtf8(
                story, folder.toStdString(), dialog.options(), error);
        });
        if (files < 0) {
            m_panel.prompts().message(
                &m_panel, QStringLiteral("导出失败：%1").arg(QString::fromStdString(error)));
            return;
        }
        m_panel.prompts().message(&m_panel,
            error.empty() ? QStringLiteral("已导出%1个文件").arg(files)
                          : QStringLiteral("导出了%1个文件，有的文件无法写入：%2")
                                .arg(files)
                                .arg(QString::fromStdString(error)));
        return;
    }
    std::string path;
    if (exported([&](CStory& story) {
            return BookExport::ExportBook(
                story, folder.toStdString(), dialog.options(), path, error);
        })
        != 0) {
        m_panel.prompts().message(
            &m_panel, QStringLiteral("导出失败：%1").arg(QString::fromStdString(error)));
        return;
    }
    m_panel.prompts().message(
        &m_panel, QStringLiteral("已导出到“%1”").arg(QString::fromStdString(path)));
}

// Waits for the saves first, since one that stored a text after the history was closed would open
// it again. The backup comes last and so copies the finished file.
void VersionActions::storyClosing()
{
    if (m_panel.story().Path().empty())
        return;
    m_panel.session().finishSaves();
    // The history is opened again when the story saves a text; closed, another program can
    // keep versions of this story meanwhile.
    ChapterHistory::CloseFile(m_panel.story().Path());
    // A story without changes since its last close makes no further copy.
    if (!m_changed)
        return;
    // Cleared before the attempt, so a backup that fails is reported once and not tried again
    // until something changes.
    m_changed = false;
    std::string made;
    std::string error;
    if (StoryBackup::Make(m_panel.story().Path(), StoryBackup::DefaultFolder(),
            StoryBackup::ConfiguredKeep(), made, error)
        != 0) {
        m_panel.prompts().message(&m_panel,
            QStringLiteral("作品已保存，但无法备份：%1").arg(QString::fromStdString(error)));
    }
}

void VersionActions::backupNow()
{
    saveAndSettle();
    if (m_panel.story().Path().empty()) {
        m_panel.prompts().message(&m_panel, QStringLiteral("请先保存作品"));
        return;
    }
    std::string made;
    std::string error;
    // The copy reads the file through a handle of its own, on a worker: the window answers
    // meanwhile.
    const std::string path = m_panel.story().Path();
    const std::string folder = StoryBackup::DefaultFolder();
    // The folder and the number to keep are read here, before the job starts, and not on the
    // worker.
    const int keep = StoryBackup::ConfiguredKeep();
    if (m_pSteps->runOnWorker(QStringLiteral("正在备份…"),
            [&] { return StoryBackup::Make(path, folder, keep, made, error); })
        != 0) {
        // An empty error means that the job itself gave no reason, and the message then says
        // another operation is running.
        m_panel.prompts().message(&m_panel,
            QStringLiteral("无法备份：%1")
                .arg(QString::fromStdString(error.empty() ? "正在进行其他操作" : error)));
        return;
    }
    m_panel.prompts().message(
        &m_panel, QStringLiteral("已备份到“%1”").arg(QString::fromStdString(made)));
}

void VersionActions::openBackup()
{
    const QString path = QFileDialog::getOpenFileName(&m_panel, PanelPrompts::title(),
        QString::fromStdString(StoryBackup::DefaultFolder()),
        QStringLiteral("作品备份 (*.db);;所有文件 (*)"));
    // The backup is opened as a story in its own right; nothing is copied over the file it was
    // made from.
    if (!path.isEmpty())
        m_panel.openStory(path);
}

void VersionActions::enterFocusMode()
{
    int part = 0;
    int chapter = 0;
    // The window is tested first, so a second request while one is open ends without a message
    // about the selection.
    if (m_pFocus || !selectedChapter(part, chapter))
        return;
    // Stays empty when there are no statistics, which tells the window apart from a day with 0
    // written.
    std::optional<long long> today;
    if (WritingStats* stats = m_panel.writingTools()->todayStats())
        today = stats->Today().net();
    m_pFocus = new CFocusWriter(
        m_panel.editor()->toPlainText(), today, WritingSettings::DailyGoal(), &m_panel);
    connect(m_pFocus, &CFocusWriter::leaving, this, [this](const QString& text) {
        // Cleared first, so that focus mode can be entered again.
        m_pFocus = nullptr;
        // Equal text is not put back, as that would add an undo step and a save for nothing.
        if (text != m_panel.editor()->toPlainText()) {
            replaceEditorText(text);
            m_panel.SaveAll();
        }
        m_panel.editor()->setFocus();
    });
    // A save after each pause in typing keeps the work safe during a long locked session.
    connect(m_pFocus, &CFocusWriter::saving, this, [this](const QString& text) {
        // After a pause that stored everything, leaving finds equal text and does nothing more to
        // it.
        if (text == m_panel.editor()->toPlainText())
            return;
        replaceEditorText(text);
        m_panel.SaveAll();
    });
    m_pFocus->showFullScreen();
    m_pFocus->editor()->setFocus();
}

void VersionActions::applyAppearance()
{
    m_appearance.applyTo(m_panel.editor());
}

// 0 returns to the default size; other values are added to the current one and held within the
// limits, so zooming in at the largest size changes nothing.
void VersionActions::zoom(int steps)
{
    m_appearance.pointSize = steps == 0
        ? EditorAppearance::kDefaultPointSize
        : std::clamp(m_appearance.pointSize + steps, EditorAppearance::kMinPointSize,
            EditorAppearance::kMaxPointSize);
    m_appearance.save();
    applyAppearance();
}

void VersionActions::chooseFont()
{
    bool ok = false;
    const QFont font = QFontDialog::getFont(&ok, m_appearance.font(), &m_panel);
    if (!ok)
        return;
    // Only family and size are taken over; bold or italic chosen in the dialog is dropped.
    m_appearance.family = font.family();
    // pointSize() is -1 for a font set in pixels, and the clamp turns that into the smallest size
    // allowed.
    m_appearance.pointSize = std::clamp(
        font.pointSize(), EditorAppearance::kMinPointSize, EditorAppearance::kMaxPointSize);
    m_appearance.save();
    applyAppearance();
}

void VersionActions::setLineSpacing(int percent)
{
    m_appearance.lineSpacing = percent;
    m_appearance.save();
    applyAppearance();
}

void VersionActions::setParagraphSpacing(int pixels)
{
    m_appearance.paragraphSpacing = pixels;
    m_appearance.save();
    applyAppearance();
}

// Runs on the action's toggled signal, so it also follows a change of the check mark made by code.
// The theme is applied by a static call of its own, not through the editor's appearance.
void VersionActions::setDarkTheme(bool dark)
{
    m_appearance.dark = dark;
    m_appearance.save();
    EditorAppearance::applyTheme(dark);
}
