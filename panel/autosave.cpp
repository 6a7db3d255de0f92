/*
 * Decides when the panel's text is saved. Typing sets the unsaved mark and starts a one-shot
 * timer; the timer, the editor's loss of focus and the program's deactivation all end in
 * autosave(), which calls the panel's saveChanges(). setUnsaved() keeps the flag and the star in
 * the titles in step.
 */
#include "panel/autosave.h"

#include "panel/core/writingsettings.h"
#include "panel/cstorydiabar.h"

#include <QApplication>
#include <QDockWidget>
#include <QPlainTextEdit>
#include <QTimer>

namespace {

const char* const kPanelTitle = "写作面板";

} // namespace

Autosave::Autosave(CStoryDiaBar& panel, QObject* parent)
    : QObject(parent)
    , m_panel(panel)
{
    m_pTimer = new QTimer(this);
    m_pTimer->setSingleShot(true);
    connect(m_pTimer, &QTimer::timeout, this, &Autosave::autosave);
    QPlainTextEdit* editor = panel.editor();
    connect(qApp, &QApplication::focusChanged, this, [this, editor](QWidget* old, QWidget* now) {
        if (old == editor && now != editor)
            autosave();
    });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s != Qt::ApplicationActive)
            autosave();
    });
}

void Autosave::noteTyped()
{
    setUnsaved(true);
    // Each call restarts the countdown: with 30 seconds, typing at 0 and at 20 saves at 50. Zero
    // or less starts no timer and leaves the other two triggers.
    const int seconds = WritingSettings::AutosaveSeconds();
    if (seconds > 0)
        m_pTimer->start(seconds * 1000);
}

void Autosave::noteSaved()
{
    setUnsaved(m_panel.textDirty());
}

void Autosave::reset()
{
    m_pTimer->stop();
    setUnsaved(false);
}

void Autosave::setUnsaved(bool unsaved)
{
    if (m_unsaved == unsaved)
        return;
    m_unsaved = unsaved;
    const QString title
        = QString::fromUtf8(kPanelTitle) + (unsaved ? QStringLiteral("*") : QString());
    m_panel.setWindowTitle(title);
    for (QWidget* widget = m_panel.parentWidget(); widget; widget = widget->parentWidget()) {
        if (auto* dock = qobject_cast<QDockWidget*>(widget)) {
            dock->setWindowTitle(title);
            break;
        }
    }
}

void Autosave::autosave()
{
    m_pTimer->stop();
    if (!m_unsaved && !m_panel.textDirty())
        return;
    // When saveChanges() returns false the mark stays, so the next trigger tries again.
    if (m_panel.saveChanges())
        setUnsaved(false);
}
