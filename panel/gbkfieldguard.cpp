#include "panel/gbkfieldguard.h"

#include "panel/gbktext.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <algorithm>

namespace {

// The part of after that replaced something in before: common prefix and suffix stripped.
QString insertedText(const QString& before, const QString& after)
{
    const int shorter = std::min(before.size(), after.size());
    int prefix = 0;
    while (prefix < shorter && before[prefix] == after[prefix])
        ++prefix;
    int suffix = 0;
    while (suffix < shorter - prefix
        && before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    return after.mid(prefix, after.size() - prefix - suffix);
}

} // namespace

GbkFieldGuard::GbkFieldGuard(QLineEdit* edit, int byteLimit, Refusal refusal)
    : QObject(edit)
    , m_pLine(edit)
    , m_byteLimit(byteLimit)
    , m_refusal(std::move(refusal))
    , m_accepted(edit->text())
{
    connect(edit, &QLineEdit::textChanged, this, &GbkFieldGuard::check);
}

GbkFieldGuard::GbkFieldGuard(QPlainTextEdit* edit, int byteLimit, Refusal refusal)
    : QObject(edit)
    , m_pPlain(edit)
    , m_byteLimit(byteLimit)
    , m_refusal(std::move(refusal))
    , m_accepted(edit->toPlainText())
{
    connect(edit, &QPlainTextEdit::textChanged, this, &GbkFieldGuard::check);
}

QString GbkFieldGuard::unencodableMessage()
{
    return QStringLiteral("输入的字符无法以GBK编码保存，已拒绝");
}

void GbkFieldGuard::setByteLimit(int byteLimit)
{
    m_byteLimit = byteLimit;
    m_accepted = currentText();
    emit lengthChanged(m_byteLimit > 0 ? storedBytes(m_accepted) : 0, m_byteLimit);
}

int GbkFieldGuard::storedBytes(const QString& text) const
{
    return m_pLine ? GbkText::byteLength(text) : GbkText::lineBytes(text);
}

QString GbkFieldGuard::currentText() const
{
    return m_pLine ? m_pLine->text() : m_pPlain->toPlainText();
}

int GbkFieldGuard::cursorPosition() const
{
    return m_pLine ? m_pLine->cursorPosition() : m_pPlain->textCursor().position();
}

void GbkFieldGuard::restore(const QString& text, int cursor)
{
    m_restoring = true;
    if (m_pLine) {
        m_pLine->setText(text);
        m_pLine->setCursorPosition(std::min(cursor, int(text.size())));
    } else {
        m_pPlain->setPlainText(text);
        QTextCursor c = m_pPlain->textCursor();
        c.setPosition(std::min(cursor, int(text.size())));
        m_pPlain->setTextCursor(c);
    }
    m_restoring = false;
}

void GbkFieldGuard::check()
{
    if (m_restoring)
        return;
    const QString text = currentText();
    const QString inserted = insertedText(m_accepted, text);
    if (!inserted.isEmpty() && GbkText::byteLength(inserted) < 0) {
        const int cursor = std::max(0, cursorPosition() - int(inserted.size()));
        restore(m_accepted, cursor);
        if (m_refusal)
            m_refusal(unencodableMessage());
        return;
    }
    if (m_byteLimit > 0) {
        const int bytes = storedBytes(text);
        if (bytes > m_byteLimit) {
            const int cursor = std::max(0, cursorPosition() - int(inserted.size()));
            restore(m_accepted, cursor);
            return;
        }
        m_accepted = text;
        emit lengthChanged(bytes, m_byteLimit);
        return;
    }
    m_accepted = text;
}

GbkFieldGuard* guardField(QLineEdit* edit, GbkFieldGuard::Refusal refusal, int byteLimit)
{
    return new GbkFieldGuard(edit, byteLimit, std::move(refusal));
}

GbkFieldGuard* guardField(QPlainTextEdit* edit, GbkFieldGuard::Refusal refusal, int byteLimit)
{
    return new GbkFieldGuard(edit, byteLimit, std::move(refusal));
}
