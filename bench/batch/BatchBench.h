#pragma once
// What the batch benchmarks set up alike: the demo unit with a second
// formula column, the selection the wizard would hand over, the main window
// on the connection and the batch the compiler runs. Each benchmark keeps
// its own measurements and its own floor.

#include "bench/OffscreenApplication.h"
#include "tools/hostdb/HostDb.h"

#include <QElapsedTimer>
#include <QHash>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

namespace db {
class Connection;
}
class TfrmBatchJobChanges;
class TGridCompileClass_Jt;
class TNamedList;

namespace batchbench {

inline const QString kTable = QStringLiteral("GZU009");
inline const QString kStart = hostdb::kDemoStartDate;
inline const QString kPostField = QStringLiteral("GZU009021");
inline const QString kTrafficField = QStringLiteral("GZU009023");
// The second formula column: GZU009017 turned into one, as a unit may define it.
inline const QString kSecondFormulaField = QStringLiteral("GZU009017");
inline const QString kSecondFormula = QStringLiteral("GZU009.GZU009021+GZU009.GZU009023");

// The selections measured and the unit they are taken from, from the
// command line's largest selection (10,000 when none is given).
struct Sizes
{
    int largest = 0;
    std::vector<int> selections; // 1,000 and the largest, or the largest alone when it is no more
    int unitPersons = 0;         // enough in-service candidates for the largest
};
Sizes sizesFrom(int argc, char **argv);

// Best of 3 runs for 1,000 persons or fewer, of 2 for larger selections:
// the larger ones take long enough to vary less.
int runsFor(int persons);

// The test server's state folder is build/pgtest under the current folder
// unless TEST_PG_STATE_DIR names one.
void preferTestServerState();
// Errors and message boxes go to standard error, every message box
// answered OK, so that no run waits for a click.
void reportMessagesOnStandardError();

// The application a batch benchmark runs in: offscreen unless a platform
// is named, with the test server's state folder preferred as above,
// reporting its messages on standard error.
class Application : public bench::OffscreenApplication
{
public:
    Application(int &argc, char **argv);
};

double msSince(const QElapsedTimer &t);

// Creates the schema and fills the demo unit, with the second formula
// column when asked.
hostdb::DemoCounts makeUnit(db::Connection &connection, int persons, bool secondFormula);

// One person of the selection, as the wizard's candidate list gives it.
struct Candidate
{
    QString id;
    QString department;
    QString name;
    QString wageType;
    QString grade;
};

// The candidates the wizard offers at the start date, in department order.
std::vector<Candidate> candidates(db::Connection &connection);

// The first `persons` candidates as the wizard hands them to the compiler.
TNamedList selectionOf(const std::vector<Candidate> &candidates, int persons);

// The main window on the connection, shown, after it has laid the sheet out
// and created the grid compiler as it does for the module. Whether it did
// is for the caller to check.
std::unique_ptr<TfrmBatchJobChanges> openMainWindow(db::Connection &connection, int dbKind);

// The batch: 工资调标 from the start date for 岗位津贴 and 交通补贴, a value
// per grade that occurs among the first `persons` candidates.
QStringList gradesOf(const std::vector<Candidate> &candidates, int persons);
// grade -> chosen item -> value; each grade its own values, so that a value
// put on the wrong person shows.
using GradeValues = QHash<QString, QHash<QString, QString>>;
GradeValues batchValues(const QStringList &grades);
void setBatch(TGridCompileClass_Jt &compiler, const QStringList &grades, const GradeValues &values);

} // namespace batchbench
