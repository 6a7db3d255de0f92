/*
 * Runs story-wide find, replace and undo as chapter-by-chapter steps on one shared runner. A
 * search encodes the needle to GBK, commits the editor's text and feeds each chapter's hits to the
 * result list. A replace runs the same search unit into a plan, shows it in a preview, writes the
 * ticked changes and keeps the texts before and after, which undo later plays back. The units
 * check the story's path before touching a chapter, and replace and undo compare the stored text
 * with the one they expect before writing. Neither starts while the runner is busy.
 */
#include "panel/storyfindpanel.h"

#include "panel/core/chapterhistory.h"
#include "panel/findresultsmodel.h"
#include "panel/gbktext.h"
#include "panel/replacepreview.h"
#include "panel/storysteprunner.h"
#include "story/gbkcodec.h"
#include "story/story.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>
#include <QTreeView>

#include <algorithm>
#include <map>

namespace {

// Both indices must be in range, as nothing is checked here. The names are stored in GBK, so each
// is decoded before they are joined.
QString chapterTitle(const StoryData& data, int part, int chapter)
{
    return GbkText::decodeField(data.parts[part].name) + QStringLiteral(" ")
        + GbkText::decodeField(data.parts[part].chapters[chapter].name);
}

// The position in the list is the kind that openRecord sends, so the order must match the signal's
// numbers: the second entry gives 1. The literals are turned into GBK to compare with the stored
// bytes, and an unknown name gives -1.
int recordKind(const std::string& gbk)
{
    const char* const kinds[] = { "地点", "人物", "组织", "事件" };
    for (int i = 0; i < 4; ++i) {
        if (gbk == GbkCodec::literal(kinds[i]))
            return i;
    }
    return -1;
}

// Every chapter, in story order, with the text of the ones that hold one.
std::vector<std::pair<int, int>> AllChapters(const StoryData& data)
{
    std::vector<std::pair<int, int>> chapters;
    for (int p = 0; p < data.partCount; ++p) {
        for (int c = 0; c < data.parts[p].chapterCount; ++c)
            chapters.emplace_back(p, c);
    }
    return chapters;
}

} // namespace

StoryFindPanel::StoryFindPanel(Hooks hooks, QWidget* parent)
    : QWidget(parent, Qt::Tool)
    , m_hooks(std::move(hooks))
{
    setObjectName(QStringLiteral("storyFind"));
    setWindowTitle(QStringLiteral("全书查找"));
    m_pFind = new QLineEdit(this);
    m_pFind->setObjectName(QStringLiteral("find"));
    m_pFind->setPlaceholderText(QStringLiteral("查找全书"));
    m_pFind->setAccessibleName(QStringLiteral("查找全书"));
    m_pReplace = new QLineEdit(this);
    m_pReplace->setObjectName(QStringLiteral("replace"));
    m_pReplace->setPlaceholderText(QStringLiteral("替换为"));
    m_pReplace->setAccessibleName(QStringLiteral("替换为"));
    m_pMatchCase = new QCheckBox(QStringLiteral("区分大小写"), this);
    m_pMatchCase->setChecked(true);
    m_pWholeWord = new QCheckBox(QStringLiteral("全字匹配"), this);
    m_pRegex = new QCheckBox(QStringLiteral("正则表达式"), this);
    auto* findButton = new QPushButton(QStringLiteral("查找"), this);
    auto* replaceButton = new QPushButton(QStringLiteral("全部替换…"), this);
    m_pUndo = new QPushButton(QStringLiteral("撤销全书替换"), this);
    m_pUndo->setObjectName(QStringLiteral("undo"));
    // Stays off until applyPlan has written at least one chapter.
    m_pUndo->setEnabled(false);
    m_pSummary = new QLabel(this);
    m_pModel = new FindResultsModel(this);
    m_pResults = new QTreeView(this);
    m_pResults->setObjectName(QStringLiteral("results"));
    m_pResults->setAccessibleName(QStringLiteral("查找结果"));
    // Lets the view take one row's height for all of them instead of measuring each, which matters
    // with thousands of hits.
    m_pResults->setUniformRowHeights(true);
    m_pResults->setModel(m_pModel);
    // Room for a long part and chapter name; the hit's line takes the rest.
    m_pResults->header()->resizeSection(FindResultsModel::ColumnWhere,
        m_pResults->fontMetrics().horizontalAdvance(
            QStringLiteral("第十二部 一二三四五六七八九十一二"))
            + 48);
    m_pRunner = new StoryStepRunner(this);

    connect(m_pFind, &QLineEdit::returnPressed, this, &StoryFindPanel::search);
    connect(findButton, &QPushButton::clicked, this, &StoryFindPanel::search);
    connect(replaceButton, &QPushButton::clicked, this, &StoryFindPanel::replaceAll);
    connect(m_pUndo, &QPushButton::clicked, this, &StoryFindPanel::undoReplace);
    connect(m_pResults, &QTreeView::clicked, this, &StoryFindPanel::onActivated);
    connect(m_pResults, &QTreeView::activated, this, &StoryFindPanel::onActivated);
    // Ctrl+Z outside the text fields (they keep their own undo) reverses the story-wide replace.
    auto* undoKey = new QShortcut(QKeySequence::Undo, this);
    undoKey->setContext(Qt::WidgetWithChildrenShortcut);
    connect(undoKey, &QShortcut::activated, this, &StoryFindPanel::undoReplace);

    auto* options = new QHBoxLayout;
    options->addWidget(m_pMatchCase);
    options->addWidget(m_pWholeWord);
    options->addWidget(m_pRegex);
    options->addStretch();
    auto* layout = new QGridLayout(this);
    layout->addWidget(m_pFind, 0, 0);
    layout->addWidget(findButton, 0, 1);
    layout->addWidget(m_pReplace, 1, 0);
    layout->addWidget(replaceButton, 1, 1);
    layout->addLayout(options, 2, 0);
    layout->addWidget(m_pUndo, 2, 1);
    layout->addWidget(m_pResults, 3, 0, 1, 2);
    layout->addWidget(m_pSummary, 4, 0, 1, 2);
    resize(560, 480);
}

