#pragma once
// A database reached through an ODBC driver manager (SQL Server through
// FreeTDS, or PostgreSQL and SQLite through their ODBC drivers), on Qt's
// generic road: every statement travels on its own. The engine behind it
// is asked of the driver, as it decides the dialect.

#include "db/QtSqlDriver.h"

namespace db {

class OdbcDriver : public QtSqlDriver
{
public:
    // The string handed to the driver manager; no login prompt, no time-out.
    explicit OdbcDriver(const QString &odbcString);
};

} // namespace db
