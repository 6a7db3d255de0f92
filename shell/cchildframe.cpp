/*
 * Wraps one browser view in an MDI child window and keeps the caption in step with the page.
 */
#include "shell/cchildframe.h"

#include "shell/cbrowserview.h"

CChildFrame::CChildFrame(QWidget* parent)
    : QMdiSubWindow(parent)
{
    setAttribute(Qt::WA_DeleteOnClose);
    auto* browser = new CbrowserView(this);
    setWidget(browser);
    setWindowTitle(QStringLiteral("browser"));
    connect(browser, &QWebEngineView::titleChanged, this, [this](const QString& title) {
        // An empty title is ignored, so the last caption stays.
        if (!title.isEmpty())
            setWindowTitle(title);
    });
    resize(640, 480);
}

CbrowserView* CChildFrame::view() const
{
    return qobject_cast<CbrowserView*>(widget());
}
