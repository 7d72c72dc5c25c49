#include "db/Connection.h"

#include "db/DbError.h"
#include "db/Quoting.h"

#include <QFileInfo>
#include <QLocale>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>

#include <libpq-fe.h>
#include <poll.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <deque>
#include <functional>
#include <mutex>
#include <unordered_map>

namespace db {

namespace {

QString errorText(const QSqlError &error)
{
    const QString engineText = error.databaseText().trimmed();
    return engineText.isEmpty() ? error.text().trimmed() : engineText;
}

Connection::StatementHook &hookSlot()
{
    static Connection::StatementHook hook;
    return hook;
}

// The engine behind an ODBC connection, as its driver reports it.
Engine odbcEngine(QSqlDatabase &db)
{
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() || handle.metaType().sizeOf() != sizeof(SQLHANDLE))
        return Engine::SqlServer;
    SQLHDBC hdbc = *static_cast<const SQLHANDLE *>(handle.constData());
    SQLCHAR name[256] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetInfo(hdbc, SQL_DBMS_NAME, name, sizeof name, &length)))
        return Engine::SqlServer;
    const QString dbms = QString::fromUtf8(reinterpret_cast<const char *>(name)).toLower();
    if (dbms.contains(QLatin1StringView("postgres")))
        return Engine::PostgreSql;
    if (dbms.contains(QLatin1StringView("sqlite")))
        return Engine::Sqlite;
    return Engine::SqlServer;
}

constexpr size_t kPreparedCacheSize = 64;

} // namespace

struct LiteStatementDeleter {
    void operator()(sqlite3_stmt *stmt) const noexcept { sqlite3_finalize(stmt); }
};
using LiteStatement = std::unique_ptr<sqlite3_stmt, LiteStatementDeleter>;

// Prepared statements of the posts, keyed by their text, oldest dropped first.
struct Connection::Cache {
    std::unordered_map<QString, std::unique_ptr<QSqlQuery>> queries;
    std::unordered_map<QString, LiteStatement> lite;
    std::deque<QString> order;

    void remember(const QString &text)
    {
        if (order.size() >= kPreparedCacheSize) {
            queries.erase(order.front());
            lite.erase(order.front());
            order.pop_front();
        }
        order.push_back(text);
    }
};

// The answer of a read sent ahead: its rows, or the error it met.
struct KeptAnswer {
    std::vector<QString> names;
    // The columns' types where the engine names them (a server), for nulls.
    std::vector<QMetaType> types;
    std::vector<QVariant> cells;
    size_t rows = 0;
    bool failed = false;
    QString error;
};

// What became of one message of a write pipeline.
struct SentOutcome {
    enum { Pending, Done, Failed, Skipped } state = Pending;
    QString error;
    long touched = 0;
};

// Answers of reads sent ahead, by their text as built, each text's in the
// order they were sent.
struct Connection::Prefetched {
    std::unordered_map<QString, std::deque<KeptAnswer>> answers;
    // Those a caller keeps across its own writes.
    std::unordered_map<QString, std::deque<KeptAnswer>> keptAcrossWrites;
};

// Writes waiting for the next flush.
struct Connection::DeferredWrite {
    QByteArray text;  // in the engine's dialect, placeholders numbered
    std::vector<QByteArray> values;
    std::vector<bool> nulls;
    QString tag;
    QString savepoint;   // set inside a guarded sequence
    QString noRowError;  // set when touching no row is a failure

    // The values as libpq takes them, null pointers for nulls.
    std::vector<const char *> bound() const
    {
        std::vector<const char *> out(values.size());
        for (size_t k = 0; k < values.size(); ++k)
            out[k] = nulls[k] ? nullptr : values[k].constData();
        return out;
    }
};

struct Connection::Deferred {
    std::vector<DeferredWrite> writes;
};

