/*
 * Keeps the editor's chapter counted while it is typed in, by recounting just the blocks a change
 * touched, and adds the stored counts of the other chapters to it. A change goes through
 * onContentsChange into m_live, its difference into the daily statistics, and a timer then redraws
 * the line. m_liveKey ties the two kinds of count together: the chapter it names counts from
 * m_live and its entry in m_counts is passed over. A load empties the key and followSelection sets
 * it again once the new text is in place.
 */
#include "panel/writingcounts.h"

#include "panel/core/writingsettings.h"
#include "panel/core/writingstats.h"
#include "panel/cstorydiabar.h"
#include "panel/gbktext.h"
#include "panel/panelprompts.h"
#include "panel/storytree.h"
#include "panel/writingstatsdialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Text that cannot be encoded becomes an empty line rather than being left out, so that there is
// still one line for each block and block numbers keep matching the lines in m_live.
std::string lineGbk(const QString& text)
{
    return GbkText::encode(text).value_or(std::string());
}

} // namespace

WritingCounts::WritingCounts(CStoryDiaBar& panel, QObject* parent)
    : QObject(parent)
    , m_panel(panel)
    , m_live(WritingSettings::CountFullWidthSpaces())
{
    QPlainTextEdit* editor = panel.editor();
    m_pStatus = new QLabel(editor->parentWidget());
    m_pStatus->setObjectName(QStringLiteral("status"));
    m_pStatus->setAccessibleName(QStringLiteral("字数"));
    auto* statsButton = new QToolButton(editor->parentWidget());
    statsButton->setObjectName(QStringLiteral("statistics"));
    statsButton->setText(QStringLiteral("写作统计"));
    statsButton->setAutoRaise(true);
    connect(statsButton, &QToolButton::clicked, this, &WritingCounts::showStatistics);
    if (auto* layout = qobject_cast<QVBoxLayout*>(editor->parentWidget()->layout())) {
        auto* statusRow = new QHBoxLayout;
        statusRow->addWidget(m_pStatus, 1);
        statusRow->addWidget(statsButton);
        layout->addLayout(statusRow);
    }

    m_pStatusTimer = new QTimer(this);
    m_pStatusTimer->setSingleShot(true);
    // With no interval the timer fires when control is back in the event loop; starting it again
    // before that merges a burst of changes into one redraw.
    m_pStatusTimer->setInterval(0);
    connect(m_pStatusTimer, &QTimer::timeout, this, &WritingCounts::updateStatus);
    connect(
        editor->document(), &QTextDocument::contentsChange, this, &WritingCounts::onContentsChange);
    connect(editor, &QPlainTextEdit::selectionChanged, this, &WritingCounts::updateSelectionCount);
    // Tree items can be made after the counts were filled in and would stay blank. The refill
    // waits for the event loop, so the tree is not written to from inside its own insertion
    // signal.
    connect(panel.tree()->model(), &QAbstractItemModel::rowsInserted, this, [this] {
        if (m_treeCounts)
            QTimer::singleShot(0, this, &WritingCounts::refillTreeCounts);
    });

    resetLiveCount();
    updateStatus();
}

WritingCounts::~WritingCounts() = default;

// Empty when the selected part or chapter index lies outside the story's data; m_liveKey then
// names no chapter and the live count stays out of the story's total.
std::string WritingCounts::currentKey() const
{
    const int part = m_panel.selectedPart();
    const int chapter = m_panel.selectedChapter();
    const StoryData& data = m_panel.story().Data();
    if (part < 0 || part >= data.partCount || chapter < 0
        || chapter >= data.parts[part].chapterCount)
        return {};
    return data.parts[part].chapters[chapter].key.str();
}

void WritingCounts::followSelection()
{
    m_liveKey = currentKey();
    scheduleStatus();
}

// Counts the whole document, one line for each block in order. m_blocks is set along with it,
// because the next change works out its replaced blocks from that number.
void WritingCounts::resetLiveCount()
{
    QTextDocument* document = m_panel.editor()->document();
    std::vector<std::string> lines;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        lines.push_back(lineGbk(block.text()));
    m_live.Reset(std::vector<std::string_view>(lines.begin(), lines.end()));
    m_blocks = document->blockCount();
}

