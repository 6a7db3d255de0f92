#pragma once

#include <QLabel>

class CStoryDiaBar;
class OutlineMarks;

// The synopsis of the chapter in the editor, shown beside its text (hidden when it has none).
class SynopsisPane : public QLabel {
    Q_OBJECT

public:
    // Puts the pane into the editor's layout, before the text.
    static SynopsisPane* attach(CStoryDiaBar& panel, OutlineMarks& marks);

    void update();

private:
    SynopsisPane(CStoryDiaBar& panel, OutlineMarks& marks, QWidget* parent);

    CStoryDiaBar& m_panel;
    OutlineMarks& m_marks;
};
