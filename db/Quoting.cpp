/*
 * Turns values into statement text: quoted literals with inner quotes doubled, comma-joined lists
 * of them, fixed texts for truths, times and numbers, and a test for plain decimal text. No
 * function keeps state.
 */
#include "db/Quoting.h"

#include <algorithm>
#include <cmath>

namespace db {

QString quoted(QStringView value)
{
    QString out;
    out.reserve(value.size() + 2);
    out += QLatin1Char('\'');
    // Example: O'Brien becomes 'O''Brien'; the reserve covers only the outer quotes, so each
    // doubled quote may grow the buffer.
    for (QChar c : value) {
        out += c;
        if (c == QLatin1Char('\''))
            out += c;
    }
    out += QLatin1Char('\'');
    return out;
}

QString quotedList(const QStringList &values)
{
    QString out;
    for (const QString &v : values) {
        if (!out.isEmpty())
            out += QLatin1Char(',');
        out += quoted(v);
    }
    return out;
}

QString boolText(bool value)
{
    return value ? QStringLiteral("-1") : QStringLiteral("0");
}

QString timeText(const QDateTime &moment)
{
    return moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

bool isPlainNumber(QStringView text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    if (i < n && (text[i] == QLatin1Char('+') || text[i] == QLatin1Char('-')))
        ++i;
    qsizetype digits = 0;
    while (i < n && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9')) {
        ++i;
        ++digits;
    }
    // A lone sign, an empty text or ".5" stops here: a digit must come before any point.
    if (digits == 0)
        return false;
    if (i < n && text[i] == QLatin1Char('.')) {
        ++i;
        while (i < n && text[i] >= QLatin1Char('0') && text[i] <= QLatin1Char('9'))
            ++i;
    }
    return i == n;
}

QString numberText(double value)
{
    QString text = QString::number(value, 'g', 15);
    if (!std::isfinite(value) || !text.contains(QLatin1Char('e')))
        return text;
    // The same significant digits without the exponent.
    const int exponent = int(std::floor(std::log10(std::fabs(value))));
    // Example: 1.5e-7 has exponent -7, so 21 decimals are written and the trailing zeros trimmed
    // to 0.00000015; 1e15 has exponent 15 and gets none.
    text = QString::number(value, 'f', std::max(0, 14 - exponent));
    if (text.contains(QLatin1Char('.'))) {
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
        if (text.endsWith(QLatin1Char('.')))
            text.chop(1);
    }
    return text;
}

} // namespace db
