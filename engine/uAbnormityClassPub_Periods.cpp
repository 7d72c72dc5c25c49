// The period family of the change propagation engine (table GGU019): a
// person's periods, each a start month and a length in months. Their whole
// length in years goes into the person master (GGU002026); the part before
// July 2006 goes into the basis row (GZU012023) and reduces the year counts
// of its two rank slots. The month counting here is also what the rank
// family uses for its slots.

#include "engine/uAbnormityClassPub.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/Quoting.h"

#include <QDate>

#include <algorithm>
#include <cmath>

namespace {

const QString kTable = QStringLiteral("GGU019");
// Months are counted as year * 12 + month - 1: June 2006 is the last month
// that counts as before the cut-off.
constexpr int kJune2006 = 2006 * 12 + 5;
const QString kCutoffMonth = QStringLiteral("2006-07");
const QString kJuneMonth = QStringLiteral("2006-06");

QString value(const QStringList &list, const char *field)
{
    return TAbnormityClass::GetListValue(list, kTable, QString::fromLatin1(field));
}

bool sameNumber(double a, double b)
{
    return std::fabs(a - b) < 1e-9;
}

// Months of a period up to June 2006 when it reaches into July 2006 or later:
// the months from its start through June 2006, or nothing when fewer than
// two such months exist.
int monthsBeforeCutoff(int start, int length)
{
    const int k = std::min(length - 1, kJune2006 - start);
    return k >= 1 ? k + 1 : 0;
}

} // namespace

int TAbnormityClass::MonthNumber(const QString &month)
{
    const QString day = month.trimmed() + QStringLiteral("-01");
    QDate date = QDate::fromString(day, QStringLiteral("yyyy-MM-dd"));
    if (!date.isValid())
        date = QDate::fromString(day, QStringLiteral("yyyy-M-d"));
    if (!date.isValid())
        throw db::DbError(QStringLiteral("'%1' is not a valid date").arg(day));
    return date.year() * 12 + date.month() - 1;
}

int TAbnormityClass::YearsOfMonths(int months)
{
    return months / 12 + (months % 12 > 5 ? 1 : 0);
}

int TAbnormityClass::CountGGU019Months(const QString &personId, const QString &cutoff, const QString &excludeGuid)
{
    QString statement = QStringLiteral(" Select GGU019001,GGU019003 from GGU019  where SSSS002=") + db::quoted(personId)
                      + (cutoff.isEmpty() ? QStringLiteral(" and ((GGU019004='') or ( (GGU019004 is null)))")
                                          : QStringLiteral(" and ((GGU019004='') or (  (GGU019004 is null)))"));
    if (!excludeGuid.isEmpty())
        statement += QStringLiteral("\n and GUID<>") + db::quoted(excludeGuid);
    statement += QStringLiteral("\n order by GGU019001 ,SSSS003 ");
    db::Query periods(m_connection, statement);

    const bool hasCutoff = !cutoff.isEmpty();
    const int cut = hasCutoff ? MonthNumber(cutoff) : 0;
    int sum = 0;
    for (periods.first(); !periods.eof(); periods.next()) {
        const int start = MonthNumber(periods.text(u"GGU019001"));
        const int length = int(periods.integer(u"GGU019003"));
        const int end = start + length - 1;
        if (!hasCutoff || cut < start) {
            if (end <= kJune2006) {
                sum += length;
                continue;
            }
            // The first period that reaches July 2006 ends the count.
            sum += monthsBeforeCutoff(start, length);
            break;
        }
        if (cut > end)
            continue;
        // From the cut-off month to the period's end; two when the cut-off is
        // the period's last month.
        sum += std::max(1, end - cut) + 1;
    }
    return sum;
}

int TAbnormityClass::CountGGU019Years(const QString &personId, const QString &cutoff, const QString &excludeGuid)
{
    return YearsOfMonths(CountGGU019Months(personId, cutoff, excludeGuid));
}

int TAbnormityClass::CountListedGGU019Months(const QStringList &newValues, const QString &cutoff)
{
    const QString startText = value(newValues, "GGU019001");
    if (!cutoff.isEmpty() && startText < cutoff)
        return 0;
    if (startText > kJuneMonth)
        return 0;
    if (!value(newValues, "GGU019004").isEmpty())
        return 0;
    const int length = TextToInteger(value(newValues, "GGU019003"));
    const int start = MonthNumber(startText);
    if (start + length - 1 <= kJune2006)
        return length;
    const int before = monthsBeforeCutoff(start, length);
    return before > 0 ? before : length;
}

int TAbnormityClass::PeriodSum(const QString &personId, const QString &excludeGuid)
{
    const QString statement = excludeGuid.isEmpty()
        ? QStringLiteral("Select sum(GGU019003) as JDLX from GGU019 where SSSS002=") + db::quoted(personId)
        : QStringLiteral(" Select sum(GGU019003) as JDLX from GGU019  where SSSS002=") + db::quoted(personId)
              + QStringLiteral(" and GUID<>") + db::quoted(excludeGuid);
    db::Query sum(m_connection, statement);
    return sum.isEmpty() ? 0 : int(sum.integer(u"JDLX"));
}

