#pragma once
// The host's schema as far as the module and its engine reach it: system
// tables (definitions, codes, lists), the personnel and salary record tables
// with their common columns, and an archive copy of every record table.

#include <QString>
#include <QStringList>

#include <vector>

namespace db {
class Connection;
}

namespace hostdb {

// Storage classes that behave alike on both engines: dates, months and codes
// are text (compared as text), amounts are unconstrained NUMERIC so that a
// stored "200" reads back as 200, sequence numbers and Yes/No are integers.
enum class ColumnType { Text, Integer, Number, YesNo };

struct Column {
    QString name;
    ColumnType type = ColumnType::Text;
    QString caption;   // the caption the host's field definitions give it
    QString codeType;  // for coded columns: the S005001 code type
};

struct Table {
    QString code;
    bool record = false;  // record tables carry the common columns, GUID and an archive copy
    std::vector<Column> columns;  // every column, common ones included, in table order
    std::vector<QStringList> indexes;
};

// The live tables, system tables first. Archive tables are not listed; they
// are the record tables' codes followed by "_".
const std::vector<Table> &hostTables();
const Table &hostTable(const QString &code);  // throws std::out_of_range

// Every table name the schema creates, archive tables included.
QStringList allTableNames();

// Creates every table, the unique GUID keys and the indexes. On a database
// file it also switches the journal to WAL. Throws db::DbError.
void createSchema(db::Connection &connection);

// True when the database already holds any table of the host schema.
bool hasSchema(db::Connection &connection);

// Drops every table of the host schema that exists.
void dropSchema(db::Connection &connection);

} // namespace hostdb
