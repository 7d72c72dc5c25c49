// The database layer against real engines: a database file (SQLite), the
// private PostgreSQL server, and the same server through unixODBC.

#include "tests/fixture/TestFixture.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/DeferredWrites.h"
#include "db/Query.h"
#include "db/Quoting.h"
#include "db/ReadsAhead.h"
#include "db/Transaction.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <optional>

namespace {

// Environment variable that switches the executable into writer mode. When set, main runs
// runWriter instead of the test suite, and its value is the connection string the child process
// opens.
const char *const kWriterVar = "TST_CONNECTION_WRITER";

// Builds an ODBC connection string for the server the fixture started. Host and port are taken
// from the space-separated key=value pairs of fixture::pgConnInfo(), and pairs with any other key
// are ignored. For example, "host=h port=5433 dbname=x" gives Server=h;Port=5433. If a key is
// absent, its part of the string stays empty.
QString odbcString(const QString &database)
{
    QString host, port;
    for (const QString &pair : fixture::pgConnInfo().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // mid(5) drops the five characters of "host=" or "port=", keeping only the value.
        if (pair.startsWith(QLatin1StringView("host=")))
            host = pair.mid(5);
        else if (pair.startsWith(QLatin1StringView("port=")))
            port = pair.mid(5);
    }
    // The multi-argument arg fills %1, %2 and %3 in one pass, in order. The user is always
    // postgres and no password is given.
    return QStringLiteral("Driver={PostgreSQL Unicode};Server=%1;Port=%2;Database=%3;Uid=postgres;")
        .arg(host, port, database);
}

// A second process that writes 100 rows and bumps a shared counter in one
// transaction, slowly, so that two of them overlap.
int runWriter(const QString &connectionString, const QString &tag)
{
    // Every failure from the database layer ends in exit code 3, which the parent test checks. The
    // transaction is a local, so leaving through the catch ends it without commit, and this
    // writer's rows are not kept.
    try {
        db::Connection c(connectionString);
        db::Transaction tx(c);
        // The shared row is updated first, so the whole transaction holds it. The other writer's
        // identical update has to wait for this commit or rollback, and the two runs are
        // serialised at that row.
        c.execute(QStringLiteral("update counter set n=n+1 where id='x'"));
        for (int i = 0; i < 100; ++i) {
            // Keys are tag plus index ("a0" to "a99" for writer a), so two writers never collide
            // on the unique GUID. SSSS002 carries the tag, which the parent counts per writer.
            c.execute(QStringLiteral("insert into t (GUID, SSSS002, n) values (%1, %2, %3)")
                          .arg(db::quoted(tag + QString::number(i)), db::quoted(tag), db::quoted(QString::number(i))));
            // Pauses 20 ms at i = 0, 10, ..., 90: ten pauses, about 200 ms in all. This stretches
            // the transaction so the second process is running before the first commits.
            if (i % 10 == 0)
                QThread::msleep(20);
        }
        tx.commit();
        return 0;
    } catch (const db::DbError &e) {
        // stderr is forwarded to the parent's output, so this line shows why a writer gave up.
        fprintf(stderr, "writer %s: %s\n", qPrintable(tag), qPrintable(e.text()));
        return 3;
    }
}

} // namespace

// Runs every test slot once per engine row added in initTestCase_data. init gives each run a fresh
// database with tables t and counter and opens m_c on it. cleanup closes m_c and clears the
// process-wide statement hook, so nothing set by one test reaches the next test's setup.
class tst_Connection : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data();
    void init();
    void cleanup();

    void reportsTheEngineReached();
    void openFailuresCarryTheEngineText();
    void readsColumnsByNameAndPosition();
    void quotedValuesRoundTrip();
    void editableRowsPostByGuid();
    void rollbackLeavesNothing();
    void guardedSequenceKeepsTransactionUsable();
    void statementHookCanFailAStatement();
    void roundTripsCountEveryMessageToTheEngine();
    void readsSentAheadAnswerAsReadsOnTheirOwn();
    void readsInBlocksAnswerAsReadsAlone();
    void writesSentTogether_data();
    void writesSentTogether();
    void scopesEndAsTheySay_data();
    void scopesEndAsTheySay();
    void secondStatementIsRefused();
    void serverTimeStatementRuns();
    void twoWritersFromTwoProcesses();
    void divisionFollowsTheEngine_data();
    void divisionFollowsTheEngine();
    void numbersReadAsPlainText();
    void emptyTextsAreStoredEmpty_data();
    void emptyTextsAreStoredEmpty();
    void quotingHoldsWhereTheServerDefaultIsNotStandard();

private:
    // Depends on the current global data row; for the sqlite row it also depends on m_file, which
    // init sets.
    QString connectionString() const;
    // The keys of the rows of t, in order.
    QStringList storedKeys();

    // Holds the SQLite files. It lives as long as the test object, so every file made during the
    // run stays until the object is destroyed.
    QTemporaryDir m_dir;
    // Path of the current database file. It is set only when the row is sqlite, and
    // connectionString reads it.
    QString m_file;
    // The connection each test uses. It is replaced in init and in tests that must reopen, and
    // released in cleanup.
    std::unique_ptr<db::Connection> m_c;
};

// The rows built from these three names supply the global "engine" column that every QFETCH_GLOBAL
// below reads.
void tst_Connection::initTestCase_data()
{
    fixture::addEngineRows({QStringLiteral("sqlite"), QStringLiteral("postgres"), QStringLiteral("odbc")});
}

QString tst_Connection::connectionString() const
{
    // Any engine other than sqlite or postgres falls through to ODBC. The odbc row therefore
    // reaches the same tst_connection database as the postgres row, through the ODBC driver.
    QFETCH_GLOBAL(QString, engine);
    if (engine == QLatin1StringView("sqlite"))
        return fixture::fileConnectionString(m_file);
    if (engine == QLatin1StringView("postgres"))
        return fixture::pgConnectionString(QStringLiteral("tst_connection"));
    return odbcString(QStringLiteral("tst_connection"));
}

QStringList tst_Connection::storedKeys()
{
    // Sorting by GUID makes the list independent of the order rows were written, so tests can
    // compare it with a fixed list such as A, B, D, E.
    db::Query q(*m_c, QStringLiteral("select GUID from t order by GUID"));
    QStringList keys;
    // first, then eof and next, is the cursor walk used throughout: eof turns true after the last
    // row, or at once on an empty result.
    for (q.first(); !q.eof(); q.next())
        keys << q.text(u"GUID");
    return keys;
}

void tst_Connection::init()
{
    QFETCH_GLOBAL(QString, engine);
    if (engine == QLatin1StringView("sqlite")) {
        // The millisecond timestamp in the name normally gives each init its own file, rather than
        // reusing the file left by the previous test or data row.
        m_file = m_dir.filePath(QStringLiteral("unit%1.db").arg(QDateTime::currentMSecsSinceEpoch()));
        fixture::createDatabaseFile(m_file);
    } else {
        // A failed QVERIFY2 in init fails the current test and returns before any connection is
        // opened.
        QVERIFY2(!fixture::pgConnInfo().isEmpty(), "the PostgreSQL test server is not running");
        fixture::createPgDatabase(QStringLiteral("tst_connection"));
    }
    m_c = std::make_unique<db::Connection>(connectionString());
    // GUID is unique, and duplicate posts and guarded failures rely on that constraint. b is an
    // integer read as a boolean, and d is text that dateTime parses.
    m_c->execute(QStringLiteral("create table t (GUID varchar(40) not null unique, SSSS002 varchar(40), "
                               "n numeric, i integer, b integer, d varchar(20), s varchar(200))"));
    // A single row 'x' starting at 0. runWriter adds one per committed writer, and the rollback
    // test tries to set it to 5.
    m_c->execute(QStringLiteral("create table counter (id varchar(4), n integer)"));
    m_c->execute(QStringLiteral("insert into counter (id, n) values ('x', 0)"));
}

