// The host database tool on a database file.

#include "tests/tools/HostDbChecks.h"

#include "tests/fixture/TestFixture.h"

#include <QFile>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>

// Each fresh database is a file in one temporary directory that lives as long as the test object,
// and m_files maps every connection string handed out back to that file.
class TestHostDb : public HostDbChecks
{
    Q_OBJECT

protected:
    QString freshDatabase(const QString &name) override
    {
        // The name gives the file name, so asking twice for one name reuses the same path.
        const QString file = m_dir.filePath(name + QStringLiteral(".db"));
        fixture::createDatabaseFile(file);
        const QString connectionString = fixture::fileConnectionString(file);
        m_files.insert(connectionString, file);
        return connectionString;
    }

    QStringList toolTarget(const QString &connectionString) override
    {
        // The tool takes the file path, not the connection string; an unknown connection string
        // yields an empty path.
        return {QStringLiteral("--sqlite"), m_files.value(connectionString)};
    }

private:
    QTemporaryDir m_dir;
    QHash<QString, QString> m_files;
};

QTEST_GUILESS_MAIN(TestHostDb)
#include "tst_hostdb.moc"