namespace {

// PostgreSQL type numbers of the columns read, as Qt's driver tells them apart.
enum PgType : Oid {
    kBool = 16, kBytea = 17, kInt8 = 20, kInt2 = 21, kInt4 = 23, kRegproc = 24, kOid = 26, kXid = 28, kCid = 29,
    kFloat4 = 700, kFloat8 = 701, kAbstime = 702, kReltime = 703, kDate = 1082, kTime = 1083, kTimestamp = 1114,
    kTimestampTz = 1184, kTimeTz = 1266, kNumeric = 1700,
};

QMetaType pgMetaType(Oid type)
{
    switch (type) {
    case kBool:
        return QMetaType::fromType<bool>();
    case kInt8:
        return QMetaType::fromType<qlonglong>();
    case kInt2:
    case kInt4:
    case kOid:
    case kRegproc:
    case kXid:
    case kCid:
        return QMetaType::fromType<int>();
    case kNumeric:
    case kFloat4:
    case kFloat8:
        return QMetaType::fromType<double>();
    case kAbstime:
    case kReltime:
    case kDate:
        return QMetaType::fromType<QDate>();
    case kTime:
    case kTimeTz:
        return QMetaType::fromType<QTime>();
    case kTimestamp:
    case kTimestampTz:
        return QMetaType::fromType<QDateTime>();
    case kBytea:
        return QMetaType::fromType<QByteArray>();
    default:
        return QMetaType::fromType<QString>();
    }
}

// A cell of a text-format result, as Qt's driver reads it on the other
// road: the same type for the same column, so that a query cannot tell
// which road answered it.
QVariant pgCell(const PGresult *result, int row, int column)
{
    const Oid type = PQftype(result, column);
    const QMetaType meta = pgMetaType(type);
    if (PQgetisnull(result, row, column))
        return QVariant(meta);
    const char *value = PQgetvalue(result, row, column);
    switch (meta.id()) {
    case QMetaType::Bool:
        return QVariant(value[0] == 't');
    case QMetaType::LongLong:
        return value[0] == '-' ? QVariant(QString::fromLatin1(value).toLongLong())
                               : QVariant(QString::fromLatin1(value).toULongLong());
    case QMetaType::Int:
        return QVariant(atoi(value));
    case QMetaType::Double: {
        bool ok = false;
        const double number = QByteArray(value).toDouble(&ok);
        if (!ok) {
            const QByteArray text(value);
            if (text == "NaN")
                return QVariant(std::nan(""));
            if (text == "Infinity")
                return QVariant(HUGE_VAL);
            if (text == "-Infinity")
                return QVariant(-HUGE_VAL);
            return QVariant();
        }
        return QVariant(number);
    }
    case QMetaType::QDate:
        return QVariant(QDate::fromString(QString::fromLatin1(value), Qt::ISODate));
    case QMetaType::QTime:
        return QVariant(QTime::fromString(QString::fromLatin1(value), Qt::ISODate));
    case QMetaType::QDateTime:
        return QVariant(QDateTime::fromString(QString::fromLatin1(value), Qt::ISODate));
    case QMetaType::QByteArray: {
        size_t length = 0;
        unsigned char *bytes = PQunescapeBytea(reinterpret_cast<const unsigned char *>(value), &length);
        QVariant out(QByteArray(reinterpret_cast<const char *>(bytes), qsizetype(length)));
        PQfreemem(bytes);
        return out;
    }
    default:
        return QVariant(QString::fromUtf8(value, PQgetlength(result, row, column)));
    }
}

// The engine's text of a failed statement as Qt's driver gives it on the
// other road: the server's message followed by the state code in brackets.
QString pgErrorText(const PGresult *result, PGconn *pg)
{
    QString text = QString::fromUtf8(result ? PQresultErrorMessage(result) : PQerrorMessage(pg));
    if (result) {
        if (const char *state = PQresultErrorField(result, PG_DIAG_SQLSTATE))
            text += QStringLiteral("(%1)").arg(QString::fromLatin1(state));
    }
    text = text.trimmed();
    return text.isEmpty() ? QStringLiteral("The statement was not answered") : text;
}

// Pipeline mode on an idle connection, with its socket not blocking, for
// the life of the object; blocking is restored and the mode left however the
// pipeline ends. entered() is false when the connection was busy or refused.
class PipelineMode
{
public:
    explicit PipelineMode(PGconn *pg) : m_pg(pg)
    {
        if (PQpipelineStatus(pg) != PQ_PIPELINE_OFF || PQisBusy(pg) || PQsetnonblocking(pg, 1) != 0)
            return;
        m_owned = true;
        m_entered = PQenterPipelineMode(pg) == 1;
    }
    ~PipelineMode()
    {
        if (!m_owned)
            return;
        if (PQpipelineStatus(m_pg) != PQ_PIPELINE_OFF)
            PQexitPipelineMode(m_pg);
        PQsetnonblocking(m_pg, 0);
    }
    PipelineMode(const PipelineMode &) = delete;
    PipelineMode &operator=(const PipelineMode &) = delete;
    bool entered() const { return m_entered; }

private:
    PGconn *m_pg;
    bool m_owned = false;
    bool m_entered = false;
};

// One turn of a pipeline's socket: what is still to be sent goes out as far
// as the server takes it, and what has come in is read. Both ways are driven
// without blocking, so that a long pipeline cannot stall with both sides
// waiting to write. False when the connection failed.
bool pumpPipeline(PGconn *pg)
{
    const int flushed = PQflush(pg);
    if (flushed < 0)
        return false;
    pollfd fd{PQsocket(pg), short(POLLIN | (flushed == 1 ? POLLOUT : 0)), 0};
    if (poll(&fd, 1, -1) < 0 && errno != EINTR)
        return false;
    return !(fd.revents & (POLLIN | POLLERR | POLLHUP)) || PQconsumeInput(pg) == 1;
}

// Reads the results of a pipeline of `count` statements closed by a sync
// after each or by one after all, handing each result to `take` with the
// index of its statement and whether it is that statement's first (rows may
// come one result each, in the single-row mode Qt's driver leaves on, then
// an empty last one). False when the connection failed.
bool takePipelineResults(PGconn *pg, size_t count, bool syncAfterEach,
                         const std::function<void(size_t statement, PGresult *result, bool first)> &take)
{
    const size_t syncs = syncAfterEach ? count : 1;
    size_t next = 0;         // the statement whose result comes next
    bool answered = false;   // that statement's result is in, its end not yet
    size_t synced = 0;
    while (synced < syncs) {
        if (!pumpPipeline(pg))
            return false;
        while (synced < syncs && !PQisBusy(pg)) {
            PGresult *result = PQgetResult(pg);
            if (!result) {
                // The end of a statement's results.
                if (answered) {
                    answered = false;
                    ++next;
                }
                continue;
            }
            if (PQresultStatus(result) == PGRES_PIPELINE_SYNC) {
                ++synced;
                if (syncAfterEach && next < synced) {
                    // A statement without any result of its own.
                    next = synced;
                    answered = false;
                }
            } else if (next < count) {
                take(next, result, !answered);
                answered = true;
            }
            PQclear(result);
        }
    }
    return true;
}

// Sends the statements in one pipeline, each closed by a sync of its own so
// that an error ends that statement only, and reads every answer. False,
// with nothing kept, when the pipeline could not be run at all.
bool pgPipeline(PGconn *pg, const std::vector<QByteArray> &texts, std::vector<KeptAnswer> &answers)
{
    const PipelineMode mode(pg);
    if (!mode.entered())
        return false;
    for (const QByteArray &text : texts) {
        if (PQsendQueryParams(pg, text.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0) != 1
            || PQpipelineSync(pg) != 1)
            return false;
    }
    answers.assign(texts.size(), {});
    return takePipelineResults(pg, texts.size(), true, [&](size_t statement, PGresult *result, bool first) {
        KeptAnswer &a = answers[statement];
        if (first) {
            const int columns = PQnfields(result);
            a.names.reserve(size_t(columns));
            a.types.reserve(size_t(columns));
            for (int c = 0; c < columns; ++c) {
                a.names.push_back(QString::fromUtf8(PQfname(result, c)));
                a.types.push_back(pgMetaType(PQftype(result, c)));
            }
        }
        const ExecStatusType status = PQresultStatus(result);
        if (a.failed) {
            // The statement's error is its answer.
        } else if (status == PGRES_TUPLES_OK || status == PGRES_SINGLE_TUPLE || status == PGRES_COMMAND_OK) {
            const int columns = PQnfields(result), rows = PQntuples(result);
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < columns; ++c)
                    a.cells.push_back(pgCell(result, r, c));
            a.rows += size_t(rows);
        } else {
            a.failed = true;
            a.error = pgErrorText(result, pg);
            a.names.clear();
            a.types.clear();
            a.cells.clear();
            a.rows = 0;
        }
    });
}

