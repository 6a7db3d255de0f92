/*
 * Declares the page for people, which adds its own buttons for lead, sex and camp to the form's
 * fields.
 */
#pragma once

#include "panel/formpage.h"
#include "story/storymodel.h"

class QCheckBox;
class QRadioButton;

// The "人物" page: the story's people.
class CDiaRole : public FormPage<StoryRole, RoleFields> {
    Q_OBJECT

public:
    explicit CDiaRole(CStoryDiaBar& panel);

    void addRole();
    void removeRole();
    void saveRole();

protected:
    const StoryRole* recordNamed(const std::string& gbkName) const override;
    // These two carry what the field table leaves out: sex and camp in both directions, lead for
    // showing only.
    void showRest(const StoryRole& role) override;
    void readRest(RoleFields& fields) const override;

private:
    QCheckBox* m_pLead;
    QRadioButton* m_pMale;
    QRadioButton* m_pFemale;
    QRadioButton* m_pFriend;
    QRadioButton* m_pEnemy;
    QRadioButton* m_pUnknown;
};
