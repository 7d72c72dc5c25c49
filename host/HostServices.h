#pragma once
// Services the module shares with the host's other modules.

#include <QString>

namespace db {
class Connection;
}

// The current date-time as "YYYY-MM-DD HH:MM:SS": the server's clock for
// SQL Server (DbKind 1), the local clock for a database file (DbKind 2, no
// statement is sent), empty text for any other kind.
QString GetServerDateTime(db::Connection &connection, int dbKind);

// The person's next record number in Table: one more than the highest
// SSSS003 of the person in Table and in its archive "{Table}_", 1 when there
// is none. Database errors go to the caller.
int GetNextSequence(db::Connection &connection, const QString &table, const QString &personId);
