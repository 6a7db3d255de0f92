/*
 * Builds the writing aids around the panel's editor and tree, connects the panel's signals to
 * them, and forwards many of the public calls to the helper that does the work. An edit follows
 * one path: commitBeforeEdit moves the typed text into the session and waits for running saves,
 * the caller changes the data, and saveBlock marks the change and writes it if the session has a
 * path. The story-wide search panel is made on first use and works on the story through callbacks
 * that call back into this object. When it changes texts, textsChanged counts them again and
 * reloads the open chapter.
 */
#include "panel/writingtools.h"

#include "panel/autosave.h"
#include "panel/cdiaspace.h"
#include "panel/core/storycontroller.h"
#include "panel/cstorydiabar.h"
#include "panel/findbar.h"
#include "panel/gbktext.h"
#include "panel/panelprompts.h"
#include "panel/recordrenamer.h"
#include "panel/storyfindpanel.h"
#include "panel/storytree.h"
#include "panel/structuretools.h"
#include "panel/writingcounts.h"

#include <QPlainTextEdit>
#include <QShortcut>
#include <QTabBar>
#include <QVBoxLayout>

// The order matters: the counts and autosave exist before the signals are connected to them, and
// before StructureTools and RecordRenamer are handed this object, whose forwards dereference both.
WritingTools::WritingTools(CStoryDiaBar& panel)
    : QObject(&panel)
    , m_panel(panel)
{
    setObjectName(QStringLiteral("writingTools"));
    QPlainTextEdit* editor = panel.editor();
    // The bar is a child of the editor's parent, so it can be placed in that widget's layout.
    // Index 0 puts it above the editor.
    m_pFindBar = new FindBar(
        editor, [this](QDialog& dialog) { return m_panel.prompts().execDialog(dialog); },
        editor->parentWidget());
    if (auto* layout = qobject_cast<QVBoxLayout*>(editor->parentWidget()->layout()))
        layout->insertWidget(0, m_pFindBar);
    m_pCounts = new WritingCounts(panel, this);
    m_pAutosave = new Autosave(panel, this);
    connect(m_pCounts, &WritingCounts::typed, m_pAutosave, &Autosave::noteTyped);
    // One handler for both steps fixes their order: autosave hears of the save before the
    // statistics are written.
    connect(&panel, &CStoryDiaBar::saved, this, [this] {
        m_pAutosave->noteSaved();
        m_pCounts->saveStats();
    });
    connect(&panel, &CStoryDiaBar::storyReplaced, this, &WritingTools::onStoryReplaced);

    // The context limits each key to the time when the focus is in the panel or one of its
    // children, so the same keys stay free elsewhere in the window.
    const auto shortcut = [this, &panel](const QKeySequence& keys, auto slot) {
        auto* key = new QShortcut(keys, &panel);
        key->setContext(Qt::WidgetWithChildrenShortcut);
        QObject::connect(key, &QShortcut::activated, this, slot);
        return key;
    };
    // The editor's tab comes to the front first, because the bar sits beside the editor and a
    // widget on a hidden page can't take the focus.
    shortcut(QKeySequence(Qt::CTRL | Qt::Key_F), [this] {
        m_panel.tabs()->setCurrentIndex(CStoryDiaBar::TabEditor);
        m_pFindBar->activate();
    });
    // Without a selection the text is empty. A selection over several paragraphs carries U+2029
    // between them, not a newline, as QTextCursor gives it.
    shortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_F),
        [this] { storyFind()->activate(m_panel.editor()->textCursor().selectedText()); });
    shortcut(QKeySequence(Qt::Key_F3), [this] { m_pFindBar->findNext(); });
    shortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3), [this] { m_pFindBar->findPrevious(); });

    m_pStructure = new StructureTools(panel, *this);
    // Connected after the panel's own handler, so the chapter has been loaded by then.
    connect(
        panel.tree(), &QTreeWidget::currentItemChanged, m_pCounts, &WritingCounts::followSelection);
    m_pRenamer = new RecordRenamer(panel, *this);
}

// The search panel is a child of the panel, not of this object, yet its callbacks capture this, so
// it has to go first. If the panel has already destroyed it, the QPointer is null and the delete
// does nothing.
WritingTools::~WritingTools()
{
    delete m_pStoryFind;
}

