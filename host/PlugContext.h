#pragma once
// What the host hands over for one run of the module, together with the open
// connection: every object that touches the database or the host gets it.

#include <QString>

namespace db {
class Connection;
}

struct PlugContext {
    db::Connection *Connection = nullptr;  // owned by Execute (or the main window's own fallback)
    int DbKind = 0;                        // 1 = SQL Server, 2 = Access/Jet database file
    QString UnitId;
    QString UserId;
    QString SystemCode;
    QString ModuleCode;
    quintptr ParentWindow = 0;             // the host's window (X11 id), 0 without a host
};

// Database kinds as the host numbers them.
enum DbKindValue : int { DbKindSqlServer = 1, DbKindJet = 2 };
