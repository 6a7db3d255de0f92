/*
 * Holds a text field to what can be stored by comparing each change with the last accepted text.
 * The widget's textChanged signal runs check(), which finds the run that came in, filters and
 * shortens that run alone, writes the result back through restore() if anything was taken out, and
 * records it through accept(). That accepted text is the baseline of the next comparison, so each
 * path that takes a text must update it. Writing back raises textChanged again, and a flag makes
 * that nested call return at once. A small label inside the field follows the byte count and is
 * moved when the field is resized.
 */
#include "panel/gbkfieldguard.h"

#include "panel/gbktext.h"

#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>

#include <algorithm>

namespace {

// How after differs from before: the common prefix and suffix lengths.
void commonEnds(const QString& before, const QString& after, int& prefix, int& suffix)
{
    const int shorter = std::min(before.size(), after.size());
    prefix = 0;
    while (prefix < shorter && before[prefix] == after[prefix])
        ++prefix;
    // Never split a surrogate pair between the kept and the inserted part.
    if (prefix > 0 && prefix < after.size() && after[prefix].isLowSurrogate())
        --prefix;
    // The suffix may only use what the prefix left over, or the two would overlap in repeated
    // text. From "aa" to "aaa" the prefix is 2, so the suffix stays 0 and the inserted run is the
    // one "a" at index 2.
    suffix = 0;
    while (suffix < shorter - prefix
        && before[before.size() - 1 - suffix] == after[after.size() - 1 - suffix])
        ++suffix;
    // The same rule at the other end: a suffix that starts with a low surrogate gives it up, so
    // that the whole pair falls into the inserted run.
    if (suffix > 0 && suffix < after.size() && after[after.size() - suffix].isLowSurrogate())
        --suffix;
}

// Compares whole code points, so a surrogate pair is dropped or kept as one. toUcs4 turns a lone
// surrogate into U+FFFD, both here and in GbkText::unencodable, so the two agree on it.
QString withoutCharacters(const QString& text, const QString& characters)
{
    const QList<uint> drop = characters.toUcs4();
    QList<uint> kept;
    for (const uint c : text.toUcs4()) {
        if (!drop.contains(c))
            kept << c;
    }
    return QString::fromUcs4(reinterpret_cast<const char32_t*>(kept.constData()), kept.size());
}

// text without its last character (a surrogate pair counts as one).
QString withoutLast(const QString& text)
{
    // An empty text fails the size test before back() is called; cut is then 1 and the max below
    // turns -1 into 0.
    const int cut = text.size() >= 2 && text.back().isLowSurrogate() ? 2 : 1;
    return text.left(std::max(0, int(text.size()) - cut));
}

} // namespace

// The edit is the parent, so the guard lives as long as the field. Text already in the field
// becomes the first baseline without being checked.
GbkFieldGuard::GbkFieldGuard(QLineEdit* edit, int byteLimit, Refusal refusal)
    : QObject(edit)
    , m_pLine(edit)
    , m_byteLimit(byteLimit)
    , m_refusal(std::move(refusal))
    , m_accepted(edit->text())
{
    connect(edit, &QLineEdit::textChanged, this, &GbkFieldGuard::check);
    edit->installEventFilter(this);
}

// m_pLine stays null here, which is how the other methods tell the two kinds of field apart.
GbkFieldGuard::GbkFieldGuard(QPlainTextEdit* edit, int byteLimit, Refusal refusal)
    : QObject(edit)
    , m_pPlain(edit)
    , m_byteLimit(byteLimit)
    , m_refusal(std::move(refusal))
    , m_accepted(edit->toPlainText())
{
    connect(edit, &QPlainTextEdit::textChanged, this, &GbkFieldGuard::check);
    edit->installEventFilter(this);
}

QString GbkFieldGuard::unencodableMessage()
{
    return QStringLiteral("输入的字符无法保存，已拒绝");
}

QString GbkFieldGuard::droppedMessage(const QString& characters)
{
    return QStringLiteral("已去掉无法保存的字符：%1").arg(characters);
}

QString GbkFieldGuard::cutMessage(int byteLimit)
{
    // A Chinese character takes two bytes in GBK, so a limit of 62 bytes is announced as 31
    // characters.
    return QStringLiteral(
        "粘贴的文字超过了这一栏的长度（最多%1字节，%2个汉字），只保留了放得下的部分")
        .arg(byteLimit)
        .arg(byteLimit / 2);
}

// Text already over a new limit is not shortened. It becomes the baseline, and check() then lets
// nothing more in until enough has been deleted.
void GbkFieldGuard::setByteLimit(int byteLimit)
{
    m_byteLimit = byteLimit;
    m_accepted = currentText();
    const int bytes = m_byteLimit > 0 ? storedBytes(m_accepted) : 0;
    showRoom(bytes);
    emit lengthChanged(bytes, m_byteLimit);
}

void GbkFieldGuard::setRoomShown(bool shown)
{
    m_roomShown = shown;
    showRoom(m_byteLimit > 0 ? storedBytes(m_accepted) : 0);
}

QWidget* GbkFieldGuard::widget() const
{
    return m_pLine ? static_cast<QWidget*>(m_pLine) : static_cast<QWidget*>(m_pPlain);
}

int GbkFieldGuard::storedBytes(const QString& text) const
{
    // Text still shown as loaded counts with its remembered bytes, since encoding it again could
    // give another length when some bytes did not decode.
    if (GbkText::isShown(widget(), text))
        return GbkText::shownBytes(widget());
    return GbkText::storedLength(text, m_pPlain != nullptr);
}