// A value bound to a post, as text the server reads into the column's type:
// the same text Qt's driver puts into the statement on the other road.
bool pgParameter(const QVariant &v, QByteArray &text)
{
    if (v.isNull())
        return false;
    // Qt's driver binds a null text or time as NULL, not as an empty one.
    switch (v.metaType().id()) {
    case QMetaType::QString:
        if (static_cast<const QString *>(v.constData())->isNull())
            return false;
        break;
    case QMetaType::QByteArray:
        if (static_cast<const QByteArray *>(v.constData())->isNull())
            return false;
        break;
    case QMetaType::QDateTime:
    case QMetaType::QDate:
    case QMetaType::QTime:
        if (!v.toDateTime().isValid() && !v.toDate().isValid() && !v.toTime().isValid())
            return false;
        break;
    default:
        break;
    }
    switch (v.metaType().id()) {
    case QMetaType::Bool:
        text = v.toBool() ? "true" : "false";
        break;
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Short:
        text = QByteArray::number(v.toLongLong());
        break;
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
        text = QByteArray::number(v.toULongLong());
        break;
    case QMetaType::Double:
    case QMetaType::Float:
        text = QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest).toUtf8();
        break;
    case QMetaType::QDateTime:
        text = v.toDateTime().toString(Qt::ISODateWithMs).toUtf8();
        break;
    case QMetaType::QDate:
        text = v.toDate().toString(Qt::ISODate).toUtf8();
        break;
    case QMetaType::QTime:
        text = v.toTime().toString(Qt::ISODateWithMs).toUtf8();
        break;
    default:
        text = v.toString().toUtf8();
    }
    return true;
}

// "?" placeholders outside quoted texts numbered as the server takes them.
QByteArray pgNumberedPlaceholders(const QString &statement)
{
    QString out;
    out.reserve(statement.size() + 16);
    int number = 0;
    QChar quote;
    for (const QChar c : statement) {
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
            out += c;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            quote = c;
            out += c;
        } else if (c == QLatin1Char('?')) {
            out += QLatin1Char('$') + QString::number(++number);
        } else {
            out += c;
        }
    }
    return out.toUtf8();
}

// Sends the messages in one pipeline closed by one sync and reads every
// outcome: after the first failure the server skips the rest. False when the
// pipeline could not be run at all.
bool pgWritePipeline(PGconn *pg, const std::vector<const QByteArray *> &texts,
                     const std::vector<std::vector<const char *>> &values, std::vector<SentOutcome> &outcomes)
{
    const PipelineMode mode(pg);
    if (!mode.entered())
        return false;
    for (size_t i = 0; i < texts.size(); ++i) {
        const std::vector<const char *> &v = values[i];
        if (PQsendQueryParams(pg, texts[i]->constData(), int(v.size()), nullptr, v.empty() ? nullptr : v.data(),
                              nullptr, nullptr, 0)
            != 1)
            return false;
    }
    if (PQpipelineSync(pg) != 1)
        return false;
    outcomes.assign(texts.size(), {});
    return takePipelineResults(pg, texts.size(), false, [&](size_t statement, PGresult *result, bool) {
        SentOutcome &o = outcomes[statement];
        const ExecStatusType status = PQresultStatus(result);
        if (status == PGRES_PIPELINE_ABORTED) {
            o.state = SentOutcome::Skipped;
        } else if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK || status == PGRES_SINGLE_TUPLE) {
            if (o.state == SentOutcome::Pending)
                o.state = SentOutcome::Done;
            o.touched += atol(PQcmdTuples(result));
        } else {
            o.state = SentOutcome::Failed;
            o.error = pgErrorText(result, pg);
        }
    });
}

QString liteError(sqlite3 *db)
{
    return QString::fromUtf8(sqlite3_errmsg(db));
}