void tst_Connection::cleanup()
{
    // The connection is closed before the next init creates a new database.
    m_c.reset();
    // The hook is set on the class, not on a connection, so it must be cleared. Otherwise a
    // throwing hook would still fire on the next test's setup statements.
    db::Connection::setStatementHook({});
}

void tst_Connection::reportsTheEngineReached()
{
    QFETCH_GLOBAL(QString, engine);
    // ODBC reaches PostgreSQL, so it also reports Engine::PostgreSql; only the sqlite row expects
    // Engine::Sqlite.
    const db::Engine expected = engine == QLatin1StringView("sqlite") ? db::Engine::Sqlite : db::Engine::PostgreSql;
    QCOMPARE(m_c->engine(), expected);
    QCOMPARE(m_c->connectionString(), connectionString());
    // trueValue is the integer a boolean true is stored as: -1 in the file and 1 on the server.
    // editableRowsPostByGuid reads it back from a posted row.
    QCOMPARE(m_c->trueValue(), expected == db::Engine::Sqlite ? -1 : 1);
}

void tst_Connection::openFailuresCarryTheEngineText()
{
    QFETCH_GLOBAL(QString, engine);
    if (engine == QLatin1StringView("sqlite")) {
        const QString missing = m_dir.filePath(QStringLiteral("missing.db"));
        try {
            db::Connection c(fixture::fileConnectionString(missing));
            QFAIL("a missing database file opened");
        } catch (const db::DbError &e) {
            // The engine's own message must reach DbError::text unchanged.
            QVERIFY2(e.text().contains(QLatin1StringView("unable to open database file")), qPrintable(e.text()));
        }
        // Opening must not create the file; a newly created empty file would open as an empty
        // database instead of failing.
        QVERIFY2(!QFile::exists(missing), "opening a missing file must not create it");

        const QString junk = m_dir.filePath(QStringLiteral("junk.db"));
        QFile f(junk);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // 4096 bytes of 'x' exist on disk but hold no valid database header, so opening them must
        // fail with the engine's "not a database" text.
        f.write(QByteArray(4096, 'x'));
        f.close();
        QVERIFY_THROWS_EXCEPTION(db::DbError, db::Connection(fixture::fileConnectionString(junk)));
        try {
            db::Connection c(fixture::fileConnectionString(junk));
        } catch (const db::DbError &e) {
            QVERIFY2(e.text().contains(QLatin1StringView("not a database")), qPrintable(e.text()));
        }
        // A string that names neither a file nor a server also throws, instead of yielding a
        // half-open connection.
        QVERIFY_THROWS_EXCEPTION(db::DbError, db::Connection(QStringLiteral("nonsense")));
    } else {
        const QString bad = engine == QLatin1StringView("postgres")
            ? fixture::pgConnectionString(QStringLiteral("no_such_database"))
            : odbcString(QStringLiteral("no_such_database"));
        try {
            db::Connection c(bad);
            QFAIL("a missing database opened");
        } catch (const db::DbError &e) {
            // The server's refusal names the requested database, and the test expects that name in
            // the error text.
            QVERIFY2(e.text().contains(QLatin1StringView("no_such_database")), qPrintable(e.text()));
        }
    }
}

void tst_Connection::readsColumnsByNameAndPosition()
{
    // In row 11, b = -1 must read as true and d is a full date-time text. In row 12, b = 0 reads
    // false and d is NULL.
    m_c->execute(QStringLiteral("insert into t (GUID, SSSS002, n, i, b, d, s) values ('11','1','12.5','7','-1','2010-07-01 09:05:00',' a ')"));
    m_c->execute(QStringLiteral("insert into t (GUID, SSSS002, n, i, b, d, s) values ('12','1','200','0','0',null,'abc')"));
    db::Query q(*m_c, QStringLiteral("Select * from t where SSSS002='1' order by GUID"));
    QCOMPARE(q.rowCount(), 2);
    QVERIFY(!q.isEmpty());
    // Column names are matched without regard to case: "guid", "S", "N" and "B" all find their
    // columns.
    QCOMPARE(q.text(u"guid"), QStringLiteral("11"));
    QCOMPARE(q.text(u"S"), QStringLiteral(" a "));
    QCOMPARE(q.number(u"N"), 12.5);
    QCOMPARE(q.integer(u"i"), 7);
    QCOMPARE(q.boolean(u"B"), true);
    QCOMPARE(q.dateTime(u"d"), QDateTime(QDate(2010, 7, 1), QTime(9, 5, 0)));
    QCOMPARE(q.value(0).toString(), QStringLiteral("11"));
    q.next();
    QCOMPARE(q.text(u"GUID"), QStringLiteral("12"));
    QCOMPARE(q.text(u"n"), QStringLiteral("200"));
    QCOMPARE(q.boolean(u"b"), false);
    // A NULL reads as a null QString through text and as a null QDateTime through dateTime;
    // neither read throws.
    QCOMPARE(q.text(u"d"), QString());
    QVERIFY(q.dateTime(u"d").isNull());
    // number on the text ' a ' throws instead of returning 0, and so does a column name the result
    // lacks.
    QVERIFY_THROWS_EXCEPTION(db::DbError, q.number(u"s"));
    QVERIFY_THROWS_EXCEPTION(db::DbError, q.text(u"nosuchcolumn"));
    q.next();
    // Once past the last row, reads return an empty string rather than throwing, and first rewinds
    // to the first row.
    QVERIFY(q.eof());
    QCOMPARE(q.text(u"GUID"), QString());
    q.first();
    QCOMPARE(q.text(u"GUID"), QStringLiteral("11"));

    // "top 1" is accepted on every engine. A result with no rows is both empty and at eof, and any
    // column read returns an empty string.
    db::Query none(*m_c, QStringLiteral("Select top 1 * from t where 1=2"));
    QVERIFY(none.isEmpty());
    QVERIFY(none.eof());
    QCOMPARE(none.text(u"SSSS002"), QString());

    // Spaces around the statement and a descending "top 1" still return only the highest GUID,
    // "12".
    db::Query top(*m_c, QStringLiteral(" Select top 1 GUID from t order by GUID desc "));
    QCOMPARE(top.rowCount(), 1);
    QCOMPARE(top.text(u"GUID"), QStringLiteral("12"));
}

void tst_Connection::quotedValuesRoundTrip()
{
    // The values hold a quote, an injection attempt, a percent sign with a backslash and non-ASCII
    // text, and two bare quotes. Each must store and come back unchanged, and also match itself as
    // a filter.
    const QStringList values = {QStringLiteral("12'3"), QStringLiteral("'; drop table t; --"),
                                QStringLiteral("50% 王小明 \\n"), QStringLiteral("''")};
    int k = 0;
    for (const QString &v : values) {
        m_c->execute(QStringLiteral("insert into t (GUID, SSSS002, s) values (%1, %2, %2)")
                        .arg(db::quoted(QString::number(++k)), db::quoted(v)));
        db::Query q(*m_c, QStringLiteral(" Select top 1 s from t where SSSS002=") + db::quoted(v));
        QCOMPARE(q.rowCount(), 1);
        QCOMPARE(q.text(u"s"), v);
    }
    db::Query all(*m_c, QStringLiteral("select count(*) as n from t"));
    // A count equal to the number of values shows every insert made exactly one row, and the
    // injection text ran nothing of its own.
    QCOMPARE(all.integer(u"n"), qint64(values.size()));
}

