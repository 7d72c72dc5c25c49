#pragma once
// What the engine's tests share: the frame that runs every test on a fresh
// host schema, on the database file and on the PostgreSQL test server, the
// family programs' frame with its test of every guarded write made to
// fail, change lists made from real rows, and a dump of every table to
// compare a database before and after.

#include "tools/hostdb/Rows.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

class TAbnormityClass;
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

// The frame of an engine test program: every test function runs once on the
// database file and once on the PostgreSQL test server (the global data
// column "engine"), each time on a fresh database with the host schema and
// dictionary, named after `stem`. A statement hook a test sets comes down
// after it. A program that puts rows in every fresh database declares its
// own init() and calls this one first.
class EngineTest : public QObject
{
    Q_OBJECT
protected:
    explicit EngineTest(QString stem);
    ~EngineTest() override;
    db::Connection &c() { return *m_c; }

    // Inside a transaction, runs `apply` with the first statement that begins
    // with `failing` made to fail as the server would fail it: `apply` must
    // report the failure and send nothing after that statement, and the
    // rollback must leave every table as it was. `beforeRollback` checks
    // what the failed change left inside the transaction.
    void checkFailingWrite(const QString &failing, const std::function<bool()> &apply,
                           const std::function<void()> &beforeRollback = {});

protected slots:
    void initTestCase_data();
    void init();
    void cleanup();

private:
    const QString m_stem;
    QTemporaryDir m_dir;
    std::unique_ptr<db::Connection> m_c;
    int m_serial = 0;
};

// The frame of a program that tests families of the engine: the engine as
// the host makes it for the unit, writing as the program's operator, and
// the test every family program has, failingGuardedWrite: each guarded
// write of its families made to fail in turn (see checkFailingWrite).
class FamilyTest : public EngineTest
{
    Q_OBJECT
protected:
    FamilyTest(QString stem, QString operatorId);
    ~FamilyTest() override;
    std::unique_ptr<TAbnormityClass> engine();

    // A change that reaches guarded writes: what ApplyChange is given, and
    // the checks of what the failed change leaves inside its transaction.
    struct GuardedChange
    {
        QString table;
        QStringList oldValues;
        QStringList newValues;
        int code = 0;
        std::function<void()> beforeRollback;
    };
    // The rows of failingGuardedWrite: a change the program knows by name
    // ("change") and the start of the statement made to fail ("failing").
    virtual void addGuardedWrites() = 0;
    // Puts in the database what the named change needs, and gives it.
    virtual GuardedChange guardedChange(const QString &change) = 0;

private slots:
    void failingGuardedWrite_data();
    void failingGuardedWrite();

private:
    const QString m_operator;
};

} // namespace enginefixture