QVariant liteColumn(sqlite3_stmt *stmt, int i)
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

void liteBind(sqlite3 *db, sqlite3_stmt *stmt, int index, const QVariant &v)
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
LiteStatement litePrepare(sqlite3 *db, const QString &statement)
{
    const QByteArray sql = statement.toUtf8();
    sqlite3_stmt *stmt = nullptr;
    const char *tail = nullptr;
    if (sqlite3_prepare_v2(db, sql.constData(), int(sql.size()), &stmt, &tail) != SQLITE_OK)
        throw DbError(liteError(db));
    LiteStatement owned(stmt);
    for (; tail && *tail; ++tail) {
        if (!isspace(static_cast<unsigned char>(*tail)) && *tail != ';')
            throw DbError(QStringLiteral("Only one statement may be run at a time"));
    }
    if (!owned)
        throw DbError(QStringLiteral("Empty statement"));
    return owned;
}

// Steps a statement that returns no rows; false for a failure.
void liteRun(sqlite3 *db, sqlite3_stmt *stmt)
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

} // namespace

Connection::Connection(const QString &connectionString)
    : connectionString_(connectionString)
    , m_prefetched(std::make_unique<Prefetched>())
    , m_deferred(std::make_unique<Deferred>())
    , cache_(std::make_unique<Cache>())
{
    static std::atomic<int> serial{0};
    name_ = QStringLiteral("hostdb-%1").arg(++serial);
    const ConnectionSpec spec = parseConnectionString(connectionString);

    switch (spec.kind) {
    case ConnectionSpec::Kind::DatabaseFile: {
        // SQLite counts every allocation under a process-wide lock unless
        // told otherwise before its first use; nothing here reads the counts,
        // and the lock costs more than many a statement's own work. Once
        // SQLite is in use (another connection or the host opened one) it
        // refuses the setting and goes on counting.
        static std::once_flag uncounted;
        std::call_once(uncounted, [] { sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0); });
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name_);
        // mode=rw: a missing file is an error, as a missing Jet file is for
        // the host, never a fresh empty database.
        QUrl url = QUrl::fromLocalFile(QFileInfo(spec.file).absoluteFilePath());
        url.setQuery(QStringLiteral("mode=rw"));
        db_.setDatabaseName(url.toString(QUrl::FullyEncoded));
        db_.setConnectOptions(QStringLiteral("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=60000"));
        engine_ = Engine::Sqlite;
        break;
    }
    case ConnectionSpec::Kind::PostgreSql:
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), name_);
        db_.setHostName(spec.host);
        if (spec.port > 0)
            db_.setPort(spec.port);
        db_.setDatabaseName(spec.database);
        db_.setUserName(spec.user);
        db_.setPassword(spec.password);
        engine_ = Engine::PostgreSql;
        break;
    case ConnectionSpec::Kind::Odbc:
        db_ = QSqlDatabase::addDatabase(QStringLiteral("QODBC"), name_);
        db_.setDatabaseName(spec.odbc);
        db_.setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=0;SQL_ATTR_CONNECTION_TIMEOUT=0"));
        break;
    }

    if (!db_.isValid() || !db_.open()) {
        const QString text = db_.isValid() ? errorText(db_.lastError())
                                           : QStringLiteral("Database driver not loaded");
        db_ = QSqlDatabase();
        QSqlDatabase::removeDatabase(name_);
        throw DbError(text);
    }
    if (spec.kind == ConnectionSpec::Kind::Odbc)
        engine_ = odbcEngine(db_);
    if (engine_ == Engine::PostgreSql) {
        // quoted() doubles quotes and leaves backslashes alone, which means
        // what it writes only with standard-conforming strings; a database
        // whose default is off would read \' as an escaped quote.
        QSqlQuery setting(db_);
        ++m_roundTrips;
        if (!setting.exec(QStringLiteral("SET standard_conforming_strings = on"))) {
            const QString text = errorText(setting.lastError());
            setting = QSqlQuery();
            db_.close();
            db_ = QSqlDatabase();
            QSqlDatabase::removeDatabase(name_);
            throw DbError(text);
        }
    }

    if (engine_ == Engine::Sqlite && db_.driverName() == QLatin1StringView("QSQLITE")) {
        const QVariant handle = db_.driver()->handle();
        if (handle.isValid() && qstrcmp(handle.typeName(), "sqlite3*") == 0)
            lite_ = *static_cast<sqlite3 *const *>(handle.constData());
        if (lite_)
            sqlite3_create_function_v2(lite_, "jet_divisor", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr,
                                       jetDivisor, nullptr, nullptr, nullptr);
    }
    if (db_.driverName() == QLatin1StringView("QPSQL")) {
        const QVariant handle = db_.driver()->handle();
        if (handle.isValid()
            && (qstrcmp(handle.typeName(), "pg_conn*") == 0 || qstrcmp(handle.typeName(), "PGconn*") == 0))
            m_pg = *static_cast<PGconn *const *>(handle.constData());
    }
    if (engine_ == Engine::Sqlite) {
        // SQLite opens lazily: a file that is no database fails only at its
        // first read. Read the schema now so the error surfaces at open.
        QSqlQuery probe(db_);
        if (!probe.exec(QStringLiteral("PRAGMA schema_version"))) {
            const QString text = errorText(probe.lastError());
            probe = QSqlQuery();
            db_.close();
            db_ = QSqlDatabase();
            QSqlDatabase::removeDatabase(name_);
            throw DbError(text);
        }
    }
}