void tst_Connection::editableRowsPostByGuid()
{
    {
        // append on an empty result starts a new row in the edit buffer. post writes it and
        // returns the query to Browse on the posted row.
        db::Query q(*m_c, QStringLiteral(" Select top 1 * from t where SSSS002='9'"));
        QVERIFY(q.isEmpty());
        q.append();
        q.setText(u"GUID", QStringLiteral("91"));
        q.setText(u"SSSS002", QStringLiteral("9"));
        q.setText(u"n", QStringLiteral("33.25"));
        q.setInteger(u"i", 4);
        q.setBoolean(u"b", true);
        q.setText(u"s", QStringLiteral("O'Neil 张"));
        QCOMPARE(q.text(u"s"), QStringLiteral("O'Neil 张"));  // the edit buffer reads back
        q.post();
        QCOMPARE(q.state(), db::Query::State::Browse);
        QCOMPARE(q.text(u"GUID"), QStringLiteral("91"));
    }
    {
        db::Query q(*m_c, QStringLiteral("select * from t where GUID='91'"));
        QCOMPARE(q.boolean(u"b"), true);
        // The boolean column holds the engine's trueValue, so reading it as an integer gives -1 or
        // 1.
        QCOMPARE(q.integer(u"b"), qint64(m_c->trueValue()));
        q.edit();
        // i was 4, so the update stores 5; n is set to 0. The check below expects exactly these
        // values on the single stored row.
        q.setInteger(u"i", q.integer(u"i") + 1);
        q.setNumber(u"n", 0);
        q.post();
    }
    db::Query check(*m_c, QStringLiteral("select * from t"));
    QCOMPARE(check.rowCount(), 1);
    QCOMPARE(check.integer(u"i"), 5);
    QCOMPARE(check.number(u"n"), 0.0);
    QCOMPARE(check.text(u"s"), QStringLiteral("O'Neil 张"));

    // A second record with the same key is refused by the database.
    db::Query dup(*m_c, QStringLiteral("select * from t where 1=2"));
    dup.append();
    dup.setText(u"GUID", QStringLiteral("91"));
    // The unique constraint on GUID rejects the second "91", and the post raises DbError.
    QVERIFY_THROWS_EXCEPTION(db::DbError, dup.post());
}

void tst_Connection::rollbackLeavesNothing()
{
    {
        // Three kinds of write happen inside the transaction: a plain execute, a posted row and an
        // update of counter. Leaving the scope without commit must undo all three.
        db::Transaction tx(*m_c);
        m_c->execute(QStringLiteral("insert into t (GUID) values ('1')"));
        db::Query q(*m_c, QStringLiteral("select * from t where 1=2"));
        q.append();
        q.setText(u"GUID", QStringLiteral("2"));
        q.post();
        m_c->execute(QStringLiteral("update counter set n=5"));
        // leaves scope without commit
    }
    QVERIFY(!m_c->inTransaction());
    QVERIFY(db::Query(*m_c, QStringLiteral("select * from t")).isEmpty());
    // counter is back at 0, not 5, and t is empty.
    QCOMPARE(db::Query(*m_c, QStringLiteral("select n from counter")).integer(u"n"), 0);
}

void tst_Connection::guardedSequenceKeepsTransactionUsable()
{
    // The guarded failure happens inside an open transaction. The test checks that the transaction
    // stays usable afterwards.
    db::Transaction tx(*m_c);
    m_c->execute(QStringLiteral("insert into t (GUID) values ('A')"));
    bool reachedAfterFailure = false;
    // guarded runs the lambda and returns false at the first DbError. The statements after the
    // failing one never run, while B, written before it, stays in the transaction.
    const bool ok = m_c->guarded([&] {
        m_c->execute(QStringLiteral("insert into t (GUID) values ('B')"));
        m_c->execute(QStringLiteral("insert into t (GUID) values ('A')"));  // duplicate key
        reachedAfterFailure = true;
        m_c->execute(QStringLiteral("insert into t (GUID) values ('C')"));
    });
    QVERIFY(!ok);
    QVERIFY(!reachedAfterFailure);
    // After the failed sequence a new guarded call succeeds, and a plain execute works too. All
    // keys except the duplicate and the skipped C are committed.
    QVERIFY(m_c->guarded([&] { m_c->execute(QStringLiteral("insert into t (GUID) values ('D')")); }));
    m_c->execute(QStringLiteral("insert into t (GUID) values ('E')"));
    tx.commit();
    QCOMPARE(storedKeys(), QStringList({"A", "B", "D", "E"}));
}

void tst_Connection::statementHookCanFailAStatement()
{
    QStringList seen;
    // The hook gets each statement text before it runs. An exception thrown from it fails that
    // statement with the thrown error.
    db::Connection::setStatementHook([&](const QString &s) {
        seen << s;
        // The first call is the insert below and the second is the Query, so only the read fails.
        if (seen.size() == 2)
            throw db::DbError(QStringLiteral("injected"));
    });
    m_c->execute(QStringLiteral("insert into t (GUID) values ('1')"));
    try {
        db::Query q(*m_c, QStringLiteral(" Select top 1 * from t"));
        QFAIL("the hook did not fail the statement");
    } catch (const db::DbError &e) {
        QCOMPARE(e.text(), QStringLiteral("injected"));
    }
    // seen.value(1) returns an empty string if the hook saw fewer than two statements, so the
    // comparison fails rather than crashing.
    QCOMPARE(seen.value(1), QStringLiteral(" Select top 1 * from t"));  // as built, before rewriting
}

void tst_Connection::roundTripsCountEveryMessageToTheEngine()
{
    QFETCH_GLOBAL(QString, engine);
    const bool server = engine != QLatin1StringView("sqlite");
    // roundTrips is a running count of messages sent to the engine; only differences between two
    // readings are checked.
    qint64 last = m_c->roundTrips();
    // The messages sent since the last look.
    const auto delta = [&] {
        const qint64 now = m_c->roundTrips();
        const qint64 d = now - last;
        last = now;
        return d;
    };

    // A temporary Query runs its statement in the constructor, costing one trip.
    db::Query(*m_c, QStringLiteral("select * from t"));
    QCOMPARE(delta(), 1);
    m_c->execute(QStringLiteral("insert into t (GUID) values ('1')"));
    QCOMPARE(delta(), 1);

    m_c->begin();
    QCOMPARE(delta(), 1);
    {
        db::Query q(*m_c, QStringLiteral("select * from t where 1=2"));
        q.append();
        q.setText(u"GUID", QStringLiteral("2"));
        q.post();
    }
    // The read, the post, and on a server the preparing of the post's text.
    QCOMPARE(delta(), server ? 3 : 2);
    {
        db::Query q(*m_c, QStringLiteral("select * from t where 1=2"));
        q.append();
        q.setText(u"GUID", QStringLiteral("3"));
        q.post();
    }
    // The second post has the same text as the first, so no new preparing is needed: one read plus
    // one post makes 2 on every engine.
    QCOMPARE(delta(), 2);

    // On PostgreSQL (also through ODBC) a guarded statement travels between
    // a savepoint and its release, a failed one between a savepoint, the
    // return to it and the release; a database file needs none.
    const bool savepoints = m_c->engine() == db::Engine::PostgreSql;
    QVERIFY(m_c->guarded([&] { m_c->execute(QStringLiteral("insert into t (GUID) values ('4')")); }));
    QCOMPARE(delta(), savepoints ? 3 : 1);
    // The duplicate '4' fails inside guarded. The transaction stays open and the commit that
    // follows still succeeds.
    QVERIFY(!m_c->guarded([&] { m_c->execute(QStringLiteral("insert into t (GUID) values ('4')")); }));
    QCOMPARE(delta(), savepoints ? 4 : 1);
    m_c->commit();
    QCOMPARE(delta(), 1);

    m_c->begin();
    m_c->rollback();
    // begin and rollback are one message each.
    QCOMPARE(delta(), 2);
    // A statement refused before it is sent costs nothing.
    QVERIFY_THROWS_EXCEPTION(db::DbError, m_c->execute(QStringLiteral("update t set n=1; delete from t")));
    QCOMPARE(delta(), 0);
    // Four rows remain: '1', the posted '2' and '3', and the first '4'. The failed duplicate and
    // the refused double statement added nothing.
    QCOMPARE(db::Query(*m_c, QStringLiteral("select count(*) as n from t")).integer(u"n"), 4);
}

