#include "panel/cdiarole.h"

#include "panel/core/editorchecks.h"
#include "panel/core/removalimpact.h"
#include "panel/core/storychange.h"
#include "panel/cstorydiabar.h"
#include "panel/datefield.h"
#include "panel/gbktext.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QDateTimeEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace {

QRadioButton* radio(const QString& caption, const char* name, QWidget* parent)
{
    auto* button = new QRadioButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    return button;
}

QDateTimeEdit* dateField(const char* name, QWidget* parent)
{
    QDateTimeEdit* edit = DateField::create(parent);
    edit->setObjectName(QString::fromLatin1(name));
    return edit;
}

} // namespace

CDiaRole::CDiaRole(CStoryDiaBar& panel)
    : EditorPage(panel)
    , m_pName(textField("name"))
    , m_pLead(new QCheckBox(QStringLiteral("主角"), this))
    , m_pMale(radio(QStringLiteral("男"), "male", this))
    , m_pFemale(radio(QStringLiteral("女"), "female", this))
    , m_pBirthday(dateField("birthday", this))
    , m_pAbility(textField("ability"))
    , m_pWealth(textField("wealth"))
    , m_pFriend(radio(QStringLiteral("主角友"), "friend", this))
    , m_pEnemy(radio(QStringLiteral("主角敌"), "enemy", this))
    , m_pUnknown(radio(QStringLiteral("未知"), "unknown", this))
    , m_pLifeStart(dateField("lifeStart", this))
    , m_pLifeEnd(dateField("lifeEnd", this))
    , m_pDesc(descriptionField())
{
    m_pLead->setObjectName(QStringLiteral("lead"));
    m_pLead->setEnabled(false);
    // Sex and camp are independent groups; both start with nothing checked until a load.
    auto* sex = new QButtonGroup(this);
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

    auto* fields = new QGridLayout;
    int row = 0;
    const auto label
        = [this](const char* text, QWidget* field = nullptr) { return fieldLabel(text, field); };
    fields->addWidget(label("名字", m_pName), row, 0);
    fields->addWidget(m_pName, row++, 1, 1, 3);
    fields->addWidget(label("主角", m_pLead), row, 0);
    fields->addWidget(m_pLead, row++, 1);
    fields->addWidget(label("性别"), row, 0);
    fields->addWidget(m_pMale, row, 1);
    fields->addWidget(m_pFemale, row++, 2);
    fields->addWidget(label("生日", m_pBirthday), row, 0);
    fields->addWidget(m_pBirthday, row++, 1, 1, 2);
    fields->addWidget(label("能力", m_pAbility), row, 0);
    fields->addWidget(m_pAbility, row, 1, 1, 2);
    fields->addWidget(label("级"), row++, 3);
    fields->addWidget(label("财富", m_pWealth), row, 0);
    fields->addWidget(m_pWealth, row, 1, 1, 2);
    fields->addWidget(label("万元"), row++, 3);
    fields->addWidget(label("阵营"), row, 0);
    fields->addWidget(m_pFriend, row, 1);
    fields->addWidget(m_pEnemy, row, 2);
    fields->addWidget(m_pUnknown, row++, 3);
    fields->addWidget(label("生存期", m_pLifeStart), row, 0);
    fields->addWidget(m_pLifeStart, row, 1, 1, 2);
    fields->addWidget(m_pLifeEnd, row++, 3);
    fields->addWidget(label("描述", m_pDesc), row, 0, Qt::AlignTop);
    fields->addWidget(m_pDesc, row++, 1, 1, 3);
    fields->setRowStretch(row++, 1);
    layOutPage(fields, row, 4, add, remove, save);
    m_pLifeStart->setAccessibleName(QStringLiteral("生存期起"));
    m_pLifeEnd->setAccessibleName(QStringLiteral("生存期止"));
    for (QWidget* sexButton : std::initializer_list<QWidget*> { m_pMale, m_pFemale })
        sexButton->setAccessibleDescription(QStringLiteral("性别"));
    for (QWidget* campButton : std::initializer_list<QWidget*> { m_pFriend, m_pEnemy, m_pUnknown })
        campButton->setAccessibleDescription(QStringLiteral("阵营"));
    m_pList->setAccessibleName(QStringLiteral("人物列表"));
}

RoleFields CDiaRole::readFields() const
{
    RoleFields fields;
    fields.name = gbk(m_pName);
    fields.sex = m_pMale->isChecked() ? kSexMale : kSexFemale;
    fields.birthday = DateField::read(m_pBirthday);
    fields.ability = EditorChecks::ParseNumberText(gbk(m_pAbility));
    fields.wealth = EditorChecks::ParseNumberText(gbk(m_pWealth));
    fields.camp = m_pFriend->isChecked() ? kCampFriend
        : m_pEnemy->isChecked()          ? kCampEnemy
                                         : kCampUnknown;
    fields.lifeStart = DateField::read(m_pLifeStart);
    fields.lifeEnd = DateField::read(m_pLifeEnd);
    fields.desc = gbkLines(m_pDesc);
    return fields;
}

void CDiaRole::loadSelected()
{
    const QString selected = selectedText(m_pList);
    if (selected.isEmpty())
        return;
    const int index = m_panel.story().FindRoleByName(selectedGbk(m_pList));
    if (index < 0)
        return;
    const StoryRole& role = m_panel.data().roles[index];
    GbkText::show(m_pName, role.name.view());
    m_pLead->setChecked(role.lead == 1);
    DateField::show(m_pBirthday, SpanText::ParseStamp(role.birthday));
    m_pAbility->setText(QString::number(role.ability));
    m_pWealth->setText(QString::number(role.wealth));
    DateField::show(m_pLifeStart, role.life.Start());
    DateField::show(m_pLifeEnd, role.life.End());
    GbkText::showLines(m_pDesc, role.desc.view());
    (role.sex == kSexMale ? m_pMale : m_pFemale)->setChecked(true);
    QRadioButton* camp = role.camp == kCampFriend ? m_pFriend
        : role.camp == kCampEnemy                 ? m_pEnemy
                                                  : m_pUnknown;
    camp->setChecked(true);
}

void CDiaRole::addRole()
{
    if (!encodable())
        return;
    EditorChecks checks(m_panel.data());
    if (!accepted(checks, checks.AddRole(readFields())))
        return;
    appendAndSelect(m_pList, m_pName);
    m_panel.storyChanged(StoryChange::added(StoryChange::People), this);
}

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
    if (!accepted(checks, checks.SaveRole(selectedRow(m_pList), readFields())))
        return;
    m_panel.storyChanged(StoryChange::saved(StoryChange::People), this);
}
