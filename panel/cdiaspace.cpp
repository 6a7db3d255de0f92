/*
 * Edits the story's places, each with a name and a description. It is the plainest of the form
 * pages: the table of fields covers the whole record, so no values have to be shown or read
 * separately. Edits go to EditorChecks first, then to the list, and last to the panel as a change
 * of places.
 */
#include "panel/cdiaspace.h"

#include "panel/core/editorchecks.h"
#include "panel/core/removalimpact.h"
#include "panel/core/storychange.h"
#include "panel/cstorydiabar.h"

#include <QGridLayout>
#include <QListWidget>
#include <QPushButton>

namespace {

using Kind = FieldSpec::Kind;
using namespace PageFields;

std::vector<CDiaSpace::Field> spaceFields()
{
    return {
        text({ Kind::Line, "name", "地名", 0 }, &StorySpace::name, &SpaceFields::name),
        text({ Kind::Lines, "desc", "描述", 1 }, &StorySpace::desc, &SpaceFields::desc),
    };
}

} // namespace

CDiaSpace::CDiaSpace(CStoryDiaBar& panel)
    : FormPage(panel, spaceFields())
{
    QPushButton* add = button(QStringLiteral("新增地名"), "add");
    QPushButton* remove = button(QStringLiteral("删除地名"), "remove");
    QPushButton* save = button(QStringLiteral("保存"), "save");
    connect(add, &QPushButton::clicked, this, &CDiaSpace::addSpace);
    connect(remove, &QPushButton::clicked, this, &CDiaSpace::removeSpace);
    connect(save, &QPushButton::clicked, this, &CDiaSpace::saveSpace);
    // The fields fill rows 0 and 1; the empty row 2 gets the stretch.
    grid()->setRowStretch(2, 1);
    layOutPage(3, 2, add, remove, save);
    m_pList->setAccessibleName(QStringLiteral("地名列表"));
}

// Turns a negative lookup result into null; otherwise the pointer leads into the story's array of
// places.
const StorySpace* CDiaSpace::recordNamed(const std::string& gbkName) const
{
    const int index = m_panel.story().FindSpaceByName(gbkName);
    return index < 0 ? nullptr : &m_panel.data().spaces[index];
}

void CDiaSpace::addSpace()
{
    if (!encodable())
        return;
    const SpaceFields fields = readFields();
    EditorChecks checks(m_panel.data());
    if (!accepted(checks, checks.AddSpace(fields.name, fields.desc)))
        return;
    // Appended only after acceptance, at the end, since a row's number is used as the place's
    // index when removing and saving.
    m_pList->addItem(field<QLineEdit>("name")->text());
    m_panel.storyChanged(StoryChange::added(StoryChange::Places), this);
}

void CDiaSpace::removeSpace()
{
    const int row = selectedRow(m_pList);
    // Asked before anything is deleted, so declining leaves both story and list untouched.
    if (!removalConfirmed(RemovalImpact::Space(m_panel.data(), row)))
        return;
    EditorChecks checks(m_panel.data());
    if (!accepted(checks, checks.DeleteSpace(row)))
        return;
    removeRow(m_pList, row);
    m_panel.storyChanged(StoryChange::removed(StoryChange::Places), this);
}

void CDiaSpace::saveSpace()
{
    if (!encodable())
        return;
    const SpaceFields fields = readFields();
    EditorChecks checks(m_panel.data());
    // The selected row picks the place to overwrite, which lets the name itself be changed.
    if (!accepted(checks, checks.SaveSpace(selectedRow(m_pList), fields.name, fields.desc)))
        return;
    m_panel.storyChanged(StoryChange::saved(StoryChange::Places), this);
}
