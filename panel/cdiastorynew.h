#pragma once

#include "story/newstorybuilder.h"

#include <QDialog>
#include <QString>

class QDateTimeEdit;
class QLineEdit;
class QRadioButton;
class PanelPrompts;

// The new-story dialog: work name, first place, time span, protagonist, parts and chapters,
// chapter numbering. Its answers feed the story's new-story builder.
class CDiaStoryNew : public QDialog {
    Q_OBJECT

public:
    explicit CDiaStoryNew(PanelPrompts& prompts, QWidget* parent = nullptr);

    // The answers as the builder takes them (GBK texts); meaningful after OK.
    NewStoryAnswers answers() const;

    QLineEdit* workEdit() const { return m_pWork; }
    QLineEdit* placeEdit() const { return m_pPlace; }
    QLineEdit* leadEdit() const { return m_pLead; }
    QLineEdit* partsEdit() const { return m_pParts; }
    QLineEdit* chaptersEdit() const { return m_pChapters; }
    QDateTimeEdit* startEdit() const { return m_pStart; }
    QDateTimeEdit* endEdit() const { return m_pEnd; }
    QRadioButton* femaleButton() const { return m_pFemale; }
    QRadioButton* absoluteButton() const { return m_pAbsolute; }

    void accept() override;

private:
    PanelPrompts& m_prompts;
    QLineEdit* m_pWork;
    QLineEdit* m_pPlace;
    QDateTimeEdit* m_pStart;
    QDateTimeEdit* m_pEnd;
    QLineEdit* m_pLead;
    QRadioButton* m_pMale;
    QRadioButton* m_pFemale;
    QLineEdit* m_pParts;
    QLineEdit* m_pChapters;
    QRadioButton* m_pRelative;
    QRadioButton* m_pAbsolute;
};
