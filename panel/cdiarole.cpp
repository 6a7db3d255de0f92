/*
 * Edits the story's people. Most values pass through the table of fields, while lead, sex and camp
 * have widgets of their own that showRest fills and readRest reads back. Adding, removing and
 * saving let EditorChecks decide first, then adjust the list where needed and report to the panel
 * through storyChanged. The row in the list is used as the person's index in the story, so the
 * list may change only after the story's side was accepted.
 */
#include "panel/cdiarole.h"

#include "panel/core/editorchecks.h"
#include "panel/core/removalimpact.h"
#include "panel/core/storychange.h"
#include "panel/cstorydiabar.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>

namespace {

using Kind = FieldSpec::Kind;
using namespace PageFields;

// Row 1 (lead and sex) and row 4 (camp) hold the page's own buttons. Two short fields share a
// row, so that the page fits into a low panel.
std::vector<CDiaRole::Field> roleFields()
{
    // Grid rows 1 and 4 are left out here for the constructor to fill. In row 3 ability takes
    // column 1 and wealth columns 2 and 3; in row 5 the start of the life span takes columns 1 and
    // 2 and its end column 3. The birthday needs a function instead of a plain member, as the
    // stored stamp has to be parsed first.
    return {
        text({ Kind::Line, "name", "名字", 0, 1, 3 }, &StoryRole::name, &RoleFields::name),
        date<StoryRole, RoleFields>(
            { Kind::Date, "birthday", "生日", 2, 1, 2 },
            [](const StoryRole& role) { return SpanText::ParseStamp(role.birthday); },
            &RoleFields::birthday),
        number({ Kind::Line, "ability", "能力", 3, 1, 1, nullptr, false, "级" },
            &StoryRole::ability, &RoleFields::ability),
        number({ Kind::Line, "wealth", "财富", 3, 2, 2, nullptr, true, "万元" }, &StoryRole::wealth,
            &RoleFields::wealth),
        spanStart({ Kind::Date, "lifeStart", "生存期", 5, 1, 2, "生存期起" }, &StoryRole::life,
            &RoleFields::lifeStart),
        spanEnd({ Kind::Date, "lifeEnd", nullptr, 5, 3, 1, "生存期止" }, &StoryRole::life,
            &RoleFields::lifeEnd),
        text({ Kind::Lines, "desc", "描述", 6, 1, 3 }, &StoryRole::desc, &RoleFields::desc),
    };
}

QRadioButton* radio(const QString& caption, const char* name, QWidget* parent)
{
    auto* button = new QRadioButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

} // namespace

CDiaRole::CDiaRole(CStoryDiaBar& panel)
    : FormPage(panel, roleFields())
    , m_pLead(new QCheckBox(QStringLiteral("主角"), this))
    , m_pMale(radio(QStringLiteral("男"), "male", this))
    , m_pFemale(radio(QStringLiteral("女"), "female", this))
    , m_pFriend(radio(QStringLiteral("主角友"), "friend", this))
    , m_pEnemy(radio(QStringLiteral("主角敌"), "enemy", this))
    , m_pUnknown(radio(QStringLiteral("未知"), "unknown", this))
{
    m_pLead->setObjectName(QStringLiteral("lead"));
    // Shown but not editable: showRest sets it and readRest doesn't read it.
    m_pLead->setEnabled(false);
    // Sex and camp are independent groups; both start with nothing checked until a load.
    auto* sex = new QButtonGroup(this);
    // Radio buttons with the same parent exclude one another by default, so without separate
    // groups choosing a camp would clear the sex.
    sex->addButton(m_pMale);
    sex->addButton(m_pFemale);
    auto* camp = new QButtonGroup(this);
    camp->addButton(m_pFriend);
    camp->addButton(m_pEnemy);
    camp->addButton(m_pUnknown);

    QPushButton* add = button(QStringLiteral("新增人物"), "add");
    QPushButton* remove = button(QStringLiteral("删除人物"), "remove");
    QPushButton* save = button(QStringLiteral("保存人物"), "save");
    connect(add, &QPushButton::clicked, this, &CDiaRole::addRole);
    connect(remove, &QPushButton::clicked, this, &CDiaRole::removeRole);
    connect(save, &QPushButton::clicked, this, &CDiaRole::saveRole);

    grid()->addWidget(fieldLabel("主角", m_pLead), 1, 0);
    auto* leadAndSex = new QHBoxLayout;
    leadAndSex->addWidget(m_pLead);
    leadAndSex->addSpacing(8);
    leadAndSex->addWidget(fieldLabel("性别"));
    leadAndSex->addWidget(m_pMale);
    leadAndSex->addWidget(m_pFemale);
    leadAndSex->addStretch();
    grid()->addLayout(leadAndSex, 1, 1, 1, 3);
    grid()->addWidget(fieldLabel("阵营"), 4, 0);
    grid()->addWidget(m_pFriend, 4, 1);
    grid()->addWidget(m_pEnemy, 4, 2);
    grid()->addWidget(m_pUnknown, 4, 3);
    // Row 7 is left empty and given the stretch, between the description in row 6 and the row 8
    // passed on below.
    grid()->setRowStretch(7, 1);
    layOutPage(8, 4, add, remove, save);
    // The keyboard goes through the page row by row, the page's own buttons among the fields.
    const QList<QWidget*> order
        = { field<QWidget>("name"), m_pLead, m_pMale, m_pFemale, field<QWidget>("birthday"),
              field<QWidget>("ability"), field<QWidget>("wealth"), m_pFriend, m_pEnemy, m_pUnknown,
              field<QWidget>("lifeStart"), field<QWidget>("lifeEnd"), field<QWidget>("desc") };
    // Each call links one widget to the one before it, so the loop starts at 1: 13 widgets make 12
    // links. Tab skips the lead box as long as it is disabled.
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    // The caption alone doesn't tell a screen reader's user which question the button answers, so
    // the description adds it; the camp buttons below get the same.
    for (QWidget* sexButton : std::initializer_list<QWidget*> { m_pMale, m_pFemale })
        sexButton->setAccessibleDescription(QStringLiteral("性别"));
    for (QWidget* campButton : std::initializer_list<QWidget*> { m_pFriend, m_pEnemy, m_pUnknown })
        campButton->setAccessibleDescription(QStringLiteral("阵营"));
    m_pList->setAccessibleName(QStringLiteral("人物列表"));
}

// Returns null when the lookup gives a negative index, otherwise a pointer into the story's own
// array.
const StoryRole* CDiaRole::recordNamed(const std::string& gbkName) const
{
    const int index = m_panel.story().FindRoleByName(gbkName);
    return index < 0 ? nullptr : &m_panel.data().roles[index];
}

// Checking one button of a group unchecks the others, so nothing of the person shown before has to
// be cleared. Values outside the known ones still get a button: a sex other than kSexMale shows as
// female, a camp that is neither friend nor enemy as unknown.
void CDiaRole::showRest(const StoryRole& role)
{
    m_pLead->setChecked(role.lead == 1);
    (role.sex == kSexMale ? m_pMale : m_pFemale)->setChecked(true);
    QRadioButton* camp = role.camp == kCampFriend ? m_pFriend
        : role.camp == kCampEnemy                 ? m_pEnemy
                                                  : m_pUnknown;
    camp->setChecked(true);
}

// The counterpart of showRest for sex and camp. It falls back in the same way: with no button
// checked it gives kSexFemale and kCampUnknown.
void CDiaRole::readRest(RoleFields& fields) const
{
    fields.sex = m_pMale->isChecked() ? kSexMale : kSexFemale;
    fields.camp = m_pFriend->isChecked() ? kCampFriend
        : m_pEnemy->isChecked()          ? kCampEnemy
                                         : kCampUnknown;
}

// encodable() comes before the form is read, so text that fails it never reaches the checks. The
// list gets its new entry only once the person is accepted.
void CDiaRole::addRole()
{
    if (!encodable())
        return;
    EditorChecks checks(m_panel.data());
    if (!accepted(checks, checks.AddRole(readFields())))
        return;
    appendAndSelect(m_pList, field<QLineEdit>("name"));
    m_panel.storyChanged(StoryChange::added(StoryChange::People), this);
}

// The effects of the removal are worked out from the unchanged story and confirmed before
// DeleteRole runs. Only then does the row go, which moves the later rows up by one.
void CDiaRole::removeRole()
{
    const int row = selectedRow(m_pList);
    if (!removalConfirmed(RemovalImpact::Role(m_panel.data(), row)))
        return;
    EditorChecks checks(m_panel.data());
    if (!accepted(checks, checks.DeleteRole(row)))
        return;
    removeRow(m_pList, row);
    m_panel.storyChanged(StoryChange::removed(StoryChange::People), this);
}

void CDiaRole::saveRole()
{
    if (!encodable())
        return;
    EditorChecks checks(m_panel.data());
    // The selected row says which person is overwritten; the name in the form may be a new one and
    // so can't serve to find the record.
    if (!accepted(checks, checks.SaveRole(selectedRow(m_pList), readFields())))
        return;
    m_panel.storyChanged(StoryChange::saved(StoryChange::People), this);
}
