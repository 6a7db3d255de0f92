/*
 * Lays out the main window's bar from left to right and ties each button to the action that
 * actionFor returns for its command id. Buttons are kept by id in one table, through which later
 * code finds them to change the maximize button or to measure the free room. The panel button
 * starts hidden, and each resize decides anew whether it fits.
 */
#include "shell/browsetoolbar.h"

#include "commands/apptitle.h"
#include "commands/commandids.h"
#include "shell/addressbox.h"
#include "shell/ctitlestatic.h"

#include <QAction>
#include <QFrame>
#include <QHBoxLayout>
#include <QResizeEvent>
#include <QStyle>
#include <QToolButton>

#include <algorithm>

namespace {

constexpr int titleWidth = 90;
// The address box's largest width, and the width that updatePanelButton reckons with even while
// the box is narrower.
constexpr int addressWidth = 298;
constexpr int addressMinimumWidth = 120;

// Sized in pixels, not points, to match the buttons, whose sizes are fixed in pixels too.
QFont toolbarFont()
{
    QFont font;
    font.setPixelSize(14);
    font.setWeight(QFont::Normal);
    return font;
}

} // namespace

// Widgets appear in the order in which they are added. actionFor must return an action for the
// three window buttons, because addCommandButton reads their tooltip. The call at the end needs
// the maximize button to be in the table already.
BrowseToolBar::BrowseToolBar(const std::function<QAction*(int)>& actionFor, QWidget* parent)
    : QWidget(parent)
    , m_pLayout(new QHBoxLayout(this))
    , m_pTitle(new CTitleStatic(appTitle(), this))
    , m_pAddress(new AddressBox(this))
    , m_pWritingPanelButton(new QToolButton(this))
{
    setObjectName(QStringLiteral("toolBar"));
    setAutoFillBackground(true);
    m_pLayout->setContentsMargins(2, 2, 2, 2);
    m_pLayout->setSpacing(1);

    m_pTitle->setObjectName(QStringLiteral("titleText"));
    // Set before the width is measured, since the metrics follow the font. A title 100 pixels wide
    // gets 112; one of 60 would need 72 and so gets the minimum of 90.
    m_pTitle->setFont(toolbarFont());
    // Wide enough for the whole title in the font at hand.
    m_pTitle->setFixedWidth(
        std::max(titleWidth, m_pTitle->fontMetrics().horizontalAdvance(m_pTitle->text()) + 12));
    m_pLayout->addWidget(m_pTitle);

    addCommandButton(ID_MAIN_MENU, actionFor);
    addSeparator();
    addCommandButton(ID_GO_BACK, actionFor);
    addCommandButton(ID_GO_FORWARD, actionFor);
    addSeparator();

    m_pAddress->setFont(toolbarFont());
    m_pAddress->setMinimumWidth(addressMinimumWidth);
    m_pAddress->setMaximumWidth(addressWidth);
    m_pAddress->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    m_pLayout->addWidget(m_pAddress, 1);

    addCommandButton(ID_NEW_WINDOW_NAVIGATE, actionFor);
    addCommandButton(ID_REFRESH, actionFor);
    addCommandButton(ID_STOP, actionFor);
    addSeparator();
    addCommandButton(ID_HOME_PAGE, actionFor);
    addCommandButton(ID_OPEN_FAVOURITES, actionFor);
    addSeparator();
    addCommandButton(ID_ADD_FAVOURITE, actionFor);
    addSeparator();
    addCommandButton(ID_WINDOW_CASCADE, actionFor);
    addCommandButton(ID_FULL_SCREEN, actionFor);
    addCommandButton(ID_CLOSE_PAGE, actionFor);
    addCommandButton(ID_HELP_DOCUMENT, actionFor);

    // Built here and not by addCommandButton because it shows text and is 72 pixels wide, not a
    // 26-pixel square. It is still put in the table, so button() finds it.
    m_pWritingPanelButton->setObjectName(QStringLiteral("writingPanelButton"));
    m_pWritingPanelButton->setDefaultAction(actionFor(ID_SHOW_WRITING_PANEL));
    m_pWritingPanelButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_pWritingPanelButton->setAutoRaise(true);
    m_pWritingPanelButton->setFont(toolbarFont());
    m_pWritingPanelButton->setFixedWidth(72);
    m_pWritingPanelButton->hide();
    m_buttons.insert(ID_SHOW_WRITING_PANEL, m_pWritingPanelButton);
    m_pLayout->addSpacing(3);
    m_pLayout->addWidget(m_pWritingPanelButton);

    // The address box takes the room first, up to its full width; the rest goes here.
    m_pLayout->addStretch(0);
    addCommandButton(ID_WINDOW_MINIMIZE_BUTTON, actionFor);
    addCommandButton(ID_WINDOW_MAXIMIZE_BUTTON, actionFor);
    addCommandButton(ID_WINDOW_CLOSE_BUTTON, actionFor);
    setMaximizeShowsRestore(false);
}