Connection::~Connection()
{
    // Prepared statements go before the handle they belong to.
    cache_.reset();
    if (inTransaction_) {
        try {
            rollback();
        } catch (const DbError &) {
            // Closing the connection ends the transaction anyway.
        }
    }
    db_.close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(name_);
}

Connection::StatementHook Connection::setStatementHook(StatementHook hook)
{
    return std::exchange(hookSlot(), std::move(hook));
}

void Connection::beforeStatement(const QString &statement)
{
    if (hasSecondStatement(statement))
        throw DbError(QStringLiteral("Only one statement may be run at a time"));
    if (const auto &hook = hookSlot())
        hook(statement);
}

template <typename Run>
auto Connection::withStatementGuard(Run &&run) -> decltype(run())
{
    if (!(guardDepth_ > 0 && inTransaction_ && engine_ == Engine::PostgreSql))
        return run();
    const QString point = QStringLiteral("guard_%1").arg(++savepointSerial_);
    control(QStringLiteral("SAVEPOINT ") + point);
    try {
        auto result = run();
        control(QStringLiteral("RELEASE SAVEPOINT ") + point);
        return result;
    } catch (const DbError &) {
        control(QStringLiteral("ROLLBACK TO SAVEPOINT ") + point);
        control(QStringLiteral("RELEASE SAVEPOINT ") + point);
        throw;
    }
}

void Connection::fetch(const QString &engineStatement, std::vector<QString> &names, std::vector<QVariant> &cells,
                       size_t &rows)
{
    // A read sees every write made before it.
    flushWrites();
    withStatementGuard([&] {
        names.clear();
        cells.clear();
        rows = 0;
        ++m_roundTrips;
        if (lite_) {
            LiteStatement stmt = litePrepare(lite_, engineStatement);
            const int columns = sqlite3_column_count(stmt.get());
            names.reserve(columns);
            // Most reads are of one row: room for it at once.
            cells.reserve(columns);
            for (int i = 0; i < columns; ++i)
                names.push_back(QString::fromUtf8(sqlite3_column_name(stmt.get(), i)));
            int rc;
            while ((rc = sqlite3_step(stmt.get())) == SQLITE_ROW) {
                for (int i = 0; i < columns; ++i)
                    cells.push_back(liteColumn(stmt.get(), i));
                ++rows;
            }
            if (rc != SQLITE_DONE)
                throw DbError(liteError(lite_));
            return 0;
        }
        QSqlQuery query(db_);
        query.setForwardOnly(true);
        if (!query.exec(engineStatement))
            throw DbError(errorText(query.lastError()));
        const QSqlRecord record = query.record();
        const int columns = record.count();
        names.reserve(columns);
        for (int i = 0; i < columns; ++i)
            names.push_back(record.fieldName(i));
        while (query.next()) {
            for (int i = 0; i < columns; ++i)
                cells.push_back(query.value(i));
            ++rows;
        }
        return 0;
    });
}

int Connection::executeNative(const QString &engineStatement)
{
    forgetAnswers(false);
    if (writesDeferred()) {
        deferWrite(engineStatement, nullptr, QString());
        return -1;
    }
    flushWrites();
    return withStatementGuard([&] {
        ++m_roundTrips;
        if (lite_) {
            LiteStatement stmt = litePrepare(lite_, engineStatement);
            liteRun(lite_, stmt.get());
            return sqlite3_changes(lite_);
        }
        QSqlQuery query(db_);
        query.setForwardOnly(true);
        if (!query.exec(engineStatement))
            throw DbError(errorText(query.lastError()));
        return query.numRowsAffected();
    });
}

int Connection::executePrepared(const QString &engineStatement, const std::vector<QVariant> &values,
                                const QString &noRowError)
{
    forgetAnswers(false);
    if (writesDeferred()) {
        deferWrite(engineStatement, &values, noRowError);
        return -1;
    }
    flushWrites();
    return withStatementGuard([&] {
        ++m_roundTrips;
        if (lite_) {
            auto it = cache_->lite.find(engineStatement);
            if (it == cache_->lite.end()) {
                LiteStatement stmt = litePrepare(lite_, engineStatement);
                cache_->remember(engineStatement);
                it = cache_->lite.emplace(engineStatement, std::move(stmt)).first;
            }
            sqlite3_stmt *stmt = it->second.get();
            sqlite3_reset(stmt);
            for (size_t i = 0; i < values.size(); ++i)
                liteBind(lite_, stmt, int(i) + 1, values[i]);
            liteRun(lite_, stmt);
            sqlite3_reset(stmt);
            const int touched = sqlite3_changes(lite_);
            if (touched == 0 && !noRowError.isEmpty())
                throw DbError(noRowError);
            return touched;
        }
        auto it = cache_->queries.find(engineStatement);
        if (it == cache_->queries.end()) {
            auto query = std::make_unique<QSqlQuery>(db_);
            query->setForwardOnly(true);
            // A server prepares the text in a message of its own, and
            // releases it in another when the cache drops it.
            ++m_roundTrips;
            if (!query->prepare(engineStatement))
                throw DbError(errorText(query->lastError()));
            if (cache_->order.size() >= kPreparedCacheSize)
                ++m_roundTrips;
            cache_->remember(engineStatement);
            it = cache_->queries.emplace(engineStatement, std::move(query)).first;
        }
        QSqlQuery &query = *it->second;
        for (size_t i = 0; i < values.size(); ++i)
            query.bindValue(int(i), values[i]);
        if (!query.exec())
            throw DbError(errorText(query.lastError()));
        const int touched = query.numRowsAffected();
        if (touched == 0 && !noRowError.isEmpty())
            throw DbError(noRowError);
        return touched;
    });
}

