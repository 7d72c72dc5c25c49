/*
 * Helpers for engine tests that build a fresh database per test and compare rows as sorted
 * "table.column=value" lists or whole-table dumps. freshDatabase creates the file or server
 * database and fills its schema and dictionary. EngineTest runs every test once per engine row
 * ("sqlite", "postgres") on a new database. Its checkFailingWrite makes one statement throw
 * through the connection's statement hook, inside a transaction, and checks that nothing follows
 * and that rollback restores every table. FamilyTest builds a TAbnormityClass over that connection
 * and feeds failingGuardedWrite from the rows and changes a subclass supplies.
 */
#include "tests/engine/EngineFixture.h"

#include "tests/fixture/TestFixture.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/Quoting.h"
#include "engine/uAbnormityClassPub.h"
#include "tools/hostdb/Demo.h"
#include "tools/hostdb/Schema.h"

#include <QFile>
#include <QTest>

#include <algorithm>
#include <stdexcept>
#include <utility>

namespace enginefixture {

std::unique_ptr<db::Connection> freshDatabase(const QString &engine, QTemporaryDir &dir, const QString &name)
{
    // Any engine name other than "sqlite" gets a server database created under the same name.
    auto c = engine == QLatin1StringView("sqlite") ? fixture::openDatabaseFile(dir.filePath(name + QStringLiteral(".db")))
                                                   : std::make_unique<db::Connection>(fixture::createPgDatabase(name));
    hostdb::createSchema(*c);
    hostdb::fillDictionary(*c);
    return c;
}

QStringList listOf(const hostdb::Row &row)
{
    QStringList out;
    for (const hostdb::Column &col : hostdb::hostTable(row.table()).columns) {
        const QVariant v = row.value(col.name);
        QString text;
        // A boolean becomes "1" or "0" rather than "true" or "false"; an invalid value gives an
        // empty text after the '='.
        if (v.metaType().id() == QMetaType::Bool)
            text = v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
        else if (v.isValid())
            text = v.toString();
        out << row.table() + QLatin1Char('.') + col.name + QLatin1Char('=') + text;
    }
    return out;
}

QStringList storedList(db::Connection &c, const QString &table, const QString &guid)
{
    db::Query q(c, QStringLiteral("Select * from ") + table + QStringLiteral(" where GUID=") + db::quoted(guid));
    QStringList out;
    // No row gives an empty list, so a comparison with an expected list fails instead of throwing.
    if (q.isEmpty())
        return out;
    for (const hostdb::Column &col : hostdb::hostTable(table).columns)
        out << table + QLatin1Char('.') + col.name + QLatin1Char('=') + q.text(col.name);
    return out;
}

QStringList with(QStringList list, const QString &field, const QString &value)
{
    for (QString &entry : list) {
        const qsizetype eq = entry.indexOf(QLatin1Char('='));
        const QStringView name = QStringView(entry).left(eq);
        // Matches the ".field" suffix case-insensitively and replaces only the first match, e.g.
        // with({"T.A=1"}, "a", "2") gives {"T.A=2"}.
        if (name.endsWith(QLatin1Char('.') + field, Qt::CaseInsensitive)) {
            entry = name.toString() + QLatin1Char('=') + value;
            return list;
        }
    }
    throw std::invalid_argument(("no field " + field).toStdString());
}

QStringList dumpTables(db::Connection &c)
{
    QStringList out;
    for (const QString &table : hostdb::allTableNames()) {
        db::Query q(c, QStringLiteral("select * from ") + table);
        QStringList lines;
        for (q.first(); !q.eof(); q.next()) {
            QStringList cells;
            for (int i = 0; i < q.columnCount(); ++i)
                cells << q.value(i).toString();
            lines << table + QLatin1Char('|') + cells.join(QLatin1Char('|'));
        }
        // Sorting each table's lines makes the dump independent of the order the database returns
        // rows in.
        std::sort(lines.begin(), lines.end());
        out += lines;
    }
    return out;
}

QString cell(db::Connection &c, const QString &table, const QString &guid, const QString &column)
{
    db::Query q(c, QStringLiteral("Select * from ") + table + QStringLiteral(" where GUID=") + db::quoted(guid));
    // Unlike storedList, a missing row throws here, naming the table and GUID.
    if (q.isEmpty())
        throw std::runtime_error(qPrintable(table + QStringLiteral(" has no row ") + guid));
    return q.text(column);
}

int rows(db::Connection &c, const QString &table, const QString &where)
{
    // The where text is pasted in unquoted, so callers must quote their own values.
    db::Query q(c, QStringLiteral("Select count(*) as N from ") + table + QStringLiteral(" where ") + where);
    return int(q.integer(u"N"));
}

EngineTest::EngineTest(QString stem) : m_stem(std::move(stem)) {}

EngineTest::~EngineTest() = default;

void EngineTest::initTestCase_data()
{
    fixture::addEngineRows({QStringLiteral("sqlite"), QStringLiteral("postgres")});
}

void EngineTest::init()
{
    QFETCH_GLOBAL(QString, engine);
    // The serial grows with every test, so each test gets a new database name, e.g. stem "abn"
    // gives abn1, then abn2.
    m_c = freshDatabase(engine, m_dir, m_stem + QString::number(++m_serial));
}

void EngineTest::cleanup()
{
    // Cleared here as well so a test that stopped between setting and clearing the hook does not
    // leave it failing later statements.
    db::Connection::setStatementHook({});
    m_c.reset();
}

void EngineTest::checkFailingWrite(const QString &failing, const std::function<bool()> &apply,
                                   const std::function<void()> &beforeRollback)
{
    const QStringList before = dumpTables(c());
    QStringList sentAfter;
    bool failed = false;
    // Only the first statement starting with failing throws; every later one is recorded, so the
    // engine must stop at the failure.
    db::Connection::setStatementHook([&](const QString &s) {
        if (failed) {
            sentAfter << s;
        } else if (s.startsWith(failing)) {
            failed = true;
            throw db::DbError(QStringLiteral("injected failure"));
        }
    });
    c().begin();
    const bool applied = apply();
    db::Connection::setStatementHook({});
    QVERIFY(failed);
    QVERIFY(!applied);
    // Nothing after the failing write: no further write, no relinking.
    QCOMPARE(sentAfter, QStringList());
    if (beforeRollback) {
        beforeRollback();
        // A failed check in beforeRollback returns before rollback and the final table comparison.
        if (QTest::currentTestFailed())
            return;
    }
    c().rollback();
    QCOMPARE(dumpTables(c()), before);
}

FamilyTest::FamilyTest(QString stem, QString operatorId) : EngineTest(std::move(stem)), m_operator(std::move(operatorId))
{
}

FamilyTest::~FamilyTest() = default;

std::unique_ptr<TAbnormityClass> FamilyTest::engine()
{
    // A new engine for each call, bound to this test's connection, operator and the demo unit.
    return std::make_unique<TAbnormityClass>(c(), 2, m_operator, hostdb::kUnitId);
}

void FamilyTest::failingGuardedWrite_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("failing");  // start of the statement made to fail
    addGuardedWrites();
}

void FamilyTest::failingGuardedWrite()
{
    QFETCH(QString, change);
    QFETCH(QString, failing);
    // guardedChange maps the row's change name to the table, old and new values, code and an
    // optional check run before rollback.
    const GuardedChange guarded = guardedChange(change);
    checkFailingWrite(
        failing,
        [&] { return engine()->ApplyChange(guarded.table, guarded.oldValues, guarded.newValues, guarded.code); },
        guarded.beforeRollback);
}

} // namespace enginefixture
