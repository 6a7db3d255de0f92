#pragma once

#include <QObject>
#include <QString>

class AddressBox;
class CbrowserApp;
class CbrowserView;
class CMainFrame;

// The browser commands of the main frame: which browser window a command acts on, and sending it
// to an address (typed, picked from the history, home, help) or back, forward, refresh and stop.
class Navigator : public QObject {
    Q_OBJECT

public:
    Navigator(CMainFrame& frame, CbrowserApp& app, AddressBox& addressBox);

    // Acting commands (back, favourites): the active browser window, activated again; nothing
    // over the composite view. Navigating commands (an address, home, help): the active browser
    // window, or a new one over the composite view or when there is none. Asking for the
    // composite view may create it, so the active child is taken first.
    CbrowserView* actingTarget();
    CbrowserView* navigatingTarget();

    // While a command looks for its window, the address box keeps what it is sending.
    bool isChoosingTarget() const { return m_choosingTarget; }

    void goTo(const QString& address, bool addToHistory);
    // Enter in the address box: the trimmed text, when there is any.
    void enterAddress(const QString& typed);
    // "开新窗口并导航": a new window goes to the address box's text.
    void newWindowAndGo();
    void pickHistoryEntry(int index);
    void goHome();
    void showHelp();

    // Back, forward, refresh and stop; false for any other command.
    bool act(int id);

private:
    CMainFrame& m_frame;
    CbrowserApp& m_app;
    AddressBox& m_addressBox;
    bool m_choosingTarget = false;
};
