#pragma once
// Text in the host's code page (GBK, code page 936): conversion and byte
// counting. A character outside GBK becomes "?" (one byte), as the host's
// conversion does.

#include <QByteArray>
#include <QString>

namespace kit {

// Bytes of one character (a Unicode code point) in GBK: 1 for ASCII and for a
// character GBK cannot hold, 2 for a GBK character.
int gbkCharBytes(char32_t codePoint);

// Byte length of a text in GBK.
int gbkByteLength(const QString &text);

QByteArray toGbk(const QString &text);
QString fromGbk(const QByteArray &bytes);

// The characters (code points) of a text; a surrogate pair stays one
// character.
QList<QString> textCharacters(const QString &text);

} // namespace kit
