#pragma once
// The host hands over an ADO connection string. Which engine it names decides
// how the connection is opened; see Connection for the dialect, which follows
// the engine actually reached.

#include <QString>

namespace db {

struct ConnectionSpec {
    enum class Kind { DatabaseFile, PostgreSql, Odbc };
    Kind kind = Kind::DatabaseFile;
    QString file;          // DatabaseFile: the database file, which must exist
    QString host;          // PostgreSql
    int port = 0;          // PostgreSql; 0 = the client's default
    QString database;      // PostgreSql
    QString user;          // PostgreSql
    QString password;      // PostgreSql
    QString odbc;          // Odbc: the string handed to the driver manager
};

// Reads "Key=Value;..." strings (values may be quoted or braced), PostgreSQL
// URIs and libpq "key=value" texts:
//   Provider=Microsoft.Jet.OLEDB.4.0;Data Source=unit.db       -> database file
//   Provider=PostgreSQL;Host=..;Port=..;Database=..;User ID=..   -> PostgreSQL
//   postgresql://user@host:port/db, host=.. port=.. dbname=..    -> PostgreSQL
//   Driver={...};... or DSN=...                                  -> ODBC
//   Provider=SQLOLEDB;Data Source=..;Initial Catalog=..          -> ODBC through FreeTDS
// Throws DbError for a string that names none of them.
ConnectionSpec parseConnectionString(const QString &text);

// A value for an ODBC connection string: as it stands when it is plain,
// otherwise enclosed in braces with every "}" doubled, so that a ";", "{",
// "}" or "=" in a password or name can neither end the value nor add keys.
QString odbcValue(const QString &value);

} // namespace db
