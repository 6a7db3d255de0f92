#pragma once

#include "panel/editorpage.h"
#include "story/storymodel.h"

class QDateTimeEdit;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;

// The "组织" page: the story's organisations with headquarters and members.
class CDiaGroup : public EditorPage {
    Q_OBJECT

public:
    explicit CDiaGroup(CStoryDiaBar& panel);

    QListWidget* memberList() const { return m_pMembers; }

    void pickHeadquarters();
    void addMember();
    void removeMember();
    void addGroup();
    void removeGroup();
    void saveGroup();

protected:
    void loadSelected() override;

private:
    GroupFields readFields() const;

    QLineEdit* m_pName;
    QLineEdit* m_pHq;
    QDateTimeEdit* m_pLifeStart;
    QDateTimeEdit* m_pLifeEnd;
    QListWidget* m_pMembers;
    QPlainTextEdit* m_pDesc;
};
