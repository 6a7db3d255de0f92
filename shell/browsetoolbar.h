#pragma once

#include <QHash>
#include <QWidget>

#include <functional>

class AddressBox;
class CTitleStatic;
class QAction;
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

    CTitleStatic* titleText() const { return m_pTitle; }
    AddressBox* addressBox() const { return m_pAddress; }
    QToolButton* panelButton() const { return m_pWritingPanelButton; }
    // The button of a command id (toolbar and window buttons), or null.
    QToolButton* button(int id) const;

    void setMaximizeShowsRestore(bool restore);
    bool maximizeShowsRestore() const { return m_showsRestore; }

    // The "写作面板" button shows only where there is room for six more buttons after the last one.
    void updatePanelButton();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QToolButton* addCommandButton(int id, const std::function<QAction*(int)>& actionFor);
    void addSeparator();

    QHBoxLayout* m_pLayout;
    CTitleStatic* m_pTitle;
    AddressBox* m_pAddress;
    QToolButton* m_pWritingPanelButton;
    QHash<int, QToolButton*> m_buttons;
    bool m_showsRestore = false;
};
