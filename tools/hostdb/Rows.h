#pragma once
// Rows of the host tables, built in a few lines: the common columns get the
// host's defaults, the caller sets what matters for the case at hand.
//
//   hostdb::insert(conn, hostdb::person("P1", "张三", "办公室"));
//   hostdb::insert(conn, hostdb::onPost("P1", 1, "2009-01", "00000_GGSSYS003_001002"));
//   hostdb::insert(conn, hostdb::grade("P1", 1, "2009-01-01", "00000_GGSSYS009_002003"));
//   hostdb::insert(conn, hostdb::allowance("P1", 1, "2010-01-01", hostdb::kReasonManual)
//                            .set(u"GZU009021", 300).set(u"SSSS007", 1));

#include <QString>
#include <QVariant>

#include <map>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

namespace db {
class Connection;
class Query;
}

namespace hostdb {

// The demo unit and the defaults of the builders.
inline const QString kUnitId = QStringLiteral("520000000000000");
inline const QString kOperator = QStringLiteral("admin");
inline const QString kWriteTime = QStringLiteral("2010-12-01 09:00:00");

// Code values the module reads or writes.
inline const QString kStateNew = QStringLiteral("00000_GGSSYS002_001");
inline const QString kStateApproved = QStringLiteral("00000_GGSSYS002_002");
inline const QString kStateFinal = QStringLiteral("00000_GGSSYS002_004");
inline const QString kSourceDefault = QStringLiteral("00000_GGSSYS005_001");
inline const QString kItemKindAllowance = QStringLiteral("00000_GGSSYS006_004");
inline const QString kReasonEntry = QStringLiteral("00000_GGSSYS008_003");
inline const QString kReasonPromotion = QStringLiteral("00000_GGSSYS008_002");
inline const QString kReasonStandard = QStringLiteral("00000_GGSSYS008_010");     // 工资调标
inline const QString kReasonManual = QStringLiteral("00000_GGSSYS008_018");       // 手工添加
inline const QString kReasonLocalReform = QStringLiteral("00000_GGSSYS008_029");  // 地方津补贴改革
inline const QString kOnPostEntry = QStringLiteral("00000_GGSSYS003_001001");
inline const QString kOnPostServing = QStringLiteral("00000_GGSSYS003_001002");
inline const QString kOnPostRetired = QStringLiteral("00000_GGSSYS003_002002");
inline const QString kOnPostTransferredOut = QStringLiteral("00000_GGSSYS003_003001");

// Field type codes of S003003 (code type GGSSYS010): the last three digits
// give the column's behaviour in the module.
enum class FieldType {
    Text = 1,
    Integer = 2,
    Decimal = 3,
    Date = 4,
    Code = 5,
    TreeCode = 6,
    YesNo = 7,
    Memo = 8,
    Formula = 9,
    Numeric = 11,
};
QString fieldTypeCode(FieldType type);
// Input format codes of S003007 (code type GGSSYS011).
inline const QString kFormatPlain = QStringLiteral("00000_GGSSYS011_001");
inline const QString kFormatDate = QStringLiteral("00000_GGSSYS011_003");
inline const QString kFormatMonth = QStringLiteral("00000_GGSSYS011_004");

// The full code value "00000_{type}_{code}".
QString codeValue(const QString &codeType, const QString &code);

// One row of one table. Values are kept in the order set; setting a column
// again replaces its value. Yes/No values take the database's own true value
// when the row is written.
class Row
{
public:
    explicit Row(QString table);

    const QString &table() const noexcept { return m_table; }

    Row &set(QStringView column, const QString &text);
    Row &set(QStringView column, const char *utf8) { return set(column, QString::fromUtf8(utf8)); }
    Row &set(QStringView column, int value) { return set(column, qint64(value)); }
    Row &set(QStringView column, qint64 value);
    Row &set(QStringView column, double value);
    Row &set(QStringView column, bool value) = delete;  // Yes/No: setFlag
    Row &setFlag(QStringView column, bool value);
    Row &setNull(QStringView column);

