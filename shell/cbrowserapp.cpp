/*
 * Starts and ends the program's shell: it creates the main frame, opens a hidden and a visible
 * browser window, and may start a delayed update check. Shutdown runs once, either by ExitInstance
 * or by the destructor, and from then on no new window is opened. The rest handles three
 * application commands, and any other id is reported as not handled.
 */
#include "shell/cbrowserapp.h"

#include "commands/apptitle.h"
#include "commands/commandids.h"
#include "framework/tovask.h"
#include "shell/caboutdlg.h"
#include "shell/cbrowserview.h"
#include "shell/cchildframe.h"
#include "shell/cmainframe.h"
#include "shell/shellsettings.h"
#include "shell/updatecheck.h"

#include <QCoreApplication>
#include <QFileDialog>
#include <QMdiArea>
#include <QMessageBox>
#include <QUrl>

namespace {

// Set by the constructor and cleared by the destructor only if it still points to that object, so
// destroying an older instance leaves a newer one registered.
CbrowserApp* runningApp = nullptr;

} // namespace

CbrowserApp::CbrowserApp()
{
    runningApp = this;
}

CbrowserApp::~CbrowserApp()
{
    if (!m_shuttingDown)
        ExitInstance();
    if (runningApp == this)
        runningApp = nullptr;
}

CbrowserApp* CbrowserApp::instance()
{
    return runningApp;
}

// False means that one of the two browser windows could not be opened; the update check is then
// not started.
bool CbrowserApp::InitInstance(const Options& options)
{
    if (options.startFramework) {
        // Its result is not looked at: the program runs without a working framework as well.
        MyFrameworkHolder::Instance().Init();
        m_frameworkStarted = true;
    }
    QCoreApplication::setOrganizationName(QStringLiteral("velmora"));

    m_pFrame = std::make_unique<CMainFrame>(*this);
    // Called before the frame is shown, so the caller can prepare it while it is still invisible.
    if (options.frameCreated)
        options.frameCreated(*m_pFrame);
    m_pFrame->show();

    // The first browser window stays hidden for the whole run.
    CChildFrame* first = OpenBrowserWindow();
    if (!first)
        return false;
    m_pHiddenView = first->view();
    first->hide();

    // The second window is the first one the user sees.
    if (!OpenBrowserWindow())
        return false;

    // A negative delay means "take the one from the settings"; 0 is a valid delay and is used as
    // given.
    if (options.startUpdateCheck)
        startUpdateCheck(options.updateCheckDelay.count() >= 0
                ? options.updateCheckDelay
                : std::chrono::milliseconds(ShellSettings::updateCheckDelayMs()));
    return true;
}

// A second call returns at once, so calling it before the destructor runs does no harm.
int CbrowserApp::ExitInstance()
{
    if (m_shuttingDown)
        return 0;
    // Set before anything is torn down, so OpenBrowserWindow refuses requests that arrive while
    // the frame is being destroyed.
    m_shuttingDown = true;
    // Closing ends the program at once: a check still waiting for its server (up to 16 s) is left
    // to end with the process. One that is only waiting for its start ends here.
    if (m_pUpdateCheck && !m_pUpdateCheck->stop(std::chrono::milliseconds(50)))
        m_updateCheckLeftRunning = true;
    // The frame and its windows go before the framework is shut down, the reverse of the order in
    // InitInstance.
    m_pFrame.reset();
    if (m_frameworkStarted) {
        MyFrameworkHolder::Instance().Fini();
        m_frameworkStarted = false;
    }
    return 0;
}

// Null during shutdown or without a frame, so callers must test the result. The window joins the
// frame before its view gets the initial update.
CChildFrame* CbrowserApp::OpenBrowserWindow()
{
    if (m_shuttingDown || !m_pFrame)
        return nullptr;
    auto* child = new CChildFrame;
    m_pFrame->addChild(child);
    child->view()->OnInitialUpdate();
    return child;
}

QWidget* CbrowserApp::GetEventView()
{
    return m_pFrame ? m_pFrame->GetEventView() : nullptr;
}

CMainFrame* CbrowserApp::mainFrame() const
{
    return m_pFrame.get();
}

CbrowserView* CbrowserApp::hiddenView() const
{
    return m_pHiddenView;
}

// False tells the caller that the command is not one of these and may be offered elsewhere.
bool CbrowserApp::onCommand(int id)
{
    switch (id) {
    case ID_FILE_NEW:
        OpenBrowserWindow();
        return true;
    case ID_FILE_OPEN:
        openLocalFile();
        return true;
    case ID_APP_ABOUT:
        showAbout();
        return true;
    default:
        return false;
    }
}

// The ids must match the cases in onCommand: one added only there would not be reported as enabled
// here.
bool CbrowserApp::onUpdateCommand(int id, bool& enabled, bool& checked)
{
    if (id != ID_FILE_NEW && id != ID_FILE_OPEN && id != ID_APP_ABOUT)
        return false;
    enabled = true;
    checked = false;
    return true;
}

void CbrowserApp::openLocalFile()
{
    const QString path = QFileDialog::getOpenFileName(m_pFrame.get(), QStringLiteral("打开"),
        QString(), QStringLiteral("网页和文本 (*.htm *.html *.txt);;所有文件 (*)"));
    // The path is empty when the user cancels, and no window is opened then.
    if (path.isEmpty())
        return;
    CChildFrame* child = OpenBrowserWindow();
    if (child)
        child->view()->setUrl(QUrl::fromLocalFile(path));
}

void CbrowserApp::showAbout()
{
    CAboutDlg dialog(m_pFrame.get());
    dialog.exec();
}

void CbrowserApp::startUpdateCheck(std::chrono::milliseconds delay)
{
    const QString host = ShellSettings::vendorHost();
    const int port = ShellSettings::vendorPort();
    m_pUpdateCheck = std::make_unique<UpdateCheck>(host.toStdString(), port);
    CMainFrame* owner = m_pFrame.get();
    // Host and port are captured by value because the callback runs after this function has
    // returned. Any result other than Outdated passes without a message.
    m_pUpdateCheck->start(delay, [owner, host, port](UpdateCheck::Result result) {
        if (result != UpdateCheck::Result::Outdated)
            return;
        // The answer arrives on the check's thread; the message belongs to the GUI thread.
        QMetaObject::invokeMethod(
            owner,
            [owner, host, port] {
                QMessageBox::information(
                    owner, appTitle(), UpdateCheck::outdatedMessage(host, port), QMessageBox::Ok);
            },
            Qt::QueuedConnection);
    });
}
