#pragma once

#include <QObject>

#include <vector>

#include "panel/wordcheckdialog.h"

class CStoryDiaBar;
class QMenu;

// The word check in the window: the open chapter or the whole book against the user's word
// list ($VELMORA_HOME/words.txt), the hits listed in a window of their own (a click opens the
// chapter there) and marked in the editor until its text changes.
class PublishActions : public QObject {
    Q_OBJECT

public:
    explicit PublishActions(CStoryDiaBar& panel);

    void addToMenu(QMenu* menu);
    // Checks the selected chapter, or the whole book; the number of hits, -1 when no check ran
    // (no list, no chapter, a text that cannot be read: the user is told).
    int checkChapter();
    int checkStory();
    WordCheckDialog* hitsWindow() const { return m_pHits; }
    // Opens the chapter of the listed hit there, with the chapter's hits marked.
    void openHit(int row);

private:
    int check(int part, int chapter, const QString& scope);
    void markHits(int part, int chapter);

    CStoryDiaBar& m_panel;
    WordCheckDialog* m_pHits = nullptr;
    std::vector<WordCheckDialog::Row> m_rows;
    QMetaObject::Connection m_clearMarks;
};