void WritingCounts::onContentsChange(int position, int removed, int added)
{
    // Taken before Replace alters the total: it is both the last count of a chapter being replaced
    // and the base for what this change added.
    const long long before = m_live.Total();
    // The panel replaces the editor's text: the chapter that was there keeps its last count.
    if (m_panel.loadingEditor() && !m_liveKey.empty()) {
        // Emptying the key makes this happen once per load; a further change during the same load
        // would otherwise store the count of the incoming text under the old chapter.
        m_counts[m_liveKey] = before;
        m_liveKey.clear();
    }
    QTextDocument* document = m_panel.editor()->document();
    // The blocks the change touched now, and how many blocks they replaced.
    const QTextBlock first = document->findBlock(position);
    // The end of the change can lie past the last character, where no block is found; the last
    // block stands in for it.
    QTextBlock last = document->findBlock(position + added);
    if (!last.isValid())
        last = document->lastBlock();
    const int firstNumber = first.isValid() ? first.blockNumber() : 0;
    const int now = last.blockNumber() - firstNumber + 1;
    // The blocks there now, less the growth of the document. Enter inside one of 10 blocks: now is
    // 2, the count went from 10 to 11, so 1 old line gives way to 2. Joining two lines: now is 1,
    // the count fell to 9, so 2 old lines give way to 1.
    const int replaced = now - (document->blockCount() - m_blocks);
    std::vector<std::string> lines;
    for (QTextBlock block = first; block.isValid(); block = block.next()) {
        lines.push_back(lineGbk(block.text()));
        if (block == last)
            break;
    }
    // When the worked-out range does not fit the lines held, everything is counted again, slower
    // but independent of the old state.
    if (!first.isValid() || replaced < 0
        || !m_live.Replace(
            firstNumber, replaced, std::vector<std::string_view>(lines.begin(), lines.end()))) {
        resetLiveCount();
    }
    m_blocks = document->blockCount();
    if (removed == 0 && added == 0)
        return;
    scheduleStatus();
    // Loads and changes to a read-only editor have updated the count above, but must not enter the
    // day's figures or be announced as typing.
    if (m_panel.loadingEditor() || m_panel.editor()->isReadOnly())
        return;
    ensureStats();
    // The difference is negative when text was deleted. A story without a file has no statistics,
    // yet typed() is still emitted for it.
    if (m_pStats)
        m_pStats->Record(m_live.Total() - before);
    emit typed();
}

void WritingCounts::updateSelectionCount()
{
    const QString selected = m_panel.editor()->textCursor().selectedText();
    m_selectionCount = selected.isEmpty()
        ? 0
        : LiveCount::Count(lineGbk(selected), WritingSettings::CountFullWidthSpaces());
    scheduleStatus();
}

void WritingCounts::scheduleStatus()
{
    m_pStatusTimer->start();
}

// With 1000 stored for one chapter, 500 for the open one and 520 live, the total is 1520. While no
// key is set the live count is left out and the stored ones alone add up, to 1500.
long long WritingCounts::storyCount() const
{
    const std::string& key = m_liveKey;
    long long total = 0;
    for (const auto& [chapter, count] : m_counts)
        total += chapter == key ? 0 : count;
    return total + (key.empty() ? 0 : m_live.Total());
}

void WritingCounts::updateStatus()
{
    QString text = QStringLiteral("本章字数共%1汉字").arg(m_live.Total());
    if (m_selectionCount > 0)
        text += QStringLiteral("　选中%1字").arg(m_selectionCount);
    text += QStringLiteral("　全书%1字").arg(storyCount());
    // A day on which more was deleted than written has a negative net and is shown as 0.
    if (m_pStats)
        text += QStringLiteral("　今日%1字").arg(std::max(0LL, m_pStats->Today().net()));
    m_pStatus->setText(text);
    // A screen reader says the name of the label: the count belongs in it, and the rest of the
    // line in its description.
    m_pStatus->setAccessibleName(QStringLiteral("字数：%1").arg(m_live.Total()));
    m_pStatus->setAccessibleDescription(text);
    if (m_treeCounts)
        refillTreeCounts();
}

