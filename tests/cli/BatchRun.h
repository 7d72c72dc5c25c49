#pragma once
// The built allowance-batch program as the command-line tests run it: its
// exit code and both outputs, the example batch file of the repository, and
// the persons a unit lists in the program's JSON answer.

#include <QJsonObject>
#include <QString>
#include <QStringList>

#include <functional>

namespace batchrun {

struct Run
{
    int exitCode = -1; // -1: the program did not end normally
    QString out;
    QString err;
};

// Runs the program to its end; `inChild` runs in the new process before the
// program starts.
Run runBatch(const QStringList &arguments, const std::function<void()> &inChild = {});

// The path of the example batch file and its content.
QString exampleBatchPath();
QJsonObject exampleBatch();

// The ids of the persons the `unit`-th unit of a --json answer lists, in
// the answer's order.
QStringList personIds(const QString &jsonAnswer, int unit = 0);

// A new database holding the demo unit of `persons` persons (seed 1): a
// database on the PostgreSQL test server named "{prefix}{name}", or the file
// "{name}.db" in `folder`. Its connection string.
QString demoDatabase(bool server, const QString &folder, const QString &prefix, const QString &name, int persons);

} // namespace batchrun