void StoryFindPanel::activate(const QString& text)
{
    if (!text.isEmpty())
        m_pFind->setText(text);
    show();
    raise();
    activateWindow();
    m_pFind->setFocus();
    m_pFind->selectAll();
}

FindOptions StoryFindPanel::options() const
{
    FindOptions options;
    options.matchCase = m_pMatchCase->isChecked();
    options.wholeWord = m_pWholeWord->isChecked();
    options.regex = m_pRegex->isChecked();
    return options;
}

// Leaves gbk untouched when it returns false. An empty field fails silently, while text that GBK
// cannot hold is reported to the author.
bool StoryFindPanel::needle(std::string& gbk)
{
    const QString text = m_pFind->text();
    if (text.isEmpty())
        return false;
    const std::optional<std::string> encoded = GbkText::encode(text);
    if (!encoded) {
        m_hooks.message(QStringLiteral("查找的文字中有无法保存的字符"));
        return false;
    }
    gbk = *encoded;
    return true;
}

void StoryFindPanel::fitWhere(const QString& title)
{
    // The whole chapter name, indented under its group, up to half of the list.
    const int wanted = m_pResults->fontMetrics().horizontalAdvance(title)
        + m_pResults->indentation() + 2 * m_pResults->style()->pixelMetric(QStyle::PM_HeaderMargin)
        + 8;
    QHeaderView* header = m_pResults->header();
    // The limit is at least the present width, so the column can grow but not shrink. With a
    // column of 200 in a viewport of 600 the limit is 300: a title wanting 350 gets 300, one
    // wanting 250 gets 250. A column already dragged to 400 stays at 400.
    const int limit = std::max(
        header->sectionSize(FindResultsModel::ColumnWhere), m_pResults->viewport()->width() / 2);
    if (wanted > header->sectionSize(FindResultsModel::ColumnWhere))
        header->resizeSection(FindResultsModel::ColumnWhere, std::min(wanted, limit));
}

bool StoryFindPanel::busy() const
{
    return m_pRunner->running();
}

void StoryFindPanel::prepareChapter(const std::string& key)
{
    // openKey is empty when no chapter is open, so without the check for an empty key a chapter
    // lacking one would pass for the open chapter.
    if (!key.empty() && key == m_hooks.openKey())
        m_hooks.commit();
    else
        m_hooks.settle();
}

// Called after each write, forward or reversed, so that the editor does not go on showing the text
// from before it.
void StoryFindPanel::afterChapterWritten(const std::string& key)
{
    if (key == m_hooks.openKey())
        m_hooks.reloadOpen();
}

