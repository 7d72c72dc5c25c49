#include "tests/cli/BatchRun.h"

#include "tests/fixture/TestFixture.h"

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
    if (inChild)
        p.setChildProcessModifier(inChild);
    p.start();
    Run r;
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
    return QJsonDocument::fromJson(f.readAll()).object();
}

QStringList personIds(const QString &jsonAnswer, int unit)
{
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

} // namespace batchrun
