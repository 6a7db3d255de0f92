/*
 * Renames a record and carries the new name to what depends on it: its card, the story tree, the
 * page's list and, if the user agrees, the chapter texts. A right click on a list leads to
 * renameSelected, which asks for the name, commits pending edits, renames in the story data and
 * saves before the follow-up steps run. The four kinds share one order, place, person,
 * organisation, event, across the tabs, the pages and the tables here, so a single index serves
 * them all.
 */
#include "panel/recordrenamer.h"

#include "panel/cdiaevent.h"
#include "panel/cdiagroup.h"
#include "panel/cdiarole.h"
#include "panel/cdiaspace.h"
#include "panel/core/recordrename.h"
#include "panel/core/storynotes.h"
#include "panel/cstorydiabar.h"
#include "panel/editorpage.h"
#include "panel/gbktext.h"
#include "panel/panelprompts.h"
#include "panel/renamedialog.h"
#include "panel/writingtools.h"

#include <QListWidget>
#include <QMenu>
#include <QTabBar>

namespace {

// Indexed by the tab's distance from TabSpace; the order must match the pages array in
// renameSelected and the kinds in moveCard.
const RecordRename::Kind kKinds[] = { RecordRename::Place, RecordRename::Person,
    RecordRename::Organisation, RecordRename::Event };

const Text64& recordName(const StoryData& data, RecordRename::Kind kind, int index)
{
    switch (kind) {
    case RecordRename::Place:
        return data.spaces[index].name;
    case RecordRename::Person:
        return data.roles[index].name;
    case RecordRename::Organisation:
        return data.groups[index].name;
    default:
        return data.events[index].name;
    }
}

} // namespace

RecordRenamer::RecordRenamer(CStoryDiaBar& panel, WritingTools& tools)
    : QObject(&tools)
    , m_panel(panel)
    , m_tools(tools)
{
    // Each editor page's list offers to rename the selected record.
    const std::pair<EditorPage*, int> pages[] = { { panel.spacePage(), CStoryDiaBar::TabSpace },
        { panel.rolePage(), CStoryDiaBar::TabRole }, { panel.groupPage(), CStoryDiaBar::TabGroup },
        { panel.eventPage(), CStoryDiaBar::TabEvent } };
    // The pages and their lists have to exist by now, since the menus are attached here once.
    for (const auto& [page, tab] : pages) {
        QListWidget* list = page->list();
        list->setContextMenuPolicy(Qt::CustomContextMenu);
        // tab = tab makes a copy, as a structured binding cannot be captured by its plain name
        // before C++20.
        connect(list, &QWidget::customContextMenuRequested, this,
            [this, list, tab = tab](const QPoint& at) {
                if (!list->itemAt(at))
                    return;
                QMenu menu(list);
                menu.addAction(QStringLiteral("改名…"), this, [this, tab] { renameSelected(tab); });
                // The position is in viewport coordinates, for itemAt and for mapToGlobal alike.
                // exec blocks until the menu closes, so the menu can live on the stack.
                menu.exec(list->viewport()->mapToGlobal(at));
            });
    }
}

void RecordRenamer::moveCard(int kind, const std::string& from, const std::string& to)
{
    // A card is found by its record's name: it goes with the record.
    const StoryNotes::Kind kinds[] = { StoryNotes::Kind::Place, StoryNotes::Kind::Person,
        StoryNotes::Kind::Group, StoryNotes::Kind::Event };
    const std::string path = m_panel.story().Path();
    // Without a story path there is no place to look for cards.
    if (path.empty())
        return;
    StoryNotes notes(path);
    std::string card;
    if (notes.Card(kinds[kind], from, card) != 0 || card.empty())
        return;
    // Both changes go in one Apply: the card is written under the new key and the old key is set
    // to an empty text. If this fails, the user is told and the record keeps its new name.
    if (notes.Apply({ { StoryNotes::CardKey(kinds[kind], to), card },
            { StoryNotes::CardKey(kinds[kind], from), std::string() } })
        != 0)
        m_panel.prompts().message(&m_panel,
            QStringLiteral("无法把卡片改到新名称下（%1）")
                .arg(QString::fromStdString(notes.Path())));
}

bool RecordRenamer::renameSelected(int tab)
{
    EditorPage* pages[]
        = { m_panel.spacePage(), m_panel.rolePage(), m_panel.groupPage(), m_panel.eventPage() };
    const int k = tab - CStoryDiaBar::TabSpace;
    if (k < 0 || k > 3)
        return false;
    EditorPage* page = pages[k];
    const QList<QListWidgetItem*> selected = page->list()->selectedItems();
    if (selected.isEmpty())
        return false;
    QListWidgetItem* item = selected.front();
    const QString oldName = item->text();
    const std::string oldGbk = GbkText::encode(oldName).value_or(std::string());
    // Events are looked up in the story by name; for the other kinds the list row serves directly
    // as the index into the story data.
    const int index = kKinds[k] == RecordRename::Event ? m_panel.story().FindEventByName(oldGbk)
                                                       : page->list()->row(item);
    RenameDialog dialog(oldName, &m_panel);
    if (m_panel.prompts().execDialog(dialog) != QDialog::Accepted)
        return false;
    const QString newName = dialog.newName();
    const std::optional<std::string> newGbk = GbkText::encode(newName);
    if (!newGbk) {
        m_panel.prompts().message(&m_panel, QStringLiteral("新名称中有无法保存的字符"));
        return false;
    }
    // Comes after the dialog and the encoding test, so a cancelled or unusable name leaves pending
    // edits alone.
    m_tools.commitBeforeEdit();
    const RenameResult result = RecordRename::Rename(m_panel.data(), kKinds[k], index, *newGbk);
    if (result != RenameResult::Ok) {
        // An unchanged name ends quietly like a cancel; other failures are explained to the user.
        if (result != RenameResult::Unchanged)
            m_panel.prompts().message(&m_panel, QString::fromUtf8(RecordRename::Message(result)));
        return false;
    }
    m_tools.saveBlock();
    // The new name is read back from the record, not taken from the dialog, so the card's key
    // matches what is stored.
    moveCard(k, oldGbk, recordName(m_panel.data(), kKinds[k], index).str());
    m_panel.RefreshStoryTree();
    m_panel.tabs()->setCurrentIndex(tab);
    const QString stored = GbkText::decodeField(recordName(m_panel.data(), kKinds[k], index));
    // The page's tab is already current, and the record is selected by its stored name.
    page->selectByName(stored);
    m_panel.RefreshComposite();
    // Comes last, with the rename saved and shown: the true returned below does not depend on the
    // answer about the texts.
    m_tools.offerRenameThroughTexts(oldName, stored);
    return true;
}
