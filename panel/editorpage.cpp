/*
 * Builds the shared frame of the editor pages: a record list on the left and a grid of fields
 * filled from FieldSpec entries. A derived page adds its fields and buttons, then calls
 * layOutPage, which joins list and grid into the page's layout. After that the list's selection
 * drives the page, since a change of it runs the virtual loadSelected. The static helpers read and
 * change lists and fields, with names passing through GbkText where their stored bytes matter.
 * Questions and messages go through the panel's prompts, and their answers decide whether an
 * operation goes on.
 */
#include "panel/editorpage.h"

#include "panel/cdiaselect.h"
#include "panel/core/editorchecks.h"
#include "panel/cstorydiabar.h"
#include "panel/datefield.h"
#include "panel/fieldspec.h"
#include "panel/gbkfieldguard.h"
#include "panel/gbktext.h"
#include "panel/panelprompts.h"
#include "story/storydata.h"

#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

namespace {

// Fields that scroll may shrink to a few lines, so that a page fits into a low panel.
void allowShrinkingTo(QAbstractScrollArea* field, int lines)
{
    // The frame is drawn at the top and at the bottom, hence twice. With a line spacing of 16 and
    // a frame of 1, two lines give 32 + 2 + 8 = 42 pixels.
    const int frame = 2 * field->frameWidth();
    field->setMinimumHeight(lines * field->fontMetrics().lineSpacing() + frame + 8);
}

} // namespace

// The grid has no parent widget yet; it joins the page in layOutPage.
EditorPage::EditorPage(CStoryDiaBar& panel)
    : QWidget(&panel)
    , m_panel(panel)
    , m_pList(new QListWidget(this))
    , m_pGrid(new QGridLayout)
{
    m_pList->setObjectName(QStringLiteral("list"));
    m_pList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_pList->setMaximumWidth(140);
    connect(m_pList, &QListWidget::itemSelectionChanged, this, &EditorPage::loadSelected);
}

// The list outlives this part of the page while it is destroyed; it must not reach loadSelected.
EditorPage::~EditorPage()
{
    // The list is a child, so the QWidget base destructor deletes it, when the derived page with
    // its loadSelected is already gone.
    m_pList->blockSignals(true);
}

void EditorPage::fillList(const QStringList& names)
{
    m_pList->clear();
    m_pList->addItems(names);
    if (m_pList->count() > 0)
        m_pList->item(0)->setSelected(true);
}

// Each item is made by GbkText::setItem from the stored bytes instead of from decoded text, so
// that selectedGbk can get the name back through GbkText::item. An empty vector leaves the list
// empty with nothing selected.
void EditorPage::fillList(const std::vector<std::string>& gbkNames)
{
    m_pList->clear();
    for (const std::string& name : gbkNames) {
        auto* item = new QListWidgetItem;
        GbkText::setItem(item, name);
        m_pList->addItem(item);
    }
    if (m_pList->count() > 0)
        m_pList->item(0)->setSelected(true);
}

void EditorPage::selectByName(const QString& name)
{
    // Clearing a selection is itself a selection change, so loadSelected can run here with nothing
    // selected and must cope with that. If no item matches, nothing stays selected.
    m_pList->clearSelection();
    for (int row = 0; row < m_pList->count(); ++row) {
        QListWidgetItem* item = m_pList->item(row);
        // The loop goes on after a match, so of several equal names each gets selected and the
        // list ends up scrolled to the last.
        if (item->text() == name) {
            item->setSelected(true);
            m_pList->scrollToItem(item);
        }
    }
}

void EditorPage::message(const QString& text)
{
    m_panel.prompts().message(this, text);
}

// Goes by the selection and not by the current row, which Qt can keep after clearSelection. With
// several items selected the first one counts.
int EditorPage::selectedRow(const QListWidget* list)
{
    for (int row = 0; row < list->count(); ++row) {
        if (list->item(row)->isSelected())
            return row;
    }
    return -1;
}

QString EditorPage::selectedText(const QListWidget* list)
{
    const int row = selectedRow(list);
    return row < 0 ? QString() : list->item(row)->text();
}

QStringList EditorPage::itemTexts(const QListWidget* list)
{
    QStringList texts;
    for (int row = 0; row < list->count(); ++row)
        texts << list->item(row)->text();
    return texts;
}

