#pragma once

#include <QHash>
#include <QWidget>

#include <functional>

class CTitleStatic;
class QAction;
class QComboBox;
class QHBoxLayout;
class QToolButton;

// The main frame's toolbar, which is also its title bar: the title that drags the window, the
// main menu button, the browser buttons, the address box, the "写作面板" button and, always at the
// right end, the minimize, maximize/restore and close buttons. Every button runs a command action.
class BrowseToolBar : public QWidget {
    Q_OBJECT

public:
    // actionFor gives the action of a command id.
    BrowseToolBar(const std::function<QAction*(int)>& actionFor, QWidget* parent = nullptr);

    CTitleStatic* titleText() const { return title; }
    QComboBox* addressBox() const { return address; }
    QToolButton* panelButton() const { return writingPanelButton; }
    // The button of a command id (toolbar and window buttons), or null.
    QToolButton* button(int id) const;

    void setMaximizeShowsRestore(bool restore);
    bool maximizeShowsRestore() const { return showsRestore; }

    // The "写作面板" button shows only where there is room for six more buttons after the last one.
    void updatePanelButton();

signals:
    // Enter in the address box: once per key press, with the text as it stands.
    void addressEntered(const QString& text);
    // An entry was chosen from the address box's drop-down list (by mouse or keyboard). Focus
    // leaving the box with text that matches an entry is no choice.
    void historyPicked(int index);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QToolButton* addCommandButton(int id, const std::function<QAction*(int)>& actionFor);
    void addSeparator();

    QHBoxLayout* layout;
    CTitleStatic* title;
    QComboBox* address;
    QToolButton* writingPanelButton;
    QHash<int, QToolButton*> buttons;
    bool showsRestore = false;
    // The drop-down list was just clicked or confirmed; the box's activated signal follows.
    bool listChoice = false;
};
