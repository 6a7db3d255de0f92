#pragma once

#include "story/text64.h"

#include <QString>

#include <optional>
#include <string>
#include <string_view>

class QLineEdit;
class QListWidgetItem;
class QObject;
class QPlainTextEdit;
class QTreeWidgetItem;

// The widgets' side of the GBK boundary: QString in the widgets, GBK bytes in the model (GB18030's
// codes for the characters GBK lacks). Every step goes through the story's codec via UTF-8.
//
// A stored text need not decode cleanly (a character cut in half by an older program shows as a
// replacement mark), so widgets filled with show() remember the bytes they show: read() gives
// those bytes back exactly while the text is unchanged, and re-encodes only an edited text.
class GbkText {
public:
    // Stored bytes of text, or nothing when some character cannot be stored (U+FFFD, the mark
    // of an unreadable byte; a lone surrogate).
    static std::optional<std::string> encode(const QString& text);
    // The GBK bytes as text; undecodable bytes come back as replacement characters.
    static QString decode(const std::string& gbk);
    // A text field of the model.
    static QString decodeField(const Text64& field);
    // GBK byte length of text, or -1 when it cannot be encoded.
    static int byteLength(const QString& text);
    // The bytes text takes when stored, counting a character that cannot be stored (a
    // replacement mark of a half character) as one byte.
    static int storedLength(const QString& text, bool lines);
    // The characters of text that cannot be stored, each once, in order.
    static QString unencodable(const QString& text);
    // "文字中有无法保存的字符：…" message naming them, for a refused save.
    static QString unencodableSaveMessage(const QString& characters);

    // Multi-line texts are stored with CR LF line breaks and shown with LF.
    static std::optional<std::string> encodeLines(const QString& text);
    static QString decodeLines(const std::string& gbk);
    static int lineBytes(const QString& text);

    // Fill a widget with stored bytes, remembering them.
    static void show(QLineEdit* edit, std::string_view gbk);
    static void showLines(QPlainTextEdit* edit, std::string_view gbk);
    // The widget's text as GBK: the remembered bytes while unchanged, else the text encoded.
    static std::optional<std::string> read(const QLineEdit* edit);
    static std::optional<std::string> readLines(const QPlainTextEdit* edit);
    // True when text is what show() put into widget; shownBytes is the size of those bytes.
    static bool isShown(const QObject* widget, const QString& text);
    static int shownBytes(const QObject* widget);

    // List and tree items that show a stored name keep its bytes the same way.
    static void setItem(QListWidgetItem* item, std::string_view gbk);
    static std::optional<std::string> item(const QListWidgetItem* item);
    static void setTreeItem(QTreeWidgetItem* item, std::string_view gbk);
    static std::optional<std::string> treeItem(const QTreeWidgetItem* item);
    // The data role under which items keep their bytes.
    static constexpr int kBytesRole = Qt::UserRole + 7;
};