int Connection::execute(const QString &statement)
{
    beforeStatement(statement);
    return executeNative(translate(statement, engine_));
}

void Connection::control(const QString &statement)
{
    forgetAnswers(false);
    ++m_roundTrips;
    if (lite_) {
        LiteStatement stmt = litePrepare(lite_, statement);
        liteRun(lite_, stmt.get());
        return;
    }
    QSqlQuery query(db_);
    if (!query.exec(statement))
        throw DbError(errorText(query.lastError()));
}

void Connection::begin()
{
    dropPrefetched();
    m_deferred->writes.clear();
    if (inTransaction_)
        throw DbError(QStringLiteral("A transaction is already active on this connection."));
    if (engine_ == Engine::Sqlite) {
        control(QStringLiteral("BEGIN IMMEDIATE"));
    } else {
        ++m_roundTrips;
        if (!db_.transaction())
            throw DbError(errorText(db_.lastError()));
    }
    inTransaction_ = true;
}

void Connection::commit()
{
    dropPrefetched();
    if (!inTransaction_)
        throw DbError(QStringLiteral("No transaction is active on this connection."));
    // The writes still waiting belong to the transaction; one that fails
    // fails the commit, and the caller rolls back.
    flushWrites();
    if (engine_ == Engine::Sqlite) {
        control(QStringLiteral("COMMIT"));
    } else {
        ++m_roundTrips;
        if (!db_.commit()) {
            // The server has ended the transaction either way.
            inTransaction_ = false;
            throw DbError(errorText(db_.lastError()));
        }
    }
    inTransaction_ = false;
}

void Connection::rollback()
{
    dropPrefetched();
    m_deferred->writes.clear();
    if (!inTransaction_)
        return;
    inTransaction_ = false;
    if (engine_ == Engine::Sqlite) {
        control(QStringLiteral("ROLLBACK"));
        return;
    }
    ++m_roundTrips;
    if (!db_.rollback())
        throw DbError(errorText(db_.lastError()));
}

bool Connection::canPrefetch() const noexcept
{
    // Inside a guarded sequence every read needs a savepoint of its own; a
    // connection busy with a statement of Qt's driver cannot take more.
    return m_pg && m_pipelining && engine_ == Engine::PostgreSql && !(guardDepth_ > 0 && inTransaction_)
           && PQstatus(m_pg) == CONNECTION_OK && PQtransactionStatus(m_pg) != PQTRANS_ACTIVE && !PQisBusy(m_pg);
}

void Connection::prefetch(const QStringList &statements, bool keptAcrossWrites)
{
    if (!canPrefetch() || statements.isEmpty())
        return;
    flushWrites();
    std::vector<KeptAnswer> kept = readTogether(statements);
    auto &into = keptAcrossWrites ? m_prefetched->keptAcrossWrites : m_prefetched->answers;
    for (qsizetype i = 0; i < statements.size(); ++i)
        into[statements[i]].push_back(std::move(kept[size_t(i)]));
}

std::vector<KeptAnswer> Connection::readTogether(const QStringList &statements)
{
    std::vector<KeptAnswer> answers(size_t(statements.size()));
    std::vector<QByteArray> texts;
    std::vector<size_t> sentAt;
    for (qsizetype i = 0; i < statements.size(); ++i) {
        KeptAnswer &answer = answers[size_t(i)];
        try {
            beforeStatement(statements[i]);
            const QString engineStatement = translate(statements[i], engine_);
            if (m_pg) {
                texts.push_back(engineStatement.toUtf8());
                sentAt.push_back(size_t(i));
            } else {
                fetch(engineStatement, answer.names, answer.cells, answer.rows);
            }
        } catch (const DbError &e) {
            answer = {};
            answer.failed = true;
            answer.error = e.text();
        }
    }
    if (!texts.empty()) {
        std::vector<KeptAnswer> sent;
        ++m_roundTrips;
        if (!pgPipeline(m_pg, texts, sent)) {
            // The pipeline could not be run at all (the connection is
            // gone): nothing is kept, and the caller meets the error.
            const QString text = QString::fromUtf8(PQerrorMessage(m_pg)).trimmed();
            throw DbError(text.isEmpty() ? QStringLiteral("The reads sent ahead were not answered") : text);
        }
        for (size_t k = 0; k < sentAt.size(); ++k)
            answers[sentAt[k]] = std::move(sent[k]);
    }
    return answers;
}

bool Connection::canReadInBlocks() const noexcept
{
    if (!m_pipelining)
        return false;
    if (lite_)
        return true;
    return canPrefetch();
}

