/*
 * Rebuilds a short byte string from constants in the program: builtIn() hands the stored digits
 * and key to decode(), which keeps no state.
 */
#include "shell/startaddress.h"

namespace {

const char storedDigits[] = "3267b35eab447564b059bf1d3f7faa41e30a7470a9";
const char scrambleKey[] = { '\x5a', '\x13', '\xc7', '\x2e', '\x91', '\x6b' };

int digitValue(char digit)
{
    if (digit >= '0' && digit <= '9')
        return digit - '0';
    return digit - 87;
}

} // namespace

QByteArray StartAddress::builtIn()
{
    // The key array has no terminating NUL, so its size is passed along.
    return decode(QByteArray(storedDigits), QByteArray(scrambleKey, sizeof scrambleKey));
}

QByteArray StartAddress::decode(const QByteArray& digits, const QByteArray& key)
{
    QByteArray address;
    // An empty key would mean a remainder by zero below.
    if (key.isEmpty())
        return address;
    // An unpaired last digit is dropped.
    for (int k = 0; k + 1 < digits.size(); k += 2) {
        const int value = digitValue(digits[k]) * 16 + digitValue(digits[k + 1]);
        address.append(
            static_cast<char>(value ^ static_cast<unsigned char>(key[(k / 2) % key.size()])));
    }
    return address;
}
