/*
 * Builds rows of the host tables and writes them, either one at a time through an editable
 * db::Query or in batches as multi-row INSERT statements. A Row keeps its columns as an ordered
 * list of entries. Each entry carries a case-insensitive hash of its name, and its value is one of
 * null, text, integer, number or Yes/No. RowWriter groups rows by upper-cased table name and
 * collects the union of their columns. It turns each value into a quoted literal and sends a
 * statement whenever a table reaches the batch size; rows still collected go out only when flush()
 * is called. The builders start from record()'s common-column defaults and then override or add
 * the columns of their table.
 */
#include "tools/hostdb/Rows.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "db/Quoting.h"

namespace hostdb {

namespace {

// Pads to at least three digits: 7 gives "007" and 12 gives "012", while 1000 keeps all four
// digits.
QString three(int n)
{
    return QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
}

// Rows per multi-row INSERT: large enough that the round trips no longer
// count, small enough for any statement length limit.
constexpr std::size_t kRowsPerStatement = 200;

} // namespace

// The suffix is the enum's integer padded by three(), so FieldType::Numeric (11) ends in "_011"
// and FieldType::Text (1) in "_001".
QString fieldTypeCode(FieldType type)
{
    return QStringLiteral("00000_GGSSYS010_") + three(int(type));
}

// Plain concatenation with no checks: codeValue("GGSSYS002", "001") yields the same string as
// kStateNew.
QString codeValue(const QString &codeType, const QString &code)
{
    return QStringLiteral("00000_") + codeType + QLatin1Char('_') + code;
}

Row::Row(QString table)
    : m_table(std::move(table))
{
}

// Linear scan in the order set. The stored hash rejects most entries before any string compare,
// and a hash match is confirmed case-insensitively, so "guid" finds an entry named "GUID".
const Row::Entry *Row::find(QStringView column) const
{
    const std::size_t hash = db::columnHash(column);
    for (const Entry &e : m_values)
        if (e.hash == hash && QStringView(e.name).compare(column, Qt::CaseInsensitive) == 0)
            return &e;
    return nullptr;
}

// An existing entry is reused, so setting a column again keeps its first position and its first
// spelling of the name. An unknown column is appended with a null value for the caller to
// overwrite. The returned reference lives only until the next append to m_values.
Row::Value &Row::slot(QStringView column)
{
    if (const Entry *e = find(column))
        return const_cast<Entry *>(e)->value;
    m_values.push_back({column.toString(), db::columnHash(column), Value{}});
    return m_values.back().value;
}

Row &Row::set(QStringView column, const QString &text)
{
    slot(column) = text;
    return *this;
}

Row &Row::set(QStringView column, qint64 value)
{
    slot(column) = value;
    return *this;
}

Row &Row::set(QStringView column, double value)
{
    slot(column) = value;
    return *this;
}

Row &Row::setFlag(QStringView column, bool value)
{
    slot(column) = value;
    return *this;
}

// The column stays in the row with no value: value() reports it as invalid, applyTo() calls no
// setter for it, and RowWriter writes NULL.
Row &Row::setNull(QStringView column)
{
    slot(column) = std::monostate{};
    return *this;
}

bool Row::has(QStringView column) const
{
    return find(column) != nullptr;
}

// A column never set and one set to NULL both give an invalid QVariant; has() tells them apart.
QVariant Row::value(QStringView column) const
{
    const Entry *e = find(column);
    if (!e)
        return {};
    return std::visit(
        [](const auto &v) -> QVariant {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::monostate>)
                return QVariant();
            else
                return QVariant::fromValue(v);
        },
        e->value);
}

// Each value goes to the Query setter of its own kind, under the name as it was first set. Null
// entries call no setter, so this call leaves those fields untouched.
void Row::applyTo(db::Query &query) const
{
    for (const Entry &e : m_values) {
        std::visit(
            [&](const auto &v) {
                using V = std::decay_t<decltype(v)>;
                if constexpr (std::is_same_v<V, QString>)
                    query.setText(e.name, v);
                else if constexpr (std::is_same_v<V, qint64>)
                    query.setInteger(e.name, v);
                else if constexpr (std::is_same_v<V, double>)
                    query.setNumber(e.name, v);
                else if constexpr (std::is_same_v<V, bool>)
                    query.setBoolean(e.name, v);
            },
            e.value);
    }
}