int StoryFindPanel::search()
{
    // A find asked for while one runs replaces it; one asked for during a replace waits for it.
    if (busy()) {
        // This call comes in from within the outer search's run. It leaves a note, stops that run
        // and returns 0; the loop below, still on the stack, then starts over with whatever the
        // fields hold by then.
        if (m_searching) {
            m_searchAgain = true;
            m_pRunner->cancel();
        }
        return 0;
    }
    int count = 0;
    do {
        // Cleared before the run, not after it, so that a request made during the run survives to
        // the loop's test.
        m_searchAgain = false;
        count = runSearch();
    } while (m_searchAgain);
    return count;
}

int StoryFindPanel::runSearch()
{
    m_pModel->clear();
    m_pSummary->clear();
    std::string gbk;
    if (!needle(gbk))
        return 0;
    // The chapters are read from storage, so text still being typed would be missed without this.
    m_hooks.commit();
    CStory& story = m_hooks.story();
    const std::string path = story.Path();
    const FindOptions findOptions = options();
    // A snapshot of index pairs. The story can change while the step runs, so the unit checks each
    // pair against the current counts before using it.
    const std::vector<std::pair<int, int>> chapters = AllChapters(story.Data());
    std::string error;
    std::string text;
    StoryStepRunner::Step step;
    step.title = QStringLiteral("正在查找…");
    step.showProgress = false;
    step.total = static_cast<int>(chapters.size());
    // The unit holds references to these locals; they stay valid because the step is run to its
    // end before this function returns.
    step.unit = searchUnit(chapters, path, gbk, findOptions, text, error,
        [this, &story](int part, int chapter, const std::string&, std::vector<StoryHit>& hits) {
            const QString title = chapterTitle(story.Data(), part, chapter);
            fitWhere(title);
            m_pModel->addGroup(title, std::move(hits));
            // The new group is the last top-level row, hence the count minus one.
            m_pResults->expand(m_pModel->index(m_pModel->rowCount() - 1, 0));
            m_pSummary->setText(QStringLiteral("已找到%1处，正在查找…").arg(m_pModel->hitCount()));
        });
    // Marks the run as a find, which a newer find may cancel. Replace and undo leave it false, so
    // a search asked for during them is turned away.
    m_searching = true;
    const StoryStepRunner::Outcome outcome = m_pRunner->run(step);
    m_searching = false;
    // Tested before the outcome, since a needle that does not compile also stops the step and
    // would otherwise be reported as an interrupted search.
    if (!error.empty()) {
        m_pModel->clear();
        m_pSummary->clear();
        m_hooks.message(QString::fromStdString(error));
        return 0;
    }
    // The hits found so far stay listed and can be opened, but the return value is 0: stopping
    // after 12 hits shows 12 and returns 0.
    if (outcome != StoryStepRunner::Done) {
        m_pSummary->setText(QStringLiteral("查找已中止，已找到%1处").arg(m_pModel->hitCount()));
        return 0;
    }
    // The records are searched in one go after the chapters, so their group comes last and is
    // missing from an interrupted search.
    std::vector<StoryHit> records = StoryFind::FindInRecords(story.Data(), gbk, findOptions);
    if (!records.empty()) {
        m_pModel->addGroup(QStringLiteral("作品设定"), std::move(records));
        m_pResults->expand(m_pModel->index(m_pModel->rowCount() - 1, 0));
    }
    m_pSummary->setText(QStringLiteral("共找到%1处").arg(m_pModel->hitCount()));
    return m_pModel->hitCount();
}

void StoryFindPanel::onActivated(const QModelIndex& index)
{
    // Rows with no hit behind them do nothing. A hit with a record name goes to that record's
    // page; the others carry a byte position in a chapter's text.
    const StoryHit* hit = m_pModel->hit(index);
    if (!hit)
        return;
    if (!hit->record.empty()) {
        emit openRecord(recordKind(hit->record), hit->recordIndex);
        return;
    }
    emit openHit(hit->part, hit->chapter, qulonglong(hit->hit.offset), qulonglong(hit->hit.length));
}

