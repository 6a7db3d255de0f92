#pragma once

#include "commands/commandhandler.h"
#include "shell/cbrowserapp.h"
#include "shell/cmainframe.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTemporaryDir>
#include <QWebEngineUrlRequestInterceptor>
#include <QWidget>

#include <functional>

class CbrowserView;
class QMdiSubWindow;
class TestHttpServer;

constexpr int loadTimeout = 20000;

// Keeps every page on this machine.
class LocalOnly : public QWebEngineUrlRequestInterceptor {
public:
    void interceptRequest(QWebEngineUrlRequestInfo& info) override;
};

// A writing panel that claims the commands a test names and counts the close notices.
class FakePanel : public QWidget, public CommandHandler {
public:
    QSet<int> claimed;
    QList<int> commands;
    int closing = 0;
    // Runs while the panel saves before the program closes.
    std::function<void()> whileClosing;

    bool onCommand(int id) override;
    bool onUpdateCommand(int id, bool& enabled, bool& checked) override;
    void aboutToClose() override
    {
        ++closing;
        if (whileClosing)
            whileClosing();
    }
};

// Runs act on the next modal window that shows up (a dialog or a message box).
void whenModal(std::function<void(QWidget*)> act);

// A page that is one big target: a click anywhere runs the script onClick. Its title ends in
// " ready" once it has been drawn, so that a click reaches it.
QByteArray clickablePage(const QByteArray& title, const QByteArray& onClick);
// Clicks into a page made by clickablePage once it is ready, as the user would: pages may open
// windows and start downloads only in answer to a click or key.
bool clickInto(CbrowserView* view);

// The running program for the shell's GUI tests: a user folder of its own with a "config.txt"
// whose start page and vendor server are pages that the fixture serves on 127.0.0.1, the
// application with a fake writing panel and composite view, and the helpers the tests share.
// Each test program starts it once; ctest runs every case in a program of its own.
class ShellFixture {
public:
    struct Options {
        bool updateCheck = false;
        // "/config/browser/start"; empty: the fixture's own page "/start.html".
        QString startPage;
        // Waits until the frame is zoomed and the start page is shown in a maximized window.
        bool settle = true;
        // Wires a writing side of its own into the new frame instead of the fake panel and
        // composite view (panel then stays null).
        std::function<void(CMainFrame&)> writingSide;
    };

    ShellFixture();
    ~ShellFixture();

    // False (with the reason already reported by QtTest) when the program did not start.
    bool start(const Options& options);
    bool start() { return start(Options()); }
    void stop();

    CbrowserView* activeView() const { return frame->activeBrowserView(); }
    QList<CbrowserView*> visibleViews() const;
    // Loads url in view and waits until it has finished there.
    bool load(CbrowserView* view, const QString& url);
    CbrowserView* openFreshWindow();
    // The composite view's window, shown (and made active) the first time.
    QMdiSubWindow* compositeChild();
    // Closes a child and waits until another one has become the active child.
    bool closeChild(QMdiSubWindow* child);

    QTemporaryDir home;
    TestHttpServer* server = nullptr;
    CbrowserApp* app = nullptr;
    CMainFrame* frame = nullptr;
    FakePanel* panel = nullptr;
    QPointer<QWidget> composite;

private:
    QString previousFolder;
    LocalOnly localOnly;
};

// What every shell test class shares: the fixture and short names for its parts, so that the
// cases read as they act.
class ShellTest : public QObject {
protected:
    bool startProgram(const ShellFixture::Options& options = ShellFixture::Options());
    // Ends the program and checks that closing every window on the way out opened no new one.
    void stopProgram();

    CbrowserView* activeView() const { return fx.activeView(); }
    bool load(CbrowserView* view, const QString& url) { return fx.load(view, url); }
    CbrowserView* openFreshWindow() { return fx.openFreshWindow(); }
    QMdiSubWindow* compositeChild() { return fx.compositeChild(); }
    bool closeChild(QMdiSubWindow* child) { return fx.closeChild(child); }
    QList<CbrowserView*> visibleViews() const { return fx.visibleViews(); }

    ShellFixture fx;
    QTemporaryDir& home = fx.home;
    TestHttpServer* server = nullptr;
    CbrowserApp* app = nullptr;
    CMainFrame* frame = nullptr;
    FakePanel* panel = nullptr;
};
