/*
 * The page that edits the story's events. The form base builds the fields from a table that ties
 * each one to a member of StoryEvent and of EventFields; this code adds the kind display, the
 * pickers and the buttons. Adding, deleting and saving take the same path: an EditorChecks call
 * judges and carries out the change, accepted() deals with its answer, and the panel is told
 * through storyChanged(). Changes to the participants go through saveEvent() as well.
 */
#include "panel/cdiaevent.h"

#include "panel/core/editorchecks.h"
#include "panel/core/removalimpact.h"
#include "panel/core/storychange.h"
#include "panel/cstorydiabar.h"
#include "panel/gbktext.h"

#include <QButtonGroup>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace {

using Kind = FieldSpec::Kind;
using namespace PageFields;

// Column 2 holds the kind beside the name, and the buttons that pick the place and the
// participants.
std::vector<CDiaEvent::Field> eventFields()
{
    // The strings "name", "place" and "members" are also the keys by which the code below fetches
    // the widgets with field(), so a key changed here must be changed there. The row numbers 0, 1
    // and 3 are used again in the constructor to put the kind, the place button and the
    // participant buttons beside their fields.
    return {
        text({ Kind::Line, "name", "名字", 0 }, &StoryEvent::name, &EventFields::name),
        text({ Kind::Line, "place", "地点", 1 }, &StoryEvent::place, &EventFields::place),
        spanStart({ Kind::Date, "start", "生存期", 2, 1, 1, "生存期起" }, &StoryEvent::span,
            &EventFields::start),
        spanEnd({ Kind::Date, "end", nullptr, 2, 2, 1, "生存期止" }, &StoryEvent::span,
            &EventFields::end),
        members({ Kind::Members, "members", "人物\n/组织", 3 }, &StoryEvent::members,
            &StoryEvent::memberCount, &EventFields::members),
        text({ Kind::Lines, "desc", "描述", 4, 1, 2 }, &StoryEvent::desc, &EventFields::desc),
    };
}

} // namespace

// The base class is constructed before the members, so the "members" list already exists when
// m_pMembers looks it up.
CDiaEvent::CDiaEvent(CStoryDiaBar& panel)
    : FormPage(panel, eventFields())
    , m_pMembers(field<QListWidget>("members"))
    , m_pSystem(new QRadioButton(QStringLiteral("系统"), this))
    , m_pCustom(new QRadioButton(QStringLiteral("自定义"), this))
{
    m_pSystem->setObjectName(QStringLiteral("system"));
    m_pCustom->setObjectName(QStringLiteral("custom"));
    m_pSystem->setEnabled(false);
    m_pCustom->setEnabled(false);
    // The group makes the two exclusive, so that showRest() need only check one and the other is
    // cleared.
    auto* kind = new QButtonGroup(this);
    kind->addButton(m_pSystem);
    kind->addButton(m_pCustom);

    QPushButton* pickPlace = button(QStringLiteral("选择地点"), "pickPlace");
    QPushButton* addPerson = button(QStringLiteral("新增人物"), "addPerson");
    QPushButton* addOrganisation = button(QStringLiteral("新增组织"), "addOrganisation");
    QPushButton* removeMember = button(QStringLiteral("删除人物/组织"), "removeMember");
    QPushButton* add = button(QStringLiteral("新增事件"), "add");
    QPushButton* remove = button(QStringLiteral("删除事件"), "remove");
    QPushButton* save = button(QStringLiteral("保存事件"), "save");
    connect(pickPlace, &QPushButton::clicked, this, &CDiaEvent::pickPlace);
    connect(addPerson, &QPushButton::clicked, this, &CDiaEvent::addPerson);
    connect(addOrganisation, &QPushButton::clicked, this, &CDiaEvent::addOrganisation);
    connect(removeMember, &QPushButton::clicked, this, &CDiaEvent::removeParticipant);
    connect(add, &QPushButton::clicked, this, &CDiaEvent::addEvent);
    connect(remove, &QPushButton::clicked, this, &CDiaEvent::removeEvent);
    connect(save, &QPushButton::clicked, this, &CDiaEvent::saveEvent);

    // The kind is only shown; it sits beside the name, so that the page fits into a low panel.
    auto* kinds = new QHBoxLayout;
    kinds->addWidget(fieldLabel("类型"));
    kinds->addWidget(m_pSystem);
    kinds->addWidget(m_pCustom);
    grid()->addLayout(kinds, 0, 2);
    grid()->addWidget(pickPlace, 1, 2);
    auto* memberButtons = new QVBoxLayout;
    memberButtons->setSpacing(2);
    memberButtons->addWidget(addPerson);
    memberButtons->addWidget(addOrganisation);
    memberButtons->addWidget(removeMember);
    memberButtons->addStretch();
    grid()->addLayout(memberButtons, 3, 2);
    layOutPage(5, 3, add, remove, save);
    m_pList->setAccessibleName(QStringLiteral("事件列表"));
}

