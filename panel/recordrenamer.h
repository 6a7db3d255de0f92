#pragma once

#include <string>

#include <QObject>

class CStoryDiaBar;
class WritingTools;

// Renames the record selected on a page (place, person, organisation, event) from its list's
// context menu, then offers to rename it through the chapter texts.
class RecordRenamer : public QObject {
    Q_OBJECT

public:
    RecordRenamer(CStoryDiaBar& panel, WritingTools& tools);

    // tab: CStoryDiaBar::TabSpace to TabEvent. Asks for the new name; false when nothing
    // changed.
    bool renameSelected(int tab);

private:
    // Moves the record's card (kind: the page, 0 place to 3 event) to its new name.
    void moveCard(int kind, const std::string& from, const std::string& to);

    CStoryDiaBar& m_panel;
    WritingTools& m_tools;
};
