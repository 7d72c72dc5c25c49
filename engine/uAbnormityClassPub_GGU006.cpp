// The GGU006 family of the change propagation engine: a person's dated rows
// dated before July 2006 feed two columns of the basis row, GZU012005 (a
// value chosen among the rows' GGU006013) and GZU012003 (the sum of their
// GGU006009, which enters the basis total).

#include "engine/uAbnormityClassPub.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/Quoting.h"

#include <cmath>

namespace {

// Table prefix that value() puts before each field name when it reads an entry of the old or new
// list.
const QString kTable = QStringLiteral("GGU006");
// Months are compared as plain strings, so these bounds order correctly only against zero-padded
// 'yyyy-MM' text: '2006-06' sorts before '2006-07', and anything from '2006-07' on does not count
// as early.
const QString kCutoffMonth = QStringLiteral("2006-07");
const QString kJuneMonth = QStringLiteral("2006-06");

QString value(const QStringList &list, const char *field)
{
    return TAbnormityClass::GetListValue(list, kTable, QString::fromLatin1(field));
}

} // namespace

// Returns the first column of the first row as text. An empty result set and a SQL NULL, which Max
// gives when no row matches, both come back as an empty string, and the callers read that as no
// stored value.
QString TAbnormityClass::GreatestGGU006Value(const QString &statement)
{
    db::Query greatest(m_connection, statement);
    if (greatest.isEmpty())
        return {};
    const QVariant v = greatest.value(0);
    return v.isNull() ? QString() : v.toString();
}

// Returns the XLYear column of the sum statement, or 0 when the statement yields no row.
double TAbnormityClass::GGU006Years(const QString &statement)
{
    db::Query sum(m_connection, statement);
    return sum.isEmpty() ? 0 : sum.number(u"XLYear");
}

// A person without a basis row compares as empty stored text, so writing empty text for that
// person changes nothing.
bool TAbnormityClass::WriteGGU006Value(const QString &personId, const QString &unitId, const QString &text)
{
    db::Query basis = OpenBasisRow(personId);
    const QString stored = basis.isEmpty() ? QString() : basis.text(u"GZU012005");
    if (stored == text)
        return true;
    return WriteBasisRow(basis, personId, unitId, false, [&](db::Query &row) { row.setText(u"GZU012005", text); });
}

// Sums count as equal within 1e-9, so a recomputed 3.0 over a stored 3.0 does not rewrite the row.
bool TAbnormityClass::WriteGGU006Sum(const QString &personId, const QString &unitId, double sum)
{
    db::Query basis = OpenBasisRow(personId);
    // A sum already in place leaves the row and its version alone.
    if (!basis.isEmpty() && std::fabs(basis.number(u"GZU012003") - sum) < 1e-9)
        return true;
    return WriteBasisRow(basis, personId, unitId, true, [&](db::Query &row) { row.setNumber(u"GZU012003", sum); });
}

// State 3 reads person, unit and GUID from the old list, and states 1 and 2 read them from the new
// list. Any other state reports success without writing. Case 1 returns false as soon as the value
// write fails; cases 2 and 3 try both writes before reporting a failure.
bool TAbnormityClass::ApplyGGU006Change(const QStringList &oldValues, const QStringList &newValues, int state)
{
    const QStringList &values = state == 3 ? oldValues : newValues;
    const QString personId = value(values, "SSSS002");
    const QString unitId = value(values, "SSSS001");
    const QString person = db::quoted(personId);
    const QString guid = db::quoted(value(values, "GUID"));
    // The sum over the person's other early rows. The changed row is left out by GUID so that each
    // case can decide whether its own years count.
    const QString othersSum = QStringLiteral(" Select sum(GGU006009) as XLYear from GGU006  where SSSS002=") + person
                            + QStringLiteral(" and GGU006005<'2006-07' and GUID<>") + guid;
    // The greatest GGU006013 among the person's other rows. It has no month filter, so rows from
    // July 2006 on count here too.
    const QString othersGreatest = QStringLiteral(" Select Max(GGU006.GGU006013) from GGU006  where SSSS002=") + person
                                 + QStringLiteral(" and [GUID]<>") + guid;
    bool result = true;

    switch (state) {
    case 1: {
        const bool early = value(values, "GGU006005") < kCutoffMonth;
        const QString text = value(values, "GGU006013");
        // A column is touched only when the row is early and its field is filled; an empty
        // GGU006013 or GGU006009 leaves that column as it is.
        if (early && !text.isEmpty()) {
            // The stored rows' greatest value, or the new one when it is smaller.
            QString chosen = GreatestGGU006Value(QStringLiteral("Select Max(GGU006.GGU006013) from GGU006 where SSSS002=")
                                                 + person);
            // With a stored greatest of 'C', a new 'A' is written, while a new 'D' writes 'C'
            // again, which WriteGGU006Value skips as unchanged.
            if (chosen.isEmpty() || text < chosen)
                chosen = text;
            if (!WriteGGU006Value(personId, unitId, chosen))
                return false;
        }
        const QString years = value(values, "GGU006009");
        if (early && !years.isEmpty()) {
            // This query has no GUID filter, so the listed years are added on top of every
            // matching stored row: stored 2.5 and 1 plus a new '3' gives 6.5.
            const double sum = GGU006Years(QStringLiteral(" Select sum(GGU006009) as XLYear from GGU006  where SSSS002=")
                                           + person + QStringLiteral(" and GGU006005<'2006-07'"))
                             + TextToNumber(years);
            result = WriteGGU006Sum(personId, unitId, sum);
        }
        return result;
    }
    case 2: {
        const QString text = value(newValues, "GGU006013");
        if (value(newValues, "GGU006005") < kCutoffMonth && text != value(oldValues, "GGU006013")) {
            const QString others = GreatestGGU006Value(othersGreatest);
            // The new text is written when no other row holds a value or when the others' greatest
            // sorts above it. A failed write is remembered, but the sum is still recomputed.
            if ((others.isEmpty() || others > text) && !WriteGGU006Value(personId, unitId, text))
                result = false;
        }
        // Unlike the value, the sum is recomputed on every modification, whichever fields changed.
        double sum = GGU006Years(othersSum);
        // The row's own years count by the month it was stored with.
        const QString years = value(newValues, "GGU006009");
        // With an old month of '2006-05' and a new one of '2006-09', the years are still added;
        // the reverse adds nothing.
        if (!(value(oldValues, "GGU006005") > kJuneMonth) && !years.isEmpty())
            sum += TextToNumber(years);
        if (!WriteGGU006Sum(personId, unitId, sum))
            result = false;
        return result;
    }
    case 3: {
        const bool early = value(values, "GGU006005") < kCutoffMonth;
        if (early && !value(values, "GGU006013").isEmpty()) {
            // The column falls back to the greatest of the other rows, or to empty text when no
            // other row holds a value.
            if (!WriteGGU006Value(personId, unitId, GreatestGGU006Value(othersGreatest)))
                result = false;
        }
        // The sum becomes that of the other early rows alone, or 0 when there are none.
        if (early && !value(values, "GGU006009").isEmpty() && !WriteGGU006Sum(personId, unitId, GGU006Years(othersSum)))
            result = false;
        return result;
    }
    default:
        return true;
    }
}