const StoryEvent* CDiaEvent::recordNamed(const std::string& gbkName) const
{
    // The index is negative when no event has the name. The returned pointer refers to the story's
    // own array, not to a copy.
    const int index = m_panel.story().FindEventByName(gbkName);
    return index < 0 ? nullptr : &m_panel.data().events[index];
}

void CDiaEvent::showRest(const StoryEvent& event)
{
    (event.kind == kEventSystem ? m_pSystem : m_pCustom)->setChecked(true);
}

void CDiaEvent::pickPlace()
{
    QString name;
    int index = -1;
    // The picked index is checked against the current count before it is used. The name goes into
    // the field alone; the event keeps its old place until it is saved.
    if (pick(QStringLiteral("space"), name, index) && index >= 0
        && index < m_panel.data().spaceCount)
        GbkText::show(field<QLineEdit>("place"), m_panel.data().spaces[index].name.view());
}

void CDiaEvent::addPerson()
{
    addParticipant(QStringLiteral("role"));
}

void CDiaEvent::addOrganisation()
{
    addParticipant(QStringLiteral("group"));
}

// Adds one picked person or organisation to the selected event and saves at once. The checks run
// from the cheap and silent ones to the question for the user, and the list is not touched until
// all have passed.
void CDiaEvent::addParticipant(const QString& kind)
{
    QString name;
    int index = -1;
    if (!pick(kind, name, index))
        return;
    // A participant already in the list is left alone without a message.
    if (listHolds(m_pMembers, name))
        return;
    const QString selected = selectedText(m_pList);
    if (selected.isEmpty())
        return;
    const StoryData& story = m_panel.data();
    // The span compared below is the stored one of the selected event, not dates typed into the
    // fields and not yet saved.
    const int event = m_panel.story().FindEventByName(selectedGbk(m_pList));
    if (event < 0)
        return;
    const bool person = kind == QLatin1String("role");
    // The kind decides which count applies: with 3 persons and 5 organisations, index 4 is valid
    // for an organisation and refused for a person.
    if (index < 0 || index >= (person ? story.roleCount : story.groupCount))
        return;
    const SpanText& life = person ? story.roles[index].life : story.groups[index].life;
    // A full list is refused before the question about lives, which would be asked in vain.
    if (m_pMembers->count() >= kMaxMembers) {
        message(QString::fromUtf8(PageMessages::Text(PageMessage::EventTooManyMembers)));
        return;
    }
    if (!lifeOverlapsOrConfirmed(story.events[event].span, life))
        return;
    addStoredItem(m_pMembers, person ? story.roles[index].name : story.groups[index].name);
    // The save reads the whole form, so edits waiting in the other fields are stored along with
    // the new participant.
    saveEvent();
}

void CDiaEvent::removeParticipant()
{
    const int row = selectedRow(m_pMembers);
    if (row < 0) {
        message(QString::fromUtf8(PageMessages::Text(PageMessage::ParticipantRemoveNoSel)));
        return;
    }
    // The row must leave the list before the save, because the save takes the participants from
    // the form.
    removeRow(m_pMembers, row);
    saveEvent();
}

void CDiaEvent::addEvent()
{
    if (!encodable())
        return;
    EditorChecks checks(m_panel.data());
    // The check works on the story before the list changes, so a refused event leaves no row
    // behind.
    if (!accepted(checks, checks.AddEvent(readFields())))
        return;
    appendAndSelect(m_pList, field<QLineEdit>("name"));
    m_pMembers->clear();
    m_panel.storyChanged(StoryChange::added(StoryChange::Events), this);
}

void CDiaEvent::removeEvent()
{
    const int row = selectedRow(m_pList);
    const QString selected = selectedText(m_pList);
    // The user sees what the removal would affect and may still stop it; nothing has changed up to
    // here.
    if (!removalConfirmed(
            RemovalImpact::Event(m_panel.data(), GbkText::encode(selected).value_or(""))))
        return;
    EditorChecks checks(m_panel.data());
    if (!accepted(checks, checks.DeleteEvent(selectedGbk(m_pList))))
        return;
    // The row goes after the record, since the selected name in the list is what DeleteEvent is
    // given.
    removeRow(m_pList, row);
    m_panel.storyChanged(StoryChange::removed(StoryChange::Events), this);
}

void CDiaEvent::saveEvent()
{
    if (!encodable())
        return;
    // The list's name says which record to change, while the form holds the new values. The two
    // are passed apart, as the name field may have been edited.
    const std::string selected = selectedGbk(m_pList);
    EditorChecks checks(m_panel.data());
    if (!accepted(checks, checks.SaveEvent(selected, readFields())))
        return;
    m_panel.storyChanged(StoryChange::saved(StoryChange::Events), this);
}
