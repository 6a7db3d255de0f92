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
constexpr int addressWidth = 298;
constexpr int addressMinimumWidth = 120;

QFont toolbarFont()
{
    QFont font;
    font.setPixelSize(14);
    font.setWeight(QFont::Normal);
    return font;
}

} // namespace

BrowseToolBar::BrowseToolBar(const std::function<QAction*(int)>& actionFor, QWidget* parent)
    : QWidget(parent)
    , layout(new QHBoxLayout(this))
    , title(new CTitleStatic(appTitle(), this))
    , address(new AddressBox(this))
    , writingPanelButton(new QToolButton(this))
{
    setObjectName(QStringLiteral("toolBar"));
    setAutoFillBackground(true);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(1);

    title->setObjectName(QStringLiteral("titleText"));
    title->setFont(toolbarFont());
    // Wide enough for the whole title in the font at hand.
    title->setFixedWidth(
        std::max(titleWidth, title->fontMetrics().horizontalAdvance(title->text()) + 12));
    layout->addWidget(title);

    addCommandButton(ID_MAIN_MENU, actionFor);
    addSeparator();
    addCommandButton(ID_GO_BACK, actionFor);
    addCommandButton(ID_GO_FORWARD, actionFor);
    addSeparator();

    address->setFont(toolbarFont());
    address->setMinimumWidth(addressMinimumWidth);
    address->setMaximumWidth(addressWidth);
    address->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    layout->addWidget(address, 1);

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

    writingPanelButton->setObjectName(QStringLiteral("writingPanelButton"));
    writingPanelButton->setDefaultAction(actionFor(ID_SHOW_WRITING_PANEL));
    writingPanelButton->setToolButtonStyle(Qt::ToolButtonTextOnly);
    writingPanelButton->setAutoRaise(true);
    writingPanelButton->setFont(toolbarFont());
    writingPanelButton->setFixedWidth(72);
    writingPanelButton->hide();
    buttons.insert(ID_SHOW_WRITING_PANEL, writingPanelButton);
    layout->addSpacing(3);
    layout->addWidget(writingPanelButton);

    // The address box takes the room first, up to its full width; the rest goes here.
    layout->addStretch(0);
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
    layout->addWidget(tool);
    buttons.insert(id, tool);
    return tool;
}

void BrowseToolBar::addSeparator()
{
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    line->setFixedWidth(6);
    layout->addWidget(line);
}

QToolButton* BrowseToolBar::button(int id) const
{
    return buttons.value(id, nullptr);
}

void BrowseToolBar::setMaximizeShowsRestore(bool restore)
{
    showsRestore = restore;
    QToolButton* maximize = button(ID_WINDOW_MAXIMIZE_BUTTON);
    if (!maximize || !maximize->defaultAction())
        return;
    const auto icon = restore ? QStyle::SP_TitleBarNormalButton : QStyle::SP_TitleBarMaxButton;
    maximize->defaultAction()->setIcon(style()->standardIcon(icon));
    maximize->defaultAction()->setToolTip(
        restore ? QStringLiteral("还原") : QStringLiteral("最大化"));
    maximize->setAccessibleName(maximize->defaultAction()->toolTip());
}

void BrowseToolBar::updatePanelButton()
{
    QToolButton* last = button(ID_HELP_DOCUMENT);
    if (!last)
        return;
    const QRect lastRect = last->geometry();
    // Judged with the address box at its full width, so that the button never squeezes it.
    const int lastRight
        = lastRect.x() + lastRect.width() + std::max(0, addressWidth - address->width());
    const bool room = width() - lastRight >= 6 * lastRect.width();
    writingPanelButton->setVisible(room);
}

void BrowseToolBar::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    updatePanelButton();
}
