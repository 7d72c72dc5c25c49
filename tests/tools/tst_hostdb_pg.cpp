// The host database tool on the PostgreSQL test server.

#include "tests/tools/HostDbChecks.h"

#include "tests/fixture/TestFixture.h"

#include <QTest>

class TestHostDbPg : public HostDbChecks
{
    Q_OBJECT

protected:
    QString freshDatabase(const QString &name) override
    {
        // The prefix keeps every database this test makes under one name pattern on the server.
        return fixture::createPgDatabase(QStringLiteral("hostdb_") + name);
    }

    QStringList toolTarget(const QString &connectionString) override
    {
        // Unlike the file engine, the tool takes the connection string itself.
        return {QStringLiteral("--postgres"), connectionString};
    }
};

QTEST_GUILESS_MAIN(TestHostDbPg)
#include "tst_hostdb_pg.moc"
