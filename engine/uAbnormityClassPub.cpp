/*
 * Classifies and applies changes to rows of personnel and salary tables, each row given as
 * "Table.Field=Value" entries before and after. CheckChange sorts a change into insert, counted
 * modification or delete and passes it to a per-table classifier. ApplyChange runs the table's
 * handler, archives a deleted row into the table named with a trailing underscore, repoints the
 * rows whose SSSS008 named the changed row and recomputes their salary differences. After a GGU003
 * change it may move a person's salary rows out. DeleteReads lists the reads a batch of deletes
 * will make, so they can be sent ahead.
 */
#include "engine/uAbnormityClassPub.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/Quoting.h"
#include "host/HostServices.h"

#include <stdexcept>

namespace {

// The name of an entry "{Name}={Value}"; an entry without "=" has none.
QStringView entryName(const QString &entry)
{
    // Only the first '=' ends the name, so a value may itself contain '='.
    const qsizetype eq = entry.indexOf(QLatin1Char('='));
    return eq < 0 ? QStringView() : QStringView(entry).left(eq);
}

// Position of the first entry whose name equals name in any letter case, or -1; entries without
// '=' are skipped and a later duplicate is never found.
qsizetype findEntry(const QStringList &list, QStringView name)
{
    for (qsizetype i = 0; i < list.size(); ++i) {
        const qsizetype eq = list[i].indexOf(QLatin1Char('='));
        if (eq >= 0 && QStringView(list[i]).left(eq).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

bool isTable(const QString &table, QLatin1StringView code)
{
    return table.compare(code, Qt::CaseInsensitive) == 0;
}

// Parenthesised, ready to follow "SSSS009 in" or "not(SSSS009 in"; built once on first use.
const QString &approvedStates()
{
    static const QString states = QStringLiteral("('00000_GGSSYS002_002','00000_GGSSYS002_004')");
    return states;
}

// The salary tables whose followers carry a difference to their predecessor:
// the amount column and the column the follower's difference goes to.
struct SalaryTable {
    QLatin1StringView code;
    QLatin1StringView amount;
};
// Only the amount column is kept: DeleteReads and RelinkArguments read it from the predecessor,
// and RelinkSuccessors names each difference column in its own statements.
constexpr SalaryTable kSalaryTables[] = {
    {QLatin1StringView("GZU007"), QLatin1StringView("GZU007017")},
    {QLatin1StringView("GZU008"), QLatin1StringView("GZU008011")},
    {QLatin1StringView("GZU009"), QLatin1StringView("GZU009014")},
    {QLatin1StringView("GZU015"), QLatin1StringView("GZU015014")},
};

// Salary table codes are told apart exactly, upper case: a code passed in
// another case gets the links re-pointed but no difference recomputed.
const SalaryTable *salaryTable(const QString &table)
{
    for (const SalaryTable &t : kSalaryTables) {
        if (table == t.code)
            return &t;
    }
    return nullptr;
}

} // namespace

// m_dbKind chooses the server-time statement; m_userId is written as SSSS015 on archived and
// stamped rows.
TAbnormityClass::TAbnormityClass(db::Connection &connection, int dbKind, QString userId, QString unitId)
    : m_connection(connection), m_dbKind(dbKind), m_userId(std::move(userId)), m_unitId(std::move(unitId))
{
}

TAbnormityClass::~TAbnormityClass() = default;

// The previous query is destroyed before the new one runs, so a reference returned by an earlier
// call must not be used after the next; if the statement throws, m_query stays empty.
db::Query &TAbnormityClass::OpenShared(const QString &statement)
{
    m_query.reset();
    m_query = std::make_unique<db::Query>(m_connection, statement);
    return *m_query;
}

// Trims, then requires a whole number within int range: " 42 " gives 42, while "4.0", "" and
// "3000000000" throw DbError quoting the untrimmed text.
int TAbnormityClass::TextToInteger(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    if (!ok)
        throw db::DbError(QStringLiteral("'%1' is not a valid integer value").arg(text));
    return value;
}

// Accepts only plain decimals after trimming: " -0.5 " gives -0.5, while "1e3", "0x10" and ""
// throw.
double TAbnormityClass::TextToNumber(const QString &text)
{
    const QString t = text.trimmed();
    if (!db::isPlainNumber(t))
        throw db::DbError(QStringLiteral("'%1' is not a valid floating point value").arg(text));
    return t.toDouble();
}

bool TAbnormityClass::TextToBoolean(const QString &text)
{
    const QString t = text.trimmed();
    if (t.compare(QLatin1StringView("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1StringView("false"), Qt::CaseInsensitive) == 0)
        return false;
    bool ok = false;
    const double d = t.toDouble(&ok);
    if (!ok || !db::isPlainNumber(t))
        throw db::DbError(QStringLiteral("'%1' is not a valid boolean value").arg(text));
    return d != 0;
}

// Example: " 007 " becomes 7 and is written '7'; a non-integer throws before any text is built.
QString TAbnormityClass::SequenceLiteral(const QString &text)
{
    // Sequence numbers compare as numbers; only an integer may stand there.
    return db::quoted(QString::number(TextToInteger(text)));
}

// 0: neither list has entries; 1: only new ones (insert); 2: both (modify); 3: only old ones
// (delete).
int TAbnormityClass::ChangeState(const QStringList &oldValues, const QStringList &newValues)
{
    if (oldValues.isEmpty())
        return newValues.isEmpty() ? 0 : 1;
    return newValues.isEmpty() ? 3 : 2;
}

// Text after the first '=' of the matching entry. A missing entry and an empty value both give an
// empty text; HasListEntry tells them apart.
QString TAbnormityClass::GetListValue(const QStringList &list, const QString &table, const QString &field)
{
    const qsizetype i = findEntry(list, QString(table + QLatin1Char('.') + field));
    if (i < 0)
        return {};
    return list[i].mid(list[i].indexOf(QLatin1Char('=')) + 1);
}

bool TAbnormityClass::HasListEntry(const QStringList &list, const QString &table, const QString &field)
{
    return findEntry(list, QString(table + QLatin1Char('.') + field)) >= 0;
}

// ---------------------------------------------------------------------------
// Classification

int TAbnormityClass::CheckChange(const QString &table, const QStringList &oldValues, const QStringList &newValues,
                                 const QStringList &changedFields, QString &prompt)
{
    // Cleared first, so a caller never sees the prompt of an earlier call.
    prompt.clear();
    int state = ChangeState(oldValues, newValues);
    // Nothing on either side returns 1, the same code as a modification that changes no counted
    // field (state 4, which the switch's default takes).
    if (state == 0)
        return 1;
    if (state == 2) {
        // A modification counts only when a field the client lets count
        // differs; entries are compared position by position as whole texts.
        state = 4;
        // Names come from the new list only; the old entry at the same position is taken as the
        // same field. Example: new ["T.A=1","T.B=2"] with changedFields ["b"] compares only
        // position 1, and an old list of one entry throws out_of_range there.
        for (qsizetype i = 0; i < newValues.size(); ++i) {
            const QStringView name = entryName(newValues[i]);
            if (!changedFields.contains(name, Qt::CaseInsensitive))
                continue;
            if (i >= oldValues.size())
                throw std::out_of_range(QStringLiteral("List index out of bounds (%1)").arg(i).toStdString());
            if (oldValues[i] != newValues[i]) {
                state = 2;
                break;
            }
        }
    }
    switch (state) {
    case 1:
        return ClassifyInsert(table, newValues, prompt);
    case 2:
        return ClassifyModify(table, oldValues, newValues, prompt);
    case 3:
        return ClassifyDelete(table, oldValues, prompt);
    default:
        return 1;
    }
}

// Only GGU003, in any case, has insert rules; every other table classifies as 0.
int TAbnormityClass::ClassifyInsert(const QString &table, const QStringList &newValues, QString &prompt)
{
    if (isTable(table, QLatin1StringView("GGU003")))
        return ClassifyOnPostInsert(newValues, prompt);
    return 0;
}

int TAbnormityClass::ClassifyModify(const QString &table, const QStringList &oldValues, const QStringList &newValues,
                                    QString &prompt)
{
    if (isTable(table, QLatin1StringView("GGU003")))
        return ClassifyOnPostModify(oldValues, newValues, prompt);
    if (isTable(table, QLatin1StringView("GGU009")))
        return ClassifyDepartmentCodeModify(oldValues, newValues);
    return 0;
}

int TAbnormityClass::ClassifyDelete(const QString &table, const QStringList &oldValues, QString &prompt)
{
    if (isTable(table, QLatin1StringView("GGU003")))
        return ClassifyOnPostDelete(oldValues, prompt);
    return 0;
}

// ---------------------------------------------------------------------------
// Apply

bool TAbnormityClass::ApplyChange(const QString &table, const QStringList &oldValues, const QStringList &newValues,
                                  int changeCode)
{
    // The state comes from the lists alone; changeCode reaches only the GGU003 handler.
    const int state = ChangeState(oldValues, newValues);

    // A failing family handler stops the change before anything else moves.
    if (!ApplyTableHandler(table, oldValues, newValues, state, changeCode))
        return false;

    // A deleted row leaves the live table before its followers are relinked.
    if (state == 3)
        ArchiveRecord(table, GetListValue(oldValues, table, QStringLiteral("GUID")));

    // Only a table carrying SSSS008 on either side has followers to repoint.
    if (HasListEntry(oldValues, table, QStringLiteral("SSSS008"))
        || HasListEntry(newValues, table, QStringLiteral("SSSS008"))) {
        const TRelinkArgs a = RelinkArguments(table, state, oldValues, newValues);
        RelinkSuccessors(table, a.PersonId, a.Guid, a.Match, a.Link, a.HasStateColumn, a.Amount);
    }

    // The person is read from the new list on insert and from the old list otherwise, as a delete
    // has no new list.
    if (isTable(table, QLatin1StringView("GGU003"))) {
        const QString personId = GetListValue(state == 1 ? newValues : oldValues, table, QStringLiteral("SSSS002"));
        // Without a person (nothing changed) there are no salary rows to move.
        if (!personId.isEmpty() && !HasClass002OnPost(personId))
            MoveOutSalaryRows(personId);
    }
    return true;
}

// GGU009 is handled only on modification; a table with no handler returns true so ApplyChange goes
// on.
bool TAbnormityClass::ApplyTableHandler(const QString &table, const QStringList &oldValues,
                                        const QStringList &newValues, int state, int changeCode)
{
    if (isTable(table, QLatin1StringView("GGU009")))
        return state == 2 ? ApplyDepartmentCodeChange(oldValues, newValues) : true;
    if (isTable(table, QLatin1StringView("GGU002")))
        return ApplyPersonChange(oldValues, newValues, state);
    if (isTable(table, QLatin1StringView("GGU003")))
        return ApplyOnPostChange(oldValues, newValues, changeCode);
    if (isTable(table, QLatin1StringView("GGU004")))
        return ApplyGGU004Change(oldValues, newValues, state);
    if (isTable(table, QLatin1StringView("GGU019")))
        return ApplyGGU019Change(oldValues, newValues, state);
    if (isTable(table, QLatin1StringView("GGU006")))
        return ApplyGGU006Change(oldValues, newValues, state);
    return true;
}

// A person with no class-002 on-post status keeps no live salary rows.
void TAbnormityClass::MoveOutSalaryRows(const QString &personId)
{
    // Each table is archived in its own guarded sequence; GZS015 rows are then deleted outright,
    // with no archive copy.
    ArchivePersonRecords(QStringLiteral("GZU003"), personId);
    ArchivePersonRecords(QStringLiteral("GZU008"), personId);
    ArchivePersonRecords(QStringLiteral("GZU015"), personId);
    m_connection.execute(QStringLiteral("Delete from GZS015 where SSSS002=") + db::quoted(personId));
}

// Lists, for a batch of rows about to be deleted, the reads ApplyChange would make for them: the
// server time unless kept, the column list unless kept, and for a salary table one keyed read of
// each predecessor's amount, answered under the exact text GetFieldByGuid later queries so that
// those queries take the answer.
TAbnormityClass::TDeleteReads TAbnormityClass::DeleteReads(const QString &table,
                                                           const std::vector<QStringList> &oldValues) const
{
    // ArchiveRecord: the time, the column list; RelinkArguments: the
    // amount of the predecessor the followers are measured against.
    TDeleteReads out;
    // An empty now means m_keptNow will answer GetServerNow, so no time read is listed.
    const QString now = m_keptNow.isEmpty() ? ServerDateTimeStatement(m_dbKind) : QString();
    const bool columnList = !m_keepColumnLists || !m_columnLists.contains(table);
    const SalaryTable *salary = salaryTable(table);
    // One answer per row, as each delete reads its own; the statement names
    // a key shared by several rows (the empty one of a first record) once.
    QStringList keys;
    for (const QStringList &row : oldValues) {
        if (!now.isEmpty())
            out.Reads << now;
        if (columnList)
            out.Reads << ColumnListStatement(table);
        // On delete, RelinkArguments reads the amount of the row that SSSS008 names, so that value
        // is the key; rows without SSSS008 are never relinked and need no read.
        if (salary && HasListEntry(row, table, QStringLiteral("SSSS008")))
            keys << GetListValue(row, table, QStringLiteral("SSSS008"));
    }
    if (keys.isEmpty())
        return out;
    // Duplicates leave only the IN list: keys keeps one entry per row. Example: two deleted rows
    // both naming G give "in ('G')" and two keyed entries for G. keys is filled only when salary
    // is set, so salary is non-null here.
    QStringList distinct = keys;
    distinct.removeDuplicates();
    db::KeyedRead &read = out.Predecessors;
    read.statement = QStringLiteral(" Select [GUID] as BLOCKKEY,") + salary->amount + QStringLiteral(" from ") + table
                     + QStringLiteral(" where [GUID] in (") + db::quotedList(distinct) + QLatin1Char(')');
    read.firstRowOnly = true; // as "top 1"
    for (const QString &key : keys)
        read.keys.emplace_back(key, FieldByGuidStatement(key, table, salary->amount));
    return out;
}

// ---------------------------------------------------------------------------
// Shared helpers

QString TAbnormityClass::GetServerNow()
{
    // A kept time wins, so every row of a batch carries the same stamp; otherwise the server is
    // asked on each call.
    if (!m_keptNow.isEmpty())
        return m_keptNow;
    return GetServerDateTime(m_connection, m_dbKind);
}

// Writes through the edit buffer, so the row must already be in append() or edit(); nothing is
// stored until the caller posts.
void TAbnormityClass::StampChange(db::Query &row, const QString &now)
{
    row.setInteger(u"SSSS005", 0);
    row.setBoolean(u"SSSS013", true);
    row.setText(u"SSSS015", m_userId);
    row.setText(u"SSSS016", now);
}

// integer() reads the buffer edit() just copied, so SSSS004 of 3 becomes 4; the caller posts.
void TAbnormityClass::EditNextVersion(db::Query &row)
{
    row.edit();
    row.setInteger(u"SSSS004", row.integer(u"SSSS004") + 1);
}

// Shared by GetFieldByGuid and DeleteReads, so a read sent ahead for a key carries exactly the
// text the later query runs.
QString TAbnormityClass::FieldByGuidStatement(const QString &guid, const QString &table, const QString &field)
{
    return QStringLiteral(" Select top 1 ") + field + QStringLiteral(" from ") + table + QStringLiteral(" where GUID=")
           + db::quoted(guid);
}

// No row, or a NULL, gives an empty text; a number comes back as plain decimal text, which the
// isPlainNumber check in RelinkSuccessors accepts.
QString TAbnormityClass::GetFieldByGuid(const QString &guid, const QString &table, const QString &field)
{
    db::Query query(m_connection, FieldByGuidStatement(guid, table, field));
    if (query.isEmpty())
        return {};
    return query.text(field);
}

// Each S003 row whose S003001 is the table names one column in S003002.
QString TAbnormityClass::ColumnListStatement(const QString &table)
{
    return QStringLiteral(" Select * from S003 where S003001=") + db::quoted(table);
}

// Example: rows "GUID" and " SSSS002 " give "[GUID],SSSS002". With m_keepColumnLists set, the
// first answer for a table, even an empty one, is returned for every later call.
QString TAbnormityClass::GetColumnList(const QString &table)
{
    if (m_keepColumnLists) {
        if (const auto kept = m_columnLists.constFind(table); kept != m_columnLists.cend())
            return *kept;
    }
    db::Query query(m_connection, ColumnListStatement(table));
    QString columns;
    for (query.first(); !query.eof(); query.next()) {
        QString field = query.text(u"S003002").trimmed();
        // The record key is bracketed wherever it is named, as stored.
        if (field.compare(QLatin1StringView("GUID"), Qt::CaseInsensitive) == 0)
            field = QLatin1Char('[') + field + QLatin1Char(']');
        if (!columns.isEmpty())
            columns += QLatin1Char(',');
        columns += field;
    }
    if (m_keepColumnLists)
        m_columnLists.insert(table, columns);
    return columns;
}

// Copies the live row into the archive table, stamps the copy and deletes the live row, all in one
// guarded sequence whose result is returned. The time and column list are read before the
// sequence, so it holds only writes.
bool TAbnormityClass::ArchiveRecord(const QString &table, const QString &guid)
{
    const QString now = GetServerNow();
    const QString columns = GetColumnList(table);
    const QString key = db::quoted(guid);
    return m_connection.guarded([&] {
        // Without a record number the archive's own key is the GUID alone:
        // an earlier copy gives way so that one copy per GUID remains.
        if (!columns.contains(QLatin1StringView("SSSS003")))
            m_connection.execute(QStringLiteral("Delete from ") + table + QStringLiteral("_ where [GUID]=") + key);
        m_connection.execute(QStringLiteral("INSERT INTO ") + table + QStringLiteral("_(") + columns
                            + QStringLiteral(")  SELECT ") + columns + QStringLiteral(" from ") + table
                            + QStringLiteral(" where [GUID]=") + key);
        // Sets on the copy the same columns StampChange sets on an edited row.
        m_connection.execute(QStringLiteral(" Update ") + table
                            + QStringLiteral("_ Set SSSS005=0,SSSS013=1,SSSS015=") + db::quoted(m_userId)
                            + QStringLiteral(",SSSS016=") + db::quoted(now) + QStringLiteral(" where [GUID]=")
                            + key);
        m_connection.execute(QStringLiteral(" Delete from ") + table + QStringLiteral(" where [GUID]=") + key);
    });
}

// As ArchiveRecord for every row of one person, but no earlier copies are removed first.
bool TAbnormityClass::ArchivePersonRecords(const QString &table, const QString &personId)
{
    const QString now = GetServerNow();
    const QString columns = GetColumnList(table);
    const QString person = db::quoted(personId);
    return m_connection.guarded([&] {
        m_connection.execute(QStringLiteral("INSERT INTO ") + table + QStringLiteral("_(") + columns
                            + QStringLiteral(")  SELECT ") + columns + QStringLiteral(" from ") + table
                            + QStringLiteral(" where SSSS002=") + person);
        m_connection.execute(QStringLiteral(" Update ") + table
                            + QStringLiteral("_ Set SSSS005=0,SSSS013=1,SSSS015=") + db::quoted(m_userId)
                            + QStringLiteral(",SSSS016=") + db::quoted(now) + QStringLiteral(" where SSSS002=")
                            + person);
        m_connection.execute(QStringLiteral(" Delete from ") + table + QStringLiteral(" where SSSS002=") + person);
    });
}

// The newest row, by orderField then SSSS003 both descending, becomes the one with SSSS007=1;
// every other row of the person is cleared first, and only rows not already 0 are written. The
// query's block closes it before the writes.
bool TAbnormityClass::MarkCurrentRecord(const QString &table, const QString &personId, const QString &orderField,
                                        QString &currentGuid)
{
    const QString person = db::quoted(personId);
    {
        db::Query query(m_connection, QStringLiteral(" Select top 1 GUID from ") + table
                                         + QStringLiteral(" where SSSS002=") + person + QLatin1Char('\n')
                                         + QStringLiteral(" order by ") + orderField
                                         + QStringLiteral(" desc,SSSS003 desc"));
        currentGuid = query.isEmpty() ? QString() : query.text(u"GUID");
    }
    return m_connection.guarded([&] {
        m_connection.execute(QStringLiteral("Update ") + table + QStringLiteral(" set SSSS007=0 where SSSS002=")
                            + person + QStringLiteral(" and SSSS007<>0"));
        m_connection.execute(QStringLiteral("Update ") + table + QStringLiteral(" set SSSS007=1 where GUID=")
                            + db::quoted(currentGuid));
    });
}

// ---------------------------------------------------------------------------
// Successor links and salary differences

TAbnormityClass::TRelinkArgs TAbnormityClass::RelinkArguments(const QString &table, int state,
                                                              const QStringList &oldValues,
                                                              const QStringList &newValues)
{
    TRelinkArgs a;
    // A SSSS009 entry on either side chooses the statements that treat approved followers apart.
    a.HasStateColumn = HasListEntry(oldValues, table, QStringLiteral("SSSS009"))
                       || HasListEntry(newValues, table, QStringLiteral("SSSS009"));
    const SalaryTable *salary = salaryTable(table);
    const bool isGzu008 = salary && salary->code == QLatin1StringView("GZU008");
    // Example for a delete: row D with SSSS008=P; its followers, matched by SSSS008=D, are set to
    // P, and P's stored amount is the one they are measured against.
    if (state == 3) {
        // The followers of the deleted row now follow its predecessor.
        a.PersonId = GetListValue(oldValues, table, QStringLiteral("SSSS002"));
        a.Guid = GetListValue(oldValues, table, QStringLiteral("GUID"));
        a.Match = a.Guid;
        a.Link = GetListValue(oldValues, table, QStringLiteral("SSSS008"));
        if (salary)
            a.Amount = GetFieldByGuid(a.Link, table, salary->amount);
    } else {
        // The rows that followed this row's predecessor now follow this row.
        a.PersonId = GetListValue(newValues, table, QStringLiteral("SSSS002"));
        // Example for an insert or modification of row R with SSSS008=P: the other rows with
        // SSSS008=P are set to R, and R's own amount is the base.
        a.Guid = GetListValue(newValues, table, QStringLiteral("GUID"));
        a.Match = GetListValue(newValues, table, QStringLiteral("SSSS008"));
        a.Link = a.Guid;
        if (isGzu008)
            a.Amount = GetFieldByGuid(a.Guid, table, salary->amount);  // as stored before this change
        else if (salary)
            a.Amount = GetListValue(newValues, table, salary->amount);
    }
    // On insert the old list is empty, so this fallback finds nothing and an empty amount reaches
    // RelinkSuccessors, which reads it as 0.
    if (isGzu008 && a.Amount.isEmpty())
        a.Amount = GetListValue(oldValues, table, QStringLiteral("GZU008008"));
    return a;
}

bool TAbnormityClass::RelinkSuccessors(const QString &table, const QString &personId, const QString &guid,
                                       const QString &match, const QString &link, bool hasStateColumn,
                                       const QString &amount)
{
    // The amount enters the statements raw, so only a plain decimal number is
    // taken; anything else is a conversion error before any write.
    QString raw = amount.trimmed();
    // Example: "" becomes 0, " 12.5 " stays 12.5, "1e3" throws before any statement is built.
    if (raw.isEmpty())
        raw = QStringLiteral("0");
    if (!db::isPlainNumber(raw))
        throw db::DbError(QStringLiteral("'%1' is not a valid floating point value").arg(amount));
    // "x-{Amount}" with a negative amount would read "x--5": a comment that
    // swallows the rest of the statement and with it the person's condition.
    if (raw.startsWith(QLatin1Char('-')))
        raw = QLatin1Char('(') + raw + QLatin1Char(')');

    const QString person = db::quoted(personId);
    const QString linkText = db::quoted(link);
    const QString matchText = db::quoted(match);
    const QString guidText = db::quoted(guid);

    QStringList statements;
    // Without SSSS009 every follower is repointed and stamped in one statement, and no difference
    // is recomputed.
    if (!hasStateColumn) {
        statements << QStringLiteral(" Update ") + table + QStringLiteral(" set SSSS008=") + linkText
                          + QStringLiteral(", SSSS005=0, SSSS013=-1, SSSS004=SSSS004+1 where SSSS002=") + person
                          + QStringLiteral(" and  SSSS008=") + matchText + QStringLiteral(" and  [GUID]<>")
                          + guidText;
    } else {
        // Approved followers are stamped as changed; the others only move.
        statements << QStringLiteral(" Update ") + table + QStringLiteral(" set SSSS008=") + linkText
                          + QStringLiteral(", SSSS005=0, SSSS013=-1, SSSS004=SSSS004+1 where SSSS002=") + person
                          + QStringLiteral(" and SSSS008=") + matchText + QStringLiteral(" and SSSS009 in ")
                          + approvedStates() + QStringLiteral(" and  [GUID]<>") + guidText;
        statements << QStringLiteral(" Update ") + table + QStringLiteral(" set SSSS008=") + linkText
                          + QStringLiteral(",SSSS004=SSSS004+1 where SSSS002=") + person
                          + QStringLiteral(" and SSSS008=") + matchText + QStringLiteral(" and not(SSSS009 in ")
                          + approvedStates() + QStringLiteral(") and  [GUID]<>") + guidText;
        // Rows now linked to link: the statements run in list order, so the relink updates above
        // have already moved the followers here.
        const QString followers = QStringLiteral(" where SSSS002=") + person + QStringLiteral(" and SSSS008=") + linkText;
        if (table == QLatin1StringView("GZU007")) {
            // Example: a follower with GZU007017=120 against an amount of 100 gets 20; at 80 it
            // would get -20, which the next statement sets to 0.
            statements << QStringLiteral(" Update GZU007 Set GZU007016=GZU007017-") + raw + followers;
            statements << QStringLiteral(" Update GZU007 Set GZU007016=0") + followers + QStringLiteral(" and GZU007016<0");
        } else if (table == QLatin1StringView("GZU008")) {
            // GZU008 adds the amount instead and has no clamp to 0.
            statements << QStringLiteral(" Update GZU008 Set GZU008011=GZU008009+") + raw + followers;
        } else if (table == QLatin1StringView("GZU009")) {
            statements << QStringLiteral(" Update GZU009 Set GZU009013=GZU009014-") + raw + followers;
            statements << QStringLiteral(" Update GZU009 Set GZU009013=0") + followers + QStringLiteral(" and GZU009013<0");
        } else if (table == QLatin1StringView("GZU015")) {
            statements << QStringLiteral(" Update GZU015 Set GZU015013=GZU015014-") + raw + followers;
            statements << QStringLiteral(" Update GZU015 Set GZU015013=0") + followers + QStringLiteral(" and GZU015013<0");
        }
    }
    return m_connection.guarded([&] {
        for (const QString &statement : statements)
            m_connection.execute(statement);
    });
}
