/*
 * Keeps a journal of saved batches in two tables: one entry row per batch, with its counts, sums
 * and undo state, and one record row per touched record. A record row holds either a new-record
 * flag or the record's earlier row as JSON, so an undo can restore it. Write creates the tables on
 * first use, numbers the entry one past the highest ID, and sends the record rows 200 per insert
 * through DeferredWrites. List, Find and Records read the journal back, and MarkUndone writes an
 * undo's result. RowText and RowValues turn a query row into that JSON and back.
 */
#include "batch/BatchJournal.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/DeferredWrites.h"
#include "db/Query.h"
#include "db/Quoting.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QLocale>
#include <QMetaType>

namespace {

// Rows per insert statement: few statements for a large batch, well below
// the thousand rows SQL Server takes in one VALUES list.
constexpr int kRowsPerInsert = 200;

// A column's kind picks its SQL type per engine in typeName.
struct ColumnDef
{
    const char *name;
    enum Kind { Key, Text, Number } kind;
};

// This order is both the CREATE column order and the insert column list. Write's value list must
// follow it item for item.
const ColumnDef kEntryColumns[] = {
    {"ID", ColumnDef::Number},           {"UNITID", ColumnDef::Key},        {"OPERATOR", ColumnDef::Key},
    {"SAVETIME", ColumnDef::Key},        {"REASON", ColumnDef::Key},        {"STARTDATE", ColumnDef::Key},
    {"BASIS", ColumnDef::Text},          {"ITEMS", ColumnDef::Text},        {"NEWCOUNT", ColumnDef::Number},
    {"UPDATEDCOUNT", ColumnDef::Number}, {"SUMBEFORE", ColumnDef::Key},     {"SUMAFTER", ColumnDef::Key},
    {"STATE", ColumnDef::Number},        {"UNDOOPERATOR", ColumnDef::Key},  {"UNDOTIME", ColumnDef::Key},
    {"UNDOREFUSED", ColumnDef::Text},
};
// Record inserts in Write are built in this order: batch id, person, GUID, new flag, version,
// earlier row, undone flag.
const ColumnDef kRecordColumns[] = {
    {"BATCHID", ColumnDef::Number}, {"PERSONID", ColumnDef::Key},  {"RECORDGUID", ColumnDef::Key},
    {"ISNEW", ColumnDef::Number},   {"VERSION", ColumnDef::Number}, {"BEFOREROW", ColumnDef::Text},
    {"UNDONE", ColumnDef::Number},
};

// Key and Text differ only on SQL Server. On PostgreSQL every text column uses the "C" collation,
// so comparisons and sorting follow plain code order.
QString typeName(ColumnDef::Kind kind, db::Engine engine)
{
    switch (engine) {
    case db::Engine::PostgreSql:
        return kind == ColumnDef::Number ? QStringLiteral("BIGINT") : QStringLiteral("TEXT COLLATE \"C\"");
    case db::Engine::Sqlite:
        return kind == ColumnDef::Number ? QStringLiteral("INTEGER") : QStringLiteral("TEXT");
    case db::Engine::SqlServer:
        // Keys are compared and indexed, so they keep a bounded length.
        switch (kind) {
        case ColumnDef::Number: return QStringLiteral("BIGINT");
        case ColumnDef::Key: return QStringLiteral("NVARCHAR(200)");
        case ColumnDef::Text: return QStringLiteral("NVARCHAR(MAX)");
        }
    }
    // An engine other than these three gets an empty type name.
    return {};
}

// For the record columns on SQLite, for example, this yields "CREATE TABLE IF NOT EXISTS
// <table>(BATCHID INTEGER,PERSONID TEXT,…,UNDONE INTEGER)".
template <size_t N>
QString createStatement(const QString &table, const ColumnDef (&columns)[N], db::Engine engine)
{
    QString body;
    for (const ColumnDef &c : columns) {
        if (!body.isEmpty())
            body += QLatin1Char(',');
        body += QLatin1String(c.name) + QLatin1Char(' ') + typeName(c.kind, engine);
    }
    // SQL Server knows no IF NOT EXISTS for tables; its own test goes first.
    if (engine == db::Engine::SqlServer)
        return QStringLiteral("IF OBJECT_ID(") + db::quoted(table) + QStringLiteral(") IS NULL CREATE TABLE ") + table
               + QLatin1Char('(') + body + QLatin1Char(')');
    return QStringLiteral("CREATE TABLE IF NOT EXISTS ") + table + QLatin1Char('(') + body + QLatin1Char(')');
}

// On SQL Server the existence test looks up the index name in sys.indexes. Other engines use
// CREATE … INDEX IF NOT EXISTS, for example "CREATE UNIQUE INDEX IF NOT EXISTS UQ_ABJ_BATCH_ID ON
// <table>(ID)".
QString indexStatement(const QString &table, const QString &name, const QString &columns, bool unique,
                       db::Engine engine)
{
    const QString create = unique ? QStringLiteral("CREATE UNIQUE INDEX ") : QStringLiteral("CREATE INDEX ");
    if (engine == db::Engine::SqlServer)
        return QStringLiteral("IF NOT EXISTS (SELECT 1 FROM sys.indexes WHERE name=") + db::quoted(name)
               + QStringLiteral(") ") + create + name + QStringLiteral(" ON ") + table + QLatin1Char('(') + columns
               + QLatin1Char(')');
    return create + QStringLiteral("IF NOT EXISTS ") + name + QStringLiteral(" ON ") + table + QLatin1Char('(')
           + columns + QLatin1Char(')');
}

// Comma-joined names with no spaces, in array order.
QString columnList(const ColumnDef *begin, const ColumnDef *end)
{
    QString out;
    for (const ColumnDef *c = begin; c != end; ++c) {
        if (!out.isEmpty())
            out += QLatin1Char(',');
        out += QLatin1String(c->name);
    }
    return out;
}

// Doubles are written in shortest round-trip form, for example 0.1 as "0.1", and date-times as
// "yyyy-MM-dd HH:mm:ss" without milliseconds. Null gives an empty string.
QString valueText(const QVariant &v)
{
    if (v.isNull())
        return {};
    if (v.metaType().id() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    if (v.metaType().id() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return v.toString();
}

// Items is split on commas with empty parts skipped, undoing Write's join. An empty ITEMS column
// gives an empty list.
BatchJournal::Entry entryOf(const db::Query &q)
{
    BatchJournal::Entry e;
    e.Id = q.integer(u"ID");
    e.Unit = q.text(u"UNITID");
    e.Operator = q.text(u"OPERATOR");
    e.Time = q.text(u"SAVETIME");
    e.Reason = q.text(u"REASON");
    e.StartDate = q.text(u"STARTDATE");
    e.Basis = q.text(u"BASIS");
    e.Items = q.text(u"ITEMS").split(QLatin1Char(','), Qt::SkipEmptyParts);
    e.NewCount = int(q.integer(u"NEWCOUNT"));
    e.UpdatedCount = int(q.integer(u"UPDATEDCOUNT"));
    e.SumBefore = q.text(u"SUMBEFORE");
    e.SumAfter = q.text(u"SUMAFTER");
    e.EntryState = BatchJournal::State(q.integer(u"STATE"));
    e.UndoOperator = q.text(u"UNDOOPERATOR");
    e.UndoTime = q.text(u"UNDOTIME");
    e.UndoRefused = q.text(u"UNDOREFUSED");
    return e;
}

} // namespace

// A state outside the three listed gives empty text.
QString BatchJournal::StateText(State state)
{
    switch (state) {
    case State::Saved: return QStringLiteral("已保存");
    case State::Undone: return QStringLiteral("已撤销");
    case State::PartlyUndone: return QStringLiteral("部分撤销");
    }
    return {};
}

// Sums are stored as text and shown with two decimals. For example, "1234.5" becomes "1234.50",
// and text that is not a number becomes "0.00".
QString BatchJournal::SumText(const QString &sum)
{
    return QString::number(sum.toDouble(), 'f', 2);
}

// Every statement is guarded by its own existence test, so running this again on existing tables
// changes nothing.
void BatchJournal::EnsureTables(db::Connection &connection)
{
    const db::Engine engine = connection.engine();
    connection.execute(createStatement(EntryTable(), kEntryColumns, engine));
    connection.execute(createStatement(RecordTable(), kRecordColumns, engine));
    connection.execute(indexStatement(EntryTable(), QStringLiteral("UQ_ABJ_BATCH_ID"), QStringLiteral("ID"), true, engine));
    connection.execute(indexStatement(RecordTable(), QStringLiteral("IX_ABJ_RECORD_BATCH"),
                                      QStringLiteral("BATCHID,RECORDGUID"), false, engine));
}

// Only the entry table is checked; Write and EnsureTables create both tables together.
bool BatchJournal::TablesExist(db::Connection &connection)
{
    QString statement;
    switch (connection.engine()) {
    case db::Engine::Sqlite:
        statement = QStringLiteral("select count(*) as N from sqlite_master where type='table' and name=")
                    + db::quoted(EntryTable());
        break;
    case db::Engine::PostgreSql:
        // Compares the table name in upper case.
        statement = QStringLiteral("select count(*) as N from information_schema.tables where upper(table_name)=")
                    + db::quoted(EntryTable());
        break;
    case db::Engine::SqlServer:
        statement = QStringLiteral("select count(*) as N from sys.tables where name=") + db::quoted(EntryTable());
        break;
    }
    db::Query q(connection, statement);
    return q.integer(u"N") > 0;
}

// entry is taken by value. Its Id is replaced by the new number, which is also the return value.
qint64 BatchJournal::Write(db::Connection &connection, Entry entry, const std::vector<Record> &records)
{
    if (!TablesExist(connection))
        EnsureTables(connection);
    {
        db::Query highest(connection, QStringLiteral("select max(ID) as ID from ") + EntryTable());
        // The new batch id is one past the highest ID present.
        entry.Id = highest.integer(u"ID") + 1;
    }
    // On a server the entry and its rows travel together.
    db::DeferredWrites deferred(connection);
    const QString n = QString::number(entry.Id);
    const QStringList values{n,
                             db::quoted(entry.Unit),
                             db::quoted(entry.Operator),
                             db::quoted(entry.Time),
                             db::quoted(entry.Reason),
                             db::quoted(entry.StartDate),
                             db::quoted(entry.Basis),
                             db::quoted(entry.Items.join(QLatin1Char(','))),
                             QString::number(entry.NewCount),
                             QString::number(entry.UpdatedCount),
                             db::quoted(entry.SumBefore),
                             db::quoted(entry.SumAfter),
                             QString::number(int(entry.EntryState)),
                             db::quoted(entry.UndoOperator),
                             db::quoted(entry.UndoTime),
                             db::quoted(entry.UndoRefused)};
    connection.execute(QStringLiteral("insert into ") + EntryTable() + QLatin1Char('(')
                       + columnList(std::begin(kEntryColumns), std::end(kEntryColumns)) + QStringLiteral(") values (")
                       + values.join(QLatin1Char(',')) + QLatin1Char(')'));

    const QString head = QStringLiteral("insert into ") + RecordTable() + QLatin1Char('(')
                         + columnList(std::begin(kRecordColumns), std::end(kRecordColumns)) + QStringLiteral(") values ");
    QString statement;
    int rows = 0;
    for (const Record &r : records) {
        // A new record stores NULL as its earlier row, since an undo has no older row to restore
        // for it.
        statement += (rows == 0 ? head : QStringLiteral(",")) + QLatin1Char('(') + n + QLatin1Char(',')
                     + db::quoted(r.PersonId) + QLatin1Char(',') + db::quoted(r.Guid) + QLatin1Char(',')
                     + (r.IsNew ? QLatin1Char('1') : QLatin1Char('0')) + QLatin1Char(',')
                     + QString::number(r.Version) + QLatin1Char(',')
                     + (r.IsNew ? QStringLiteral("NULL") : db::quoted(r.BeforeRow)) + QLatin1Char(',')
                     + (r.Undone ? QLatin1Char('1') : QLatin1Char('0')) + QLatin1Char(')');
        // For example, 450 records are sent as three inserts of 200, 200 and 50 rows; the
        // remainder is sent after the loop.
        if (++rows == kRowsPerInsert) {
            connection.execute(statement);
            statement.clear();
            rows = 0;
        }
    }
    if (rows > 0)
        connection.execute(statement);
    // The deferred entry and record inserts are written out here.
    connection.flushWrites();
    return entry.Id;
}

// An empty unit lists every unit's batches. SAVETIME is text, so "newest first" follows its text
// order, with ID breaking ties.
std::vector<BatchJournal::Entry> BatchJournal::List(db::Connection &connection, const QString &unit)
{
    std::vector<Entry> out;
    if (!TablesExist(connection))
        return out;
    db::Query q(connection, QStringLiteral("select * from ") + EntryTable()
                                + (unit.isEmpty() ? QString() : QStringLiteral(" where UNITID=") + db::quoted(unit))
                                + QStringLiteral(" order by SAVETIME desc,ID desc"));
    for (q.first(); !q.eof(); q.next())
        out.push_back(entryOf(q));
    return out;
}

std::optional<BatchJournal::Entry> BatchJournal::Find(db::Connection &connection, qint64 id)
{
    if (!TablesExist(connection))
        return std::nullopt;
    db::Query q(connection,
                QStringLiteral("select * from ") + EntryTable() + QStringLiteral(" where ID=") + QString::number(id));
    // An unknown id gives no entry rather than an error.
    if (q.isEmpty())
        return std::nullopt;
    return entryOf(q);
}

std::vector<BatchJournal::Record> BatchJournal::Records(db::Connection &connection, qint64 id)
{
    std::vector<Record> out;
    // Rows come sorted by person, then record GUID; the field order of each Record matches the
    // columns read here.
    db::Query q(connection, QStringLiteral("select * from ") + RecordTable() + QStringLiteral(" where BATCHID=")
                                + QString::number(id) + QStringLiteral(" order by PERSONID,RECORDGUID"));
    out.reserve(size_t(q.rowCount()));
    for (q.first(); !q.eof(); q.next())
        out.push_back({q.text(u"PERSONID"), q.text(u"RECORDGUID"), q.integer(u"ISNEW") != 0, q.integer(u"VERSION"),
                       q.text(u"BEFOREROW"), q.integer(u"UNDONE") != 0});
    return out;
}

// The entry's state and undo fields are always written. The record flags are set only for the
// GUIDs given, 200 per statement, so 450 GUIDs take three updates and an empty list takes none.
void BatchJournal::MarkUndone(db::Connection &connection, qint64 id, State state, const QString &undoOperator,
                               const QString &time, const QString &refused, const QStringList &undoneGuids)
{
    const QString n = QString::number(id);
    connection.execute(QStringLiteral("update ") + EntryTable() + QStringLiteral(" set STATE=")
                       + QString::number(int(state)) + QStringLiteral(",UNDOOPERATOR=") + db::quoted(undoOperator)
                       + QStringLiteral(",UNDOTIME=") + db::quoted(time) + QStringLiteral(",UNDOREFUSED=")
                       + db::quoted(refused) + QStringLiteral(" where ID=") + n);
    for (qsizetype i = 0; i < undoneGuids.size(); i += kRowsPerInsert)
        connection.execute(QStringLiteral("update ") + RecordTable() + QStringLiteral(" set UNDONE=1 where BATCHID=")
                           + n + QStringLiteral(" and RECORDGUID in (")
                           + db::quotedList(undoneGuids.mid(i, kRowsPerInsert)) + QLatin1Char(')'));
}

// Column names are upper-cased. Every non-null value is stored as text through valueText and nulls
// as JSON null, so the types are lost.
QString BatchJournal::RowText(const db::Query &row)
{
    QJsonObject object;
    for (int i = 0; i < row.columnCount(); ++i) {
        const QVariant v = row.value(i);
        object.insert(row.columnName(i).toUpper(), v.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(valueText(v)));
    }
    return QString::fromUtf8(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

// Each non-null value comes back as a QString variant and each null as a null QVariant. Text that
// is not a JSON object throws DbError.
std::vector<std::pair<QString, QVariant>> BatchJournal::RowValues(const QString &text)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        throw db::DbError(QStringLiteral("批次记录中的原记录无法读取：") + error.errorString());
    std::vector<std::pair<QString, QVariant>> out;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it)
        out.emplace_back(it.key(), it.value().isNull() ? QVariant() : QVariant(it.value().toString()));
    return out;
}