// Years from the rank month to 2007, less the person's period years from that
// month on (the listed period counted too for an insert or a modification).
int TAbnormityClass::PeriodYearCount(const QString &personId, const QString &month, const QStringList *listed,
                                     const QString &excludeGuid)
{
    int months = CountGGU019Months(personId, month, excludeGuid);
    if (listed)
        months += CountListedGGU019Months(*listed, month);
    return 2007 - TextToInteger(month.left(4)) - YearsOfMonths(months);
}

bool TAbnormityClass::UpdatePeriodYears(const QString &personId, int years)
{
    db::Query master(m_connection, QStringLiteral(" Select * from GGU002 where SSSS002=") + db::quoted(personId));
    // A person without a master row has nothing to carry the years.
    if (master.isEmpty() || master.integer(u"GGU002026") == years)
        return true;
    const QString now = GetServerNow();
    EditNextVersion(master);
    StampChange(master, now);
    master.setInteger(u"GGU002026", years);
    return m_connection.guarded([&] { master.post(); });
}

bool TAbnormityClass::UpdatePeriodBasis(const QString &personId, const QString &unitId, int periodYears,
                                        const QStringList *listed, const QString &excludeGuid, bool insert)
{
    db::Query basis = OpenBasisRow(personId);
    if (basis.isEmpty()) {
        return WriteBasisRow(basis, personId, unitId, true,
                             [&](db::Query &row) { row.setNumber(u"GZU012023", periodYears); });
    }
    const QString first = basis.text(u"GZU012010").trimmed();
    const QString second = basis.text(u"GZU012011").trimmed();
    const bool sameYears = sameNumber(basis.number(u"GZU012023"), periodYears);
    // A new period that leaves the period years as they are changes nothing.
    if (insert && sameYears)
        return true;
    const int firstYears = first.isEmpty() ? 0 : PeriodYearCount(personId, first, listed, excludeGuid);
    const int secondYears = second.isEmpty() ? 0 : PeriodYearCount(personId, second, listed, excludeGuid);
    if (!insert && sameYears && (first.isEmpty() || sameNumber(basis.number(u"GZU012007"), firstYears))
        && (second.isEmpty() || sameNumber(basis.number(u"GZU012009"), secondYears)))
        return true;
    return WriteBasisRow(basis, personId, unitId, true, [&](db::Query &row) {
        row.setNumber(u"GZU012023", periodYears);
        if (!first.isEmpty())
            row.setNumber(u"GZU012007", firstYears);
        if (!second.isEmpty())
            row.setNumber(u"GZU012009", secondYears);
    });
}

bool TAbnormityClass::ApplyGGU019Change(const QStringList &oldValues, const QStringList &newValues, int state)
{
    switch (state) {
    case 1: {
        const QString personId = value(newValues, "SSSS002");
        const int length = TextToInteger(value(newValues, "GGU019003"));
        if (!UpdatePeriodYears(personId, YearsOfMonths(length + PeriodSum(personId, QString()))))
            return false;
        if (!(value(newValues, "GGU019001") < kCutoffMonth))
            return true;
        // The new period counts as the stored ones do: only its months before
        // July 2006, and none when it carries a marker.
        const int years = YearsOfMonths(CountListedGGU019Months(newValues, QString())
                                        + CountGGU019Months(personId, QString(), QString()));
        return UpdatePeriodBasis(personId, value(newValues, "SSSS001"), years, &newValues, QString(), true);
    }
    case 2: {
        const QString personId = value(newValues, "SSSS002");
        const QString guid = value(oldValues, "GUID");
        const int newLength = TextToInteger(value(newValues, "GGU019003"));
        const int oldLength = TextToInteger(value(oldValues, "GGU019003"));
        if (newLength != oldLength
            && !UpdatePeriodYears(personId, YearsOfMonths(newLength + PeriodSum(personId, guid))))
            return false;
        if (!(value(oldValues, "GGU019001") < kCutoffMonth))
            return true;
        const int years = YearsOfMonths(CountGGU019Months(personId, QString(), guid)
                                        + CountListedGGU019Months(newValues, QString()));
        return UpdatePeriodBasis(personId, value(newValues, "SSSS001"), years, &newValues, guid, false);
    }
    case 3: {
        const QString personId = value(oldValues, "SSSS002");
        const QString guid = value(oldValues, "GUID");
        if (!UpdatePeriodYears(personId, YearsOfMonths(PeriodSum(personId, guid))))
            return false;
        if (!(value(oldValues, "GGU019001") < kCutoffMonth))
            return true;
        return UpdatePeriodBasis(personId, value(oldValues, "SSSS001"), CountGGU019Years(personId, QString(), guid),
                                 nullptr, guid, false);
    }
    default:
        return true;
    }
}