void Connection::readInBlocks(const std::vector<KeyedRead> &reads, bool keptAcrossWrites)
{
    if (!canReadInBlocks() || reads.empty())
        return;
    flushWrites();
    // Each read's whole answer: the hook's or the engine's error, or its
    // rows. A read for no key is not sent.
    QStringList statements;
    std::vector<const KeyedRead *> sent;
    for (const KeyedRead &read : reads) {
        if (read.keys.empty())
            continue;
        statements << read.statement;
        sent.push_back(&read);
    }
    const std::vector<KeptAnswer> whole = readTogether(statements);

    auto &into = keptAcrossWrites ? m_prefetched->keptAcrossWrites : m_prefetched->answers;
    for (size_t i = 0; i < sent.size(); ++i) {
        const KeyedRead &read = *sent[i];
        const KeptAnswer &all = whole[i];
        if (all.failed) {
            for (const auto &[key, alone] : read.keys) {
                KeptAnswer failed;
                failed.failed = true;
                failed.error = all.error;
                into[alone].push_back(std::move(failed));
            }
            continue;
        }
        const size_t columns = all.names.size();
        if (columns < size_t(1 + read.helperColumns))
            continue;
        const size_t width = columns - 1 - size_t(read.helperColumns);
        std::vector<QString> names(all.names.begin() + 1, all.names.begin() + 1 + qsizetype(width));
        // The rows of each key, in the order the engine gave them.
        QHash<QString, std::vector<size_t>> rowsOf;
        rowsOf.reserve(qsizetype(read.keys.size()));
        for (const auto &[key, alone] : read.keys)
            rowsOf.insert(key, {});
        bool split = true;
        for (size_t r = 0; r < all.rows && split; ++r) {
            const auto it = rowsOf.find(all.cells[r * columns].toString());
            if (it == rowsOf.end())
                split = false;
            else if (!read.firstRowOnly || it->empty())
                it->push_back(r);
        }
        if (!split)
            continue;
        for (const auto &[key, alone] : read.keys) {
            const std::vector<size_t> &rows = rowsOf[key];
            KeptAnswer answer;
            answer.names = names;
            if (rows.empty() && read.noRows == KeyedRead::NoRows::OneNullRow) {
                // Nulls of the columns' types, as the engine gives them.
                for (size_t c = 0; c < width; ++c)
                    answer.cells.push_back(all.types.size() == columns ? QVariant(all.types[1 + c]) : QVariant());
                answer.rows = 1;
            } else {
                answer.cells.reserve(rows.size() * width);
                for (const size_t r : rows)
                    for (size_t c = 0; c < width; ++c)
                        answer.cells.push_back(all.cells[r * columns + 1 + c]);
                answer.rows = rows.size();
            }
            into[alone].push_back(std::move(answer));
        }
    }
}

void Connection::dropPrefetched() noexcept
{
    forgetAnswers(true);
}

void Connection::forgetAnswers(bool keptAcrossWrites) noexcept
{
    if (!m_prefetched)
        return;
    if (!m_prefetched->answers.empty())
        m_prefetched->answers.clear();
    if (keptAcrossWrites && !m_prefetched->keptAcrossWrites.empty())
        m_prefetched->keptAcrossWrites.clear();
}

bool Connection::writesDeferred() const noexcept
{
    return m_deferWrites && m_pg && m_pipelining && engine_ == Engine::PostgreSql && inTransaction_
           && PQstatus(m_pg) == CONNECTION_OK;
}

bool Connection::transactionAborted() const noexcept
{
    return m_pg && PQtransactionStatus(m_pg) == PQTRANS_INERROR;
}

void Connection::deferWrite(const QString &engineStatement, const std::vector<QVariant> *values,
                            const QString &noRowError)
{
    DeferredWrite write;
    write.text = values ? pgNumberedPlaceholders(engineStatement) : engineStatement.toUtf8();
    if (values) {
        write.values.resize(values->size());
        write.nulls.resize(values->size());
        for (size_t i = 0; i < values->size(); ++i)
            write.nulls[i] = !pgParameter((*values)[i], write.values[i]);
    }
    write.tag = m_writeTag;
    if (guardDepth_ > 0)
        write.savepoint = QStringLiteral("guard_%1").arg(++savepointSerial_);
    write.noRowError = noRowError;
    m_deferred->writes.push_back(std::move(write));
}

void Connection::flushWrites()
{
    if (m_deferred->writes.empty())
        return;
    std::vector<DeferredWrite> writes;
    writes.swap(m_deferred->writes);

    // A savepoint per guarded write costs the server two more statements
    // each. The writes go first under one savepoint for all of them; only
    // when one fails are they undone and sent again, each guarded one in its
    // savepoint, which gives the same writes in effect, the same failure and
    // the same usable transaction as before: the same statements run on the
    // same rows.
    const bool guardedAmong = std::any_of(writes.begin(), writes.end(),
                                          [](const DeferredWrite &w) { return !w.savepoint.isEmpty(); });
    if (guardedAmong) {
        const QString block = QStringLiteral("writes_%1").arg(++savepointSerial_);
        const QByteArray open = QStringLiteral("SAVEPOINT %1").arg(block).toUtf8();
        const QByteArray close = QStringLiteral("RELEASE SAVEPOINT %1").arg(block).toUtf8();
        std::vector<const QByteArray *> texts{&open};
        std::vector<std::vector<const char *>> values{{}};
        for (const DeferredWrite &w : writes) {
            texts.push_back(&w.text);
            values.push_back(w.bound());
        }
        texts.push_back(&close);
        values.emplace_back();
        const std::vector<SentOutcome> outcomes = sendWritePipeline(texts, values, writes.front().tag);
        bool clean = true;
        for (size_t m = 0; m < outcomes.size() && clean; ++m) {
            const bool isWrite = m > 0 && m <= writes.size();
            clean = outcomes[m].state == SentOutcome::Done
                    && !(isWrite && outcomes[m].touched == 0 && !writes[m - 1].noRowError.isEmpty());
        }
        if (clean)
            return;
        control(QStringLiteral("ROLLBACK TO SAVEPOINT ") + block);
        control(QStringLiteral("RELEASE SAVEPOINT ") + block);
    }
    sendWrites(writes);
}