// The forwards from here down to renameSelectedRecord use their helper without a null test: the
// constructor sets each pointer and nothing resets it.
QLabel* WritingTools::statusLine() const
{
    return m_pCounts->statusLine();
}

QTimer* WritingTools::autosaveTimer() const
{
    return m_pAutosave->timer();
}

bool WritingTools::unsaved() const
{
    return m_pAutosave->unsaved();
}

long long WritingTools::chapterCount() const
{
    return m_pCounts->chapterCount();
}

long long WritingTools::storyCount() const
{
    return m_pCounts->storyCount();
}

long long WritingTools::selectionCount() const
{
    return m_pCounts->selectionCount();
}

WritingStats* WritingTools::stats()
{
    return m_pCounts->stats();
}

WritingStats* WritingTools::todayStats()
{
    return m_pCounts->todayStats();
}

bool WritingTools::addChapterAfterSelection()
{
    return m_pStructure->addChapterAfterSelection();
}

bool WritingTools::addChapterAtEndOfPart()
{
    return m_pStructure->addChapterAtEndOfPart();
}

bool WritingTools::addPart()
{
    return m_pStructure->addPart();
}

bool WritingTools::removeSelectedChapter()
{
    return m_pStructure->removeSelectedChapter();
}

bool WritingTools::moveSelectedChapter(int step)
{
    return m_pStructure->moveSelectedChapter(step);
}

bool WritingTools::moveChapter(int part, int chapter, int toPart, int to)
{
    return m_pStructure->moveChapter(part, chapter, toPart, to);
}

bool WritingTools::dropSelectedChapterAt(const QPoint& at)
{
    return m_pStructure->dropSelectedChapterAt(at);
}

void WritingTools::setTreeCounts(bool shown)
{
    m_pCounts->setTreeCounts(shown);
}

bool WritingTools::treeCountsShown() const
{
    return m_pCounts->treeCountsShown();
}

void WritingTools::autosave()
{
    m_pAutosave->autosave();
}

void WritingTools::showStatistics()
{
    m_pCounts->showStatistics();
}

bool WritingTools::renameSelectedRecord(int tab)
{
    return m_pRenamer->renameSelected(tab);
}

// Created on the first call and kept. The QPointer turns null if the search panel is destroyed
// elsewhere, and the next call then builds a new one.
StoryFindPanel* WritingTools::storyFind()
{
    if (m_pStoryFind)
        return m_pStoryFind;
    StoryFindPanel::Hooks hooks;
    // Asks the panel at each call instead of keeping a reference, so a story replaced later is the
    // one searched.
    hooks.story = [this]() -> CStory& { return m_panel.story(); };
    hooks.commit = [this] {
        m_panel.saveChanges();
        // The texts are read and written here: the worker must be done with the file.
        m_panel.session().finishSaves();
    };
    hooks.saveBlock = [this] { saveBlock(); };
    hooks.textsChanged = [this] { textsChanged(); };
    hooks.runDialog = [this](QDialog& dialog) { return m_panel.prompts().execDialog(dialog); };
    hooks.message = [this](const QString& text) { m_panel.prompts().message(&m_panel, text); };
    hooks.settle = [this] {
        if (m_panel.session().saving())
            m_panel.session().finishSaves();
    };
    // An empty key means that no chapter is open, which includes a selected part, whose chapter is
    // -1.
    hooks.openKey = [this]() -> std::string {
        const int part = m_panel.selectedPart(), chapter = m_panel.selectedChapter();
        if (part < 0 || chapter < 0)
            return {};
        return m_panel.data().parts[part].chapters[chapter].key.str();
    };
    hooks.reloadOpen = [this] { selectChapter(m_panel.selectedPart(), m_panel.selectedChapter()); };
    m_pStoryFind = new StoryFindPanel(hooks, &m_panel);
    connect(m_pStoryFind, &StoryFindPanel::openHit, this, &WritingTools::openHit);
    // Kind 0 is a space and has its own page, which selects by decoded name. Kinds 1 to 3 are
    // mapped to the composite view's numbers: kind 3 becomes 0, an event. The table has four
    // entries, so kind has to stay within 0 to 3.
    connect(m_pStoryFind, &StoryFindPanel::openRecord, this, [this](int kind, int index) {
        const StoryData& data = m_panel.data();
        if (kind == 0 && index < data.spaceCount) {
            m_panel.tabs()->setCurrentIndex(CStoryDiaBar::TabSpace);
            m_panel.spacePage()->selectByName(GbkText::decodeField(data.spaces[index].name));
            return;
        }
        // The composite view's kinds: 0 event, 1 person, 2 organisation.
        const int composite[] = { -1, 1, 2, 0 };
        m_panel.selectFromComposite(composite[kind], index);
    });
    return m_pStoryFind;
}