QToolButton* BrowseToolBar::addCommandButton(int id, const std::function<QAction*(int)>& actionFor)
{
    auto* tool = new QToolButton(this);
    tool->setObjectName(QStringLiteral("button%1").arg(id));
    tool->setDefaultAction(actionFor(id));
    tool->setAutoRaise(true);
    tool->setIconSize(QSize(16, 16));
    tool->setFixedSize(26, 26);
    // The window buttons show glyphs ("X", "口", "_"); a screen reader says what they do.
    if (id == ID_WINDOW_CLOSE_BUTTON || id == ID_WINDOW_MAXIMIZE_BUTTON
        || id == ID_WINDOW_MINIMIZE_BUTTON)
        tool->setAccessibleName(tool->defaultAction()->toolTip());
    m_pLayout->addWidget(tool);
    m_buttons.insert(id, tool);
    return tool;
}

void BrowseToolBar::addSeparator()
{
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setFixedWidth(6);
    m_pLayout->addWidget(line);
}

QToolButton* BrowseToolBar::button(int id) const
{
    return m_buttons.value(id, nullptr);
}

// Changes the action itself, so whatever else shows this action gets the new icon and tooltip as
// well. The flag is stored even if there is no button or action to change.
void BrowseToolBar::setMaximizeShowsRestore(bool restore)
{
    m_showsRestore = restore;
    QToolButton* maximize = button(ID_WINDOW_MAXIMIZE_BUTTON);
    if (!maximize || !maximize->defaultAction())
        return;
    const auto icon = restore ? QStyle::SP_TitleBarNormalButton : QStyle::SP_TitleBarMaxButton;
    maximize->defaultAction()->setIcon(style()->standardIcon(icon));
    maximize->defaultAction()->setToolTip(
        restore ? QStringLiteral("还原") : QStringLiteral("最大化"));
    // The accessible name is a copy of the tooltip and doesn't follow the action, so it is set
    // again.
    maximize->setAccessibleName(maximize->defaultAction()->toolTip());
}

// Needs the width of six help buttons to the right of the last one. With that button at x 500, 26
// wide, and the address box at 200, the right edge counts as 526 + 98 = 624, so the bar must be at
// least 624 + 156 = 780 wide.
void BrowseToolBar::updatePanelButton()
{
    QToolButton* last = button(ID_HELP_DOCUMENT);
    if (!last)
        return;
    const QRect lastRect = last->geometry();
    // Judged with the address box at its full width, so that the button never squeezes it.
    const int lastRight
        = lastRect.x() + lastRect.width() + std::max(0, addressWidth - m_pAddress->width());
    const bool room = width() - lastRight >= 6 * lastRect.width();
    m_pWritingPanelButton->setVisible(room);
}

void BrowseToolBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updatePanelButton();
}
