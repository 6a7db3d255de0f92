#include "panel/cdiaspace.h"

#include "panel/core/editorchecks.h"
#include "panel/core/removalimpact.h"
#include "panel/core/storychange.h"
#include "panel/cstorydiabar.h"
#include "panel/gbktext.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

CDiaSpace::CDiaSpace(CStoryDiaBar& panel)
    : EditorPage(panel)
    , m_pName(textField("name"))
    , m_pDesc(descriptionField())
{
    QPushButton* add = button(QStringLiteral("新增地名"), "add");
    QPushButton* remove = button(QStringLiteral("删除地名"), "remove");
    QPushButton* save = button(QStringLiteral("保存"), "save");
    connect(add, &QPushButton::clicked, this, &CDiaSpace::addSpace);
    connect(remove, &QPushButton::clicked, this, &CDiaSpace::removeSpace);
    connect(save, &QPushButton::clicked, this, &CDiaSpace::saveSpace);

    auto* fields = new QGridLayout;
    fields->addWidget(fieldLabel("地名", m_pName), 0, 0);
    fields->addWidget(m_pName, 0, 1);
    fields->addWidget(fieldLabel("描述", m_pDesc), 1, 0, Qt::AlignTop);
    fields->addWidget(m_pDesc, 1, 1);
    fields->setRowStretch(2, 1);
    layOutPage(fields, 3, 2, add, remove, save);
    m_pList->setAccessibleName(QStringLiteral("地名列表"));
}

void CDiaSpace::loadSelected()
{
    const QString selected = selectedText(m_pList);
    if (selected.isEmpty())
        return;
    const StoryData& story = m_panel.data();
    const int index = m_panel.story().FindSpaceByName(selectedGbk(m_pList));
    if (index < 0)
        return;
    GbkText::show(m_pName, story.spaces[index].name.view());
    GbkText::showLines(m_pDesc, story.spaces[index].desc.view());
}

void CDiaSpace::addSpace()
{
    if (!encodable())
        return;
    EditorChecks checks(m_panel.data());
    if (!accepted(checks, checks.AddSpace(gbk(m_pName), gbkLines(m_pDesc))))
        return;
    m_pList->addItem(m_pName->text());
    m_panel.storyChanged(StoryChange::added(StoryChange::Places), this);
}

void CDiaSpace::removeSpace()
{
    const int row = selectedRow(m_pList);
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
    EditorChecks checks(m_panel.data());
    if (!accepted(checks, checks.SaveSpace(selectedRow(m_pList), gbk(m_pName), gbkLines(m_pDesc))))
        return;
    m_panel.storyChanged(StoryChange::saved(StoryChange::Places), this);
}