// Both arguments are overwritten even when the result is false, and may then hold -1, so use them
// only after testing the result.
bool WritingTools::chapterSelected(int& part, int& chapter) const
{
    part = m_panel.selectedPart();
    chapter = m_panel.selectedChapter();
    const StoryData& data = m_panel.story().Data();
    return part >= 0 && part < data.partCount && chapter >= 0
        && chapter < data.parts[part].chapterCount;
}

void WritingTools::onStoryReplaced()
{
    m_pAutosave->reset();
    m_pCounts->restart();
}

void WritingTools::recount()
{
    m_pCounts->recount();
}

// The status line is refreshed last, after the reselection has put the stored text into the
// editor.
void WritingTools::textsChanged()
{
    m_pCounts->recountTexts();
    // The open chapter shows its text as stored now.
    int part = -1, chapter = -1;
    if (chapterSelected(part, chapter))
        selectChapter(part, chapter);
    m_pCounts->showStatus();
}

void WritingTools::selectChapter(int part, int chapter)
{
    m_panel.tree()->selectChapter(part, chapter);
}

// Offset and length count bytes of the GBK text, while the editor counts UTF-16 units. The chapter
// is therefore loaded first, its text encoded again, and the part before each end of the hit
// decoded to find its position.
void WritingTools::openHit(int part, int chapter, qulonglong offset, qulonglong length)
{
    selectChapter(part, chapter);
    m_panel.tabs()->setCurrentIndex(CStoryDiaBar::TabEditor);
    QPlainTextEdit* editor = m_panel.editor();
    const std::string gbk = GbkText::encodeLines(editor->toPlainText()).value_or(std::string());
    // A text that can't be encoded counts as empty, so any offset above 0 stops here, with the
    // chapter open but nothing selected. An offset equal to the size still passes and puts the
    // cursor at the end.
    if (offset > gbk.size())
        return;
    // For "你好ab" with the hit "ab", offset is 4 and length 2: the first 4 bytes decode to 2
    // characters and all 6 bytes to 4, so positions 2 to 4 are selected.
    const int start = static_cast<int>(GbkText::decodeLines(gbk.substr(0, offset)).size());
    const int end = static_cast<int>(
        GbkText::decodeLines(gbk.substr(0, std::min<std::size_t>(gbk.size(), offset + length)))
            .size());
    QTextCursor cursor(editor->document());
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    editor->setTextCursor(cursor);
    editor->ensureCursorVisible();
    editor->setFocus();
}

// Gives 0 when there is no old name, when the name is unchanged or when the user declines;
// otherwise the result of replaceName.
int WritingTools::offerRenameThroughTexts(const QString& oldName, const QString& newName)
{
    if (oldName.isEmpty() || oldName == newName)
        return 0;
    // Both names go into one arg call, which fills the places in a single pass. Chained calls
    // would replace a "%2" that is part of the old name.
    if (!m_panel.prompts().confirm(
            &m_panel, QStringLiteral("是否把各章节文字中的“%1”替换为“%2”？").arg(oldName, newName)))
        return 0;
    return storyFind()->replaceName(oldName, newName);
}

// SaveAll runs only if saveChanges returns false. The wait comes last so that it covers a save
// started by either of them.
void WritingTools::commitBeforeEdit()
{
    // The typed text goes to the session first (in memory when the story has no file yet).
    if (!m_panel.saveChanges())
        m_panel.SaveAll();
    m_panel.session().finishSaves();
}

void WritingTools::saveBlock()
{
    // Marked before the path is tested, so a story without a file keeps the mark although nothing
    // is written now.
    StorySession& session = m_panel.session();
    session.markChanged();
    if (session.path().empty())
        return;
    // Through the controller, which notes the change (closing makes a backup) and reports it.
    m_panel.controller().save(true);
}
