/*
 * Turns address box signals and command ids into calls on a browser view. Addresses, history picks
 * and the home page meet in goTo(), which finds a window through navigatingTarget(), loads the
 * address and may record it. Back, forward, refresh and stop go through act() and actingTarget(),
 * which never opens a window.
 */
#include "shell/navigator.h"

#include "commands/commandids.h"
#include "shell/addressbox.h"
#include "shell/cbrowserapp.h"
#include "shell/cbrowserview.h"
#include "shell/cchildframe.h"
#include "shell/cmainframe.h"
#include "shell/programfiles.h"
#include "shell/shellsettings.h"

#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QUrl>

Navigator::Navigator(CMainFrame& frame, CbrowserApp& app, AddressBox& addressBox)
    : QObject(&frame)
    , m_frame(frame)
    , m_app(app)
    , m_addressBox(addressBox)
{
    connect(&addressBox, &AddressBox::addressEntered, this, &Navigator::enterAddress);
    connect(&addressBox, &AddressBox::historyPicked, this, &Navigator::pickHistoryEntry);
}

CbrowserView* Navigator::actingTarget()
{
    QMdiSubWindow* active = m_frame.activeChild();
    m_frame.GetEventView();
    if (!active || active == m_frame.compositeChild())
        return nullptr;
    // Puts the child that was active back in front, in case GetEventView() changed that. A child
    // that is no browser window yields null.
    m_frame.mdiArea()->setActiveSubWindow(active);
    auto* browser = qobject_cast<CChildFrame*>(active);
    return browser ? browser->view() : nullptr;
}

CbrowserView* Navigator::navigatingTarget()
{
    QMdiSubWindow* active = m_frame.activeChild();
    m_frame.GetEventView();
    if (!active || active == m_frame.compositeChild()) {
        // Opening can fail, so callers have to expect null here as well.
        CChildFrame* opened = m_app.OpenBrowserWindow();
        return opened ? opened->view() : nullptr;
    }
    m_frame.mdiArea()->setActiveSubWindow(active);
    auto* browser = qobject_cast<CChildFrame*>(active);
    return browser ? browser->view() : nullptr;
}

void Navigator::goTo(const QString& address, bool addToHistory)
{
    m_addressBox.markSent();
    // The flag covers just the search, during which windows may be opened or activated.
    m_choosingTarget = true;
    CbrowserView* view = navigatingTarget();
    m_choosingTarget = false;
    // fromUserInput() completes what was typed, so an address without a scheme gets one. The
    // history below takes the text as given, even if no window was found.
    if (view)
        view->setUrl(QUrl::fromUserInput(address));
    if (addToHistory)
        m_addressBox.addToHistory(address);
}

void Navigator::enterAddress(const QString& typed)
{
    const QString text = typed.trimmed();
    if (text.isEmpty())
        return;
    goTo(text, true);
}

void Navigator::newWindowAndGo()
{
    // Read before the window opens, so that nothing the opening does to the box can alter the
    // address.
    const QString text = m_addressBox.currentText().trimmed();
    if (text.isEmpty())
        return;
    if (!m_app.OpenBrowserWindow())
        return;
    // goTo() looks for its target afresh and reaches the new window as the active child.
    goTo(text, true);
}

void Navigator::pickHistoryEntry(int index)
{
    // An index of -1, meaning no entry, is ignored.
    if (index < 0 || index >= m_addressBox.count())
        return;
    goTo(m_addressBox.itemText(index), true);
}

void Navigator::goHome()
{
    goTo(ShellSettings::homePage(), true);
}

void Navigator::showHelp()
{
    const QString path = ProgramFiles::path(QStringLiteral("help.txt"));
    // Goes around goTo(), so the help file's path is neither marked as sent nor put in the
    // history.
    if (CbrowserView* view = navigatingTarget())
        view->setUrl(QUrl::fromLocalFile(path));
}

bool Navigator::act(int id)
{
    if (id != ID_GO_BACK && id != ID_GO_FORWARD && id != ID_REFRESH && id != ID_STOP)
        return false;
    CbrowserView* view = actingTarget();
    // The command counts as handled even when there is no window for it.
    if (!view)
        return true;
    switch (id) {
    case ID_GO_BACK:
        view->back();
        break;
    case ID_GO_FORWARD:
        view->forward();
        break;
    case ID_REFRESH:
        view->reload();
        break;
    // Only ID_STOP is left here, after the check at the top.
    default:
        view->stop();
        break;
    }
    return true;
}
