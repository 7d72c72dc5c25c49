#include "db/Connection.h"

#include "db/DbError.h"

#include <QFileInfo>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>

#include <sql.h>
#include <sqlext.h>

#include <atomic>
#include <deque>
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

// Prepared statements of the posts, keyed by their text, oldest dropped first.
struct Connection::Cache {
    std::unordered_map<QString, std::unique_ptr<QSqlQuery>> queries;
    std::deque<QString> order;
};

Connection::Connection(const QString &connectionString)
    : connectionString_(connectionString)
    , cache_(std::make_unique<Cache>())
{
    static std::atomic<int> serial{0};
    name_ = QStringLiteral("hostdb-%1").arg(++serial);
    const ConnectionSpec spec = parseConnectionString(connectionString);

    switch (spec.kind) {
    case ConnectionSpec::Kind::DatabaseFile: {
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
    if (const auto &hook = hookSlot())
        hook(statement);
}

void Connection::run(QSqlQuery &query, const QString &engineStatement, bool prepared)
{
    const bool savepoint = guardDepth_ > 0 && inTransaction_ && engine_ == Engine::PostgreSql;
    QString point;
    if (savepoint) {
        point = QStringLiteral("guard_%1").arg(++savepointSerial_);
        control(QStringLiteral("SAVEPOINT ") + point);
    }
    const bool ok = prepared ? query.exec() : query.exec(engineStatement);
    if (!ok) {
        const QString text = errorText(query.lastError());
        if (savepoint) {
            control(QStringLiteral("ROLLBACK TO SAVEPOINT ") + point);
            control(QStringLiteral("RELEASE SAVEPOINT ") + point);
        }
        throw DbError(text);
    }
    if (savepoint)
        control(QStringLiteral("RELEASE SAVEPOINT ") + point);
}

int Connection::execute(const QString &statement)
{
    beforeStatement(statement);
    QSqlQuery query(db_);
    query.setForwardOnly(true);
    run(query, translate(statement, engine_), false);
    return query.numRowsAffected();
}

QSqlQuery &Connection::prepared(const QString &engineStatement)
{
    auto it = cache_->queries.find(engineStatement);
    if (it != cache_->queries.end())
        return *it->second;
    auto query = std::make_unique<QSqlQuery>(db_);
    query->setForwardOnly(true);
    if (!query->prepare(engineStatement))
        throw DbError(errorText(query->lastError()));
    if (cache_->order.size() >= kPreparedCacheSize) {
        cache_->queries.erase(cache_->order.front());
        cache_->order.pop_front();
    }
    cache_->order.push_back(engineStatement);
    return *cache_->queries.emplace(engineStatement, std::move(query)).first->second;
}

void Connection::control(const QString &statement)
{
    QSqlQuery query(db_);
    if (!query.exec(statement))
        throw DbError(errorText(query.lastError()));
}

void Connection::begin()
{
    if (inTransaction_)
        throw DbError(QStringLiteral("A transaction is already active on this connection."));
    if (engine_ == Engine::Sqlite)
        control(QStringLiteral("BEGIN IMMEDIATE"));
    else if (!db_.transaction())
        throw DbError(errorText(db_.lastError()));
    inTransaction_ = true;
}

void Connection::commit()
{
    if (!inTransaction_)
        throw DbError(QStringLiteral("No transaction is active on this connection."));
    if (engine_ == Engine::Sqlite) {
        control(QStringLiteral("COMMIT"));
    } else if (!db_.commit()) {
        // The server has ended the transaction either way.
        inTransaction_ = false;
        throw DbError(errorText(db_.lastError()));
    }
    inTransaction_ = false;
}

void Connection::rollback()
{
    if (!inTransaction_)
        return;
    inTransaction_ = false;
    if (engine_ == Engine::Sqlite)
        control(QStringLiteral("ROLLBACK"));
    else if (!db_.rollback())
        throw DbError(errorText(db_.lastError()));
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
    } catch (const DbError &) {
        return false;
    }
}

} // namespace db