std::function<bool(int)> StoryFindPanel::searchUnit(
    const std::vector<std::pair<int, int>>& chapters, const std::string& path,
    const std::string& needle, const FindOptions& findOptions, std::string& text,
    std::string& error, ChapterHits found)
{
    return [this, &chapters, &path, &needle, &findOptions, &text, &error, found](int index) {
        CStory& story = m_hooks.story();
        const StoryData& storyData = story.Data();
        const auto [p, c] = chapters[static_cast<std::size_t>(index)];
        // A different path means another story has taken this one's place, and an index past the
        // counts means chapters have gone. Either way the remaining pairs are stale, so the whole
        // step stops.
        if (story.Path() != path || p >= storyData.partCount
            || c >= storyData.parts[p].chapterCount)
            return false;
        const StoryChapter& chapter = storyData.parts[p].chapters[c];
        m_hooks.settle();
        // A chapter whose text does not load is passed over; returning true lets the walk go on to
        // the next one.
        if (story.LoadChapterText(chapter.key.view(), text) != 0)
            return true;
        std::vector<StoryHit> hits
            = StoryFind::FindInChapter(text, p, c, chapter.key.view(), needle, findOptions, &error);
        if (!error.empty())
            return false;
        if (!hits.empty())
            found(p, c, text, hits);
        return true;
    };
}

bool StoryFindPanel::planReplace(
    ReplacePlan& plan, const std::string& needle, const FindOptions& findOptions)
{
    CStory& story = m_hooks.story();
    const std::string path = story.Path();
    const std::vector<std::pair<int, int>> chapters = AllChapters(story.Data());
    std::string error;
    std::string text;
    StoryStepRunner::Step step;
    step.title = QStringLiteral("正在查找要替换的文字…");
    step.total = static_cast<int>(chapters.size());
    step.unit = searchUnit(chapters, path, needle, findOptions, text, error,
        [&plan, &story](
            int part, int chapter, const std::string& chapterText, std::vector<StoryHit>& hits) {
            // Positions serve for the titles, but the writing later goes by key, so the key is
            // taken while the position is known to be valid.
            const std::string key = story.Data().parts[part].chapters[chapter].key.str();
            StoryReplace::AddChanges(plan, key, chapterText, hits);
        });
    const StoryStepRunner::Outcome outcome = m_pRunner->run(step);
    // A needle that fails to compile is told here. A cancelled search returns false without a
    // message, so callers just stop.
    if (!error.empty()) {
        m_hooks.message(QString::fromStdString(error));
        return false;
    }
    return outcome == StoryStepRunner::Done;
}

