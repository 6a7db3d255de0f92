#pragma once

#include "panel/core/storynotes.h"

#include <QPushButton>

class CStoryDiaBar;
class EditorPage;

// The button beside an editor page's own buttons that opens the selected record's whole card
// (any length) in a dialog; saving the card puts its first characters that fit into the
// record's description field of the block.
class CardButton : public QPushButton {
    Q_OBJECT

public:
    // Adds the button to the page, next to its "save" button.
    static CardButton* attach(EditorPage* page, CStoryDiaBar& panel, StoryNotes::Kind kind);

    // The whole card of the selected record (the description when it has no card), edited in
    // the dialog and stored on OK.
    void openCard();

private:
    CardButton(EditorPage* page, CStoryDiaBar& panel, StoryNotes::Kind kind);

    EditorPage* m_pPage;
    CStoryDiaBar& m_panel;
    StoryNotes::Kind m_kind;
};