namespace {

// What a query answered: its columns with every value and the value's type,
// or the error it raised.
QStringList answerOf(db::Connection &c, const QString &statement)
{
    // Each value is recorded as type name, value (or NULL) and text. Two ways of reading the same
    // statement therefore compare equal only if types, nulls and text formatting all agree. If the
    // constructor throws, the list holds just the error line.
    QStringList out;
    try {
        db::Query q(c, statement);
        for (int i = 0; i < q.columnCount(); ++i)
            out << q.columnName(i);
        for (q.first(); !q.eof(); q.next())
            for (int i = 0; i < q.columnCount(); ++i) {
                const QVariant v = q.value(i);
                out << QStringLiteral("%1:%2:%3").arg(QString::fromLatin1(v.metaType().name()),
                                                     v.isNull() ? QStringLiteral("NULL") : v.toString(), q.text(i));
            }
    } catch (const db::DbError &e) {
        out << QStringLiteral("error: ") + e.text();
    }
    return out;
}

} // namespace

void tst_Connection::readsSentAheadAnswerAsReadsOnTheirOwn()
{
    // The rows give a quoted non-ASCII text, a 16-digit number and a row that is mostly NULL.
    // Together with an empty result, an aggregate, an error, typed literals and a repeated
    // statement, they make up the statements below.
    m_c->execute(QStringLiteral("insert into t (GUID, SSSS002, n, i, b, d, s) values "
                               "('91', '9', '33.25', '4', '-1', '2010-10-01', 'O''Neil 张')"));
    m_c->execute(QStringLiteral("insert into t (GUID, SSSS002, n, i) values ('92', '9', '1000000000000000', '0')"));
    m_c->execute(QStringLiteral("insert into t (GUID, SSSS002) values ('93', '9')"));
    const QStringList statements{
        QStringLiteral(" Select * from t where SSSS002='9' order by GUID"),
        QStringLiteral("select * from t where 1=2"),
        QStringLiteral(" Select top 1 GUID, n, i from t order by GUID desc"),
        QStringLiteral("select count(*) as c, sum(n) as s, max(i) as m, min(s) as t from t"),
        QStringLiteral("select * from no_such_table"),
        QStringLiteral("select cast('2010-10-01' as date) as d, cast(7 as bigint) as big, 7.5 as half"),
        QStringLiteral(" Select * from t where SSSS002='9' order by GUID"),
    };
    // Each on its own first.
    db::ReadsAhead reads(*m_c);
    // With pipelining off, every statement is read on its own, and those answers are the reference
    // the later ones must match.
    m_c->setPipelining(false);
    QVERIFY(!reads.canSendAhead());
    std::vector<QStringList> alone;
    for (const QString &s : statements)
        alone.push_back(answerOf(*m_c, s));
    QVERIFY2(alone[4].value(0).startsWith(QLatin1StringView("error: ")), qPrintable(alone[4].join(u'|')));
    m_c->setPipelining(true);
    QFETCH_GLOBAL(QString, engine);
    // Only the native PostgreSQL connection can send ahead; the file and the ODBC route cannot.
    const bool ahead = engine == QLatin1StringView("postgres");
    QCOMPARE(reads.canSendAhead(), ahead);

    // Sent ahead: one round trip for all of them on PostgreSQL, none on the
    // other engines, and each text past the hook once; the queries then
    // answer as before, taken in another order, without a round trip.
    QStringList hooked;
    // The hook fails only statement 2, the one containing "top 1". On the server that failure
    // happens once, at send time.
    db::Connection::setStatementHook([&](const QString &s) {
        hooked << s;
        if (s.contains(QLatin1StringView("top 1")))
            throw db::DbError(QStringLiteral("injected"));
    });
    qint64 trips = m_c->roundTrips();
    reads.sendAhead(statements);
    QCOMPARE(m_c->roundTrips() - trips, ahead ? 1 : 0);
    QCOMPARE(hooked, ahead ? statements : QStringList());
    trips = m_c->roundTrips();
    // Statement 2 is left out here. Statements 0 and 6 have the same text, and both are answered
    // from kept answers without a trip.
    for (const int i : {5, 0, 1, 4, 3, 6}) {
        const QStringList answer = answerOf(*m_c, statements[i]);
        QVERIFY2(answer == alone[size_t(i)], qPrintable(QStringLiteral("%1: %2").arg(i).arg(answer.join(u'|'))));
    }
    // Without sending ahead, each of the six reads goes out alone: six trips.
    QCOMPARE(m_c->roundTrips() - trips, ahead ? 0 : 6);
    // The text the hook failed is kept as that failure, not sent again.
    const int hookCalls = int(hooked.size());
    QCOMPARE(answerOf(*m_c, statements[2]), QStringList{QStringLiteral("error: injected")});
    // On the server the kept failure is returned without calling the hook again. Elsewhere the
    // read goes through the hook once more and fails anew.
    QCOMPARE(int(hooked.size()), ahead ? hookCalls : hookCalls + 1);
    db::Connection::setStatementHook({});

    // A long pipeline, more than the socket buffers hold both ways.
    QStringList many;
    // The literal '%1' makes each of the 3000 texts distinct, so each has its own kept answer.
    for (int i = 0; i < 3000; ++i)
        many << QStringLiteral("select t.*, '%1' as k from t order by GUID").arg(i);
    trips = m_c->roundTrips();
    {
        // Leaving the scope forgets the answers not taken.
        db::ReadsAhead manyAhead(*m_c);
        manyAhead.sendAhead(many);
        for (const int i : {0, 1234, 2999}) {
            db::Query q(*m_c, many[i]);
            // t holds the three rows 91, 92 and 93 at this point.
            QCOMPARE(q.rowCount(), 3);
            QCOMPARE(q.text(u"k"), QString::number(i));
            QCOMPARE(q.text(u"s"), QStringLiteral("O'Neil 张"));
        }
    }
    // The server pays one trip for the whole pipeline, and the 2997 answers never taken are
    // dropped with the scope. Other engines pay one trip for each of the three reads.
    QCOMPARE(m_c->roundTrips() - trips, ahead ? 1 : 3);

    // A write forgets what is kept: the count is read again and sees the row.
    reads.sendAhead({statements[3]});
    m_c->execute(QStringLiteral("insert into t (GUID) values ('94')"));
    trips = m_c->roundTrips();
    // A kept answer would say 3. The count of 4 and one new trip show the insert made the
    // connection read again.
    QCOMPARE(db::Query(*m_c, statements[3]).integer(u"c"), 4);
    QCOMPARE(m_c->roundTrips() - trips, 1);
    // So does a transaction's start.
    reads.sendAhead({statements[3]});
    db::Transaction tx(*m_c);
    m_c->execute(QStringLiteral("delete from t where GUID='94'"));
    // The delete runs inside the transaction, and the fresh count sees it: 3.
    QCOMPARE(db::Query(*m_c, statements[3]).integer(u"c"), 3);
    tx.commit();
}