void insert(db::Connection &connection, const Row &row)
{
    // The always-false condition opens the table's columns without fetching any row, so append()
    // starts a fresh row that applyTo() fills and post() stores.
    db::Query query(connection, QStringLiteral("Select * from ") + row.table() + QStringLiteral(" where 1=2"));
    query.append();
    row.applyTo(query);
    query.post();
}

// The rows of one table waiting to be sent: the union of their columns, and
// per row the literal of each column (empty: NULL).
struct RowWriter::Pending {
    std::vector<QString> columns;
    std::vector<std::size_t> hashes;
    std::vector<std::vector<QString>> rows;
};

RowWriter::RowWriter(db::Connection &connection)
    : m_connection(connection)
{
}

RowWriter::~RowWriter() = default;

void RowWriter::insert(const Row &row)
{
    // Upper-casing the key puts rows naming "gzu009" and "GZU009" into one batch and one count.
    const QString table = row.table().toUpper();
    auto &pending = m_pending[table];
    if (!pending)
        pending = std::make_unique<Pending>();
    Pending &p = *pending;

    // Sized to the columns already known. A known column this row does not set keeps an empty
    // literal, which send() writes as NULL.
    std::vector<QString> literals(p.columns.size());
    for (const Row::Entry &e : row.m_values) {
        std::size_t at = 0;
        // Finds the column's index in the batch by hash and case-insensitive name, the same
        // matching Row uses.
        while (at < p.columns.size()
               && !(p.hashes[at] == e.hash && QStringView(p.columns[at]).compare(e.name, Qt::CaseInsensitive) == 0))
            ++at;
        // A column first seen here widens the batch. Earlier rows are left shorter than columns,
        // and send() fills their missing tail with NULL.
        if (at == p.columns.size()) {
            p.columns.push_back(e.name);
            p.hashes.push_back(e.hash);
            literals.emplace_back();
        }
        // Every value goes in as a quoted literal; both engines convert it
        // to the column's type. The Yes/No true value is the engine's own.
        literals[at] = std::visit(
            [&](const auto &v) -> QString {
                using V = std::decay_t<decltype(v)>;
                // Doubles keep 15 significant digits. A Yes/No true becomes the connection's
                // trueValue() and false becomes 0, both quoted like any other value.
                if constexpr (std::is_same_v<V, QString>)
                    return db::quoted(v);
                else if constexpr (std::is_same_v<V, qint64>)
                    return db::quoted(QString::number(v));
                else if constexpr (std::is_same_v<V, double>)
                    return db::quoted(QString::number(v, 'g', 15));
                else if constexpr (std::is_same_v<V, bool>)
                    return db::quoted(QString::number(v ? m_connection.trueValue() : 0));
                else
                    return QString();
            },
            e.value);
    }
    p.rows.push_back(std::move(literals));
    ++m_counts[table];
    // At 200 rows the table's batch is sent at once. Its column list is kept, so later rows of
    // that table reuse the same column order.
    if (p.rows.size() >= kRowsPerStatement)
        send(table, p);
}

