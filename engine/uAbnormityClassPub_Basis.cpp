// The person's basis row (GZU012) and the families that write it from the
// person master: one row per person collecting year counts from several
// tables, with their total. Every family writes the row through
// WriteBasisRow so that creation, version, stamp and total follow one rule.
// Also the department code, which follows a renamed GGU009 row into the
// person master.

#include "engine/uAbnormityClassPub.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/Quoting.h"

#include <cmath>

namespace {

// Stored numbers are compared as the numbers they are; a sum read back from
// a decimal column may differ from the computed one in the last bits.
bool sameNumber(double a, double b)
{
    return std::fabs(a - b) < 1e-9;
}

} // namespace

db::Query TAbnormityClass::OpenBasisRow(const QString &personId, bool leadingBlank)
{
    return db::Query(m_connection, (leadingBlank ? QStringLiteral(" ") : QString())
                                      + QStringLiteral("Select * from GZU012 where SSSS002=") + db::quoted(personId));
}

bool TAbnormityClass::WriteBasisRow(db::Query &basis, const QString &personId, const QString &unitId,
                                    bool recomputeTotal, const std::function<void(db::Query &)> &setColumns)
{
    const QString now = GetServerNow();
    if (basis.isEmpty()) {
        basis.append();
        basis.setText(u"GUID", personId);
        basis.setText(u"SSSS001", unitId);
        basis.setText(u"SSSS002", personId);
        basis.setInteger(u"SSSS004", 0);
    } else {
        basis.first();
        EditNextVersion(basis);
    }
    StampChange(basis, now);
    setColumns(basis);
    if (recomputeTotal)
        SetBasisTotal(basis);
    const bool posted = m_connection.guarded([&] { basis.post(); });
    if (!posted)
        basis.cancel();
    return posted;
}

void TAbnormityClass::SetBasisTotal(db::Query &basis)
{
    const double deducted = double(std::llround(basis.number(u"GZU012023")));
    basis.setNumber(u"GZU012001", basis.number(u"GZU012002") + basis.number(u"GZU012003")
                                      + basis.number(u"GZU012004") - deducted);
}

// ---------------------------------------------------------------------------
// Person master (GGU002): the age years of the basis row follow the birth date.

bool TAbnormityClass::ApplyPersonChange(const QStringList &, const QStringList &newValues, int state)
{
    if (state != 1 && state != 2)
        return true;
    const QString table = QStringLiteral("GGU002");
    const QString birth = GetListValue(newValues, table, QStringLiteral("GGU002010"));
    const QString personId = GetListValue(newValues, table, QStringLiteral("SSSS002"));
    const QString unitId = GetListValue(newValues, table, QStringLiteral("SSSS001"));
    const int age = 2007 - TextToInteger(birth.left(4));

    db::Query basis = OpenBasisRow(personId);
    if (!basis.isEmpty()) {
        const double total = basis.number(u"GZU012003") + basis.number(u"GZU012002") + basis.number(u"GZU012004")
                           - basis.number(u"GZU012023");
        if (sameNumber(basis.number(u"GZU012002"), age) && sameNumber(basis.number(u"GZU012001"), total))
            return true;  // already in place
    }
    return WriteBasisRow(basis, personId, unitId, true, [&](db::Query &row) { row.setNumber(u"GZU012002", age); });
}

// ---------------------------------------------------------------------------
// Departments (GGU009): the persons of the operator's unit follow a renamed
// department.

int TAbnormityClass::ClassifyDepartmentCodeModify(const QStringList &oldValues, const QStringList &newValues)
{
    const QString table = QStringLiteral("GGU009");
    const QString field = QStringLiteral("GGU009002");
    return GetListValue(newValues, table, field) != GetListValue(oldValues, table, field) ? 3 : 1;
}

bool TAbnormityClass::ApplyDepartmentCodeChange(const QStringList &oldValues, const QStringList &newValues)
{
    const QString table = QStringLiteral("GGU009");
    const QString field = QStringLiteral("GGU009002");
    // Runs for every modification of the department, also when its code
    // stayed: the persons of the unit are rewritten with their version raised.
    return m_connection.guarded([&] {
        m_connection.execute(QStringLiteral(" Update GGU002 set GGU002002=") + db::quoted(GetListValue(newValues, table, field))
                            + QStringLiteral(",SSSS004=SSSS004+1 where SSSS001=") + db::quoted(m_unitId)
                            + QStringLiteral(" and GGU002002=") + db::quoted(GetListValue(oldValues, table, field)));
    });
}
