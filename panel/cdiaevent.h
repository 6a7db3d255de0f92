/*
 * Declares the event page: the form base handles the fields that events share with other records,
 * and this class adds participants, the place picker and the kind display.
 */
#pragma once

#include "panel/formpage.h"
#include "story/storymodel.h"

class QListWidget;
class QRadioButton;

// The "事件" page: the story's custom events with place, span and participants.
class CDiaEvent : public FormPage<StoryEvent, EventFields> {
    Q_OBJECT

public:
    explicit CDiaEvent(CStoryDiaBar& panel);

    void pickPlace();
    void addPerson();
    void addOrganisation();
    void removeParticipant();
    void addEvent();
    void removeEvent();
    void saveEvent();

protected:
    // Null when the story has no event of this name.
    const StoryEvent* recordNamed(const std::string& gbkName) const override;
    void showRest(const StoryEvent& event) override;

private:
    // kind is "role" for a person; any other value is treated as an organisation.
    void addParticipant(const QString& kind);

    QListWidget* m_pMembers;
    QRadioButton* m_pSystem;
    QRadioButton* m_pCustom;
};
