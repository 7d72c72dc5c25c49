/*
 * Opens a database through ODBC, then asks the driver for its DBMS name to pick the dialect, and
 * falls back to SQL Server whenever the handle or the answer cannot be had.
 */
#include "db/OdbcDriver.h"

#include <sql.h>
#include <sqlext.h>

namespace db {

namespace {

// The engine behind an ODBC connection, as its driver reports it.
Engine odbcEngine(const QSqlDatabase &db)
{
    const QVariant handle = db.driver()->handle();
    // The handle is read as a raw SQLHANDLE only when the variant holds something of exactly that
    // size.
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

} // namespace

OdbcDriver::OdbcDriver(const QString &odbcString)
    : QtSqlDriver(QStringLiteral("QODBC"), Engine::SqlServer)
{
    database().setDatabaseName(odbcString);
    database().setConnectOptions(QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=0;SQL_ATTR_CONNECTION_TIMEOUT=0"));
    open();
    // The engine can be asked only once the connection is open, so it starts as SQL Server and is
    // replaced here.
    setEngine(odbcEngine(database()));
    if (engine() == Engine::Sqlite)
        readSchema();
}

} // namespace db
