#pragma once

#include <QObject>
#include <QString>

#include <functional>

class QLineEdit;
class QPlainTextEdit;

// Keeps a text field within what the model can store while the user types: a change that makes
// the text longer than the byte limit, or that brings in a character GBK cannot hold, is undone
// at once, so nothing is cut unseen later. The second kind is reported through the refusal
// callback.
class GbkFieldGuard : public QObject {
    Q_OBJECT

public:
    // Stored texts of the model hold at most this many GBK bytes.
    static constexpr int kFieldBytes = 62;

    using Refusal = std::function<void(const QString& message)>;

    GbkFieldGuard(QLineEdit* edit, int byteLimit, Refusal refusal);
    GbkFieldGuard(QPlainTextEdit* edit, int byteLimit, Refusal refusal);

    // 0 lifts the limit; the current text is accepted as it is.
    void setByteLimit(int byteLimit);
    int byteLimit() const { return m_byteLimit; }

    static QString unencodableMessage();

signals:
    // The GBK length of the accepted text changed (or the limit did).
    void lengthChanged(int bytes, int limit);

private:
    void check();
    QString currentText() const;
    int storedBytes(const QString& text) const;
    void restore(const QString& text, int cursor);
    int cursorPosition() const;

    QLineEdit* m_pLine = nullptr;
    QPlainTextEdit* m_pPlain = nullptr;
    int m_byteLimit;
    Refusal m_refusal;
    QString m_accepted;
    bool m_restoring = false;
};

// Installs a guard owned by the edit.
GbkFieldGuard* guardField(
    QLineEdit* edit, GbkFieldGuard::Refusal refusal, int byteLimit = GbkFieldGuard::kFieldBytes);
GbkFieldGuard* guardField(QPlainTextEdit* edit, GbkFieldGuard::Refusal refusal,
    int byteLimit = GbkFieldGuard::kFieldBytes);