// Writes deferred inside a transaction: on PostgreSQL they wait and go out
// in one round trip at the flush, the first failure ending it with the tag
// that was set when the failing write was made; on the database file each
// goes out at once, and the failure is raised where the write is made.
// Either way the transaction ends the same: a guarded failure leaves it
// usable, the writes before the failure in effect and none after it.
// One read answering a block of keys: every key's answer is what its read
// alone answers (columns, values, their types, the rows' order), for the
// first row of each key in an order, an aggregate, a "top 1" without an
// order, a key without rows, a key listed twice and keys that hold a quote
// or that another key begins with.
void tst_Connection::readsInBlocksAnswerAsReadsAlone()
{
    QFETCH_GLOBAL(QString, engine);
    // ODBC cannot read in blocks; the file and the native server can.
    const bool inBlocks = engine != QLatin1StringView("odbc");
    // Keys "9" (three rows), "1", "12" (which "1" begins), "x'y" (a quote) and "none" (no rows)
    // are set up. "9" is listed twice in keys.
    for (const char *row : {"('91', '9', '33.25', '4', '2010-10-01', 'O''Neil 张')", "('92', '9', '7', '5', '2011-01-01', NULL)",
                            "('93', '9', NULL, '6', '2011-01-01', 'b')", "('11', '1', '1', '1', '2009-01-01', 'one')",
                            "('121', '12', '2', '2', '2009-01-01', 'twelve')", "('x1', 'x''y', '3', '3', NULL, 'q')"})
        m_c->execute(QStringLiteral("insert into t (GUID, SSSS002, n, i, d, s) values ") + QString::fromUtf8(row));
    const QStringList keys{QStringLiteral("9"), QStringLiteral("1"), QStringLiteral("12"), QStringLiteral("x'y"),
                           QStringLiteral("none"), QStringLiteral("9")};
    // The IN list is built from keys as listed, so it includes the duplicate "9".
    const QString in = db::quotedList(keys);

    const auto latestAlone = [](const QString &k) {
        return QStringLiteral(" Select top 1 * from t where SSSS002=") + db::quoted(k)
               + QStringLiteral(" order by d desc,i desc");
    };
    // row_number per SSSS002, ordered as the single-key statement orders, ranks each key's rows.
    // BLOCKRANK=1 keeps the row that "top 1 ... order by d desc,i desc" would return. BLOCKRANK is
    // the one column beyond BLOCKKEY and t's own columns, matching helperColumns = 1.
    db::KeyedRead latest;
    latest.statement = QStringLiteral("select T.* from (select A.SSSS002 as BLOCKKEY,A.*,row_number() over (partition by "
                                      "A.SSSS002 order by A.d desc,A.i desc) as BLOCKRANK from t A where A.SSSS002 in (")
                       + in + QStringLiteral(")) T where T.BLOCKRANK=1");
    latest.helperColumns = 1;
    const auto sumAlone = [](const QString &k) {
        return QStringLiteral("select sum(n) as total, max(d) as latest from t where SSSS002=") + db::quoted(k);
    };
    db::KeyedRead sums;
    sums.statement = QStringLiteral("select SSSS002 as BLOCKKEY, sum(n) as total, max(d) as latest from t where SSSS002 in (")
                     + in + QStringLiteral(") group by SSSS002");
    // The single-key aggregate returns one all-NULL row for a key with no rows, but the grouped
    // statement returns none. OneNullRow makes such keys ("none") answer with that single null
    // row.
    sums.noRows = db::KeyedRead::NoRows::OneNullRow;
    const auto anyAlone = [](const QString &k) {
        return QStringLiteral(" Select top 1 GUID from t where SSSS002=") + db::quoted(k);
    };
    db::KeyedRead any;
    any.statement = QStringLiteral("select SSSS002 as BLOCKKEY, GUID from t where SSSS002 in (") + in + QStringLiteral(")");
    // "top 1" without an order keeps the first row each key has in the block's result. The test
    // requires that to equal the single-key answer.
    any.firstRowOnly = true;
    const auto allAlone = [](const QString &k) {
        return QStringLiteral("select GUID, s from t where SSSS002=") + db::quoted(k) + QStringLiteral(" order by GUID");
    };
    db::KeyedRead all;
    // Each key's rows keep the block's GUID order, the same order the single-key statement uses.
    all.statement = QStringLiteral("select SSSS002 as BLOCKKEY, GUID, s from t where SSSS002 in (") + in
                    + QStringLiteral(") order by GUID");
    for (const QString &k : keys) {
        // Each key is paired with the single-key statement the block stands in for. Later reads of
        // that exact text are answered from the block.
        latest.keys.emplace_back(k, latestAlone(k));
        sums.keys.emplace_back(k, sumAlone(k));
        any.keys.emplace_back(k, anyAlone(k));
        all.keys.emplace_back(k, allAlone(k));
    }

    db::ReadsAhead reads(*m_c);
    m_c->setPipelining(false);
    QVERIFY(!reads.canReadInBlocks());
    std::vector<QStringList> alone;
    // Reference answers are stored in order: six keys of latest, then sums, any and all. all's
    // first key "9" is therefore at 3 * keys.size(), which is 18.
    for (const auto *read : {&latest, &sums, &any, &all})
        for (const auto &[key, statement] : read->keys)
            alone.push_back(answerOf(*m_c, statement));
    m_c->setPipelining(true);
    QCOMPARE(reads.canReadInBlocks(), inBlocks);

    // One round trip for the four on the server, one each in the file; the
    // hook sees the block reads only.
    QStringList hooked;
    db::Connection::setStatementHook([&](const QString &s) { hooked << s; });
    qint64 trips = m_c->roundTrips();
    reads.readInBlocks({latest, sums, any, all});
    // Native server: one trip for all four blocks. File: one trip per block, four in all. ODBC:
    // nothing is sent.
    QCOMPARE(m_c->roundTrips() - trips, engine == QLatin1StringView("postgres") ? 1 : inBlocks ? 4 : 0);
    const QStringList blockStatements{latest.statement, sums.statement, any.statement, all.statement};
    QCOMPARE(hooked, inBlocks ? blockStatements : QStringList());
    trips = m_c->roundTrips();
    size_t n = 0;
    for (const auto *read : {&latest, &sums, &any, &all})
        for (const auto &[key, statement] : read->keys) {
            const QStringList answer = answerOf(*m_c, statement);
            QVERIFY2(answer == alone[n], qPrintable(QStringLiteral("%1\n  block: %2\n  alone: %3")
                                                        .arg(statement, answer.join(u'|'), alone[n].join(u'|'))));
            ++n;
        }
    // All 24 single-key reads are answered with no trip when blocks were read; otherwise each
    // costs one trip.
    QCOMPARE(m_c->roundTrips() - trips, inBlocks ? 0 : qint64(n));
    if (!inBlocks)
        return;

    // A failing block read is the answer of each of its keys.
    db::Connection::setStatementHook([](const QString &s) {
        if (s.startsWith(QLatin1StringView("select SSSS002 as BLOCKKEY, sum(n)")))
            throw db::DbError(QStringLiteral("injected"));
    });
    reads.readInBlocks({sums});
    for (const auto &[key, statement] : sums.keys)
        QCOMPARE(answerOf(*m_c, statement), QStringList{QStringLiteral("error: injected")});
    db::Connection::setStatementHook({});

    // A row whose key is none of the block's as stored leaves the read
    // unanswered: its keys are read alone.
    db::KeyedRead padded = all;
    // Appending a space to BLOCKKEY means no row matches any key of the block as stored. The block
    // is left unanswered, and the single-key statement goes out itself: one trip.
    padded.statement = QStringLiteral("select SSSS002 || ' ' as BLOCKKEY, GUID, s from t where SSSS002 in (") + in
                       + QStringLiteral(") order by GUID");
    reads.readInBlocks({padded});
    trips = m_c->roundTrips();
    QCOMPARE(answerOf(*m_c, allAlone(QStringLiteral("9"))), alone[3 * keys.size()]);
    QCOMPARE(m_c->roundTrips() - trips, 1);
}

