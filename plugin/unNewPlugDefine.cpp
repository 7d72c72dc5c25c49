/*
 * Converts the host's length-prefixed GBK string fields to and from QString.
 */
#include "plugin/unNewPlugDefine.h"

#include "ui/GbkText.h"

#include <algorithm>
#include <cstring>

QString readShortString(const unsigned char *field, int capacity)
{
    // A length byte of 60 in a field of capacity 50 reads only 50 bytes.
    const int length = std::min<int>(field[0], capacity);
    return kit::fromGbk(QByteArray(reinterpret_cast<const char *>(field + 1), length));
}

void writeShortString(unsigned char *field, int capacity, const QString &text)
{
    const QByteArray bytes = kit::toGbk(text).left(capacity);
    field[0] = static_cast<unsigned char>(bytes.size());
    std::memcpy(field + 1, bytes.constData(), size_t(bytes.size()));
}
