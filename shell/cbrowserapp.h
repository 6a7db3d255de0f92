#pragma once

#include "commands/commandhandler.h"

#include <QObject>
#include <QPointer>

#include <chrono>
#include <functional>
#include <memory>

class CChildFrame;
class CMainFrame;
class CbrowserView;
class UpdateCheck;

// The application object: brings the framework up before anything else, creates the main frame
// and the browser windows, starts the update check, and stops the framework at exit.
class CbrowserApp : public QObject, public CommandHandler {
    Q_OBJECT

public:
    struct Options {
        bool startFramework = true;
        bool startUpdateCheck = true;
        // Negative: "/config/update/delay" (8 s unless set).
        std::chrono::milliseconds updateCheckDelay { -1 };
        // Called right after the main frame is created, before the browser windows open.
        std::function<void(CMainFrame&)> frameCreated;
    };

    CbrowserApp();
    ~CbrowserApp() override;

    static CbrowserApp* instance();

    // False when the program cannot start.
    bool InitInstance(const Options& options);
    // Closes the windows (without opening new ones), stops the update check, then the framework.
    int ExitInstance();

    // A new browser window, made the active child; null while the program shuts down.
    CChildFrame* OpenBrowserWindow();
    // The composite view, created on first use (CMainFrame::GetEventView).
    QWidget* GetEventView();

    CMainFrame* mainFrame() const;
    // The first browser window's view, hidden for the whole run; null until start-up stored it.
    CbrowserView* hiddenView() const;
    bool isShuttingDown() const { return m_shuttingDown; }
    // True when the update check was still connecting at exit and was left running: the process
    // must then end without running its static destructors under it.
    bool leftUpdateCheckRunning() const { return m_updateCheckLeftRunning; }

    bool onCommand(int id) override;
    bool onUpdateCommand(int id, bool& enabled, bool& checked) override;

private:
    void openLocalFile();
    void showAbout();
    void startUpdateCheck(std::chrono::milliseconds delay);

    std::unique_ptr<CMainFrame> m_pFrame;
    QPointer<CbrowserView> m_pHiddenView;
    std::unique_ptr<UpdateCheck> m_pUpdateCheck;
    bool m_frameworkStarted = false;
    bool m_shuttingDown = false;
    bool m_updateCheckLeftRunning = false;
};
