/*
 * Keeps the favourites pop-up, the loaded list and the favourites file in step. fill() loads the
 * file and gives each entry a command id made from its position; a click goes through the frame's
 * runCommand, and open() turns the id back into a position in the same list. add() checks the
 * address and the name before it loads, changes and saves the list, while edit() hands the file
 * itself to the system. Ids therefore mean something only against the list as last loaded.
 */
#include "shell/favouritesmenu.h"

#include "commands/apptitle.h"
#include "commands/commandids.h"
#include "shell/cbrowserview.h"
#include "shell/cmainframe.h"
#include "shell/diaaddscj.h"
#include "shell/favouritelist.h"
#include "shell/framecommands.h"

#include <QAction>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QUrl>

namespace {

// A relative name: it is looked up in the current directory, which add() and edit() spell out in
// full for their messages.
const QString favouritesFile = QStringLiteral("scj.txt");

void showMessage(QWidget* parent, const QString& text)
{
    QMessageBox::warning(parent, appTitle(), text, QMessageBox::Ok);
}

} // namespace

FavouritesMenu::FavouritesMenu(CMainFrame& frame, FrameCommands& commands)
    : QObject(&frame)
    , m_frame(frame)
    , m_commands(commands)
    , m_pList(std::make_unique<FavouriteList>())
{
}

FavouritesMenu::~FavouritesMenu() = default;

QMenu* FavouritesMenu::menu() const
{
    return m_commands.popupMenu(POPUP_FAVOURITES);
}

void FavouritesMenu::fill()
{
    QMenu* items = menu();
    // actions() returns a list of its own, so taking items out of the menu does not disturb the
    // loop.
    for (QAction* item : items->actions()) {
        items->removeAction(item);
        // Must come before the item is deleted, or the command table would keep a pointer to a
        // dead action. The placeholder of an empty list carries no data and gives id 0; forgetItem
        // then removes nothing, unless that very action is registered there.
        m_commands.forgetItem(item->data().toInt(), item);
        // Deleted later, from the event loop, so an item whose triggered signal is still being
        // delivered stays alive until then.
        item->deleteLater();
    }
    m_pList->load(favouritesFile);
    const QStringList& titles = m_pList->favouriteTitles();
    for (int i = 0; i < titles.size(); ++i) {
        const int id = ID_FAVOURITE_FIRST + i;
        auto* item = new QAction(titles[i], items);
        item->setData(id);
        connect(item, &QAction::triggered, &m_frame, [this, id] { m_frame.runCommand(id); });
        bool enabled = false;
        bool checked = false;
        // Asked only after the load above, so that the answer can rest on the new list. The
        // checked answer is not used, as these items are not checkable.
        m_frame.updateCommand(id, enabled, checked);
        // An entry that would run a script in the shown page is listed, greyed (canOpen), with
        // a warning.
        if (FavouriteList::isScriptUrl(m_pList->favouriteUrls()[i]))
            item->setText(QStringLiteral("%1（脚本网址，不能打开）").arg(titles[i]));
        item->setEnabled(enabled);
        items->addAction(item);
        // An item beyond the last favourite id is still listed, but stays out of the command
        // table, where it could replace another command's action.
        if (id <= ID_FAVOURITE_LAST)
            m_commands.addItem(id, item);
    }
    // An empty menu would not open at all, and the click would seem lost.
    if (titles.isEmpty()) {
        QAction* empty = items->addAction(QStringLiteral("（收藏夹是空的）"));
        empty->setEnabled(false);
    }
}

bool FavouritesMenu::canOpen(int id) const
{
    // The third favourite has id ID_FAVOURITE_FIRST + 2 and so index 2; a smaller id than the
    // first gives a negative index and is refused.
    const int index = id - ID_FAVOURITE_FIRST;
    return index >= 0 && index < m_pList->count()
        && !FavouriteList::isScriptUrl(m_pList->favouriteUrls()[index]);
}

void FavouritesMenu::open(int id)
{
    if (!canOpen(id))
        return;
    const int index = id - ID_FAVOURITE_FIRST;
    CbrowserView* view = m_frame.actingTarget();
    if (!view)
        return;
    const QString url = m_pList->favouriteUrls()[index];
    // fromUserInput completes an address saved without a scheme, such as "example.com"; the
    // history gets the text as it stands in the list.
    view->setUrl(QUrl::fromUserInput(url));
    m_frame.AddToHistory(url);
}

void FavouritesMenu::add()
{
    CbrowserView* view = m_frame.actingTarget();
    if (!view)
        return;
    QString address = FavouriteList::normalizedUrl(view->url().toString());
    // The file holds GBK only; an address with other characters is kept in its encoded form.
    if (!FavouriteList::fitsFile(address))
        address = FavouriteList::normalizedUrl(view->url().toString(QUrl::FullyEncoded));
    // The address is checked before the dialog opens, so nobody types a name for a page that
    // cannot be stored.
    if (FavouriteList::isScriptUrl(address)) {
        showMessage(&m_frame, QStringLiteral("脚本网址（javascript: 或 data:）不能加入收藏夹。"));
        return;
    }
    if (!FavouriteList::fitsLine(address)) {
        showMessage(&m_frame, QStringLiteral("网址太长，不能加入收藏夹。"));
        return;
    }
    DiaAddScj dialog(view->title(), &m_frame);
    if (dialog.exec() != QDialog::Accepted)
        return;
    const QString name = dialog.name();
    // An entry without a name would end the list when the file is read back.
    if (name.trimmed().isEmpty()) {
        showMessage(&m_frame, QStringLiteral("收藏名称不能为空。"));
        return;
    }
    if (!FavouriteList::fitsFile(name)) {
        showMessage(&m_frame,
            QStringLiteral("收藏名称里有收藏夹文件存不下的字符（例如表情符号），请换一个名称。"));
        return;
    }
    if (!FavouriteList::fitsLine(name)) {
        showMessage(&m_frame, QStringLiteral("收藏名称太长，请换一个短一些的名称。"));
        return;
    }
    // Loaded again because save() writes the whole list: entries edited in the file since the menu
    // was last filled would otherwise be overwritten. It also has to precede findUrl, whose index
    // is used for the replacement.
    m_pList->load(favouritesFile);
    const int existing = m_pList->findUrl(address);
    if (existing < 0) {
        m_pList->append(name, address);
    } else {
        const auto answer
            = QMessageBox::question(nullptr, appTitle(), QStringLiteral("网址已经收藏，覆盖吗？"),
                QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok);
        if (answer != QMessageBox::Ok)
            return;
        // Replaced in place, so the entry keeps its position and its command id.
        m_pList->replace(existing, name, address);
    }
    if (!m_pList->save(favouritesFile))
        showMessage(&m_frame,
            QStringLiteral("无法写入收藏夹文件“%1”，收藏没有保存。")
                .arg(QDir::current().absoluteFilePath(favouritesFile)));
}

void FavouritesMenu::edit()
{
    const QString path = QDir::current().absoluteFilePath(favouritesFile);
    if (!QFileInfo::exists(path)) {
        QFile created(path);
        // Opening for writing is enough to create an empty file; it is closed at the end of this
        // block, before the editor is started.
        if (!created.open(QIODevice::WriteOnly)) {
            showMessage(&m_frame, QStringLiteral("无法创建收藏夹文件“%1”。").arg(path));
            return;
        }
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(path)))
        showMessage(&m_frame, QStringLiteral("无法打开收藏夹文件“%1”。").arg(path));
}
