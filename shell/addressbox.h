#pragma once

#include <QComboBox>
#include <QStringList>

// The address box: an editable drop-down list whose list is the history of addresses, newest
// first. It reports Enter and a choice from the list itself, exactly once each.
//
// An editable QComboBox keeps the keyboard focus itself (its line edit's focus proxy is the box)
// and hands key presses to the line edit directly, past the line edit's event filters; an ignored
// Return comes back to the line edit, so its returnPressed may come twice, and the box reports
// activated also when the focus leaves it with text that matches an entry. None of those signals
// is used for navigating.
class AddressBox : public QComboBox {
    Q_OBJECT

public:
    // More entries than this and the oldest one goes.
    static constexpr int historyLimit = 65;

    explicit AddressBox(QWidget* parent = nullptr);

    // Shows a page's address, unless the user is typing another one into the box.
    void showAddress(const QString& address);
    // What was typed has been sent: the page's own address may take its place from now on.
    void markSent();

    // Puts the trimmed text at the top of the history, unless it is empty or there already (the
    // order then stays as it is). The text being edited stays.
    void addToHistory(const QString& text);
    QStringList history() const;

    void hidePopup() override;

signals:
    // Enter or keypad Enter in the box: once per key press, with the text as it stands.
    void addressEntered(const QString& text);
    // An entry was chosen from the drop-down list by mouse or keyboard.
    void historyPicked(int index);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static bool isEnter(const QEvent* event);

    // The drop-down list was just clicked or confirmed; the box's activated signal follows.
    bool m_listChoice = false;
};