// The comparison is exact and case-sensitive, and it uses the displayed text, not the stored
// bytes.
bool EditorPage::listHolds(const QListWidget* list, const QString& text)
{
    return itemTexts(list).contains(text);
}

void EditorPage::appendAndSelect(QListWidget* list, const QString& text)
{
    list->addItem(text);
    list->clearSelection();
    list->item(list->count() - 1)->setSelected(true);
}

void EditorPage::appendAndSelect(QListWidget* list, const QLineEdit* name)
{
    auto* item = new QListWidgetItem;
    // gbk gives "" for text GBK cannot hold, which would add an item with an empty name, so
    // encodable must have passed before.
    GbkText::setItem(item, gbk(name));
    list->addItem(item);
    list->clearSelection();
    item->setSelected(true);
}

void EditorPage::addStoredItem(QListWidget* list, const Text64& name)
{
    auto* item = new QListWidgetItem;
    GbkText::setItem(item, name.view());
    list->addItem(item);
}

QLabel* EditorPage::fieldLabel(const char* text, QWidget* field)
{
    const QString caption = QString::fromUtf8(text);
    auto* label = new QLabel(caption, this);
    if (!field)
        return label;
    label->setBuddy(field);
    // A caption such as "a\nb" is shown on two lines but read out as "ab".
    field->setAccessibleName(QString(caption).remove(QLatin1Char('\n')));
    return label;
}

QWidget* EditorPage::makeField(const FieldSpec& spec)
{
    const auto refusal = [this](const QString& text) { message(text); };
    QWidget* field = nullptr;
    // Each kind needs its case here: field starts as null and is used right after the switch.
    switch (spec.kind) {
    case FieldSpec::Kind::Line: {
        auto* edit = new QLineEdit(this);
        guardField(edit, refusal, spec.byteLimit);
        field = edit;
        break;
    }
    case FieldSpec::Kind::Lines: {
        auto* edit = new QPlainTextEdit(this);
        // The description takes at most 80 pixels and may shrink to two lines, so it leaves room
        // for the other rows.
        edit->setMaximumHeight(80);
        allowShrinkingTo(edit, 2);
        guardField(edit, refusal, spec.byteLimit);
        field = edit;
        break;
    }
    case FieldSpec::Kind::Date:
        field = DateField::create(this);
        break;
    case FieldSpec::Kind::Members: {
        auto* list = new QListWidget(this);
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        allowShrinkingTo(list, 2);
        field = list;
        break;
    }
    }
    field->setObjectName(QString::fromLatin1(spec.name));
    return field;
}

QWidget* EditorPage::addField(const FieldSpec& spec)
{
    QWidget* field = makeField(spec);
    QLabel* caption = spec.caption ? fieldLabel(spec.caption, field) : nullptr;
    // Must come after fieldLabel, which has already set the caption as the accessible name; the
    // more exact name replaces it.
    if (spec.accessibleName)
        field->setAccessibleName(QString::fromUtf8(spec.accessibleName));
    if (caption && !spec.captionInCell) {
        // The caption of a field of several lines stands at its top.
        const bool tall
            = spec.kind == FieldSpec::Kind::Lines || spec.kind == FieldSpec::Kind::Members;
        m_pGrid->addWidget(caption, spec.row, 0, tall ? Qt::AlignTop : Qt::Alignment());
    }
    // A field with neither a unit nor a caption in its cell goes straight into the grid. Otherwise
    // a horizontal layout takes the cell, in the order caption, field, unit, and the field gets
    // the spare width. A unit alone still leaves the caption in column 0.
    if (!spec.captionInCell && !spec.unit) {
        m_pGrid->addWidget(field, spec.row, spec.column, 1, spec.columnSpan);
        return field;
    }
    auto* cell = new QHBoxLayout;
    if (caption && spec.captionInCell) {
        cell->addSpacing(8);
        cell->addWidget(caption);
    }
    cell->addWidget(field, 1);
    if (spec.unit)
        cell->addWidget(new QLabel(QString::fromUtf8(spec.unit), this));
    m_pGrid->addLayout(cell, spec.row, spec.column, 1, spec.columnSpan);
    return field;
}

