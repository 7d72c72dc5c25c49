/*
 * Runs the built allowance-batch program as a child process and collects its exit code and both
 * outputs. It also reads the example batch file, pulls person ids out of a --json answer, and
 * creates demo databases for the command-line tests. Callers build a database with demoDatabase,
 * then pass its connection string to runBatch.
 */
#include "tests/cli/BatchRun.h"

#include "tests/fixture/TestFixture.h"

#include "db/Connection.h"
#include "tools/hostdb/HostDb.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

namespace batchrun {

Run runBatch(const QStringList &arguments, const std::function<void()> &inChild)
{
    QProcess p;
    p.setProgram(QDir(fixture::binDir()).filePath(QStringLiteral("allowance-batch")));
    p.setArguments(arguments);
    // An empty function sets no modifier. Otherwise it runs in the child between fork and exec,
    // where the tests drop capabilities or cap file size.
    if (inChild)
        p.setChildProcessModifier(inChild);
    p.start();
    Run r;
    // The wait is ten minutes (600000 ms). On a timeout or a crash, Run keeps exitCode -1 and
    // empty outputs.
    if (!p.waitForFinished(600000) || p.exitStatus() != QProcess::NormalExit)
        return r;
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

QString exampleBatchPath()
{
    return QStringLiteral(EXAMPLE_BATCH_FILE);
}

QJsonObject exampleBatch()
{
    QFile f(exampleBatchPath());
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // An unreadable file, or text that is not a JSON object, both give an empty object.
    return QJsonDocument::fromJson(f.readAll()).object();
}

QStringList personIds(const QString &jsonAnswer, int unit)
{
    // A missing "units" or "persons" key, or a value that is not an array, gives an empty list
    // rather than an error.
    const QJsonArray persons = QJsonDocument::fromJson(jsonAnswer.toUtf8())
                                   .object()
                                   .value(QLatin1String("units"))
                                   .toArray()
                                   .at(unit)
                                   .toObject()
                                   .value(QLatin1String("persons"))
                                   .toArray();
    QStringList ids;
    for (const QJsonValue &person : persons)
        ids << person.toObject().value(QLatin1String("id")).toString();
    return ids;
}

QString demoDatabase(bool server, const QString &folder, const QString &prefix, const QString &name, int persons)
{
    QString connection;
    if (server) {
        connection = fixture::createPgDatabase(prefix + name);
    } else {
        // The prefix is used only for the server database name. A file database gets no prefix.
        const QString path = QDir(folder).filePath(name + QStringLiteral(".db"));
        fixture::createDatabaseFile(path);
        connection = fixture::fileConnectionString(path);
    }
    db::Connection c(connection);
    hostdb::createSchema(c);
    // The demo unit holds `persons` persons, built with seed 1.
    hostdb::fillDemoUnit(c, {persons, 1});
    return connection;
}

} // namespace batchrun
