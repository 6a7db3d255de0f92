/*
 * Declares the organisation page, whose public methods are the slots behind its buttons.
 */
#pragma once

#include "panel/formpage.h"
#include "story/storymodel.h"

class QListWidget;

// The "组织" page: the story's organisations with headquarters and members.
class CDiaGroup : public FormPage<StoryGroup, GroupFields> {
    Q_OBJECT

public:
    explicit CDiaGroup(CStoryDiaBar& panel);

    void pickHeadquarters();
    void addMember();
    void removeMember();
    void addGroup();
    void removeGroup();
    void saveGroup();

protected:
    const StoryGroup* recordNamed(const std::string& gbkName) const override;

private:
    // The form's own "members" widget, looked up once in the constructor.
    QListWidget* m_pMembers;
};
