/*
 * Sets up what the batch benchmarks share. It reads the sizes from the command line and prepares
 * an application that needs no display and no clicks. It builds the demo unit, optionally with a
 * second formula column, reads the wizard's candidates and turns the first of them into a
 * selection. It opens the main window on the connection and loads the batch into a compiler. The
 * pieces chain in order: makeUnit fills the tables that candidates reads, and candidates feeds
 * selectionOf and gradesOf. The grades from gradesOf key both batchValues and the values setBatch
 * hands the compiler.
 */
#include "bench/batch/BatchBench.h"
#include "batch/BatchJobChangesFrm.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "db/Quoting.h"
#include "host/PlugContext.h"
#include "ui/KitCommon.h"
#include "ui/msgfrm.h"
#include "wizard/PersonSelection.h"
#include "wizard/uBatchSelectRyFrm.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace batchbench {

Sizes sizesFrom(int argc, char **argv)
{
    Sizes s;
    // atoi gives 0 for text that is no number, and max lifts that to 1. For example, "500" gives
    // largest 500 and selections {500}, while "5000" gives {1000, 5000}.
    s.largest = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    s.selections = s.largest > 1000 ? std::vector<int>{1000, s.largest} : std::vector<int>{s.largest};
    // 35 of every 40 demo persons are in service at the start date.
    s.unitPersons = s.largest * 8 / 7 + 100;
    return s;
}

int runsFor(int persons)
{
    return persons <= 1000 ? 3 : 2;
}

void preferTestServerState()
{
    // Only an unset or empty variable is filled in, so a folder named by the caller wins.
    if (qEnvironmentVariableIsEmpty("TEST_PG_STATE_DIR"))
        qputenv("TEST_PG_STATE_DIR", "build/pgtest");
}

void reportMessagesOnStandardError()
{
    kit::setStandardErrorHandler([](const QString &text) { std::fprintf(stderr, "error: %s\n", qPrintable(text)); });
    // Every box is answered 1, whatever its kind or buttons.
    kit::setMsgBoxHandler([](quint8, const QString &text, qint32) {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        return qint32(1);
    });
}

Application::Application(int &argc, char **argv) : OffscreenApplication(argc, argv)
{
    // Runs after the base constructor, so the application already exists when the handlers are
    // installed.
    preferTestServerState();
    reportMessagesOnStandardError();
}

double msSince(const QElapsedTimer &t)
{
    // Nanoseconds to fractional milliseconds, so short steps keep their precision: 1,500,000 ns
    // gives 1.5.
    return double(t.nsecsElapsed()) / 1e6;
}

hostdb::DemoCounts makeUnit(db::Connection &connection, int persons, bool secondFormula)
{
    hostdb::createSchema(connection);
    hostdb::DemoCounts counts = hostdb::fillDemoUnit(connection, {persons, 1});
    if (!secondFormula)
        return counts;
    // Any existing definition of the field and its GZ subsystem column are removed first, so the
    // inserts below leave one row of each for the field.
    connection.execute(QStringLiteral("Delete from S003 where S003001=") + db::quoted(kTable)
                       + QStringLiteral(" and S003002=") + db::quoted(kSecondFormulaField));
    connection.execute(QStringLiteral("Delete from S004 where S004001=") + db::quoted(QStringLiteral("GZ"))
                       + QStringLiteral(" and S004002=") + db::quoted(kTable)
                       + QStringLiteral(" and S004003=") + db::quoted(kSecondFormulaField));
    hostdb::Row r = hostdb::definition(kTable, kSecondFormulaField, QStringLiteral("岗位交通合计"),
                                       hostdb::FieldType::Formula, 20);
    r.set(u"S003020", kSecondFormula);
    hostdb::insert(connection, r);
    hostdb::insert(connection, hostdb::subsystemColumn(QStringLiteral("GZ"), kTable, kSecondFormulaField));
    return counts;
}

std::vector<Candidate> candidates(db::Connection &connection)
{
    std::vector<Candidate> out;
    db::Query q(connection, selectionstatements::candidateStatement(kStart, hostdb::kUnitId));
    // Values are trimmed so that grades compare equal when gradesOf and batchValues key on them.
    for (q.first(); !q.eof(); q.next())
        out.push_back({q.text(u"SSSS002").trimmed(), q.text(u"GGU002002").trimmed(), q.text(u"GGU002003").trimmed(),
                       q.text(u"GGU002013").trimmed(), q.text(u"GGU004010").trimmed()});
    return out;
}

TNamedList selectionOf(const std::vector<Candidate> &candidates, int persons)
{
    std::vector<TCandidate> chosen;
    chosen.reserve(std::size_t(persons));
    // The caller must pass no more persons than there are candidates, because the index is not
    // checked.
    for (int i = 0; i < persons; ++i) {
        const Candidate &c = candidates[std::size_t(i)];
        // The wizard's grid columns the compiler does not read stay empty.
        chosen.push_back({.Order = {}, .Department = c.department, .Name = c.name, .PersonId = c.id,
                          .WageTypeName = {}, .DepartmentOrder = {}, .WageType = c.wageType, .Grade = c.grade});
    }
    return TPersonSelection::BuildSelectedPersons(chosen);
}

std::unique_ptr<TfrmBatchJobChanges> openMainWindow(db::Connection &connection, int dbKind)
{
    auto window = std::make_unique<TfrmBatchJobChanges>();
    PlugContext context;
    context.Connection = &connection;
    context.DbKind = dbKind;
    context.UnitId = hostdb::kUnitId;
    context.UserId = QStringLiteral("system");
    context.SystemCode = QStringLiteral("GZ");
    context.ModuleCode = QStringLiteral("GZ0038");
    window->setPlugContext(context);
    window->show();
    // Lets the shown window handle its pending events before the caller inspects it.
    QCoreApplication::processEvents();
    return window;
}

QStringList gradesOf(const std::vector<Candidate> &candidates, int persons)
{
    QStringList grades;
    // Keeps each grade once, in first-occurrence order: grades A, B, A give [A, B].
    for (std::size_t i = 0; i < std::size_t(persons); ++i)
        if (!grades.contains(candidates[i].grade))
            grades << candidates[i].grade;
    return grades;
}

GradeValues batchValues(const QStringList &grades)
{
    GradeValues values;
    for (int g = 0; g < grades.size(); ++g) {
        // Grade index g gets post 400+10(g+1) and traffic 50+(g+1), so g=0 gives 410 and 51, and
        // g=1 gives 420 and 52.
        values[grades[g]][kPostField] = QString::number(400 + 10 * (g + 1));
        values[grades[g]][kTrafficField] = QString::number(50 + g + 1);
    }
    return values;
}

void setBatch(TGridCompileClass_Jt &compiler, const QStringList &grades, const GradeValues &values)
{
    compiler.StartDate = kStart;
    compiler.ReasonCode = hostdb::kReasonStandard;
    compiler.ChangeBasis = QStringLiteral("调标文件");
    compiler.ChosenItems.clear();
    compiler.ChosenItems.append(kPostField, QStringLiteral("岗位津贴"));
    compiler.ChosenItems.append(kTrafficField, QStringLiteral("交通补贴"));
    // As the wizard's last page hands them over.
    compiler.AdjustValues = TPersonSelection::BuildAdjustValues(compiler.ChosenItems, grades, [&](int item, int grade) {
        // The item index is mapped back to its field name. A grade or field missing from values
        // yields an empty string from QHash::value.
        return values.value(grades[grade]).value(compiler.ChosenItems.name(item));
    });
}

} // namespace batchbench
