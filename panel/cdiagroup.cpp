#include "panel/cdiagroup.h"

#include "panel/core/editorchecks.h"
#include "panel/core/removalimpact.h"
#include "panel/core/storychange.h"
#include "panel/cstorydiabar.h"
#include "panel/datefield.h"
#include "panel/gbktext.h"

#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

CDiaGroup::CDiaGroup(CStoryDiaBar& panel)
    : EditorPage(panel)
    , m_pName(textField("name"))
    , m_pHq(textField("hq"))
    , m_pLifeStart(DateField::create(this))
    , m_pLifeEnd(DateField::create(this))
    , m_pMembers(membersField())
    , m_pDesc(descriptionField())
{
    m_pLifeStart->setObjectName(QStringLiteral("lifeStart"));
    m_pLifeEnd->setObjectName(QStringLiteral("lifeEnd"));

    QPushButton* pickHq = button(QStringLiteral("选择地点"), "pickHq");
    QPushButton* addMember = button(QStringLiteral("新增人物"), "addMember");
    QPushButton* removeMember = button(QStringLiteral("删除人物"), "removeMember");
    QPushButton* add = button(QStringLiteral("增加组织"), "add");
    QPushButton* remove = button(QStringLiteral("删除组织"), "remove");
    QPushButton* save = button(QStringLiteral("保存组织"), "save");
    connect(pickHq, &QPushButton::clicked, this, &CDiaGroup::pickHeadquarters);
    connect(addMember, &QPushButton::clicked, this, &CDiaGroup::addMember);
    connect(removeMember, &QPushButton::clicked, this, &CDiaGroup::removeMember);
    connect(add, &QPushButton::clicked, this, &CDiaGroup::addGroup);
    connect(remove, &QPushButton::clicked, this, &CDiaGroup::removeGroup);
    connect(save, &QPushButton::clicked, this, &CDiaGroup::saveGroup);

    const auto label
        = [this](const char* text, QWidget* field = nullptr) { return fieldLabel(text, field); };
    auto* fields = new QGridLayout;
    int row = 0;
    fields->addWidget(label("名字", m_pName), row, 0);
    fields->addWidget(m_pName, row++, 1, 1, 2);
    fields->addWidget(label("地点\n(总部)", m_pHq), row, 0);
    fields->addWidget(m_pHq, row, 1);
    fields->addWidget(pickHq, row++, 2);
    fields->addWidget(label("生存期", m_pLifeStart), row, 0);
    fields->addWidget(m_pLifeStart, row, 1);
    fields->addWidget(m_pLifeEnd, row++, 2);
    auto* memberButtons = new QVBoxLayout;
    memberButtons->addWidget(addMember);
    memberButtons->addWidget(removeMember);
    memberButtons->addStretch();
    fields->addWidget(label("人物", m_pMembers), row, 0, Qt::AlignTop);
    fields->addWidget(m_pMembers, row, 1);
    fields->addLayout(memberButtons, row++, 2);
    fields->addWidget(label("描述", m_pDesc), row, 0, Qt::AlignTop);
    fields->addWidget(m_pDesc, row++, 1, 1, 2);
    layOutPage(fields, row, 3, add, remove, save);
    m_pLifeStart->setAccessibleName(QStringLiteral("生存期起"));
    m_pLifeEnd->setAccessibleName(QStringLiteral("生存期止"));
    m_pList->setAccessibleName(QStringLiteral("组织列表"));
}

GroupFields CDiaGroup::readFields() const
{
    GroupFields fields;
    fields.name = gbk(m_pName);
    fields.hq = gbk(m_pHq);
    fields.lifeStart = DateField::read(m_pLifeStart);
    fields.lifeEnd = DateField::read(m_pLifeEnd);
    fields.members = gbkItems(m_pMembers);
    fields.desc = gbkLines(m_pDesc);
    return fields;
}

void CDiaGroup::loadSelected()
{
    const QString selected = selectedText(m_pList);
    if (selected.isEmpty())
        return;
    const int index = m_panel.story().FindGroupByName(selectedGbk(m_pList));
    if (index < 0)
        return;
    const StoryGroup& group = m_panel.data().groups[index];
    GbkText::show(m_pName, group.name.view());
    GbkText::show(m_pHq, group.hq.view());
    DateField::show(m_pLifeStart, group.life.Start());
    DateField::show(m_pLifeEnd, group.life.End());
    GbkText::showLines(m_pDesc, group.desc.view());
    showMembers(m_pMembers, group.members, group.memberCount);
}

void CDiaGroup::pickHeadquarters()
{
    QString name;
    int index = -1;
    if (pick(QStringLiteral("space"), name, index) && index >= 0
        && index < m_panel.data().spaceCount)
        GbkText::show(m_pHq, m_panel.data().spaces[index].name.view());
}

void CDiaGroup::addMember()
{
    QString name;
    int index = -1;
    if (!pick(QStringLiteral("role"), name, index))
        return;
    if (listHolds(m_pMembers, name))
        return;
    const int group = selectedRow(m_pList);
    const StoryData& story = m_panel.data();
    if (group < 0 || group >= story.groupCount || index < 0 || index >= story.roleCount)
        return;
    // A full list is refused before the question about lives, which would be asked in vain.
    if (m_pMembers->count() >= kMaxMembers) {
        message(QString::fromUtf8(PageMessages::Text(PageMessage::GroupTooManyMembers)));
        return;
    }
    if (!lifeOverlapsOrConfirmed(story.groups[group].life, story.roles[index].life))
        return;
    addStoredItem(m_pMembers, story.roles[index].name);
    saveGroup();
}

void CDiaGroup::removeMember()
{
    const int row = selectedRow(m_pMembers);
    if (row < 0) {
        message(QString::fromUtf8(PageMessages::Text(PageMessage::MemberRemoveNoSel)));
        return;
    }
    removeRow(m_pMembers, row);
    saveGroup();
}

void CDiaGroup::addGroup()
{
    if (!encodable())
        return;
    EditorChecks checks(m_panel.data());
    if (!accepted(checks, checks.AddGroup(readFields())))
        return;
    appendAndSelect(m_pList, m_pName);
    m_pMembers->clear();
    m_panel.storyChanged(StoryChange::added(StoryChange::Organisations), this);
}

void CDiaGroup::removeGroup()
{
    const int row = selectedRow(m_pList);
    if (!removalConfirmed(RemovalImpact::Group(m_panel.data(), row)))
        return;
    EditorChecks checks(m_panel.data());
    if (!accepted(checks, checks.DeleteGroup(row)))
        return;
    removeRow(m_pList, row);
    m_panel.storyChanged(StoryChange::removed(StoryChange::Organisations), this);
}

void CDiaGroup::saveGroup()
{
    if (!encodable())
        return;
    EditorChecks checks(m_panel.data());
    if (!accepted(checks, checks.SaveGroup(selectedRow(m_pList), readFields())))
        return;
    m_panel.storyChanged(StoryChange::saved(StoryChange::Organisations), this);
}