int StoryFindPanel::applyPlan(ReplacePlan& plan, const QString& notice)
{
    // With nothing to change there is no preview; the notice, if there is one, explains why hits
    // the author can see in the list are not offered.
    if (plan.changes.empty()) {
        m_hooks.message(notice.isEmpty() ? QStringLiteral("没有可以替换的文字") : notice);
        return 0;
    }
    CStory& story = m_hooks.story();
    const StoryData& storyData = story.Data();
    // One row per change in the plan's order, so that ticked[i] below answers for changes[i].
    std::vector<ReplacePreview::Row> rows;
    rows.reserve(plan.changes.size());
    for (const ReplaceChange& change : plan.changes) {
        rows.push_back(
            { chapterTitle(storyData, change.where.part, change.where.chapter), change.where.line,
                GbkText::decodeLines(change.before), GbkText::decodeLines(change.after) });
    }
    ReplacePreview preview(std::move(rows), this, notice);
    if (m_hooks.runDialog(preview) != QDialog::Accepted)
        return 0;
    const std::vector<bool> ticked = preview.ticked();
    // The ticked hits by chapter, in story order; the chapter open in the editor goes last, so
    // that the author may type in it for as long as possible.
    std::map<std::string, std::vector<TextHit>> byKey;
    std::vector<std::string> order;
    int count = 0;
    for (std::size_t i = 0; i < plan.changes.size(); ++i) {
        if (!ticked[i])
            continue;
        const std::string& key = plan.changes[i].where.key;
        std::vector<TextHit>& hits = byKey[key];
        // An empty list means this is the chapter's first ticked hit, so each key enters order
        // once. Ticked hits in A, A and B give the order A, B and a count of 3; a chapter with no
        // ticks is not visited at all.
        if (hits.empty())
            order.push_back(key);
        hits.push_back(plan.changes[i].where.hit);
        ++count;
    }
    if (count == 0)
        return 0;
    const std::string open = m_hooks.openKey();
    // Stable, so the other chapters keep story order: A, B, C with B open becomes A, C, B. If the
    // author opens another chapter during the run, just this ordering is out of date, as
    // prepareChapter asks for the open key again each time.
    std::stable_partition(
        order.begin(), order.end(), [&open](const std::string& key) { return key != open; });

    const std::string path = story.Path();
    ReplaceUndo undo;
    std::vector<int> undoUnits; // the unit that wrote each entry of undo
    int changedSince = 0, replaced = 0;
    std::string now;
    StoryStepRunner::Step step;
    step.title = QStringLiteral("正在替换…");
    step.total = static_cast<int>(order.size());
    step.unit = [&](int index) {
        if (story.Path() != path)
            return false;
        const std::string& key = order[static_cast<std::size_t>(index)];
        // Must come before the read below: it brings the author's latest typing into the stored
        // text, where the comparison can notice it.
        prepareChapter(key);
        const std::string& before = plan.texts[key];
        StoryResult<std::string> read = story.ReadChapterText(key);
        if (!read.ok())
            return false;
        now = std::move(read).value();
        if (now != before) {
            // Changed since it was found: its hits may no longer be where they were.
            ++changedSince;
            return true;
        }
        // The hit offsets were measured in before, which the check above has shown to equal the
        // stored text.
        std::string after = StoryReplace::ApplyToText(before, byKey[key], plan.replacement);
        if (ChapterHistory::SaveChapterText(story, key, after) != 0)
            return false;
        replaced += static_cast<int>(byKey[key].size());
        undo.chapters.push_back({ key, before, std::move(after) });
        // Skipped chapters leave no undo entry, so unit numbers and entries drift apart. If units
        // 0 and 2 write and 1 is skipped, this holds 0, 2.
        undoUnits.push_back(index);
        afterChapterWritten(key);
        return true;
    };
    // Expects the units from last to first, matching the end of the list each time. With 0, 2
    // recorded, unit 2 is restored and popped, unit 1 finds no match and returns, then unit 0 is
    // restored.
    step.reverse = [&](int index) {
        if (undoUnits.empty() || undoUnits.back() != index || story.Path() != path)
            return;
        const ReplaceUndo::Chapter& chapter = undo.chapters.back();
        prepareChapter(chapter.key);
        ChapterHistory::SaveChapterText(story, chapter.key, chapter.before);
        afterChapterWritten(chapter.key);
        // Popped last, because chapter refers to this very entry.
        undo.chapters.pop_back();
        undoUnits.pop_back();
    };
    step.writes = &story;
    const StoryStepRunner::Outcome outcome = m_pRunner->run(step);
    // These run whatever the outcome, since a cancelled or failed step may have written chapters
    // and put them back.
    m_hooks.saveBlock();
    m_hooks.textsChanged();
    if (outcome == StoryStepRunner::Failed) {
        m_hooks.message(QStringLiteral("无法保存章节文字，没有替换任何内容"));
        return 0;
    }
    if (outcome == StoryStepRunner::Cancelled) {
        m_hooks.message(QStringLiteral("替换已取消，没有替换任何内容"));
        return 0;
    }
    if (changedSince > 0)
        m_hooks.message(
            QStringLiteral("有%1个章节在查找后又修改过，没有替换其中的文字").arg(changedSince));
    // Every ticked chapter was skipped. Returning here, as on failure or cancelling, keeps the
    // undo of an earlier replace available.
    if (undo.empty())
        return 0;
    // One level of undo: a replace that wrote something takes the place of the one before.
    m_undo = std::move(undo);
    m_pUndo->setEnabled(true);
    return replaced;
}

int StoryFindPanel::replaceAll()
{
    if (busy())
        return 0;
    std::string gbk;
    if (!needle(gbk))
        return 0;
    const std::optional<std::string> replacement = GbkText::encode(m_pReplace->text());
    if (!replacement) {
        m_hooks.message(QStringLiteral("替换的文字中有无法保存的字符"));
        return 0;
    }
    // The plan compares stored texts, so the editor's typing has to be stored before the search
    // for changes begins.
    m_hooks.commit();
    ReplacePlan plan;
    plan.replacement = *replacement;
    const FindOptions findOptions = options();
    if (!planReplace(plan, gbk, findOptions))
        return 0;
    // Find lists the hits in the records' names and descriptions too; a replace leaves those to
    // their pages (a rename there keeps the events and links that use the name).
    const std::size_t inRecords
        = StoryFind::FindInRecords(m_hooks.story().Data(), gbk, findOptions).size();
    const QString notice = inRecords == 0
        ? QString()
        : QStringLiteral("另有%1处在地点、人物、组织或事件的名称和说明中，全书替换不改动它们，"
                         "请在各自的页面中修改。")
              .arg(inRecords);
    const int count = applyPlan(plan, notice);
    // The listed hits have offsets from before the replace, so the list is built again from the
    // new texts.
    if (count > 0)
        search();
    return count;
}

