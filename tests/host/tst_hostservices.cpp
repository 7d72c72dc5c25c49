// Server time and record numbers, on a database file and on PostgreSQL.

#include "tests/fixture/TestFixture.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "host/HostServices.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

// The init and test slots run once for each engine row of initTestCase_data.
class tst_HostServices : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data();
    void init();
    void cleanup();
    void nextSequence_data();
    void nextSequence();
    void nextSequenceQuotesThePerson();
    void serverDateTime();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<db::Connection> m_c;
};

void tst_HostServices::initTestCase_data()
{
    QTest::addColumn<QString>("engine");
    QTest::newRow("sqlite") << "sqlite";
    QTest::newRow("postgres") << "postgres";
}

void tst_HostServices::init()
{
    QFETCH_GLOBAL(QString, engine);
    QString cs;
    if (engine == QLatin1StringView("sqlite")) {
        // The millisecond stamp gives each test function a new file inside the shared temporary
        // folder.
        const QString file = m_dir.filePath(QStringLiteral("u%1.db").arg(QDateTime::currentMSecsSinceEpoch()));
        fixture::createDatabaseFile(file);
        cs = fixture::fileConnectionString(file);
    } else {
        cs = fixture::createPgDatabase(QStringLiteral("tst_hostservices"));
    }
    m_c = std::make_unique<db::Connection>(cs);
    // Both tables are created, GZU009 and GZU009_, because GetNextSequence looks at both.
    for (const char *t : {"GZU009", "GZU009_"})
        m_c->execute(QStringLiteral("create table %1 (GUID varchar(60), SSSS002 varchar(40), SSSS003 integer)")
                        .arg(QLatin1StringView(t)));
}

void tst_HostServices::cleanup()
{
    // Closes the connection before the next init opens a new database.
    m_c.reset();
    db::Connection::setStatementHook({});
}

void tst_HostServices::nextSequence_data()
{
    QTest::addColumn<QList<int>>("live");
    QTest::addColumn<QList<int>>("archived");
    QTest::addColumn<int>("expected");
    // The result is one above the highest SSSS003 for the person across both tables. For example,
    // {9, 2} and {7} give 10, and no rows at all give 1.
    QTest::newRow("no rows anywhere") << QList<int>{} << QList<int>{} << 1;
    QTest::newRow("archive higher") << QList<int>{1, 4} << QList<int>{7} << 8;
    QTest::newRow("table higher") << QList<int>{9, 2} << QList<int>{7} << 10;
    QTest::newRow("archive only") << QList<int>{} << QList<int>{3} << 4;
    QTest::newRow("equal highest") << QList<int>{5} << QList<int>{5} << 6;
}

void tst_HostServices::nextSequence()
{
    QFETCH(QList<int>, live);
    QFETCH(QList<int>, archived);
    QFETCH(int, expected);
    for (int n : live)
        m_c->execute(QStringLiteral("insert into GZU009 values ('7%1','7',%1)").arg(n));
    for (int n : archived)
        m_c->execute(QStringLiteral("insert into GZU009_ values ('7%1','7',%1)").arg(n));
    // This is person 8's 99, which would win if the person filter were ignored.
    m_c->execute(QStringLiteral("insert into GZU009 values ('899','8',99)"));  // another person
    QCOMPARE(GetNextSequence(*m_c, QStringLiteral("GZU009"), QStringLiteral("7")), expected);
}

void tst_HostServices::nextSequenceQuotesThePerson()
{
    m_c->execute(QStringLiteral("insert into GZU009 values ('x','O''Hara',3)"));
    // The apostrophe is matched as data, so the row with 3 gives 4.
    QCOMPARE(GetNextSequence(*m_c, QStringLiteral("GZU009"), QStringLiteral("O'Hara")), 4);
    // A missing table is the caller's error, with the engine's text.
    QVERIFY_THROWS_EXCEPTION(db::DbError, GetNextSequence(*m_c, QStringLiteral("GZU404"), QStringLiteral("1")));
}

void tst_HostServices::serverDateTime()
{
    static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$"));
    int statements = 0;
    db::Connection::setStatementHook([&](const QString &) { ++statements; });

    // Kind 2 reads the local clock without a statement, in the form yyyy-MM-dd HH:mm:ss.
    const QString local = GetServerDateTime(*m_c, 2);
    QVERIFY2(shape.match(local).hasMatch(), qPrintable(local));
    QCOMPARE(statements, 0);  // a database file's time is the local clock

    // Kind 1 asks the server with one statement, and its answer must lie within two minutes of the
    // local clock.
    const QString server = GetServerDateTime(*m_c, 1);
    QVERIFY2(shape.match(server).hasMatch(), qPrintable(server));
    QCOMPARE(statements, 1);
    const QDateTime parsed = QDateTime::fromString(server, QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QVERIFY(qAbs(parsed.secsTo(QDateTime::currentDateTime())) < 120);

    // Any other kind, such as 3, gives an empty string and runs no statement.
    QCOMPARE(GetServerDateTime(*m_c, 3), QString());
    QCOMPARE(statements, 1);
}

QTEST_GUILESS_MAIN(tst_HostServices)
#include "tst_hostservices.moc"
