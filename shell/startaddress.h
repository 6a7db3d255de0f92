#pragma once

#include <QByteArray>

// The built-in start page address, kept only in scrambled form: 42 hexadecimal digits that stand
// for 21 bytes, each combined by exclusive-or with one byte of a 6-byte key.
class StartAddress {
public:
    // The address the stored digits stand for.
    static QByteArray builtIn();

    // Digits read in pairs, first digit high; "0".."9" have their usual value, any other character
    // its code minus 87 ("a".."f" give 10..15); byte k is combined with key byte k mod 6.
    static QByteArray decode(const QByteArray& digits, const QByteArray& key);
};
