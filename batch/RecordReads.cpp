/*
 * Builds the SQL text of the allowance-record reads, each as a statement for one person or key and
 * as a block form for many. Every block form returns a BLOCKKEY column first, and its KeyedRead
 * also pairs each key with that key's own single statement. The row_number forms keep rank 1 per
 * person, in the same order that the single form's top 1 uses, so both forms pick the same row.
 * changeValues turns a read row into the Table.Field=Value list that the change propagation engine
 * takes.
 */
#include "batch/RecordReads.h"

#include "db/Query.h"
#include "db/Quoting.h"

namespace recordreads {

namespace {

// The first record of each person in the order given, with the person as
// the key and the rank as a helper column: the block form of "top 1 *" of
// one person in that order.
db::KeyedRead firstPerPerson(const QString &table, const QStringList &personIds, const QString &condition,
                             const QString &order)
{
    db::KeyedRead read;
    // The condition is appended after the closing bracket of the person list, so it must begin
    // with " and". Like the order, it must name columns through alias A. T.* then yields BLOCKKEY,
    // the record's columns and BLOCKRANK.
    read.statement = QStringLiteral(" Select T.* from (Select A.SSSS002 as BLOCKKEY,A.*,row_number() over (partition by "
                                    "A.SSSS002 order by ")
                     + order + QStringLiteral(") as BLOCKRANK from ") + table
                     + QStringLiteral(" A where A.SSSS002 in (") + db::quotedList(personIds) + QStringLiteral(")")
                     + condition + QStringLiteral(") T where T.BLOCKRANK=1");
    // BLOCKRANK, at the end of the row, is the one column that the single top 1 statement does not
    // return.
    read.helperColumns = 1;
    return read;
}

} // namespace

QString latestStatement(const QString &personId, const QString &startDate)
{
    // Ties on the date go to the higher SSSS003. A record dated after the start date is never
    // taken.
    return QStringLiteral(" Select top 1 * from GZU009  where SSSS002=") + db::quoted(personId)
           + QStringLiteral(" and GZU009004<=") + db::quoted(startDate)
           + QStringLiteral(" order by GZU009004 desc,SSSS003 desc ");
}

db::KeyedRead latestReads(const QStringList &personIds, const QString &startDate)
{
    // The filter and order are those of latestStatement, so the block gives each person the row
    // his own statement would.
    db::KeyedRead read = firstPerPerson(QStringLiteral("GZU009"), personIds,
                                        QStringLiteral(" and A.GZU009004<=") + db::quoted(startDate),
                                        QStringLiteral("A.GZU009004 desc,A.SSSS003 desc"));
    // Each person is paired with his own statement, the single form of the read for that key.
    for (const QString &id : personIds)
        read.keys.emplace_back(id, latestStatement(id, startDate));
    return read;
}

QString ofStartStatement(const QString &table, const QString &personId, const QString &startDate,
                         const QString &reason)
{
    // Unlike latestStatement, this matches the start date exactly, and the change reason too; the
    // order only decides among several such records.
    return QStringLiteral(" Select top 1 * from ") + table + QStringLiteral(" where SSSS002=") + db::quoted(personId)
           + QStringLiteral(" and GZU009004=") + db::quoted(startDate) + QStringLiteral(" and GZU009005=")
           + db::quoted(reason) + QStringLiteral(" order by GZU009004 desc,SSSS003 desc");
}

db::KeyedRead ofStartReads(const QString &table, const QStringList &personIds, const QString &startDate,
                           const QString &reason)
{
    db::KeyedRead read = firstPerPerson(table, personIds,
                                        QStringLiteral(" and A.GZU009004=") + db::quoted(startDate)
                                            + QStringLiteral(" and A.GZU009005=") + db::quoted(reason),
                                        QStringLiteral("A.GZU009004 desc,A.SSSS003 desc"));
    for (const QString &id : personIds)
        read.keys.emplace_back(id, ofStartStatement(table, id, startDate, reason));
    return read;
}

QString updatedStatement(const QString &personId, const QString &startDate, const QString &reason)
{
    // B is the record that A follows, found through A.SSSS008. The left join still returns a
    // record that has no predecessor, with PREVIOUSTOTAL null.
    return QStringLiteral(" Select top 1 A.[GUID] as RECORDGUID,B.GZU009014 as PREVIOUSTOTAL from GZU009 A"
                          " left join GZU009 B on B.[GUID]=A.SSSS008 where A.SSSS002=")
           + db::quoted(personId) + QStringLiteral(" and A.GZU009004=") + db::quoted(startDate)
           + QStringLiteral(" and A.GZU009005=") + db::quoted(reason)
           + QStringLiteral(" order by A.GZU009004 desc,A.SSSS003 desc");
}

db::KeyedRead updatedReads(const QStringList &personIds, const QString &startDate, const QString &reason)
{
    db::KeyedRead read;
    // This is built by hand rather than through firstPerPerson because it returns only the two
    // joined columns. Its partition order matches the order of updatedStatement.
    read.statement =
        QStringLiteral(" Select T.* from (Select A.SSSS002 as BLOCKKEY,A.[GUID] as RECORDGUID,B.GZU009014 as "
                       "PREVIOUSTOTAL,row_number() over (partition by A.SSSS002 order by A.GZU009004 desc,A.SSSS003 "
                       "desc) as BLOCKRANK from GZU009 A left join GZU009 B on B.[GUID]=A.SSSS008 where A.SSSS002 in (")
        + db::quotedList(personIds) + QStringLiteral(") and A.GZU009004=") + db::quoted(startDate)
        + QStringLiteral(" and A.GZU009005=") + db::quoted(reason) + QStringLiteral(") T where T.BLOCKRANK=1");
    read.helperColumns = 1;
    for (const QString &id : personIds)
        read.keys.emplace_back(id, updatedStatement(id, startDate, reason));
    return read;
}

QString keyHolderStatement(const QString &source, const QString &guid)
{
    // There is no order here, so top 1 returns an arbitrary row when several rows share the key.
    return QStringLiteral(" Select top 1 SSSS002 from ") + source + QStringLiteral(" where [GUID]=") + db::quoted(guid);
}

db::KeyedRead keyHolderReads(const QString &source, const QStringList &guids)
{
    db::KeyedRead read;
    read.statement = QStringLiteral(" Select [GUID] as BLOCKKEY,SSSS002 from ") + source
                     + QStringLiteral(" where [GUID] in (") + db::quotedList(guids) + QStringLiteral(")");
    // There is no rank column here; firstRowOnly marks that one row per key is meant, as with the
    // single statement's top 1.
    read.firstRowOnly = true;
    for (const QString &guid : guids)
        read.keys.emplace_back(guid, keyHolderStatement(source, guid));
    return read;
}

QString byKeyStatement(const QString &table, const QString &guid)
{
    return QStringLiteral(" Select * from ") + table + QStringLiteral(" where [GUID]=") + db::quoted(guid);
}

db::KeyedRead byKeyReads(const QString &table, const QStringList &guids)
{
    db::KeyedRead read;
    // The table.* prefix keeps the record's columns after BLOCKKEY. The single statement has no
    // top 1, so it returns every row with the key.
    read.statement = QStringLiteral(" Select [GUID] as BLOCKKEY,") + table + QStringLiteral(".* from ") + table
                     + QStringLiteral(" where [GUID] in (") + db::quotedList(guids) + QStringLiteral(")");
    for (const QString &guid : guids)
        read.keys.emplace_back(guid, byKeyStatement(table, guid));
    return read;
}

namespace {

// The record's keys: the unit, the person, the record and its predecessor.
// They are taken as stored, never trimmed, since "P1" and "P1 " are two
// persons to the file and to PostgreSQL.
bool isKeyColumn(const QString &column)
{
    // Names are compared without regard to case, so "guid" counts as a key column too.
    for (const char16_t *key : {u"GUID", u"SSSS001", u"SSSS002", u"SSSS008"})
        if (column.compare(QStringView(key), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

QStringList changeValues(const db::Query &record, const QString &table)
{
    QStringList out;
    out.reserve(record.columnCount());
    for (int i = 0; i < record.columnCount(); ++i) {
        const QString name = record.columnName(i);
        const QString value = record.text(i);
        // For example, in table GZU009, a GZU009014 value of " 120.00 " gives
        // "GZU009.GZU009014=120.00", while an SSSS002 value of "P1 " gives "GZU009.SSSS002=P1 ".
        out << table + QLatin1Char('.') + name + QLatin1Char('=') + (isKeyColumn(name) ? value : value.trimmed());
    }
    return out;
}

} // namespace recordreads