    bool has(QStringView column) const;
    // The value as set: text, qint64, double or bool (a Yes/No); invalid when
    // the column was not set or set to NULL.
    QVariant value(QStringView column) const;
    QString text(QStringView column) const { return value(column).toString(); }

    // Writes the values into the row being appended or edited.
    void applyTo(db::Query &query) const;

private:
    friend class RowWriter;
    using Value = std::variant<std::monostate, QString, qint64, double, bool>;
    struct Entry {
        QString name;
        std::size_t hash;  // of the name without regard to letter case
        Value value;
    };
    const Entry *find(QStringView column) const;
    Value &slot(QStringView column);

    QString m_table;
    std::vector<Entry> m_values;
};

// Inserts one row through an editable query on its table. Throws db::DbError.
void insert(db::Connection &connection, const Row &row);

// Inserts many rows: rows of a table are collected and sent a few hundred
// at a time as one multi-row INSERT, which saves the round trip per row that
// dominates on a server. Meant to run inside one transaction; flush() sends
// what is still collected (rows not flushed are dropped).
class RowWriter
{
public:
    explicit RowWriter(db::Connection &connection);
    ~RowWriter();
    RowWriter(const RowWriter &) = delete;
    RowWriter &operator=(const RowWriter &) = delete;

    void insert(const Row &row);
    void flush();
    // Rows inserted per table, by table code.
    const std::map<QString, int> &counts() const noexcept { return m_counts; }

private:
    struct Pending;
    void send(const QString &table, Pending &pending);

    db::Connection &m_connection;
    std::map<QString, std::unique_ptr<Pending>> m_pending;
    std::map<QString, int> m_counts;
};

// Builders. Every record row gets all common columns: unit kUnitId, the
// person, the sequence number, GUID = person + sequence, version 0,
// SSSS005/SSSS006/SSSS007 0, no predecessor, state kStateNew, Yes/No false,
// operator kOperator at kWriteTime, SSSS020 kSourceDefault, empty texts.
Row record(const QString &table, const QString &personId, int sequence);

// Person master: wage type 公务员, in service since 2000-01, born 1970-01-01.
Row person(const QString &personId, const QString &name, const QString &department, int order = 1);
// On-post status record of a month "YYYY-MM".
Row onPost(const QString &personId, int sequence, const QString &month, const QString &status,
           const QString &reason = QString());
// Grade record effective at a date "YYYY-MM-DD" (month = its first seven
// characters), allowance grade and rank both `grade`, kind 正常晋升.
Row grade(const QString &personId, int sequence, const QString &date, const QString &grade);
// Allowance record starting at "YYYY-MM-DD"; increase and total 0, no items.
Row allowance(const QString &personId, int sequence, const QString &startDate, const QString &reason,
              const QString &state = kStateNew);
// Department of a unit; its GUID is the unit followed by the 3-digit order.
Row department(int order, const QString &name, const QString &unitId = kUnitId);
// Basis row of a person (GUID = the person), every number 0.
Row basis(const QString &personId, const QString &unitId = kUnitId);

// Field definition: in use, plain, written, length 50 (10 for dates and
// numbers), 2 decimals for Decimal, date format for Date.
Row definition(const QString &table, const QString &field, const QString &caption, FieldType type,
               int order = 0);
// Subsystem column list entry; flags starting with "0" hide the column.
Row subsystemColumn(const QString &subsystem, const QString &table, const QString &field,
                    const QString &flags = QStringLiteral("1"));
// Code table entry for `code` ("002" or "002001"): level, parent key and
// order follow from the code; in use, no sub-codes.
Row code(const QString &codeType, const QString &code, const QString &name);

// Recomputes SSSS007 of a record table: 1 on each person's latest record by
// dateColumn and then SSSS003, 0 on the others.
void updateCurrentFlags(db::Connection &connection, const QString &table, const QString &dateColumn);

} // namespace hostdb
