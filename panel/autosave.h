#pragma once

#include <QObject>

class CStoryDiaBar;
class QTimer;

// Saves what was typed a while after the typing (the setting of seconds), when the editor
// loses the focus and when the program goes to the background; marks the panel's title with
// "*" while something typed is not saved.
class Autosave : public QObject {
    Q_OBJECT

public:
    // parent: the writing tools, which go before the panel's widgets.
    Autosave(CStoryDiaBar& panel, QObject* parent);

    QTimer* timer() const { return m_pTimer; }
    bool unsaved() const { return m_unsaved; }

    // Saves what changed when there is something.
    void autosave();
    // The user typed: the save follows after the set time.
    void noteTyped();
    // A save reached the file; what was typed while it ran is still to come.
    void noteSaved();
    // Another story is open: nothing of it is unsaved.
    void reset();

private:
    void setUnsaved(bool unsaved);

    CStoryDiaBar& m_panel;
    QTimer* m_pTimer = nullptr;
    bool m_unsaved = false;
};