void EditorPage::layOutPage(
    int buttonRow, int columns, QPushButton* add, QPushButton* remove, QPushButton* save)
{
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(add);
    buttons->addWidget(remove);
    buttons->addWidget(save);
    m_pGrid->addLayout(buttons, buttonRow, 0, 1, columns);
    m_pGrid->setVerticalSpacing(3);

    // Creating the layout with the page as parent installs it, and a widget can have only one, so
    // a page calls this once.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_pList);
    layout->addLayout(m_pGrid, 1);
}

QPushButton* EditorPage::button(const QString& caption, const char* name)
{
    auto* push = new QPushButton(caption, this);
    push->setObjectName(QString::fromLatin1(name));
    // In a dialog, Enter presses an auto-default button; switched off, Enter in a field does not
    // set off an add or a removal.
    push->setAutoDefault(false);
    return push;
}

// False has two meanings: the operation was refused and the message was shown, or it went through
// but changed nothing, which stays silent.
bool EditorPage::accepted(const EditorChecks& checks, PageMessage result)
{
    if (result != PageMessage::None) {
        message(QString::fromUtf8(PageMessages::Text(result)));
        return false;
    }
    return checks.Changed();
}

// The names are listed in the order of the story's own array. name and index are written only on
// success, so after a cancelled dialog or an empty pick the caller's values are unchanged. A kind
// other than the three opens the dialog with no names.
bool EditorPage::pick(const QString& kind, QString& name, int& index)
{
    const StoryData& story = m_panel.data();
    QStringList names;
    if (kind == QLatin1String("space")) {
        for (int i = 0; i < story.spaceCount; ++i)
            names << GbkText::decodeField(story.spaces[i].name);
    } else if (kind == QLatin1String("role")) {
        for (int i = 0; i < story.roleCount; ++i)
            names << GbkText::decodeField(story.roles[i].name);
    } else if (kind == QLatin1String("group")) {
        for (int i = 0; i < story.groupCount; ++i)
            names << GbkText::decodeField(story.groups[i].name);
    }
    CDiaSelect dialog(kind, names, this);
    if (m_panel.prompts().execDialog(dialog) != QDialog::Accepted || dialog.pickedName().isEmpty())
        return false;
    name = dialog.pickedName();
    index = dialog.pickedIndex();
    return true;
}

bool EditorPage::lifeOverlapsOrConfirmed(const SpanText& owner, const SpanText& life)
{
    // Spans that meet need no question; otherwise the user's answer is the result.
    if (SpanText::Intersect(owner.Start(), owner.End(), life.Start(), life.End()))
        return true;
    return m_panel.prompts().confirm(
        nullptr, QString::fromUtf8(PageMessages::Text(PageMessage::LifeNoOverlapQuestion)));
}

bool EditorPage::removalConfirmed(const std::string& question)
{
    return question.empty() || m_panel.prompts().confirm(this, QString::fromStdString(question));
}

void EditorPage::removeRow(QListWidget* list, int row)
{
    // takeItem hands the item over to the caller, so it has to be deleted here. Qt may then move
    // the current item to a neighbour and select it, which is why the selection is cleared
    // afterwards.
    delete list->takeItem(row);
    list->clearSelection();
}

std::string EditorPage::gbk(const QLineEdit* edit)
{
    return GbkText::read(edit).value_or(std::string());
}

std::string EditorPage::selectedGbk(const QListWidget* list)
{
    const int row = selectedRow(list);
    // "" stands both for no selection and for an item without a usable name.
    return row < 0 ? std::string() : GbkText::item(list->item(row)).value_or(std::string());
}

bool EditorPage::encodable()
{
    // The characters of all fields are gathered before anything is shown, so one message names
    // them together instead of one message for each field.
    QString bad;
    for (const QLineEdit* edit : findChildren<QLineEdit*>()) {
        if (!GbkText::read(edit))
            bad += GbkText::unencodable(edit->text());
    }
    for (const QPlainTextEdit* edit : findChildren<QPlainTextEdit*>()) {
        if (!GbkText::readLines(edit))
            bad += GbkText::unencodable(edit->toPlainText());
    }
    if (bad.isEmpty())
        return true;
    message(GbkText::unencodableSaveMessage(GbkText::unencodable(bad)));
    return false;
}