std::vector<SentOutcome> Connection::sendWritePipeline(const std::vector<const QByteArray *> &texts,
                                                       const std::vector<std::vector<const char *>> &values,
                                                       const QString &tag)
{
    ++m_roundTrips;
    std::vector<SentOutcome> outcomes;
    if (!pgWritePipeline(m_pg, texts, values, outcomes)) {
        const QString text = QString::fromUtf8(PQerrorMessage(m_pg)).trimmed();
        m_failedWriteTag = tag;
        throw DbError(text.isEmpty() ? QStringLiteral("The writes sent together were not answered") : text);
    }
    return outcomes;
}

void Connection::sendWrites(const std::vector<DeferredWrite> &writes)
{
    // Each write, inside a savepoint of its own when it was guarded.
    std::vector<QByteArray> controls;
    controls.reserve(writes.size() * 2);
    for (const DeferredWrite &w : writes) {
        if (!w.savepoint.isEmpty()) {
            controls.push_back(QStringLiteral("SAVEPOINT %1").arg(w.savepoint).toUtf8());
            controls.push_back(QStringLiteral("RELEASE SAVEPOINT %1").arg(w.savepoint).toUtf8());
        }
    }
    std::vector<const QByteArray *> texts;
    std::vector<std::vector<const char *>> values;
    std::vector<size_t> writeOf;  // the write each message belongs to
    std::vector<bool> isWrite;
    size_t nextControl = 0;
    for (size_t i = 0; i < writes.size(); ++i) {
        const DeferredWrite &w = writes[i];
        if (!w.savepoint.isEmpty()) {
            texts.push_back(&controls[nextControl++]);
            values.emplace_back();
            writeOf.push_back(i);
            isWrite.push_back(false);
        }
        texts.push_back(&w.text);
        values.push_back(w.bound());
        writeOf.push_back(i);
        isWrite.push_back(true);
        if (!w.savepoint.isEmpty()) {
            texts.push_back(&controls[nextControl++]);
            values.emplace_back();
            writeOf.push_back(i);
            isWrite.push_back(false);
        }
    }

    const std::vector<SentOutcome> outcomes = sendWritePipeline(texts, values, writes.front().tag);
    for (size_t m = 0; m < outcomes.size(); ++m) {
        const SentOutcome &o = outcomes[m];
        const DeferredWrite &w = writes[writeOf[m]];
        QString error;
        bool serverFailed = false;
        if (o.state == SentOutcome::Failed) {
            error = o.error;
            serverFailed = true;
        } else if (o.state != SentOutcome::Done) {
            error = QStringLiteral("The writes sent together were not answered");
            serverFailed = true;
        } else if (isWrite[m] && o.touched == 0 && !w.noRowError.isEmpty()) {
            error = w.noRowError;
        } else {
            continue;
        }
        m_failedWriteTag = w.tag;
        if (!w.savepoint.isEmpty()) {
            // The guarded write had no effect and the transaction goes on,
            // as when it fails on its own.
            if (serverFailed) {
                control(QStringLiteral("ROLLBACK TO SAVEPOINT ") + w.savepoint);
                control(QStringLiteral("RELEASE SAVEPOINT ") + w.savepoint);
            }
            ++guardedFailures_;
            lastGuardedError_ = error;
        }
        throw DbError(error);
    }
}

bool Connection::takePrefetched(const QString &statement, std::vector<QString> &names, std::vector<QVariant> &cells,
                                size_t &rows)
{
    auto *from = &m_prefetched->answers;
    auto it = from->find(statement);
    if (it == from->end()) {
        from = &m_prefetched->keptAcrossWrites;
        it = from->find(statement);
        if (it == from->end())
            return false;
    }
    KeptAnswer answer = std::move(it->second.front());
    it->second.pop_front();
    if (it->second.empty())
        from->erase(it);
    if (answer.failed)
        throw DbError(answer.error);
    names = std::move(answer.names);
    cells = std::move(answer.cells);
    rows = answer.rows;
    return true;
}

bool Connection::guarded(const std::function<void()> &sequence)
{
    struct Depth {
        int &d;
        explicit Depth(int &depth) : d(depth) { ++d; }
        ~Depth() { --d; }
    } depth(guardDepth_);
    try {
        sequence();
        return true;
    } catch (const DbError &e) {
        ++guardedFailures_;
        lastGuardedError_ = e.text();
        return false;
    }
}

void Connection::lockForWriting(const QString &table)
{
    switch (engine_) {
    case Engine::Sqlite:
        return;
    case Engine::PostgreSql:
        // Conflicts with itself and with every write, not with reads.
        executeNative(QStringLiteral("LOCK TABLE ") + table + QStringLiteral(" IN SHARE ROW EXCLUSIVE MODE"));
        return;
    case Engine::SqlServer:
        // An application lock owned by the transaction: documented to be
        // held until the transaction ends and to keep every other taker
        // waiting. A select with lock hints that reads no row may take no
        // lock at all. A result below 0 (time-out, deadlock victim) is
        // raised as an error.
        executeNative(QStringLiteral("DECLARE @result int; EXEC @result = sp_getapplock @Resource = ")
                      + quoted(QStringLiteral("save:") + table)
                      + QStringLiteral(", @LockMode = 'Exclusive', @LockOwner = 'Transaction', @LockTimeout = -1; "
                                       "IF @result < 0 RAISERROR('The write lock of %s was not granted.', 16, 1, ")
                      + quoted(table) + QStringLiteral(")"));
        return;
    }
}

} // namespace db
