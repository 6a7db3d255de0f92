#pragma once

#include <QObject>

#include <memory>

class CMainFrame;
class FavouriteList;
class FrameCommands;
class QMenu;

// The frame's favourites: the "打开收藏夹" pop-up rebuilt from "scj.txt" each time it opens, and
// the commands that open, add and edit favourites. Favourite item i runs command
// ID_FAVOURITE_FIRST + i through the frame's routing.
class FavouritesMenu : public QObject {
    Q_OBJECT

public:
    FavouritesMenu(CMainFrame& frame, FrameCommands& commands);
    ~FavouritesMenu() override;

    // Reads the file again and rebuilds the pop-up.
    void fill();
    // Whether favourite number id - ID_FAVOURITE_FIRST exists and may be opened: a "javascript:"
    // or "data:" entry never is.
    bool canOpen(int id) const;
    // Opens favourite number id - ID_FAVOURITE_FIRST in the window browser commands act on.
    void open(int id);
    // Asks for a name and adds the current page (or replaces the entry of its address).
    void add();
    // Opens the file in the system's editor, creating it when it is missing.
    void edit();

    QMenu* menu() const;
    const FavouriteList& list() const { return *m_pList; }

private:
    CMainFrame& m_frame;
    FrameCommands& m_commands;
    std::unique_ptr<FavouriteList> m_pList;
};
