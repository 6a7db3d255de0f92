#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QWidget;

// Keeps a text field within what the model can store while the user types or pastes: characters
// that cannot be stored (U+FFFD, lone surrogates) are dropped from what came in, and what does not
// fit the byte limit is cut off the end of it, each said in one message through the refusal
// callback (a single typed character that does not fit just stops, as the room left is shown). Text
// put in by GbkText::show is the stored text and is taken as it is. While the field is nearly full
// it shows the room left.
class GbkFieldGuard : public QObject {
    Q_OBJECT

public:
    // Stored texts of the model hold at most this many GBK bytes.
    static constexpr int kFieldBytes = 62;
    // The room left is shown from this many bytes down.
    static constexpr int kNearlyFullBytes = 10;

    using Refusal = std::function<void(const QString& message)>;

    GbkFieldGuard(QLineEdit* edit, int byteLimit, Refusal refusal);
    GbkFieldGuard(QPlainTextEdit* edit, int byteLimit, Refusal refusal);

    // 0 lifts the limit; the current text is accepted as it is.
    void setByteLimit(int byteLimit);
    int byteLimit() const { return m_byteLimit; }
    // Whether the field shows the room left while nearly full (on unless its owner shows it).
    void setRoomShown(bool shown);

    static QString unencodableMessage();
    // "已去掉无法保存的字符：…"
    static QString droppedMessage(const QString& characters);
    static QString cutMessage(int byteLimit);

signals:
    // The GBK length of the accepted text changed (or the limit did).
    void lengthChanged(int bytes, int limit);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void check();
    QWidget* widget() const;
    QString currentText() const;
    int storedBytes(const QString& text) const;
    void restore(const QString& text, int cursor);
    void accept(const QString& text, int bytes);
    void showRoom(int bytes);
    void placeRoomLabel();

    QLineEdit* m_pLine = nullptr;
    QPlainTextEdit* m_pPlain = nullptr;
    QLabel* m_pRoom = nullptr;
    int m_byteLimit;
    Refusal m_refusal;
    QString m_accepted;
    bool m_restoring = false;
    bool m_roomShown = true;
};

// Installs a guard owned by the edit.
GbkFieldGuard* guardField(
    QLineEdit* edit, GbkFieldGuard::Refusal refusal, int byteLimit = GbkFieldGuard::kFieldBytes);
GbkFieldGuard* guardField(QPlainTextEdit* edit, GbkFieldGuard::Refusal refusal,
    int byteLimit = GbkFieldGuard::kFieldBytes);
