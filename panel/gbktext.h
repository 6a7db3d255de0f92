#pragma once

#include "story/text64.h"

#include <QString>

#include <optional>
#include <string>

// The widgets' side of the GBK boundary: QString in the widgets, GBK bytes in the model.
// Every step goes through the story's codec via UTF-8.
class GbkText {
public:
    // GBK bytes of text, or nothing when some character has no GBK code.
    static std::optional<std::string> encode(const QString& text);
    // The GBK bytes as text; undecodable bytes come back as replacement characters.
    static QString decode(const std::string& gbk);
    // A text field of the model.
    static QString decodeField(const Text64& field);
    // GBK byte length of text, or -1 when it cannot be encoded.
    static int byteLength(const QString& text);

    // Multi-line texts are stored with CR LF line breaks and shown with LF.
    static std::optional<std::string> encodeLines(const QString& text);
    static QString decodeLines(const std::string& gbk);
    static int lineBytes(const QString& text);
};
