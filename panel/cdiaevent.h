#pragma once

#include "panel/editorpage.h"
#include "story/storymodel.h"

class QDateTimeEdit;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QRadioButton;

// The "事件" page: the story's custom events with place, span and participants.
class CDiaEvent : public EditorPage {
    Q_OBJECT

public:
    explicit CDiaEvent(CStoryDiaBar& panel);

    QListWidget* participantList() const { return m_pMembers; }

    void pickPlace();
    void addPerson();
    void addOrganisation();
    void removeParticipant();
    void addEvent();
    void removeEvent();
    void saveEvent();

protected:
    void loadSelected() override;

private:
    EventFields readFields() const;
    void addParticipant(const QString& kind);

    QLineEdit* m_pName;
    QLineEdit* m_pPlace;
    QDateTimeEdit* m_pStart;
    QDateTimeEdit* m_pEnd;
    QListWidget* m_pMembers;
    QRadioButton* m_pSystem;
    QRadioButton* m_pCustom;
    QPlainTextEdit* m_pDesc;
};