void tst_Connection::writesSentTogether_data()
{
    // fault selects the failure, keys lists the GUIDs expected besides Z, error is text the raised
    // message must contain, and usable says whether the transaction can still commit.
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("usable");
    QTest::newRow("no failure") << "" << QStringList{"A", "B", "C", "D", "E"} << "" << true;
    // B2 repeats A: the guarded sequence ends there, C never runs.
    QTest::newRow("guarded duplicate") << "guarded" << QStringList{"A", "B", "D", "E"} << "duplicate" << true;
    // Z is deleted before its edit is posted, so the post finds no row. The transaction is then
    // rolled back, not committed.
    QTest::newRow("edited row gone") << "gone" << QStringList{} << "Row cannot be located for updating" << false;
}

void tst_Connection::writesSentTogether()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, keys);
    QFETCH(QString, error);
    QFETCH(bool, usable);
    QFETCH_GLOBAL(QString, engine);
    // Only the native server defers writes; on the other engines each write goes out at once.
    const bool together = engine == QLatin1StringView("postgres");
    m_c->execute(QStringLiteral("insert into t (GUID, n) values ('Z', 1)"));

    db::Transaction tx(*m_c);
    // std::optional lets the scope end early with reset, before the checks, while the transaction
    // stays open.
    std::optional<db::DeferredWrites> deferred(std::in_place, *m_c);
    QCOMPARE(deferred->waiting(), together);
    const qint64 trips = m_c->roundTrips();
    QString raised;
    QString raisedTag;
    // The first failure's text is recorded together with the tag the connection reports for the
    // failed write.
    const auto attempt = [&](const std::function<void()> &step) {
        try {
            step();
        } catch (const db::DbError &e) {
            raised = e.text();
            raisedTag = m_c->failedWriteTag();
        }
    };
    const int failuresBefore = m_c->guardedFailures();
    attempt([&] {
        deferred->setTag(QStringLiteral("first"));
        m_c->execute(QStringLiteral("insert into t (GUID, n) values ('A', 1)"));
        deferred->setTag(QStringLiteral("second"));
        // guarded's result is ignored here; the failure shows up in guardedFailures, checked
        // below.
        m_c->guarded([&] {
            m_c->execute(QStringLiteral("insert into t (GUID) values ('B')"));
            m_c->execute(fault == QLatin1StringView("guarded") ? QStringLiteral("insert into t (GUID) values ('A')")
                                                              : QStringLiteral("insert into t (GUID) values ('C')"));
            // This update runs only when the sequence did not fail. Otherwise B keeps n unset,
            // which reads back below as 0.
            m_c->execute(QStringLiteral("update t set n=2 where GUID='B'"));
        });
        deferred->setTag(QStringLiteral("third"));
        db::Query z(*m_c, QStringLiteral("select * from t where GUID='Z'"));
        if (fault == QLatin1StringView("gone"))
            m_c->execute(QStringLiteral("delete from t where GUID='Z'"));
        z.edit();
        z.setInteger(u"n", 5);
        z.post();
        deferred->setTag(QStringLiteral("fourth"));
        m_c->execute(QStringLiteral("insert into t (GUID) values ('D')"));
        m_c->execute(QStringLiteral("insert into t (GUID) values ('E')"));
        // flushWrites sends whatever still waits. On the server a deferred failure is raised here.
        m_c->flushWrites();
    });
    deferred.reset();

    if (together) {
        // The writes before the read of Z go out with it, the rest at the
        // flush: three round trips; a failure is told as the write's.
        QVERIFY2(raised.contains(error, Qt::CaseInsensitive), qPrintable(raised));
        QCOMPARE(raised.isEmpty(), error.isEmpty());
        QCOMPARE(raisedTag, fault == QLatin1StringView("guarded") ? QStringLiteral("second")
                            : fault == QLatin1StringView("gone")  ? QStringLiteral("third")
                                                                  : QString());
        if (fault.isEmpty())
            QCOMPARE(m_c->roundTrips() - trips, 3);
    } else {
        // On the database file the guarded failure ended its sequence at
        // once and the other writes went on; the post failed where made.
        QCOMPARE(raised.isEmpty(), fault != QLatin1StringView("gone"));
        QVERIFY2(raised.contains(fault == QLatin1StringView("gone") ? error : QString()), qPrintable(raised));
    }
    // Only the guarded duplicate counts as a guarded failure, on every engine, even though on the
    // server it surfaces at the flush.
    QCOMPARE(m_c->guardedFailures() - failuresBefore, fault == QLatin1StringView("guarded") ? 1 : 0);
    if (!usable) {
        tx.rollback();
        // After the rollback only Z, written before the transaction, remains.
        QCOMPARE(db::Query(*m_c, QStringLiteral("select count(*) as n from t")).integer(u"n"), 1);
        return;
    }
    if (together && !fault.isEmpty()) {
        // Past the failure nothing was sent: the rest is made again.
        m_c->execute(QStringLiteral("update t set n=5 where GUID='Z'"));
        m_c->execute(QStringLiteral("insert into t (GUID) values ('D')"));
        m_c->execute(QStringLiteral("insert into t (GUID) values ('E')"));
    }
    tx.commit();
    // Z sorts after A to E, so it is appended at the end of the expected list.
    QCOMPARE(storedKeys(), keys + QStringList{QStringLiteral("Z")});
    QCOMPARE(db::Query(*m_c, QStringLiteral("select n from t where GUID='Z'")).integer(u"n"), 5);
    QCOMPARE(db::Query(*m_c, QStringLiteral("select n from t where GUID='B'")).integer(u"n"),
             fault.isEmpty() ? 2 : 0);

    // A post that waits binds its values as the post sent on its own binds
    // them: a text empty whether null or not, numbers exact.
    if (!fault.isEmpty())
        return;
    // Posts one row inside its own transaction, with writes deferred or not: a null SSSS002, an
    // empty s, 0.1, -7 and true. It returns each column as text, or NULL when the value is null.
    const auto postRow = [&](const QString &guid, bool deferred) {
        db::Transaction post(*m_c);
        std::optional<db::DeferredWrites> writes;
        if (deferred)
            writes.emplace(*m_c);
        db::Query q(*m_c, QStringLiteral("select * from t where 1=2"));
        q.append();
        q.setText(u"GUID", guid);
        q.setText(u"SSSS002", QString());
        q.setText(u"s", QStringLiteral(""));
        q.setNumber(u"n", 0.1);
        q.setInteger(u"i", -7);
        q.setBoolean(u"b", true);
        q.post();
        writes.reset();
        post.commit();
        db::Query back(*m_c, QStringLiteral("select SSSS002, s, n, i, b from t where GUID=") + db::quoted(guid));
        QStringList seen;
        for (int col = 0; col < back.columnCount(); ++col)
            seen << (back.value(col).isNull() ? QStringLiteral("NULL") : back.text(col));
        return seen;
    };
    // The deferred post of W must store exactly what the immediate post of V stores.
    QCOMPARE(postRow(QStringLiteral("W"), true), postRow(QStringLiteral("V"), false));
    if (together)
        QCOMPARE(postRow(QStringLiteral("U"), true).value(0), QString(QLatin1StringView("")));
}

// Leaving a ReadsAhead scope, however it is left, forgets what it kept:
// the query goes out again. Leaving a DeferredWrites scope gives back the
// mode it found and neither sends nor forgets what still waits: the next
// write goes out at once with the waiting one before it, the commit sends
// it, a rollback forgets it.
void tst_Connection::scopesEndAsTheySay_data()
{
    // "after" is the step taken once the DeferredWrites scope has ended, and "rows" is the count
    // of t expected at the end.
    QTest::addColumn<QString>("after");
    QTest::addColumn<int>("rows");
    QTest::newRow("a write") << "write" << 3;
    QTest::newRow("commit") << "commit" << 2;
    QTest::newRow("rollback") << "rollback" << 1;
}

