/*
 * Edits the story's organisations through a form built from a table of fields. Adding, removing
 * and saving follow one order: EditorChecks has to accept the edit, then the list widget is
 * brought into line where needed, and last the panel is told through storyChanged. Changes to the
 * members alter only the page's member list and then go through saveGroup. Rows of the
 * organisation list serve as indexes into the story's groups, so both must stay in the same order.
 */
#include "panel/cdiagroup.h"

#include "panel/core/editorchecks.h"
#include "panel/core/removalimpact.h"
#include "panel/core/storychange.h"
#include "panel/cstorydiabar.h"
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

namespace {

using Kind = FieldSpec::Kind;
using namespace PageFields;

// Column 2 holds the buttons that pick the headquarters and the members.
std::vector<CDiaGroup::Field> groupFields()
{
    // The numbers are grid row, column and column span: the name lies in row 0 from column 1 over
    // 2 columns. The end of the life span has no caption of its own because it shares row 2 with
    // the start, and both are bound to the one member StoryGroup::life.
    return {
        text({ Kind::Line, "name", "名字", 0, 1, 2 }, &StoryGroup::name, &GroupFields::name),
        text({ Kind::Line, "hq", "地点\n(总部)", 1 }, &StoryGroup::hq, &GroupFields::hq),
        spanStart({ Kind::Date, "lifeStart", "生存期", 2, 1, 1, "生存期起" }, &StoryGroup::life,
            &GroupFields::lifeStart),
        spanEnd({ Kind::Date, "lifeEnd", nullptr, 2, 2, 1, "生存期止" }, &StoryGroup::life,
            &GroupFields::lifeEnd),
        members({ Kind::Members, "members", "人物", 3 }, &StoryGroup::members,
            &StoryGroup::memberCount, &GroupFields::members),
        text({ Kind::Lines, "desc", "描述", 4, 1, 2 }, &StoryGroup::desc, &GroupFields::desc),
    };
}

} // namespace

CDiaGroup::CDiaGroup(CStoryDiaBar& panel)
    : FormPage(panel, groupFields())
    , m_pMembers(field<QListWidget>("members"))
{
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

    grid()->addWidget(pickHq, 1, 2);
    auto* memberButtons = new QVBoxLayout;
    memberButtons->setSpacing(2);
    memberButtons->addWidget(addMember);
    memberButtons->addWidget(removeMember);
    memberButtons->addStretch();
    grid()->addLayout(memberButtons, 3, 2);
    // The fields and buttons placed so far take rows 0 to 4 and columns 0 to 2, hence 5 and 3.
    layOutPage(5, 3, add, remove, save);
    m_pList->setAccessibleName(QStringLiteral("组织列表"));
}

// A negative index means that no group has the name and becomes null. Otherwise the pointer leads
// into the story's own array, not to a copy.
const StoryGroup* CDiaGroup::recordNamed(const std::string& gbkName) const
{
    const int index = m_panel.story().FindGroupByName(gbkName);
    return index < 0 ? nullptr : &m_panel.data().groups[index];
}

// Fills the field from the stored name at the picked index, not from the text the dialog returned.
// A cancelled or empty pick leaves the field as it was, and the story changes only when the group
// is saved.
void CDiaGroup::pickHeadquarters()
{
    QString name;
    int index = -1;
    if (pick(QStringLiteral("space"), name, index) && index >= 0
        && index < m_panel.data().spaceCount)
        GbkText::show(field<QLineEdit>("hq"), m_panel.data().spaces[index].name.view());
}

void CDiaGroup::addMember()
{
    QString name;
    int index = -1;
    if (!pick(QStringLiteral("role"), name, index))
        return;
    // A person already in the list ends the action without a message.
    if (listHolds(m_pMembers, name))
        return;
    const int group = selectedRow(m_pList);
    const StoryData& story = m_panel.data();
    // Both indexes are used on the story's arrays below, so a missing selection or pick (negative)
    // and anything past the counts must stop here.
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
    // saveGroup reads the members from the page, so the new item has to be in the list before this
    // call.
    saveGroup();
}

// Takes the person out of the page's list and then saves the whole form, so unsaved edits in the
// other fields are stored along with the removal.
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
    appendAndSelect(m_pList, field<QLineEdit>("name"));
    m_pMembers->clear();
    m_panel.storyChanged(StoryChange::added(StoryChange::Organisations), this);
}

// The confirmation comes before the deletion, as it describes what the removal would affect in the
// story as it still stands. The list row goes last, so that a refused or declined removal leaves
// list and story matching.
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