int StoryFindPanel::replaceName(const QString& oldName, const QString& newName)
{
    if (busy())
        return 0;
    const std::optional<std::string> from = GbkText::encode(oldName);
    const std::optional<std::string> to = GbkText::encode(newName);
    if (!from || !to || from->empty())
        return 0;
    m_hooks.commit();
    ReplacePlan plan;
    plan.replacement = *to;
    // Uses the default options, not the panel's check boxes, which belong to the author's own
    // search. When no chapter has the old name it ends here without the message applyPlan would
    // give.
    if (!planReplace(plan, *from, FindOptions {}) || plan.changes.empty())
        return 0;
    return applyPlan(plan);
}

bool StoryFindPanel::undoReplace()
{
    if (m_undo.empty() || busy())
        return false;
    m_hooks.commit();
    CStory& story = m_hooks.story();
    const std::string path = story.Path();
    // Last changed first; each entry's unit writes its text before the replace back.
    std::vector<const ReplaceUndo::Chapter*> order;
    // The pointers lead into m_undo, which must stay unchanged while the step runs; the busy
    // checks keep another replace from swapping it meanwhile.
    for (auto it = m_undo.chapters.rbegin(); it != m_undo.chapters.rend(); ++it)
        order.push_back(&*it);
    // Tells the reversal which units really wrote, as a chapter skipped for later edits must not
    // be overwritten with the replaced text.
    std::vector<bool> restored(order.size(), false);
    int changedSince = 0;
    std::string now;
    StoryStepRunner::Step step;
    step.title = QStringLiteral("正在撤销全书替换…");
    step.total = static_cast<int>(order.size());
    step.unit = [&](int index) {
        if (story.Path() != path)
            return false;
        const ReplaceUndo::Chapter& chapter = *order[static_cast<std::size_t>(index)];
        prepareChapter(chapter.key);
        StoryResult<std::string> read = story.ReadChapterText(chapter.key);
        if (!read.ok())
            return false;
        now = std::move(read).value();
        // If the replace turned A into B and the author then made it C, C differs from the
        // expected B and is kept.
        if (now != chapter.after) {
            // Written again after the replace: the later text stays.
            ++changedSince;
            return true;
        }
        if (ChapterHistory::SaveChapterText(story, chapter.key, chapter.before) != 0)
            return false;
        restored[static_cast<std::size_t>(index)] = true;
        afterChapterWritten(chapter.key);
        return true;
    };
    // Undoing the undo: chapters already restored get their replaced text back, so that m_undo
    // still describes what is stored.
    step.reverse = [&](int index) {
        if (!restored[static_cast<std::size_t>(index)] || story.Path() != path)
            return;
        const ReplaceUndo::Chapter& chapter = *order[static_cast<std::size_t>(index)];
        prepareChapter(chapter.key);
        ChapterHistory::SaveChapterText(story, chapter.key, chapter.after);
        afterChapterWritten(chapter.key);
    };
    step.writes = &story;
    const StoryStepRunner::Outcome outcome = m_pRunner->run(step);
    m_hooks.textsChanged();
    if (outcome != StoryStepRunner::Done) {
        // Nothing was undone: the replace can still be undone later.
        m_hooks.message(outcome == StoryStepRunner::Cancelled
                ? QStringLiteral("撤销已取消，章节文字保持替换后的样子")
                : QStringLiteral("无法恢复全部章节文字，章节文字保持替换后的样子"));
        return false;
    }
    if (changedSince > 0)
        m_hooks.message(
            QStringLiteral("有%1个章节在替换后又修改过，保留了修改后的文字").arg(changedSince));
    // Used up even when some chapters were skipped, so those cannot be restored by a second undo.
    m_undo = ReplaceUndo();
    m_pUndo->setEnabled(false);
    // The hits shown may belong to the replaced text; with an empty field there is nothing to
    // search again.
    if (!m_pFind->text().isEmpty())
        search();
    return true;
}
