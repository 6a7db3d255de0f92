/*
 * Carries text between Qt widgets and stored GBK bytes, passing through UTF-8 and GbkCodec.
 * Filling a widget stores two dynamic properties on it, the bytes and the text they appear as;
 * reading returns those bytes as long as the widget's text still equals that text and encodes the
 * text otherwise. List and tree items keep only the bytes, under a data role, and decode them
 * again for the comparison. Encoding yields nothing when the codec refuses the text, so callers
 * must handle an empty optional.
 */
#include "panel/gbktext.h"

#include "story/gbkcodec.h"

#include <QLineEdit>
#include <QListWidgetItem>
#include <QPlainTextEdit>
#include <QTreeWidgetItem>
#include <QVariant>

namespace {

const char* const kStoredProperty = "gbkStored";
const char* const kShownProperty = "gbkShown";

// Both properties are written together: the bytes count only as long as the shown text matches.
void remember(QObject* widget, std::string_view gbk, const QString& shown)
{
    widget->setProperty(kStoredProperty, QByteArray(gbk.data(), int(gbk.size())));
    widget->setProperty(kShownProperty, shown);
}

// Compares texts, not edit history: a text changed and then typed back to what it was yields the
// original bytes again.
std::optional<std::string> remembered(const QObject* widget, const QString& text)
{
    if (!GbkText::isShown(widget, text))
        return std::nullopt;
    return widget->property(kStoredProperty).toByteArray().toStdString();
}

QString withLineFeeds(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    return text;
}

} // namespace

std::optional<std::string> GbkText::encode(const QString& text)
{
    std::string gbk;
    const QByteArray utf8 = text.toUtf8();
    if (!GbkCodec::fromUtf8(std::string_view(utf8.constData(), utf8.size()), gbk))
        return std::nullopt;
    return gbk;
}

QString GbkText::decode(const std::string& gbk)
{
    return QString::fromStdString(GbkCodec::toUtf8(gbk));
}

QString GbkText::decodeField(const Text64& field)
{
    return decode(field.str());
}

int GbkText::byteLength(const QString& text)
{
    const std::optional<std::string> gbk = encode(text);
    return gbk ? int(gbk->size()) : -1;
}

int GbkText::storedLength(const QString& text, bool lines)
{
    // The whole text is measured first; the count by character below runs only when something in
    // it cannot be encoded. One letter, one Chinese character and one U+FFFD then make 1 + 2 + 1 =
    // 4.
    const int whole = lines ? lineBytes(text) : byteLength(text);
    if (whole >= 0)
        return whole;
    int bytes = 0;
    for (const uint c : text.toUcs4()) {
        // A line feed is stored as CR LF, hence two bytes.
        if (lines && c == '\n')
            bytes += 2;
        else
            bytes += GbkCodec::canEncode(c)
                ? byteLength(QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1))
                : 1;
    }
    return bytes;
}

QString GbkText::unencodable(const QString& text)
{
    QList<uint> found;
    for (const uint c : text.toUcs4()) {
        if (c != '\n' && c != '\r' && !GbkCodec::canEncode(c) && !found.contains(c))
            found << c;
    }
    return found.isEmpty()
        ? QString()
        : QString::fromUcs4(reinterpret_cast<const char32_t*>(found.constData()), found.size());
}

QString GbkText::unencodableSaveMessage(const QString& characters)
{
    return QStringLiteral("文字中有无法保存的字符：%1\n请删除这些字符后再保存。").arg(characters);
}

std::optional<std::string> GbkText::encodeLines(const QString& text)
{
    // Existing CR LF pairs are reduced first; otherwise the next step would turn them into CR CR
    // LF.
    QString stored = withLineFeeds(text);
    stored.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
    return encode(stored);
}

QString GbkText::decodeLines(const std::string& gbk)
{
    return withLineFeeds(decode(gbk));
}

int GbkText::lineBytes(const QString& text)
{
    const std::optional<std::string> gbk = encodeLines(text);
    return gbk ? int(gbk->size()) : -1;
}

void GbkText::show(QLineEdit* edit, std::string_view gbk)
{
    const QString text = decode(std::string(gbk));
    // Must come before setText(), whose textChanged signal reaches GbkFieldGuard::check(); the
    // guard asks isShown() to tell a loaded text from typed input.
    remember(edit, gbk, text);
    edit->setText(text);
    // The edit may hold less than it was given, for example when its maximum length cuts the text.
    // Remembering what it really holds keeps read() from taking that for an edit.
    edit->setProperty(kShownProperty, edit->text());
}

void GbkText::showLines(QPlainTextEdit* edit, std::string_view gbk)
{
    const QString text = decodeLines(std::string(gbk));
    remember(edit, gbk, text);
    edit->setPlainText(text);
    // toPlainText() can differ from the text put in, as it returns a non-breaking space as a plain
    // one, so the comparison text is taken from the widget.
    edit->setProperty(kShownProperty, edit->toPlainText());
}

std::optional<std::string> GbkText::read(const QLineEdit* edit)
{
    if (std::optional<std::string> kept = remembered(edit, edit->text()))
        return kept;
    return encode(edit->text());
}

std::optional<std::string> GbkText::readLines(const QPlainTextEdit* edit)
{
    const QString text = edit->toPlainText();
    if (std::optional<std::string> kept = remembered(edit, text))
        return kept;
    return encodeLines(text);
}

bool GbkText::isShown(const QObject* widget, const QString& text)
{
    const QVariant shown = widget->property(kShownProperty);
    // A widget that was never filled has no such property, and an invalid QVariant converts to an
    // empty string. Without the isValid() test an empty field would count as shown.
    return shown.isValid() && shown.toString() == text;
}

int GbkText::shownBytes(const QObject* widget)
{
    return int(widget->property(kStoredProperty).toByteArray().size());
}

void GbkText::setItem(QListWidgetItem* item, std::string_view gbk)
{
    item->setText(decode(std::string(gbk)));
    item->setData(kBytesRole, QByteArray(gbk.data(), int(gbk.size())));
}

std::optional<std::string> GbkText::item(const QListWidgetItem* item)
{
    const QVariant bytes = item->data(kBytesRole);
    // An item renamed since setItem() no longer matches its decoded bytes, so its new text is
    // encoded instead.
    if (bytes.isValid() && decode(bytes.toByteArray().toStdString()) == item->text())
        return bytes.toByteArray().toStdString();
    return encode(item->text());
}

void GbkText::setTreeItem(QTreeWidgetItem* item, std::string_view gbk)
{
    item->setData(0, kBytesRole, QByteArray(gbk.data(), int(gbk.size())));
    item->setText(0, decode(std::string(gbk)));
}

std::optional<std::string> GbkText::treeItem(const QTreeWidgetItem* item)
{
    const QVariant bytes = item->data(0, kBytesRole);
    // Bytes and text are both those of column 0; other columns play no part.
    if (bytes.isValid() && decode(bytes.toByteArray().toStdString()) == item->text(0))
        return bytes.toByteArray().toStdString();
    return encode(item->text(0));
}
