/*
 * Marks chapter items in the story tree with the status and synopsis from their outline records,
 * and hides those outside the chosen status. read() loads the records into a map by chapter key,
 * and markChildren() applies that map to the items under one part. Expanding a part marks just its
 * children, while a replaced story or a new filter goes through refresh(), which reads again,
 * marks all parts and then emits changed().
 */
#include "panel/outlinemarks.h"

#include "panel/core/storynotes.h"
#include "panel/cstorydiabar.h"
#include "panel/gbktext.h"
#include "panel/storytree.h"

#include <QActionGroup>
#include <QMenu>
#include <QPainter>
#include <QPixmap>

namespace {

QIcon markIcon(int status)
{
    // 草稿 grey, 修改 orange, 定稿 green, 已发布 blue.
    static const QColor colours[] = { QColor(150, 150, 150), QColor(230, 140, 20),
        QColor(40, 160, 60), QColor(40, 100, 220) };
    QPixmap pixmap(10, 10);
    // A new QPixmap has undefined contents, so it is cleared before the dot is drawn.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(colours[status < 0 || status > 3 ? 0 : status]);
    painter.drawEllipse(1, 1, 8, 8);
    return QIcon(pixmap);
}

} // namespace

OutlineMarks::OutlineMarks(CStoryDiaBar& panel)
    : QObject(&panel)
    , m_panel(panel)
{
    // After the tree's own slot, which makes the part's chapter items.
    connect(panel.tree(), &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* item) {
        // Read on first need. As an empty map is the only sign of "not read yet", a story without
        // outlines is read again at each expansion.
        if (m_marks.empty())
            read();
        markChildren(item);
    });
    connect(&panel, &CStoryDiaBar::storyReplaced, this, &OutlineMarks::refresh);
}

void OutlineMarks::read()
{
    // Cleared before the path test, so a story without a file does not keep the marks of the one
    // before it.
    m_marks.clear();
    const std::string path = m_panel.story().Path();
    if (path.empty())
        return;
    std::vector<StoryNotes::Record> records;
    StoryNotes(path).All(records);
    // The key is "outline", a NUL byte and the chapter key. The NUL is added as a char, since a
    // string literal would end at it. For chapter key "k1" the prefix is 8 bytes long and
    // substr(8) gives "k1".
    const std::string prefix = std::string("outline") + '\0';
    for (const StoryNotes::Record& record : records) {
        StoryNotes::Outline outline;
        if (record.key.compare(0, prefix.size(), prefix) != 0
            || !StoryNotes::ParseOutline(record.value, outline))
            continue;
        m_marks[record.key.substr(prefix.size())] = { outline.status, outline.synopsis };
    }
}

void OutlineMarks::refresh()
{
    read();
    QTreeWidget* tree = m_panel.tree();
    for (int i = 0; i < tree->topLevelItemCount(); ++i)
        markChildren(tree->topLevelItem(i));
    // Emitted last, so that listeners calling synopsisOf() get the new records.
    emit changed();
}

std::string OutlineMarks::synopsisOf(const std::string& key)
{
    if (m_marks.empty())
        read();
    const auto found = m_marks.find(key);
    return found == m_marks.end() ? std::string() : found->second.synopsis;
}

void OutlineMarks::markChildren(QTreeWidgetItem* partItem)
{
    const StoryData& data = m_panel.data();
    for (int i = 0; i < partItem->childCount(); ++i) {
        QTreeWidgetItem* item = partItem->child(i);
        const int part = StoryTree::itemPart(item);
        const int chapter = StoryTree::itemChapter(item);
        // Skips children that do not stand for a chapter in the current data. The tests run left
        // to right, so part is known to be in range before it is used as an index.
        if (part < 0 || part >= data.partCount || chapter < 0
            || chapter >= data.parts[part].chapterCount)
            continue;
        const auto found = m_marks.find(data.parts[part].chapters[chapter].key.str());
        // A chapter without a record gets the default mark with status 0, so it shows the first
        // colour and passes a filter of 0.
        const Mark mark = found == m_marks.end() ? Mark() : found->second;
        item->setIcon(0, markIcon(mark.status));
        const QString word = QString::fromUtf8(
            StoryNotes::StatusWord(static_cast<StoryNotes::Status>(mark.status)));
        item->setData(0, Qt::UserRole + 20, mark.status);
        QString tip = QStringLiteral("状态：%1").arg(word);
        if (!mark.synopsis.empty())
            tip += QStringLiteral("\n细纲：") + GbkText::decodeLines(mark.synopsis);
        item->setToolTip(0, tip);
        // Set in both directions, so that leaving a filter brings items back. With filter 2 a
        // chapter of status 1 is hidden; with -1 none is.
        item->setHidden(m_filter >= 0 && mark.status != m_filter);
    }
}

void OutlineMarks::setFilter(int status)
{
    m_filter = status;
    refresh();
}

void OutlineMarks::addToMenu(QMenu& menu)
{
    QMenu* only = menu.addMenu(QStringLiteral("只显示"));
    only->setObjectName(QStringLiteral("statusFilter"));
    // An action group is exclusive by default, so checking one status unchecks the one before.
    auto* group = new QActionGroup(only);
    const auto add = [&](const QString& caption, int status) {
        QAction* action = only->addAction(caption, this, [this, status] { setFilter(status); });
        action->setCheckable(true);
        // setChecked() emits toggled, not triggered, so building the menu does not call
        // setFilter().
        action->setChecked(m_filter == status);
        group->addAction(action);
    };
    add(QStringLiteral("全部章节"), -1);
    for (int i = 0; i < StoryNotes::kStatusCount; ++i)
        add(QString::fromUtf8(StoryNotes::StatusWord(static_cast<StoryNotes::Status>(i))), i);
}
