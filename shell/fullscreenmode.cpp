/*
 * Switches the frame into full screen and back by saving, on the way in, what the way out needs:
 * the frame's rectangle, whether the child was maximized and whether new windows were suspended.
 * Both directions tell FrameSizing about the state, so that the border goes and returns, and end
 * by refreshing the commands. The button of the cancel window and the Escape shortcut both lead to
 * leave().
 */
#include "shell/fullscreenmode.h"

#include "shell/browsetoolbar.h"
#include "shell/cbrowserview.h"
#include "shell/ccancelfulldialog.h"
#include "shell/cmainframe.h"
#include "shell/framesizing.h"

#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScreen>
#include <QShortcut>

FullScreenMode::FullScreenMode(CMainFrame& frame, FrameSizing& sizing)
    : QObject(&frame)
    , m_frame(frame)
    , m_sizing(sizing)
    , m_pCancelWindow(new CCancelFullDialog(&frame))
    , m_pLeaveKey(new QShortcut(QKeySequence(Qt::Key_Escape), &frame))
{
    connect(m_pCancelWindow, &CCancelFullDialog::returnRequested, this, &FullScreenMode::leave);
    // Escape leaves full screen as the "返回" button does; it is left alone at other times.
    m_pLeaveKey->setEnabled(false);
    connect(m_pLeaveKey, &QShortcut::activated, this, &FullScreenMode::leave);
}

void FullScreenMode::toggle()
{
    if (m_on)
        leave();
    else
        enter();
}

void FullScreenMode::enter()
{
    // Without an active child there is nothing to show, and full screen is not entered.
    QMdiSubWindow* child = m_frame.activeChild();
    if (!child)
        return;
    m_frame.toolBar()->hide();
    // Read before showFullScreen(), which changes the geometry.
    m_savedRect = m_frame.geometry();
    m_childWasMaximized = child->isMaximized();
    m_frame.showFullScreen();
    // The child is taken out of its maximized state first, loses its caption, and is then
    // maximized anew to fill the area.
    child->showNormal();
    child->setWindowFlag(Qt::FramelessWindowHint, true);
    child->showMaximized();
    m_on = true;
    m_sizing.setFullScreen(true);
    m_pLeaveKey->setEnabled(true);
    const QScreen* display = m_frame.screen() ? m_frame.screen() : QApplication::primaryScreen();
    m_pCancelWindow->adjustSize();
    m_pCancelWindow->show();
    m_pCancelWindow->raise();
    if (display)
        m_pCancelWindow->move(display->geometry().topLeft());
    CbrowserView* view = m_frame.activeBrowserView();
    // A view that already refused new windows is left alone, and the flag stays false so that
    // leave() does not start allowing them.
    if (view && view->allowsNewWindows()) {
        m_popupsSuspended = true;
        view->setAllowNewWindows(false);
    }
    m_frame.updateCommands();
}

void FullScreenMode::leave()
{
    // Makes a second call harmless: the saved rectangle and flags are applied only when enter()
    // has set them.
    if (!m_on)
        return;
    m_frame.toolBar()->show();
    m_frame.showNormal();
    m_frame.setGeometry(m_savedRect);
    // The caption is given back to every child that lacks it, since the active child may be
    // another one by now.
    for (QMdiSubWindow* child : m_frame.mdiArea()->subWindowList()) {
        if (!(child->windowFlags() & Qt::FramelessWindowHint))
            continue;
        // Read before the flag is changed, because changing window flags can hide a widget; a
        // child that was hidden stays so.
        const bool hidden = child->isHidden();
        child->setWindowFlag(Qt::FramelessWindowHint, false);
        if (!hidden)
            child->show();
    }
    if (QMdiSubWindow* child = m_frame.activeChild()) {
        if (m_childWasMaximized)
            child->showMaximized();
        else
            child->showNormal();
    }
    m_on = false;
    m_sizing.setFullScreen(false);
    m_pLeaveKey->setEnabled(false);
    m_pCancelWindow->hide();
    if (m_popupsSuspended) {
        m_popupsSuspended = false;
        if (CbrowserView* view = m_frame.activeBrowserView())
            view->setAllowNewWindows(true);
    }
    m_frame.updateCommands();
}