// Columns are written in first-seen order, and each row's literals line up with them by index.
void RowWriter::send(const QString &table, Pending &p)
{
    if (p.rows.empty())
        return;
    QString sql;
    // Only a capacity hint: it assumes about 14 characters per value plus 200 for the statement
    // head.
    sql.reserve(qsizetype(p.rows.size() * p.columns.size() * 14 + 200));
    sql += QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (");
    for (std::size_t c = 0; c < p.columns.size(); ++c) {
        if (c)
            sql += QLatin1Char(',');
        sql += p.columns[c];
    }
    sql += QStringLiteral(") VALUES ");
    for (std::size_t r = 0; r < p.rows.size(); ++r) {
        sql += r ? QStringLiteral(",(") : QStringLiteral("(");
        const auto &literals = p.rows[r];
        for (std::size_t c = 0; c < p.columns.size(); ++c) {
            if (c)
                sql += QLatin1Char(',');
            // Handles rows collected before a column was added, which have fewer literals than
            // columns: a missing or empty literal is written as NULL.
            if (c < literals.size() && !literals[c].isEmpty())
                sql += literals[c];
            else
                sql += QStringLiteral("NULL");
        }
        sql += QLatin1Char(')');
    }
    // The rows are cleared before execute, so if the statement throws, flush() does not send them
    // again.
    p.rows.clear();
    m_connection.execute(sql);
}

// Tables are sent in the map's key order, and each table's rows in the order they were inserted.
void RowWriter::flush()
{
    for (auto &[table, pending] : m_pending)
        send(table, *pending);
}

// The GUID joins the person and the sequence: "P1" with sequence 2 gives "P12". Every value here
// may be overridden by a later set().
Row record(const QString &table, const QString &personId, int sequence)
{
    Row r(table);
    r.set(u"GUID", personId + QString::number(sequence))
        .set(u"SSSS001", kUnitId)
        .set(u"SSSS002", personId)
        .set(u"SSSS003", sequence)
        .set(u"SSSS004", 0)
        .set(u"SSSS005", 0)
        .set(u"SSSS006", 0)
        .set(u"SSSS007", 0)
        .set(u"SSSS008", QString())
        .set(u"SSSS009", kStateNew)
        .set(u"SSSS010", QString())
        .set(u"SSSS011", QString())
        .set(u"SSSS012", QString())
        .setFlag(u"SSSS013", false)
        .setFlag(u"SSSS014", false)
        .set(u"SSSS015", kOperator)
        .set(u"SSSS016", kWriteTime)
        .set(u"SSSS017", QString())
        .set(u"SSSS018", QString())
        .set(u"SSSS019", QString())
        .set(u"SSSS020", kSourceDefault)
        .set(u"SSSS021", QString())
        .set(u"SSSS022", QString())
        .set(u"SSSS023", QString());
    return r;
}

Row person(const QString &personId, const QString &name, const QString &department, int order)
{
    // Sequence 1 and SSSS007 1 mark this as the person's only, current master record.
    Row r = record(QStringLiteral("GGU002"), personId, 1);
    r.set(u"SSSS007", 1)
        .set(u"SSSS011", QStringLiteral("00000_GGSSYS001_001"))
        .set(u"GGU002001", order)
        .set(u"GGU002002", department)
        .set(u"GGU002003", name)
        .set(u"GGU002004", QStringLiteral("00000_GGSSYS007_001"))
        .set(u"GGU002010", QStringLiteral("1970-01-01"))
        .set(u"GGU002011", kOnPostServing)
        .set(u"GGU002012", QStringLiteral("2000-01"))
        .set(u"GGU002013", QStringLiteral("00000_GGSSYS004_001"))
        .set(u"GGU002026", 0);
    return r;
}

Row onPost(const QString &personId, int sequence, const QString &month, const QString &status, const QString &reason)
{
    Row r = record(QStringLiteral("GGU003"), personId, sequence);
    r.set(u"GGU003001", month).set(u"GGU003002", status).set(u"GGU003003", reason);
    return r;
}

Row grade(const QString &personId, int sequence, const QString &date, const QString &gradeCode)
{
    Row r = record(QStringLiteral("GGU004"), personId, sequence);
    // The month column takes the first seven characters, so "2009-01-01" gives "2009-01"; both
    // grade columns receive the same code.
    r.set(u"GGU004001", date.left(7))
        .set(u"GGU004005", kReasonPromotion)
        .set(u"GGU004009", date)
        .set(u"GGU004010", gradeCode)
        .set(u"GGU004011", gradeCode);
    return r;
}

Row allowance(const QString &personId, int sequence, const QString &startDate, const QString &reason,
              const QString &state)
{
    Row r = record(QStringLiteral("GZU009"), personId, sequence);
    // The state passed in replaces record()'s kStateNew. No item amounts are set, so those columns
    // are absent from the row.
    r.set(u"SSSS009", state)
        .set(u"GZU009004", startDate)
        .set(u"GZU009005", reason)
        .set(u"GZU009013", 0)
        .set(u"GZU009014", 0);
    return r;
}

Row department(int order, const QString &name, const QString &unitId)
{
    // A department has no person, and its GUID is replaced by the unit plus the padded order.
    // Order 3 gives a GUID ending in "003" and GGU009003 "003".
    Row r = record(QStringLiteral("GGU009"), QString(), order);
    r.set(u"GUID", unitId + three(order))
        .set(u"SSSS001", unitId)
        .set(u"SSSS007", 1)
        .set(u"GGU009001", order)
        .set(u"GGU009002", name)
        .set(u"GGU009003", three(order));
    return r;
}

Row basis(const QString &personId, const QString &unitId)
{
    Row r = record(QStringLiteral("GZU012"), personId, 1);
    // The GUID is the person alone rather than person plus sequence, so a second basis row for the
    // same person would repeat it.
    r.set(u"GUID", personId).set(u"SSSS001", unitId).set(u"SSSS007", 1);
    // Only own columns 001 to 004, 007, 009 and 023 are set to 0; the other numbers are not set at
    // all.
    for (int n : {1, 2, 3, 4, 7, 9, 23})
        r.set(QStringLiteral("GZU012") + three(n), 0);
    return r;
}

Row definition(const QString &table, const QString &field, const QString &caption, FieldType type, int order)
{
    // Numeric types and dates get length 10 and all other types 50; only Decimal gets 2 decimal
    // places.
    const bool numeric = type == FieldType::Integer || type == FieldType::Decimal || type == FieldType::Formula
        || type == FieldType::Numeric;
    Row r(QStringLiteral("S003"));
    r.set(u"S003001", table)
        .set(u"S003002", field)
        .set(u"S003003", fieldTypeCode(type))
        .set(u"S003004", caption)
        .set(u"S003005", numeric || type == FieldType::Date ? 10 : 50)
        .set(u"S003006", type == FieldType::Decimal ? 2 : 0)
        .set(u"S003007", type == FieldType::Date ? kFormatDate : kFormatPlain)
        .set(u"S003008", QString())
        .set(u"S003009", QString())
        .setFlag(u"S003011", false)
        .set(u"S003013", order)
        .setFlag(u"S003014", true)
        .setFlag(u"S003018", false)
        .set(u"S003020", QString())
        .setFlag(u"S003025", true)
        .setFlag(u"S003026", true)
        .set(u"S003027", QString())
        .setFlag(u"S003028", false)
        .setFlag(u"S003029", false);
    return r;
}

Row subsystemColumn(const QString &subsystem, const QString &table, const QString &field, const QString &flags)
{
    Row r(QStringLiteral("S004"));
    r.set(u"S004001", subsystem).set(u"S004002", table).set(u"S004003", field).set(u"S004004", flags);
    return r;
}

Row code(const QString &codeType, const QString &codeText, const QString &name)
{
    // Each three characters of code add one level. "002" gives level 2, no parent and order 2,
    // while "002001" gives level 3, parent "002" and order 1.
    const int level = int(codeText.size() / 3) + 1;
    Row r(QStringLiteral("S005"));
    r.set(u"S005001", codeType)
        .set(u"S005002", codeText)
        .set(u"S005003", codeText.right(3).toInt())
        .set(u"S005004", name)
        .set(u"S005005", codeText.size() > 3 ? codeText.left(codeText.size() - 3) : QString())
        .set(u"S005006", level)
        .set(u"S005007", name)
        .setFlag(u"S005008", false)
        .setFlag(u"S005012", true)
        .set(u"S005013", codeValue(codeType, codeText));
    return r;
}

void updateCurrentFlags(db::Connection &connection, const QString &table, const QString &dateColumn)
{
    // Every flag is cleared first, including NULLs, so no stale 1 survives the second statement.
    connection.execute(QStringLiteral("Update %1 set SSSS007=0 where SSSS007<>0 or SSSS007 is null").arg(table));
    // A row gets 1 when no row of the same person has a greater dateColumn, or an equal one with a
    // higher SSSS003. Rows ("2009-01", seq 1) and ("2009-01", seq 2) leave only seq 2 current, and
    // two rows equal in both stay current together.
    connection.execute(QStringLiteral("Update %1 set SSSS007=1 where GUID in (Select A.GUID from %1 A where not exists "
                                      "(Select B.GUID from %1 B where B.SSSS002=A.SSSS002 and (B.%2>A.%2 or "
                                      "(B.%2=A.%2 and B.SSSS003>A.SSSS003))))")
                           .arg(table, dateColumn));
}

} // namespace hostdb