QString GbkFieldGuard::currentText() const
{
    return m_pLine ? m_pLine->text() : m_pPlain->toPlainText();
}

void GbkFieldGuard::restore(const QString& text, int cursor)
{
    // Setting the text emits textChanged, which leads straight back into check(); the flag must be
    // up before that and down again afterwards.
    m_restoring = true;
    if (m_pLine) {
        m_pLine->setText(text);
        m_pLine->setCursorPosition(std::min(cursor, int(text.size())));
    } else {
        m_pPlain->setPlainText(text);
        // textCursor() returns a copy, so the moved cursor has to be set back on the edit to take
        // effect.
        QTextCursor c = m_pPlain->textCursor();
        c.setPosition(std::min(cursor, int(text.size())));
        m_pPlain->setTextCursor(c);
    }
    m_restoring = false;
}

// A field without a limit only moves its baseline: no label and no lengthChanged.
void GbkFieldGuard::accept(const QString& text, int bytes)
{
    m_accepted = text;
    if (m_byteLimit <= 0)
        return;
    showRoom(bytes);
    emit lengthChanged(bytes, m_byteLimit);
}

// With a limit of 62 and 60 bytes accepted, pasting three Chinese characters gives 66 bytes; the
// loop drops the last for 64 and the next for 62, so one stays and the cut is reported.
void GbkFieldGuard::check()
{
    if (m_restoring)
        return;
    const QString text = currentText();
    // The stored text, shown as it is: never judged as input.
    if (GbkText::isShown(widget(), text)) {
        accept(text, GbkText::shownBytes(widget()));
        return;
    }
    int prefix = 0, suffix = 0;
    commonEnds(m_accepted, text, prefix, suffix);
    // From "abc" to "abXc" the prefix is 2 and the suffix 1, which leaves "X" as the inserted run.
    const QString inserted = text.mid(prefix, text.size() - prefix - suffix);
    const QString left = text.left(prefix);
    const QString right = text.right(suffix);

    // Only the inserted run is judged, so replacement marks already in the accepted text survive
    // an edit elsewhere in the field.
    const QString dropped = GbkText::unencodable(inserted);
    QString kept = dropped.isEmpty() ? inserted : withoutCharacters(inserted, dropped);
    bool cut = false;
    // Only a limited field is measured: a chapter's text may be long.
    int bytes = m_byteLimit > 0 ? storedBytes(left + kept + right) : 0;
    // Shortens the inserted run from its end and leaves the text on both sides alone. An empty run
    // ends the loop even if the rest is still over the limit.
    while (m_byteLimit > 0 && bytes > m_byteLimit && !kept.isEmpty()) {
        kept = withoutLast(kept);
        cut = true;
        bytes = storedBytes(left + kept + right);
    }
    // Characters are only ever taken out of the run, so equal sizes mean nothing changed and the
    // widget, with its cursor, can be left alone.
    if (kept.size() != inserted.size())
        restore(left + kept + right, prefix + kept.size());
    accept(currentText(), bytes);

    QStringList messages;
    if (!dropped.isEmpty())
        messages << droppedMessage(dropped);
    // A typed character that does not fit just stops; a paste is told what was left out.
    if (cut && QString(inserted).remove(dropped).toUcs4().size() > 1)
        messages << cutMessage(m_byteLimit);
    if (!messages.isEmpty() && m_refusal)
        m_refusal(messages.join(QLatin1Char('\n')));
}

void GbkFieldGuard::showRoom(int bytes)
{
    // Negative when a loaded text is over the limit; the label then says 0. With a limit of 62 the
    // label appears from 52 bytes on.
    const int room = m_byteLimit - bytes;
    const bool nearlyFull = m_roomShown && m_byteLimit > 0 && room <= kNearlyFullBytes;
    if (!nearlyFull) {
        if (m_pRoom)
            m_pRoom->hide();
        return;
    }
    if (!m_pRoom) {
        m_pRoom = new QLabel(widget());
        m_pRoom->setObjectName(QStringLiteral("room"));
        m_pRoom->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_pRoom->setStyleSheet(QStringLiteral("color: gray; background: transparent;"));
    }
    m_pRoom->setText(QStringLiteral("还可输入%1字节").arg(std::max(0, room)));
    // The label needs its new size first, because placeRoomLabel() aligns it by its own width and
    // height.
    m_pRoom->adjustSize();
    placeRoomLabel();
    m_pRoom->show();
}

void GbkFieldGuard::placeRoomLabel()
{
    if (!m_pRoom)
        return;
    const QWidget* field = widget();
    const int x = field->width() - m_pRoom->width() - 4;
    const int y = m_pLine ? (field->height() - m_pRoom->height()) / 2
                          : field->height() - m_pRoom->height() - 2;
    m_pRoom->move(std::max(0, x), std::max(0, y));
}

bool GbkFieldGuard::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == widget() && event->type() == QEvent::Resize)
        placeRoomLabel();
    return QObject::eventFilter(watched, event);
}

GbkFieldGuard* guardField(QLineEdit* edit, GbkFieldGuard::Refusal refusal, int byteLimit)
{
    return new GbkFieldGuard(edit, byteLimit, std::move(refusal));
}

GbkFieldGuard* guardField(QPlainTextEdit* edit, GbkFieldGuard::Refusal refusal, int byteLimit)
{
    return new GbkFieldGuard(edit, byteLimit, std::move(refusal));
}
