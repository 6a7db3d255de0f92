#include "panel/storyfindpanel.h"

#include "panel/gbktext.h"
#include "panel/replacepreview.h"
#include "story/gbkcodec.h"
#include "story/story.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTreeWidget>

#include <map>

namespace {

enum Role { RolePart = Qt::UserRole, RoleChapter, RoleOffset, RoleLength, RoleKind, RoleIndex };

QString chapterTitle(const StoryData& data, int part, int chapter)
{
    return GbkText::decodeField(data.parts[part].name) + QStringLiteral(" ")
        + GbkText::decodeField(data.parts[part].chapters[chapter].name);
}

int recordKind(const std::string& gbk)
{
    const char* const kinds[] = { "地点", "人物", "组织", "事件" };
    for (int i = 0; i < 4; ++i) {
        if (gbk == GbkCodec::literal(kinds[i]))
            return i;
    }
    return -1;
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
    m_pUndo->setEnabled(false);
    m_pSummary = new QLabel(this);
    m_pResults = new QTreeWidget(this);
    m_pResults->setObjectName(QStringLiteral("results"));
    m_pResults->setAccessibleName(QStringLiteral("查找结果"));
    m_pResults->setHeaderLabels({ QStringLiteral("位置"), QStringLiteral("内容") });

    connect(m_pFind, &QLineEdit::returnPressed, this, &StoryFindPanel::search);
    connect(findButton, &QPushButton::clicked, this, &StoryFindPanel::search);
    connect(replaceButton, &QPushButton::clicked, this, &StoryFindPanel::replaceAll);
    connect(m_pUndo, &QPushButton::clicked, this, &StoryFindPanel::undoReplace);
    connect(m_pResults, &QTreeWidget::itemClicked, this, &StoryFindPanel::onActivated);
    connect(m_pResults, &QTreeWidget::itemActivated, this, &StoryFindPanel::onActivated);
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

int StoryFindPanel::search()
{
    m_pResults->clear();
    m_pSummary->clear();
    std::string gbk;
    if (!needle(gbk))
        return 0;
    m_hooks.commit();
    CStory& story = m_hooks.story();
    std::string error;
    const std::vector<StoryHit> hits = StoryFind::FindInStory(story, gbk, options(), &error);
    if (!error.empty()) {
        m_hooks.message(QString::fromStdString(error));
        return 0;
    }
    const StoryData& storyData = story.Data();
    QTreeWidgetItem* group = nullptr;
    int groupPart = -2, groupChapter = -2, groupCount = 0;
    const auto closeGroup = [&] {
        if (group)
            group->setText(1, QStringLiteral("%1处").arg(groupCount));
    };
    for (const StoryHit& hit : hits) {
        const bool inText = hit.record.empty();
        if (!group || hit.part != groupPart || hit.chapter != groupChapter) {
            closeGroup();
            group = new QTreeWidgetItem(m_pResults);
            group->setText(0,
                inText ? chapterTitle(storyData, hit.part, hit.chapter)
                       : QStringLiteral("作品设定"));
            groupPart = hit.part;
            groupChapter = hit.chapter;
            groupCount = 0;
            group->setExpanded(true);
        }
        ++groupCount;
        auto* item = new QTreeWidgetItem(group);
        item->setText(0,
            inText ? QStringLiteral("第%1行 第%2列").arg(hit.line).arg(hit.column)
                   : GbkText::decode(hit.record));
        item->setText(1, GbkText::decodeLines(hit.context));
        item->setData(0, RolePart, hit.part);
        item->setData(0, RoleChapter, hit.chapter);
        item->setData(0, RoleOffset, qulonglong(hit.hit.offset));
        item->setData(0, RoleLength, qulonglong(hit.hit.length));
        item->setData(0, RoleKind, inText ? -1 : recordKind(hit.record));
        item->setData(0, RoleIndex, hit.recordIndex);
    }
    closeGroup();
    m_pSummary->setText(QStringLiteral("共找到%1处").arg(hits.size()));
    return static_cast<int>(hits.size());
}

void StoryFindPanel::onActivated(QTreeWidgetItem* item)
{
    if (!item || !item->parent())
        return;
    const int kind = item->data(0, RoleKind).toInt();
    if (kind >= 0) {
        emit openRecord(kind, item->data(0, RoleIndex).toInt());
        return;
    }
    emit openHit(item->data(0, RolePart).toInt(), item->data(0, RoleChapter).toInt(),
        item->data(0, RoleOffset).toULongLong(), item->data(0, RoleLength).toULongLong());
}

int StoryFindPanel::applyPlan(ReplacePlan& plan)
{
    if (plan.changes.empty()) {
        m_hooks.message(QStringLiteral("没有可以替换的文字"));
        return 0;
    }
    const StoryData& storyData = m_hooks.story().Data();
    std::vector<ReplacePreview::Row> rows;
    for (const ReplaceChange& change : plan.changes) {
        rows.push_back(
            { chapterTitle(storyData, change.where.part, change.where.chapter), change.where.line,
                GbkText::decodeLines(change.before), GbkText::decodeLines(change.after) });
    }
    ReplacePreview preview(rows, this);
    if (m_hooks.runDialog(preview) != QDialog::Accepted)
        return 0;
    const std::vector<bool> ticked = preview.ticked();
    int count = 0;
    for (std::size_t i = 0; i < plan.changes.size(); ++i) {
        plan.changes[i].enabled = ticked[i];
        count += ticked[i] ? 1 : 0;
    }
    if (count == 0)
        return 0;
    ReplaceUndo undo;
    if (StoryReplace::Apply(m_hooks.story(), plan, undo) != 0) {
        m_hooks.message(QStringLiteral("无法保存章节文字，没有替换任何内容"));
        return 0;
    }
    m_undo = std::move(undo);
    m_pUndo->setEnabled(true);
    // The chapters that got their first text are marked in the block.
    m_hooks.saveBlock();
    m_hooks.textsChanged();
    return count;
}

int StoryFindPanel::replaceAll()
{
    std::string gbk;
    if (!needle(gbk))
        return 0;
    const std::optional<std::string> replacement = GbkText::encode(m_pReplace->text());
    if (!replacement) {
        m_hooks.message(QStringLiteral("替换的文字中有无法保存的字符"));
        return 0;
    }
    m_hooks.commit();
    std::string error;
    ReplacePlan plan = StoryReplace::Plan(m_hooks.story(), gbk, *replacement, options(), &error);
    if (!error.empty()) {
        m_hooks.message(QString::fromStdString(error));
        return 0;
    }
    const int count = applyPlan(plan);
    if (count > 0)
        search();
    return count;
}

int StoryFindPanel::replaceName(const QString& oldName, const QString& newName)
{
    const std::optional<std::string> from = GbkText::encode(oldName);
    const std::optional<std::string> to = GbkText::encode(newName);
    if (!from || !to || from->empty())
        return 0;
    m_hooks.commit();
    ReplacePlan plan = StoryReplace::Plan(m_hooks.story(), *from, *to, FindOptions {});
    if (plan.changes.empty())
        return 0;
    return applyPlan(plan);
}

bool StoryFindPanel::undoReplace()
{
    if (m_undo.empty())
        return false;
    m_hooks.commit();
    int changedSince = 0;
    const bool undone = StoryReplace::Undo(m_hooks.story(), m_undo, &changedSince) == 0;
    if (!undone)
        m_hooks.message(QStringLiteral("无法恢复全部章节文字"));
    else if (changedSince > 0)
        m_hooks.message(
            QStringLiteral("有%1个章节在替换后又修改过，保留了修改后的文字").arg(changedSince));
    m_undo = ReplaceUndo();
    m_pUndo->setEnabled(false);
    m_hooks.textsChanged();
    if (!m_pFind->text().isEmpty())
        search();
    return undone;
}