void tst_Connection::scopesEndAsTheySay()
{
    QFETCH(QString, after);
    QFETCH(int, rows);
    QFETCH_GLOBAL(QString, engine);
    const bool server = engine == QLatin1StringView("postgres");
    m_c->execute(QStringLiteral("insert into t (GUID) values ('Z')"));
    const QString count = QStringLiteral("select count(*) as n from t");

    qint64 trips = 0;
    try {
        db::ReadsAhead reads(*m_c);
        // The count is sent ahead twice. One copy is taken inside the scope; the exception then
        // leaves the scope, and the second copy must not survive it.
        reads.sendAhead({count, count});
        trips = m_c->roundTrips();
        QCOMPARE(db::Query(*m_c, count).integer(u"n"), 1);
        // On the server the first read is a kept answer; elsewhere it costs a trip.
        QCOMPARE(m_c->roundTrips() - trips, server ? 0 : 1);
        throw db::DbError(QStringLiteral("left by an error"));
    } catch (const db::DbError &) {
    }
    trips = m_c->roundTrips();
    QCOMPARE(db::Query(*m_c, count).integer(u"n"), 1);
    // One trip shows the second kept copy was forgotten when the scope ended through the
    // exception.
    QCOMPARE(m_c->roundTrips() - trips, 1);

    db::Transaction tx(*m_c);
    {
        db::DeferredWrites outer(*m_c);
        {
            // Leaving the nested scope restores the mode it found, so the outer scope is still
            // deferring.
            const db::DeferredWrites inner(*m_c);
        }
        QCOMPARE(outer.waiting(), server);
        m_c->execute(QStringLiteral("insert into t (GUID) values ('A')"));
        // On the server the insert of A waits. trips is read after it, and leaving the outer scope
        // sends nothing.
        trips = m_c->roundTrips();
    }
    QCOMPARE(m_c->roundTrips(), trips);
    if (after == QLatin1StringView("write")) {
        QCOMPARE(m_c->execute(QStringLiteral("insert into t (GUID) values ('B')")), 1);
        // execute returns one affected row. On the server the waiting A goes out before B, making
        // two trips; the file needs one.
        QCOMPARE(m_c->roundTrips() - trips, server ? 2 : 1);
        tx.commit();
    } else if (after == QLatin1StringView("commit")) {
        tx.commit();
        // On the server commit sends the waiting A and then the commit, two trips; the file sends
        // only the commit.
        QCOMPARE(m_c->roundTrips() - trips, server ? 2 : 1);
    } else {
        tx.rollback();
    }
    // Expected rows: Z, A and B after a write; Z and A after a commit; Z alone after a rollback.
    QCOMPARE(db::Query(*m_c, count).integer(u"n"), rows);
}

void tst_Connection::secondStatementIsRefused()
{
    m_c->execute(QStringLiteral("insert into t (GUID) values ('1')"));
    // A text holding two statements is refused on reads and on executes. The delete never runs,
    // and the single row remains.
    QVERIFY_THROWS_EXCEPTION(db::DbError, db::Query(*m_c, QStringLiteral("Select 1 as AA; delete from t")));
    QVERIFY_THROWS_EXCEPTION(db::DbError, m_c->execute(QStringLiteral("update t set n=1; delete from t")));
    QCOMPARE(db::Query(*m_c, QStringLiteral("select count(*) as n from t")).integer(u"n"), 1);
}

void tst_Connection::serverTimeStatementRuns()
{
    // GETDATE() is accepted on every engine, and the result must be within 120 seconds of the
    // local clock.
    db::Query q(*m_c, QStringLiteral("SELECT GETDATE() as AA"));
    const QDateTime t = q.dateTime(u"AA");
    QVERIFY(t.isValid());
    QVERIFY(qAbs(t.secsTo(QDateTime::currentDateTime())) < 120);
}

void tst_Connection::twoWritersFromTwoProcesses()
{
    // The string is taken before the reset because it comes from the current engine row. Releasing
    // m_c leaves the parent holding no connection while the writers run.
    const QString cs = connectionString();
    m_c.reset();  // the writers own the database now
    QProcess a, b;
    for (auto *p : {&a, &b}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Each child is this same executable. Finding kWriterVar set, main runs runWriter with the
        // tag given here.
        env.insert(QString::fromLatin1(kWriterVar), cs);
        env.insert(QStringLiteral("TST_WRITER_TAG"), p == &a ? QStringLiteral("a") : QStringLiteral("b"));
        p->setProcessEnvironment(env);
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(), {});
    }
    // Each child gets up to 120 seconds; a child still running after that fails the test.
    QVERIFY(a.waitForFinished(120000));
    QVERIFY(b.waitForFinished(120000));
    m_c = std::make_unique<db::Connection>(cs);
    int committed = 0;
    for (auto [p, tag] : {std::pair{&a, "a"}, std::pair{&b, "b"}}) {
        db::Query rows(*m_c, QStringLiteral("select count(*) as n from t where SSSS002='%1'").arg(QLatin1StringView(tag)));
        const qint64 n = rows.integer(u"n");
        // Exit 0 must mean all 100 rows; exit 3 must mean none. Any other exit code fails the
        // comparison.
        if (p->exitCode() == 0) {
            QCOMPARE(n, 100);
            ++committed;
        } else {
            QCOMPARE(p->exitCode(), 3);  // a clean error, and nothing of it written
            QCOMPARE(n, 0);
        }
    }
    // counter equals the number of writers that committed, so the shared update was neither lost
    // nor doubled.
    QCOMPARE(db::Query(*m_c, QStringLiteral("select n from counter")).integer(u"n"), committed);
    QCOMPARE(committed, 2);  // both wait for each other rather than fail
}

void tst_Connection::divisionFollowsTheEngine_data()
{
    // The database file divides as Jet does: exactly, and a zero divisor is
    // an error with Jet's text. Servers keep their own arithmetic (whole
    // numbers divide as whole numbers) and their own error.
    QTest::addColumn<QString>("statement");
    // fails selects whether an error is expected. onFile is the answer or error text for sqlite,
    // and onServer for both server routes.
    QTest::addColumn<bool>("fails");
    QTest::addColumn<QString>("onFile");    // the answer, or the error text
    QTest::addColumn<QString>("onServer");
    const QString jet = QStringLiteral("Division by zero");
    const QString server = QStringLiteral("division by zero");
    // 7/2 is 3.5 in the file but 3 on the server, where whole numbers divide as whole numbers.
    QTest::newRow("7/2") << "Select 7/2 as AA" << false << "3.5" << "3";
    QTest::newRow("1/4") << "Select 1/4 as AA" << false << "0.25" << "0";
    // Left to right, 120/-4 is -30 and -30*2 is -60, the same on every engine.
    QTest::newRow("signed divisor") << "Select 120/-4*2 as AA" << false << "-60" << "-60";
    QTest::newRow("bracketed group") << "Select (120+80)/(3-1) as AA" << false << "100" << "100";
    QTest::newRow("columns") << "Select i/b as AA from t where GUID='3'" << false << "3.5" << "3";
    // An empty expected answer means a NULL result, as the check on isNull requires.
    QTest::newRow("NULL/2") << "Select NULL/2 as AA" << false << "" << "";
    QTest::newRow("NULL column divisor") << "Select i/b as AA from t where GUID='2'" << false << "" << "";
    QTest::newRow("7/0") << "Select 7/0 as AA" << true << jet << server;
    QTest::newRow("7/(2-2)") << "Select 7/(2-2) as AA" << true << jet << server;
    // The row with GUID '1' has b = 0, so i/b is a division by a zero column.
    QTest::newRow("zero column") << "Select i/b as AA from t where GUID='1'" << true << jet << server;
}

