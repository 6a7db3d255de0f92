/*
 * Puts a button on an editor page that edits the long card text of the record selected there. A
 * click looks up the record's description in the story block and the card in the notes beside the
 * story file, and shows one of them in a dialog. On OK the card is written first, then the
 * shortened description, then the whole story is saved and the page reloaded.
 */
#include "panel/cardbutton.h"

#include "panel/core/unicodetext.h"
#include "panel/cstorydiabar.h"
#include "panel/editorpage.h"
#include "panel/gbktext.h"
#include "panel/panelprompts.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QLayout>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QVBoxLayout>

namespace {

// The layout that holds widget, searched from layout down.
QLayout* layoutOf(QLayout* layout, QWidget* widget)
{
    // An item that holds a widget and not a layout gives null from QLayoutItem::layout(), so the
    // recursion ends here for it.
    if (!layout)
        return nullptr;
    // QLayout::indexOf knows direct items alone: for a button in a nested row the outer layout
    // gives -1, and the loop below finds it one level down.
    if (layout->indexOf(widget) >= 0)
        return layout;
    for (int i = 0; i < layout->count(); ++i) {
        if (QLayout* found = layoutOf(layout->itemAt(i)->layout(), widget))
            return found;
    }
    return nullptr;
}

QString caption(StoryNotes::Kind kind)
{
    switch (kind) {
    case StoryNotes::Kind::Place:
        return QStringLiteral("地点卡");
    case StoryNotes::Kind::Person:
        return QStringLiteral("人物卡");
    case StoryNotes::Kind::Group:
        return QStringLiteral("组织卡");
    case StoryNotes::Kind::Event:
        return QStringLiteral("事件卡");
    }
    return QString();
}

// Returns a pointer into the story block itself, not a copy, so that openCard() can write the new
// description through it. Names are compared as stored bytes; the first match counts, and null
// means that no record has the name.
Text64* descriptionOf(StoryData& data, StoryNotes::Kind kind, const std::string& name)
{
    auto find = [&name](auto* records, int count) -> Text64* {
        for (int i = 0; i < count; ++i)
            if (records[i].name.view() == name)
                return &records[i].desc;
        return nullptr;
    };
    switch (kind) {
    case StoryNotes::Kind::Place:
        return find(data.spaces, data.spaceCount);
    case StoryNotes::Kind::Person:
        return find(data.roles, data.roleCount);
    case StoryNotes::Kind::Group:
        return find(data.groups, data.groupCount);
    case StoryNotes::Kind::Event:
        return find(data.events, data.eventCount);
    }
    return nullptr;
}

} // namespace

CardButton* CardButton::attach(EditorPage* page, CStoryDiaBar& panel, StoryNotes::Kind kind)
{
    auto* button = new CardButton(page, panel, kind);
    QWidget* save = page->findChild<QPushButton*>(QStringLiteral("save"));
    // A page without a "save" button, or whose button sits in no layout found here, gets the card
    // button at the end of its main layout.
    QLayout* row = save ? layoutOf(page->layout(), save) : nullptr;
    if (row)
        row->addWidget(button);
    else if (page->layout())
        page->layout()->addWidget(button);
    return button;
}

CardButton::CardButton(EditorPage* page, CStoryDiaBar& panel, StoryNotes::Kind kind)
    : QPushButton(caption(kind) + QStringLiteral("…"), page)
    , m_pPage(page)
    , m_panel(panel)
    , m_kind(kind)
{
    setObjectName(QStringLiteral("card"));
    setAccessibleName(caption(kind));
    // In a dialog, an auto-default button could be pressed by the Enter key typed in another
    // field.
    setAutoDefault(false);
    connect(this, &QPushButton::clicked, this, &CardButton::openCard);
}

void CardButton::openCard()
{
    const QList<QListWidgetItem*> selected = m_pPage->list()->selectedItems();
    if (selected.isEmpty()) {
        m_panel.prompts().message(this, QStringLiteral("请先在列表中选择一项"));
        return;
    }
    const std::string name = GbkText::item(selected.front()).value_or(std::string());
    Text64* desc = descriptionOf(m_panel.data(), m_kind, name);
    const std::string path = m_panel.story().Path();
    // The notes are opened by the story's path, so a story without a file can have no cards yet.
    if (!desc || path.empty()) {
        m_panel.prompts().message(this, QStringLiteral("作品还没有保存到文件，请先保存作品"));
        return;
    }
    StoryNotes notes(path);
    std::string card;
    if (notes.Card(m_kind, name, card) != 0) {
        m_panel.prompts().message(
            this, QStringLiteral("无法读取卡片文件“%1”").arg(QString::fromStdString(notes.Path())));
        return;
    }

    QDialog dialog(this);
    dialog.setObjectName(QStringLiteral("cardDialog"));
    dialog.setWindowTitle(caption(m_kind) + QStringLiteral(" — ") + selected.front()->text());
    auto* edit = new QPlainTextEdit(&dialog);
    edit->setObjectName(QStringLiteral("cardText"));
    edit->setAccessibleName(caption(m_kind));
    // An empty card counts as no card: the dialog then starts from the description, and OK makes
    // that text the card.
    GbkText::showLines(edit, card.empty() ? desc->view() : std::string_view(card));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(edit);
    layout->addWidget(buttons);
    dialog.resize(480, 360);
    if (m_panel.prompts().execDialog(dialog) != QDialog::Accepted)
        return;

    // No value means that the text has characters the encoding lacks. The message names them and
    // nothing is stored.
    const std::optional<std::string> text = GbkText::readLines(edit);
    if (!text) {
        m_panel.prompts().message(
            this, GbkText::unencodableSaveMessage(GbkText::unencodable(edit->toPlainText())));
        return;
    }
    // The card goes first: if it cannot be written, the return leaves the block's description as
    // it was.
    if (notes.SetCard(m_kind, name, *text) != 0) {
        m_panel.prompts().message(
            this, QStringLiteral("无法保存卡片到“%1”").arg(QString::fromStdString(notes.Path())));
        return;
    }
    // The block keeps the card's start, so that older programs still show it.
    desc->assign(UnicodeText::CutGbk(*text, Text64::kMaxBytes));
    m_panel.SaveAll();
    m_pPage->reload();
}
