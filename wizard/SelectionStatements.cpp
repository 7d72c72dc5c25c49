/*
 * Builds the SQL text for the wizard: the candidate query for a unit at a start date and, for the
 * admission checks, a per-person statement together with a block form that answers many persons in
 * one statement. The block form returns SSSS002 as BLOCKKEY. Caller values go in through
 * db::quoted or db::quotedList, except the sequence number, which goes in as an integer. Check
 * columns are named by appending digits to the table name.
 */
#include "wizard/SelectionStatements.h"

#include "db/Quoting.h"

namespace selectionstatements {

namespace {

const QString kFinalApproved = QStringLiteral("00000_GGSSYS002_004");

} // namespace

QString candidateStatement(const QString &startDate, const QString &unitId)
{
    // The first seven characters of a "YYYY-MM-DD" start date give its "YYYY-MM" month.
    const QString month = db::quoted(startDate.left(7));
    const QString date = db::quoted(startDate);
    const QString unit = db::quoted(unitId);
    // For each person, takes the GGU003 row with the latest GGU003001 not after the month, and the
    // GGU004 row with the latest GGU004009 not after the date, with ties going to the highest
    // SSSS003. Persons are joined to GGU009 by department name and unit, the GGU003002 value must
    // start with the given code, and results are ordered by GGU009001, then GGU002001.
    return QStringLiteral(" Select GGU002.SSSS002 as SSSS002,GGU002001,GGU002002,GGU002003,GGU009001,GGU002013,GGU004010  "
                       "from GGU002,GGU009,( Select SSSS002,GGU003002  from GGU003  where SSSS003=( Select top 1 "
                       "AA.SSSS003  from GGU003 as AA where AA.SSSS002=GGU003.SSSS002 and AA.GGU003001<=")
        + month
        + QStringLiteral(" order by AA.GGU003001 desc,AA.SSSS003 desc) AND SSSS001=") + unit
        + QStringLiteral(") as ZG,( Select SSSS002,GGU004010  from GGU004  where SSSS003=( Select top 1 AA.SSSS003  "
                         "from GGU004 as AA where AA.SSSS002=GGU004.SSSS002 and AA.GGU004009<=")
        + date
        + QStringLiteral(" order by AA.GGU004009 desc,AA.SSSS003 desc) AND SSSS001=") + unit
        + QStringLiteral(") as Zj Where GGU002.SSSS002=ZG.SSSS002  and GGU002.SSSS002=ZJ.SSSS002 and "
                         "GGU002.GGU002002=GGU009.GGU009002 and GGU002.SSSS001=GGU009.SSSS001 and ZG.GGU003002 LIKE "
                         "'00000_GGSSYS003_001%' and GGU002.SSSS001=")
        + unit + QStringLiteral(" order by GGU009001,GGU002001");
}

namespace {

// Matches rows with the same start date and reason; for table "T", the columns are T004 and T005.
QString sameReasonCondition(const QString &startDate, const QString &reasonCode, const QString &table)
{
    return QStringLiteral(" and ") + table + QStringLiteral("004=") + db::quoted(startDate) + QStringLiteral(" and ")
           + table + QStringLiteral("005=") + db::quoted(reasonCode);
}

// Matches rows after (startDate, seqNo), meaning a later date or the same date with a higher
// SSSS003, and with SSSS009 equal to kFinalApproved. A seqNo of "12" gives SSSS003>12; a
// non-numeric one becomes 0 through toLongLong.
QString laterApprovedCondition(const QString &startDate, const QString &seqNo, const QString &table)
{
    // SeqNo goes in as digits: it was written from an integer read back.
    return QStringLiteral(" and ((") + table + QStringLiteral("004>") + db::quoted(startDate) + QStringLiteral(") or (")
           + table + QStringLiteral("004=") + db::quoted(startDate) + QStringLiteral(" and SSSS003>")
           + QString::number(seqNo.toLongLong()) + QStringLiteral(")) and SSSS009=") + db::quoted(kFinalApproved);
}

} // namespace

namespace {

// One statement per person ("{select} from {table} where SSSS002={id}{condition}")
// and the block read that answers them all at once, keyed by SSSS002.
QString personStatement(const QString &select, const QString &personId, const QString &table,
                        const QString &condition)
{
    return QStringLiteral(" Select ") + select + QStringLiteral(" from ") + table + QStringLiteral(" where SSSS002=")
           + db::quoted(personId) + condition;
}

// In a single statement, a leading "top 1 " limits one person's rows, but in the IN form it would
// limit all persons together, so the block statement drops it. The later-approved reads pass
// firstRowOnly as true instead. Each id is kept alongside its own single statement.
db::KeyedRead personReads(const QString &select, const QStringList &personIds, const QString &table,
                          const QString &condition, bool firstRowOnly)
{
    db::KeyedRead read;
    const QString columns = select.startsWith(QLatin1String("top 1 ")) ? select.mid(6) : select;
    read.statement = QStringLiteral(" Select SSSS002 as BLOCKKEY,") + columns + QStringLiteral(" from ") + table
                     + QStringLiteral(" where SSSS002 in (") + db::quotedList(personIds) + QLatin1Char(')') + condition;
    read.firstRowOnly = firstRowOnly;
    for (const QString &id : personIds)
        read.keys.emplace_back(id, personStatement(select, id, table, condition));
    return read;
}

const QString kSameReasonColumns = QStringLiteral("SSSS002,SSSS009,SSSS003");
const QString kLaterApprovedColumns = QStringLiteral("top 1 SSSS002");

} // namespace

QString sameReasonStatement(const QString &personId, const QString &startDate, const QString &reasonCode,
                            const QString &table)
{
    return personStatement(kSameReasonColumns, personId, table, sameReasonCondition(startDate, reasonCode, table));
}

db::KeyedRead sameReasonReads(const QStringList &personIds, const QString &startDate, const QString &reasonCode,
                              const QString &table)
{
    return personReads(kSameReasonColumns, personIds, table, sameReasonCondition(startDate, reasonCode, table), false);
}

QString laterApprovedStatement(const QString &personId, const QString &startDate, const QString &seqNo,
                               const QString &table)
{
    return personStatement(kLaterApprovedColumns, personId, table, laterApprovedCondition(startDate, seqNo, table));
}

db::KeyedRead laterApprovedReads(const QStringList &personIds, const QString &startDate, const QString &seqNo,
                                 const QString &table)
{
    return personReads(kLaterApprovedColumns, personIds, table, laterApprovedCondition(startDate, seqNo, table), true);
}

// Selects the S003 rows matching the fixed filter, in S003013 order.
QString allowanceItemsStatement()
{
    return QStringLiteral(" Select * from S003  where S003001='GZU009' and S003025<>0 and "
                          "S003027='00000_GGSSYS006_004' order by S003013");
}

} // namespace selectionstatements
