#pragma once
// The one way values enter statement text, and the texts the host's
// statements expect of numbers, truths and times, so that a value can never
// end a literal or be read differently by another engine.

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QStringView>

namespace db {

// A SQL text literal: wrapped in single quotes, every inner quote doubled.
// Numbers and dates are written through it too, as the host's statements do.
QString quoted(QStringView value);

// The values quoted and separated by commas, for an "in (...)" list.
QString quotedList(const QStringList &values);

// Yes/No through the Boolean-to-text conversion: -1 for true, 0 for false.
QString boolText(bool value);

// "YYYY-MM-DD HH:MM:SS", 24-hour clock.
QString timeText(const QDateTime &moment);

// True when text is a plain decimal number: optional sign, digits, optional
// decimal point and digits ("12", "-0.5", "3."), nothing else. Values that go
// into statement text raw (amounts, formula operands) must pass this test.
bool isPlainNumber(QStringView text);

// A number as plain decimal text with up to 15 significant digits and no
// exponent: 200 reads "200", 1e15 "1000000000000000", 0.5 "0.5".
QString numberText(double value);

} // namespace db
