#include "panel/cdiaevent.h"

#include "panel/core/editorchecks.h"
#include "panel/core/removalimpact.h"
#include "panel/core/storychange.h"
#include "panel/cstorydiabar.h"
#include "panel/datefield.h"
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

CDiaEvent::CDiaEvent(CStoryDiaBar& panel)
    : EditorPage(panel)
    , m_pName(textField("name"))
    , m_pPlace(textField("place"))
    , m_pStart(DateField::create(this))
    , m_pEnd(DateField::create(this))
    , m_pMembers(membersField())
    , m_pSystem(new QRadioButton(QStringLiteral("系统"), this))
    , m_pCustom(new QRadioButton(QStringLiteral("自定义"), this))
    , m_pDesc(descriptionField())
{
    m_pStart->setObjectName(QStringLiteral("start"));
    m_pEnd->setObjectName(QStringLiteral("end"));
    m_pSystem->setObjectName(QStringLiteral("system"));
    m_pCustom->setObjectName(QStringLiteral("custom"));
    m_pSystem->setEnabled(false);
    m_pCustom->setEnabled(false);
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

    const auto label
        = [this](const char* text, QWidget* field = nullptr) { return fieldLabel(text, field); };
    auto* fields = new QGridLayout;
    int row = 0;
    fields->addWidget(label("名字", m_pName), row, 0);
    fields->addWidget(m_pName, row++, 1, 1, 2);
    fields->addWidget(label("地点", m_pPlace), row, 0);
    fields->addWidget(m_pPlace, row, 1);
    fields->addWidget(pickPlace, row++, 2);
    fields->addWidget(label("生存期", m_pStart), row, 0);
    fields->addWidget(m_pStart, row, 1);
    fields->addWidget(m_pEnd, row++, 2);
    auto* memberButtons = new QVBoxLayout;
    memberButtons->addWidget(addPerson);
    memberButtons->addWidget(addOrganisation);
    memberButtons->addWidget(removeMember);
    memberButtons->addStretch();
    fields->addWidget(label("人物\n/组织", m_pMembers), row, 0, Qt::AlignTop);
    fields->addWidget(m_pMembers, row, 1);
    fields->addLayout(memberButtons, row++, 2);
    fields->addWidget(label("类型"), row, 0);
    auto* kinds = new QHBoxLayout;
    kinds->addWidget(m_pSystem);
    kinds->addWidget(m_pCustom);
    kinds->addStretch();
    fields->addLayout(kinds, row++, 1, 1, 2);
    fields->addWidget(label("描述", m_pDesc), row, 0, Qt::AlignTop);
    fields->addWidget(m_pDesc, row++, 1, 1, 2);
    layOutPage(fields, row, 3, add, remove, save);
    m_pStart->setAccessibleName(QStringLiteral("生存期起"));
    m_pEnd->setAccessibleName(QStringLiteral("生存期止"));
    m_pList->setAccessibleName(QStringLiteral("事件列表"));
}

EventFields CDiaEvent::readFields() const
{
    EventFields fields;
    fields.name = gbk(m_pName);
    fields.place = gbk(m_pPlace);
    fields.start = DateField::read(m_pStart);
    fields.end = DateField::read(m_pEnd);
    fields.members = gbkItems(m_pMembers);
    fields.desc = gbkLines(m_pDesc);
    return fields;
}

void CDiaEvent::loadSelected()
{
    const QString selected = selectedText(m_pList);
    if (selected.isEmpty())
        return;
    const int index = m_panel.story().FindEventByName(selectedGbk(m_pList));
    if (index < 0)
        return;
    const StoryEvent& event = m_panel.data().events[index];
    GbkText::show(m_pName, event.name.view());
    GbkText::show(m_pPlace, event.place.view());
    DateField::show(m_pStart, event.span.Start());
    DateField::show(m_pEnd, event.span.End());
    GbkText::showLines(m_pDesc, event.desc.view());
    showMembers(m_pMembers, event.members, event.memberCount);
    (event.kind == kEventSystem ? m_pSystem : m_pCustom)->setChecked(true);
}

void CDiaEvent::pickPlace()
{
    QString name;
    int index = -1;
    if (pick(QStringLiteral("space"), name, index) && index >= 0
        && index < m_panel.data().spaceCount)
        GbkText::show(m_pPlace, m_panel.data().spaces[index].name.view());
}

void CDiaEvent::addPerson()
{
    addParticipant(QStringLiteral("role"));
}

void CDiaEvent::addOrganisation()
{
    addParticipant(QStringLiteral("group"));
}

void CDiaEvent::addParticipant(const QString& kind)
{
    QString name;
    int index = -1;
    if (!pick(kind, name, index))
        return;
    if (listHolds(m_pMembers, name))
        return;
    const QString selected = selectedText(m_pList);
    if (selected.isEmpty())
        return;
    const StoryData& story = m_panel.data();
    const int event = m_panel.story().FindEventByName(selectedGbk(m_pList));
    if (event < 0)
        return;
    const bool person = kind == QLatin1String("role");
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
    saveEvent();
}

void CDiaEvent::removeParticipant()
{
    const int row = selectedRow(m_pMembers);
    if (row < 0) {
        message(QString::fromUtf8(PageMessages::Text(PageMessage::ParticipantRemoveNoSel)));
        return;
    }
    removeRow(m_pMembers, row);
    saveEvent();
}

void CDiaEvent::addEvent()
{
    if (!encodable())
        return;
    EditorChecks checks(m_panel.data());
    if (!accepted(checks, checks.AddEvent(readFields())))
        return;
    appendAndSelect(m_pList, m_pName);
    m_pMembers->clear();
    m_panel.storyChanged(StoryChange::added(StoryChange::Events), this);
}

void CDiaEvent::removeEvent()
{
    const int row = selectedRow(m_pList);
    const QString selected = selectedText(m_pList);
    if (!removalConfirmed(
            RemovalImpact::Event(m_panel.data(), GbkText::encode(selected).value_or(""))))
        return;
    EditorChecks checks(m_panel.data());
    if (!accepted(checks, checks.DeleteEvent(selectedGbk(m_pList))))
        return;
    removeRow(m_pList, row);
    m_panel.storyChanged(StoryChange::removed(StoryChange::Events), this);
}

void CDiaEvent::saveEvent()
{
    if (!encodable())
        return;
    const std::string selected = selectedGbk(m_pList);
    EditorChecks checks(m_panel.data());
    if (!accepted(checks, checks.SaveEvent(selected, readFields())))
        return;
    m_panel.storyChanged(StoryChange::saved(StoryChange::Events), this);
}
