#pragma once
// What the engine's family tests share: a fresh host schema on the database
// file or on the PostgreSQL test server, change lists made from real rows,
// and a dump of every table to compare a database before and after.

#include "tools/hostdb/Rows.h"

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace db {
class Connection;
}

namespace enginefixture {

// A fresh database with the host schema and dictionary; engine "sqlite" or
// "postgres". The database file lives in dir.
std::unique_ptr<db::Connection> freshDatabase(const QString &engine, QTemporaryDir &dir, const QString &name);

// The change list of a row: one entry "{Table}.{Column}={Value}" per column of
// the table, in table order; unset columns read as empty text.
QStringList listOf(const hostdb::Row &row);
// The change list of a stored row, same order; empty when there is no row.
QStringList storedList(db::Connection &c, const QString &table, const QString &guid);
// The list with one field's value replaced (the field must be in it).
QStringList with(QStringList list, const QString &field, const QString &value);

// Every row of every host table as text, sorted per table.
QStringList dumpTables(db::Connection &c);

// One column of one row as text ("" when null), and row counts.
QString cell(db::Connection &c, const QString &table, const QString &guid, const QString &column);
int rows(db::Connection &c, const QString &table, const QString &where);

} // namespace enginefixture
