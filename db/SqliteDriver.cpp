#include "db/SqliteDriver.h"

#include "db/DbError.h"

#include <QFileInfo>
#include <QUrl>

#include <sqlite3.h>

#include <deque>
#include <mutex>
#include <unordered_map>

namespace db {

namespace {

struct StatementDeleter {
    void operator()(sqlite3_stmt *stmt) const noexcept { sqlite3_finalize(stmt); }
};
using Statement = std::unique_ptr<sqlite3_stmt, StatementDeleter>;

QString liteError(sqlite3 *db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

QVariant column(sqlite3_stmt *stmt, int i)
{
    switch (sqlite3_column_type(stmt, i)) {
    case SQLITE_INTEGER:
        return QVariant(qint64(sqlite3_column_int64(stmt, i)));
    case SQLITE_FLOAT:
        return QVariant(sqlite3_column_double(stmt, i));
    case SQLITE_NULL:
        return QVariant();
    case SQLITE_BLOB:
        return QVariant(QByteArray(static_cast<const char *>(sqlite3_column_blob(stmt, i)), sqlite3_column_bytes(stmt, i)));
    default:
        return QVariant(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, i)),
                                          sqlite3_column_bytes(stmt, i)));
    }
}

void bind(sqlite3 *db, sqlite3_stmt *stmt, int index, const QVariant &v)
{
    int rc;
    if (v.isNull()) {
        rc = sqlite3_bind_null(stmt, index);
    } else {
        switch (v.metaType().id()) {
        case QMetaType::Int:
        case QMetaType::LongLong:
        case QMetaType::UInt:
        case QMetaType::Bool:
            rc = sqlite3_bind_int64(stmt, index, v.toLongLong());
            break;
        case QMetaType::Double:
            rc = sqlite3_bind_double(stmt, index, v.toDouble());
            break;
        default: {
            const QByteArray text = v.toString().toUtf8();
            rc = sqlite3_bind_text(stmt, index, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
        }
    }
    if (rc != SQLITE_OK)
        throw DbError(liteError(db));
}

// Prepares the one statement of a text. A second statement after it is
// refused rather than silently dropped or run.
Statement prepare(sqlite3 *db, const QString &statement)
{
    const QByteArray sql = statement.toUtf8();
    sqlite3_stmt *stmt = nullptr;
    const char *tail = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, &tail) != SQLITE_OK)
        throw DbError(liteError(db));
    Statement owned(stmt);
    for (; tail && *tail; ++tail) {
        if (!isspace(static_cast<unsigned char>(*tail)) && *tail != ';')
            throw DbError(QStringLiteral("Only one statement may be run at a time"));
    }
    if (!owned)
        throw DbError(QStringLiteral("Empty statement"));
    return owned;
}

// Steps a statement that returns no rows.
void run(sqlite3 *db, sqlite3_stmt *stmt)
{
    int rc;
    while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
    }
    if (rc != SQLITE_DONE) {
        const QString text = liteError(db);
        sqlite3_reset(stmt);
        throw DbError(text);
    }
}

// jet_divisor(x): x as a real number, so that the division it stands under
// is exact, and Jet's error for a zero divisor (the file's dialect puts it
// under every "/"). NULL stays NULL, as NULL/x is NULL.
void jetDivisor(sqlite3_context *context, int, sqlite3_value **arguments)
{
    sqlite3_value *divisor = arguments[0];
    if (sqlite3_value_type(divisor) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const double value = sqlite3_value_double(divisor);
    if (value == 0) {
        sqlite3_result_error(context, "Division by zero", -1);
        return;
    }
    sqlite3_result_double(context, value);
}

// The name of Qt's SQLite driver, SQLite told first not to count its
// allocations: it counts every one under a process-wide lock unless told
// otherwise before its first use; nothing here reads the counts, and the
// lock costs more than many a statement's own work. Once SQLite is in use
// (another connection or the host opened one) it refuses the setting and
// goes on counting.
QString uncountedQtDriver()
{
    static std::once_flag uncounted;
    std::call_once(uncounted, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
    return QStringLiteral("QSQLITE");
}

} // namespace

// Prepared posts, keyed by their text, oldest dropped first.
struct SqliteDriver::Prepared {
    std::unordered_map<QString, Statement> statements;
    std::deque<QString> order;
};

SqliteDriver::SqliteDriver(const QString &file)
    : QtSqlDriver(uncountedQtDriver(), Engine::Sqlite)
    , m_prepared(std::make_unique<Prepared>())
{
    // mode=rw: a missing file is an error, as a missing Jet file is for the
    // host, never a fresh empty database.
    QUrl url = QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath());
    url.setQuery(QStringLiteral("mode=rw"));
    database().setDatabaseName(url.toString(QUrl::FullyEncoded));
    database().setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=60000"));
    open();
    m_lite = nativeHandle<sqlite3>({"sqlite3*"});
    if (m_lite)
        sqlite3_create_function_v2(m_lite, "jet_divisor", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, jetDivisor,
                                   nullptr, nullptr, nullptr);
    readSchema();
}

SqliteDriver::~SqliteDriver()
{
    // Prepared statements go before the handle they belong to.
    m_prepared.reset();
}

void SqliteDriver::fetch(const QString &statement, std::vector<QString> &names, std::vector<QVariant> &cells,
                         size_t &rows)
{
    if (!m_lite) {
        QtSqlDriver::fetch(statement, names, cells, rows);
        return;
    }
    Statement stmt = prepare(m_lite, statement);
    const int columns = sqlite3_column_count(stmt.get());
    names.reserve(columns);
    // Most reads are of one row: room for it at once.
    cells.reserve(columns);
    for (int i = 0; i < columns; ++i)
        names.push_back(QString::fromUtf8(sqlite3_column_name(stmt.get(), i)));
    int rc;
    while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
        for (int i = 0; i < columns; ++i)
            cells.push_back(column(stmt.get(), i));
        ++rows;
    }
    if (rc != SQLITE_DONE)
        throw DbError(liteError(m_lite));
}

int SqliteDriver::execute(const QString &statement)
{
    if (!m_lite)
        return QtSqlDriver::execute(statement);
    Statement stmt = prepare(m_lite, statement);
    run(m_lite, stmt.get());
    return sqlite3_changes(m_lite);
}

int SqliteDriver::executePrepared(const QString &statement, const std::vector<QVariant> &values, qint64 &messages)
{
    if (!m_lite)
        return QtSqlDriver::executePrepared(statement, values, messages);
    auto it = m_prepared->statements.find(statement);
    if (it == m_prepared->statements.end()) {
        Statement stmt = prepare(m_lite, statement);
        if (m_prepared->order.size() >= kPreparedKept) {
            m_prepared->statements.erase(m_prepared->order.front());
            m_prepared->order.pop_front();
        }
        m_prepared->order.push_back(statement);
        it = m_prepared->statements.emplace(statement, std::move(stmt)).first;
    }
    sqlite3_stmt *stmt = it->second.get();
    sqlite3_reset(stmt);
    for (size_t i = 0; i < values.size(); ++i)
        bind(m_lite, stmt, int(i) + 1, values[i]);
    run(m_lite, stmt);
    sqlite3_reset(stmt);
    return sqlite3_changes(m_lite);
}

void SqliteDriver::control(const QString &statement)
{
    if (!m_lite) {
        QtSqlDriver::control(statement);
        return;
    }
    Statement stmt = prepare(m_lite, statement);
    run(m_lite, stmt.get());
}

} // namespace db
