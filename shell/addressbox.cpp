#include "shell/addressbox.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QLineEdit>

AddressBox::AddressBox(QWidget* parent)
    : QComboBox(parent)
{
    setObjectName(QStringLiteral("addressBox"));
    setAccessibleName(QStringLiteral("地址"));
    setEditable(true);
    setInsertPolicy(QComboBox::NoInsert);
    setMaxVisibleItems(12);
    lineEdit()->setPlaceholderText(QStringLiteral("输入网址后按回车"));
    lineEdit()->setAccessibleName(accessibleName());
    view()->setAccessibleName(QStringLiteral("访问过的地址"));
    // Something may still hand a key to the line edit itself (an input method, a test).
    lineEdit()->installEventFilter(this);
    connect(this, QOverload<int>::of(&QComboBox::activated), this, [this](int index) {
        if (!m_listChoice)
            return;
        m_listChoice = false;
        emit historyPicked(index);
    });
}

bool AddressBox::isEnter(const QEvent* event)
{
    if (event->type() != QEvent::KeyPress)
        return false;
    const int key = static_cast<const QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

// The key press of the focused box. Enter is taken here, before the box hands it on to its line
// edit, and consumed in every case (empty text included).
void AddressBox::keyPressEvent(QKeyEvent* event)
{
    if (!isEnter(event)) {
        QComboBox::keyPressEvent(event);
        return;
    }
    event->accept();
    emit addressEntered(lineEdit()->text());
}

bool AddressBox::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == lineEdit() && isEnter(event)) {
        emit addressEntered(lineEdit()->text());
        return true;
    }
    return QComboBox::eventFilter(watched, event);
}

// The list closes right before it reports a click or Enter on an entry (and also when it is left
// without a choice): the activated signal that follows at once is a choice from the list.
void AddressBox::hidePopup()
{
    m_listChoice = true;
    QComboBox::hidePopup();
    // Closed without a choice: the flag must not carry over to a later focus change.
    QMetaObject::invokeMethod(
        this, [this] { m_listChoice = false; }, Qt::QueuedConnection);
}

void AddressBox::showAddress(const QString& address)
{
    QLineEdit* edit = lineEdit();
    // A page that finishes loading must not wipe out an address the user is typing. The box has
    // the focus, not its line edit.
    if ((hasFocus() || edit->hasFocus()) && edit->isModified())
        return;
    setEditText(address);
    // Show where the address begins; a long one would otherwise show only its end.
    edit->setCursorPosition(0);
}

void AddressBox::markSent()
{
    lineEdit()->setModified(false);
}

void AddressBox::addToHistory(const QString& text)
{
    const QString entry = text.trimmed();
    if (entry.isEmpty())
        return;
    if (findText(entry, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0)
        return;
    const QString editText = currentText();
    const bool modified = lineEdit()->isModified();
    if (count() >= historyLimit)
        removeItem(count() - 1);
    insertItem(0, entry);
    setEditText(editText);
    lineEdit()->setModified(modified);
}

QStringList AddressBox::history() const
{
    QStringList entries;
    for (int i = 0; i < count(); ++i)
        entries.append(itemText(i));
    return entries;
}
