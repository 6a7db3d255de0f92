#pragma once

#include "panel/editorpage.h"
#include "story/storymodel.h"

class QCheckBox;
class QDateTimeEdit;
class QLineEdit;
class QPlainTextEdit;
class QRadioButton;

// The "人物" page: the story's people.
class CDiaRole : public EditorPage {
    Q_OBJECT

public:
    explicit CDiaRole(CStoryDiaBar& panel);

    void addRole();
    void removeRole();
    void saveRole();

protected:
    void loadSelected() override;

private:
    RoleFields readFields() const;

    QLineEdit* m_pName;
    QCheckBox* m_pLead;
    QRadioButton* m_pMale;
    QRadioButton* m_pFemale;
    QDateTimeEdit* m_pBirthday;
    QLineEdit* m_pAbility;
    QLineEdit* m_pWealth;
    QRadioButton* m_pFriend;
    QRadioButton* m_pEnemy;
    QRadioButton* m_pUnknown;
    QDateTimeEdit* m_pLifeStart;
    QDateTimeEdit* m_pLifeEnd;
    QPlainTextEdit* m_pDesc;
};