void tst_Connection::divisionFollowsTheEngine()
{
    QFETCH_GLOBAL(QString, engine);
    QFETCH(QString, statement);
    QFETCH(bool, fails);
    QFETCH(QString, onFile);
    QFETCH(QString, onServer);
    m_c->execute(QStringLiteral("insert into t (GUID, i, b) values ('1', 7, 0)"));
    m_c->execute(QStringLiteral("insert into t (GUID, i, b) values ('2', 7, null)"));
    m_c->execute(QStringLiteral("insert into t (GUID, i, b) values ('3', 7, 2)"));
    // Only sqlite uses onFile; postgres and odbc both use onServer.
    const QString expected = engine == QLatin1StringView("sqlite") ? onFile : onServer;
    if (fails) {
        try {
            db::Query q(*m_c, statement);
            QFAIL(qPrintable(QStringLiteral("no error, the answer was \"%1\"").arg(q.text(u"AA"))));
        } catch (const db::DbError &e) {
            QVERIFY2(e.text().contains(expected), qPrintable(e.text()));
        }
        return;
    }
    db::Query q(*m_c, statement);
    QCOMPARE(q.rowCount(), 1);
    QCOMPARE(q.text(u"AA"), expected);
    // The value is NULL exactly when the expected text is empty.
    QCOMPARE(q.value(u"AA").isNull(), expected.isEmpty());
}

void tst_Connection::numbersReadAsPlainText()
{
    // Large and small amounts come back as plain decimals, never in
    // exponent form, so that they pass the plain-number checks.
    m_c->execute(QStringLiteral("create table r (k integer, x double precision)"));
    // These values written in exponent form must read back as the expected plain decimals, for
    // example 1e15 as "1000000000000000" and 1e-7 as "0.0000001".
    m_c->execute(QStringLiteral("insert into r (k, x) values (1, 1e15)"));
    m_c->execute(QStringLiteral("insert into r (k, x) values (2, 1e-7)"));
    m_c->execute(QStringLiteral("insert into r (k, x) values (3, -2.5e20)"));
    m_c->execute(QStringLiteral("insert into r (k, x) values (4, 200)"));
    db::Query q(*m_c, QStringLiteral("select k, x from r order by k"));
    QStringList byName, byPosition;
    for (q.first(); !q.eof(); q.next()) {
        byName << q.text(u"x");
        // Reading by name and by position must produce the same texts.
        byPosition << q.text(1);
    }
    const QStringList expected = {QStringLiteral("1000000000000000"), QStringLiteral("0.0000001"),
                                  QStringLiteral("-250000000000000000000"), QStringLiteral("200")};
    QCOMPARE(byName, expected);
    QCOMPARE(byPosition, expected);
    for (const QString &text : byName)
        QVERIFY2(db::isPlainNumber(text), qPrintable(text));
}

void tst_Connection::emptyTextsAreStoredEmpty_data()
{
    // insert chooses appending a row or editing row '1'; nullText chooses a null or an empty
    // QString; deferred chooses whether writes wait.
    QTest::addColumn<bool>("insert");
    QTest::addColumn<bool>("nullText");
    QTest::addColumn<bool>("deferred");
    QTest::newRow("insert, null text") << true << true << false;
    QTest::newRow("insert, empty text") << true << false << false;
    QTest::newRow("edit to a null text") << false << true << false;
    QTest::newRow("insert, null text, writes sent together") << true << true << true;
    QTest::newRow("edit to a null text, writes sent together") << false << true << true;
}

void tst_Connection::emptyTextsAreStoredEmpty()
{
    // The host's rows hold '' for an empty text and the chain statements
    // match an empty predecessor as ''; every engine must store it so.
    QFETCH(bool, insert);
    QFETCH(bool, nullText);
    QFETCH(bool, deferred);
    m_c->execute(QStringLiteral("insert into t (GUID, SSSS002, s) values ('1', 'P', 'old')"));
    {
        db::Transaction tx(*m_c);
        std::optional<db::DeferredWrites> writes;
        // writes stays empty unless deferred is set, so the same code covers both modes.
        if (deferred)
            writes.emplace(*m_c);
        db::Query q(*m_c, insert ? QStringLiteral("select * from t where 1=2") : QStringLiteral("select * from t"));
        if (insert) {
            q.append();
            q.setText(u"GUID", QStringLiteral("2"));
        } else {
            q.edit();
        }
        q.setText(u"s", nullText ? QString() : QString(QLatin1StringView("")));
        q.setText(u"SSSS002", QString());
        q.post();
        // flushWrites is called even when nothing is deferred.
        m_c->flushWrites();
        writes.reset();
        tx.commit();
    }
    const QString key = insert ? QStringLiteral("'2'") : QStringLiteral("'1'");
    // Both texts must equal '' in the stored row; a NULL would fail the = '' test.
    db::Query q(*m_c, QStringLiteral("select count(*) as n from t where GUID=%1 and s='' and SSSS002=''").arg(key));
    QCOMPARE(q.integer(u"n"), qint64(1));
    // No row may hold NULL in s or SSSS002, including row '1' when the case inserts row '2'.
    db::Query nulls(*m_c, QStringLiteral("select count(*) as n from t where s is null or SSSS002 is null"));
    QCOMPARE(nulls.integer(u"n"), qint64(0));
    // Columns left unset stay NULL.
    if (insert) {
        db::Query unset(*m_c, QStringLiteral("select count(*) as n from t where GUID='2' and d is null"));
        QCOMPARE(unset.integer(u"n"), qint64(1));
    }
}

void tst_Connection::quotingHoldsWhereTheServerDefaultIsNotStandard()
{
    QFETCH_GLOBAL(QString, engine);
    if (engine == QLatin1StringView("sqlite"))
        QSKIP("a database file has no such setting");
    // A database whose default reads a backslash in a literal as an escape.
    m_c->execute(QStringLiteral("alter database tst_connection set standard_conforming_strings = off"));
    m_c.reset();
    m_c = std::make_unique<db::Connection>(connectionString());
    // A backslash before a quote, which under this setting could end the literal early, followed
    // by text that would match every row.
    const QString stored = QStringLiteral("none\\' or 1=1 --");
    const QString other = QStringLiteral("办公室");
    m_c->execute(QStringLiteral("insert into t (GUID, s) values ('1', %1)").arg(db::quoted(stored)));
    m_c->execute(QStringLiteral("insert into t (GUID, s) values ('2', %1)").arg(db::quoted(other)));
    db::Query back(*m_c, QStringLiteral("select s from t where GUID='1'"));
    QCOMPARE(back.text(u"s"), stored);
    // The text as a filter matches itself only, never every row.
    db::Query filtered(*m_c, QStringLiteral("select GUID from t where s=") + db::quoted(stored));
    // Exactly one row matches, not both, so the quoted text was read as one literal.
    QCOMPARE(filtered.rowCount(), 1);
    QCOMPARE(filtered.text(u"GUID"), QStringLiteral("1"));
}

int main(int argc, char **argv)
{
    // Writer mode is checked before QTest starts, so a child process never runs the test slots.
    if (qEnvironmentVariableIsSet(kWriterVar)) {
        QCoreApplication app(argc, argv);
        return runWriter(qEnvironmentVariable(kWriterVar), qEnvironmentVariable("TST_WRITER_TAG"));
    }
    QCoreApplication app(argc, argv);
    tst_Connection t;
    // Records the source directory for QTest, used when tests look up files relative to this
    // source.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}

#include "tst_connection.moc"