void WritingCounts::saveStats()
{
    if (m_pStats && m_pStats->Dirty())
        m_pStats->Save();
}

void WritingCounts::restart()
{
    m_pStats.reset();
    // Without clearing the path, ensureStats would take a story opened again from the same file
    // for one already loaded and leave m_pStats empty.
    m_statsPath.clear();
    m_liveKey.clear();
    recountStory();
    ensureStats();
    resetLiveCount();
    updateStatus();
}

void WritingCounts::recount()
{
    recountStory();
    updateStatus();
}

void WritingCounts::recountTexts()
{
    recountStory();
}

void WritingCounts::showStatus()
{
    updateStatus();
}

void WritingCounts::recountStory()
{
    m_counts.clear();
    StorySession& session = m_panel.session();
    // Saves still under way are finished first, so that the texts read below are the latest saved
    // ones.
    session.finishSaves();
    const StoryData& data = session.data();
    const bool spaces = WritingSettings::CountFullWidthSpaces();
    std::string text;
    for (int p = 0; p < data.partCount; ++p) {
        for (int c = 0; c < data.parts[p].chapterCount; ++c) {
            // A chapter not marked as having a text has none to count (a typed text marks it);
            // asking the file for each of tens of thousands of them took seconds.
            if (data.parts[p].chapters[c].hasText != 1)
                continue;
            // A text that is empty or cannot be read gets no entry, which the totals and the tree
            // treat as 0.
            if (session.chapterText(p, c, text).ok() && !text.empty())
                m_counts[data.parts[p].chapters[c].key.str()] = LiveCount::Count(text, spaces);
        }
    }
}

WritingStats* WritingCounts::todayStats()
{
    ensureStats();
    scheduleStatus();
    return m_pStats.get();
}

// Statistics belong to one file path. When the path has changed, the old figures are saved before
// m_pStats is replaced; with the same path, or none, nothing happens, so it can be called before
// each use.
void WritingCounts::ensureStats()
{
    const std::string path = m_panel.session().path();
    if (path.empty() || path == m_statsPath)
        return;
    saveStats();
    m_statsPath = path;
    m_pStats = std::make_unique<WritingStats>(WritingStats::DefaultFolder(), path);
    m_pStats->Load();
}

void WritingCounts::showStatistics()
{
    ensureStats();
    if (!m_pStats) {
        m_panel.prompts().message(&m_panel, QStringLiteral("作品还没有保存到文件，没有统计"));
        return;
    }
    // The dialog holds a reference to the statistics, so m_pStats must not be replaced while it is
    // open.
    WritingStatsDialog dialog(*m_pStats, &m_panel);
    m_panel.prompts().execDialog(dialog);
}

void WritingCounts::setTreeCounts(bool shown)
{
    m_treeCounts = shown;
    m_panel.tree()->setColumnCount(shown ? 2 : 1);
    if (shown)
        refillTreeCounts();
}

void WritingCounts::refillTreeCounts()
{
    if (!m_treeCounts)
        return;
    QTreeWidget* tree = m_panel.tree();
    const StoryData& data = m_panel.data();
    const std::string& current = m_liveKey;
    // Setting an item's text would emit itemChanged as if the item had been edited. The model's
    // own signals are not blocked, so the view still repaints.
    const QSignalBlocker blocker(tree);
    for (int p = 0; p < tree->topLevelItemCount() && p < data.partCount; ++p) {
        QTreeWidgetItem* partItem = tree->topLevelItem(p);
        long long total = 0;
        // Every chapter counts in the part's total; only the items made so far show theirs.
        for (int c = 0; c < data.parts[p].chapterCount; ++c) {
            const std::string key = data.parts[p].chapters[c].key.str();
            const auto found = m_counts.find(key);
            // The open chapter's stored count may be out of date, so the live one is used.
            // Chapters of 100, 250 live and 50 give the part 400, even when just the first has an
            // item.
            const long long count
                = key == current ? m_live.Total() : (found != m_counts.end() ? found->second : 0);
            if (c < partItem->childCount())
                partItem->child(c)->setText(1, QString::number(count));
            total += count;
        }
        partItem->setText(1, QString::number(total));
    }
}
