/*
 * Holds the batch rules that need no window. These are the fixed list of change reasons and the
 * reading and checking of a typed start date. They also include the allowance items and basis
 * length read from the field dictionary, and the message texts for refused input. Three free
 * functions parse text: a year-month-day date, a whole number, and the terms of a comma-delimited
 * search.
 */
#include "wizard/BatchParameters.h"

#include "db/Query.h"
#include "db/Quoting.h"
#include "ui/Messages.h"
#include "wizard/SelectionStatements.h"

#include <algorithm>

const std::vector<TBdyyObj> &TBatchParameters::Reasons()
{
    // Built once, on the first call, and returned by reference from then on.
    static const std::vector<TBdyyObj> reasons = {
        {QStringLiteral("00000_GGSSYS008_029"), QStringLiteral("地方津补贴改革")},
        {QStringLiteral("00000_GGSSYS008_010"), QStringLiteral("工资调标")},
        {QStringLiteral("00000_GGSSYS008_018"), QStringLiteral("手工添加")},
    };
    return reasons;
}

TBatchParameters::DateFault TBatchParameters::ReadStartDate(const QString &typed, QString &startDate)
{
    const QString text = typed.trimmed();
    // Text of only dashes and blanks, as a date field with nothing typed shows it, counts as empty
    // rather than invalid.
    if (QString(text).remove(QLatin1Char('-')).trimmed().isEmpty())
        return DateFault::Empty;
    const QDate date = readYearMonthDay(text);
    if (!date.isValid())
        return DateFault::Invalid;
    // Example: "2006-7-1" equals EarliestStart and passes, giving "2006-07-01"; "2006-6-30" is
    // TooEarly. On any fault startDate is left untouched.
    if (date < EarliestStart())
        return DateFault::TooEarly;
    startDate = date.toString(QStringLiteral("yyyy-MM-dd"));
    return DateFault::None;
}

QString TBatchParameters::DateFaultMessage(DateFault fault)
{
    switch (fault) {
    case DateFault::Empty:
        return msg::text(msg::Id::StartDateMissing);
    case DateFault::Invalid:
        return msg::text(msg::Id::StartDateInvalid);
    case DateFault::TooEarly:
        return msg::text(msg::Id::StartDateTooEarly);
    case DateFault::None:
        break;
    }
    return {};
}

std::vector<TTzFieldObj> TBatchParameters::AllowanceItems(db::Connection &connection)
{
    std::vector<TTzFieldObj> items;
    db::Query q(connection, selectionstatements::allowanceItemsStatement());
    // Length and Decimals are read from text; a blank or non-numeric value reads as 0.
    for (q.first(); !q.eof(); q.next())
        items.push_back({q.text(u"S003002").trimmed(), q.text(u"S003004").trimmed(),
                         q.text(u"S003005").trimmed().toInt(), q.text(u"S003006").trimmed().toInt()});
    return items;
}

int TBatchParameters::BasisLength(db::Connection &connection)
{
    db::Query q(connection, QStringLiteral(" Select S003005 from S003 where S003001=") + db::quoted(QStringLiteral("GZU009"))
                                + QStringLiteral(" and S003002=") + db::quoted(QStringLiteral("GZU009006")));
    // Only the first column of the first row is read; no row gives 0.
    return q.isEmpty() ? 0 : q.text(0).trimmed().toInt();
}

QString TBatchParameters::NoItemsMessage()
{
    return msg::text(msg::Id::NoItems);
}

QString TBatchParameters::NoPersonsMessage()
{
    return msg::text(msg::Id::NoPersons);
}

QString TBatchParameters::NoValuesMessage()
{
    return msg::text(msg::Id::NoValues);
}

QString TBatchParameters::NotWholeNumberMessage(const QString &grade, const QString &item, const QString &value)
{
    return msg::text(msg::Id::NotWholeNumber).arg(grade, item, value);
}

QDate readYearMonthDay(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char('-'));
    if (parts.size() != 3)
        return {};
    int values[3];
    for (int i = 0; i < 3; ++i) {
        const QString part = parts.at(i).trimmed();
        // Example: "2024- 3 - 5" gives 2024-03-05, while "12345-1-1" fails on the year's length.
        // "2023-2-30" passes this test, but QDate makes it invalid.
        if (part.isEmpty() || part.size() > (i == 0 ? 4 : 2)
            || !std::all_of(part.begin(), part.end(), [](QChar c) { return c.isDigit(); }))
            return {};
        values[i] = part.toInt();
    }
    return QDate(values[0], values[1], values[2]);
}

bool isWholeNumber(const QString &text)
{
    // A leading "-" is skipped. "-" alone, "", "+5" and "1.0" are false; "007" is true.
    const qsizetype start = text.startsWith(QLatin1Char('-')) ? 1 : 0;
    if (text.size() <= start)
        return false;
    for (qsizetype i = start; i < text.size(); ++i)
        if (text[i] < QLatin1Char('0') || text[i] > QLatin1Char('9'))
            return false;
    return true;
}

QStringList commaTextTerms(const QString &text)
{
    QStringList terms;
    const qsizetype n = text.size();
    // Any character up to 0x20, control characters included, counts as a blank.
    auto blank = [&](qsizetype i) { return i < n && text.at(i).unicode() <= 0x20; };
    qsizetype i = 0;
    while (blank(i))
        ++i;
    while (i < n) {
        QString term;
        if (text.at(i) == QLatin1Char('"')) {
            ++i;
            while (i < n) {
                if (text.at(i) == QLatin1Char('"')) {
                    // Inside quotes a doubled quote adds one quote; a quote that never closes runs
                    // the term to the end of the text.
                    if (i + 1 < n && text.at(i + 1) == QLatin1Char('"')) {
                        term += QLatin1Char('"');
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                term += text.at(i++);
            }
        } else {
            const qsizetype start = i;
            while (i < n && text.at(i).unicode() > 0x20 && text.at(i) != QLatin1Char(','))
                ++i;
            term = text.mid(start, i - start);
        }
        terms << term;
        while (blank(i))
            ++i;
        // Only a comma that is the very last character adds an empty term: "a," gives "a" and "",
        // but "a, " gives "a" alone.
        if (i < n && text.at(i) == QLatin1Char(',')) {
            if (i + 1 == n)
                terms << QString();
            do
                ++i;
            while (blank(i));
        }
    }
    return terms;
}
