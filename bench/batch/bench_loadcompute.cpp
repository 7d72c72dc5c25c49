// The grid compiler's load of a selection (one point select per person into
// a before/after pair) and its computation of the after rows (the batch's
// values, then one "Select {E} as AA" per formula column and row), on the
// demo unit in a database file, for 1,000 and 10,000 persons, laid out by the
// main window with two formula columns. The floor is the same statements run
// straight through the sqlite3 C API on the same file in the same run, as a
// naive client would send them: each text prepared, stepped and finalized,
// every column read as text. Beside it: what letting pending events run once
// per person costs with the progress window repainting, and the peak
// resident size.
//
//   bench_loadcompute [largest N]   (default 10000)
//
// Run with QT_QPA_PLATFORM=offscreen. Wall times, best of 3 runs for 1,000
// persons and of 2 for larger selections; figures and ratios, no verdicts.

#include "bench/batch/BatchBench.h"

#include "batch/BatchJobChangesFrm.h"
#include "db/Connection.h"
#include "db/Quoting.h"
#include "host/FieldDefinitions.h"
#include "host/NamedList.h"
#include "host/PlugContext.h"
#include "tests/fixture/TestFixture.h"
#include "ui/KitCommon.h"
#include "ui/ProgressSteps.h"
#include "ui/uProgressFrm.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

using namespace batchbench;

namespace {

double bestOf(int runs, const std::function<double()> &f)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i)
        best = std::min(best, f());
    return best;
}

double peakResidentMiB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0; // kilobytes on Linux
}

// A formula column of GZU009 the way its operands will be read in an after
// row: an item the batch sets takes the grade's value, a shown numeric
// column the stored value when it is above 0, anything else 0.
struct Operand
{
    enum class Source { Zero, Chosen, Record } source = Source::Zero;
    QString field;           // the chosen item, or the record's column
    int recordPosition = -1; // the column in "select * from GZU009"
    bool numeric = true;     // Integer or Decimal: only values above 0 count
};
struct Token
{
    bool isOperand = false;
    QChar op;
    Operand operand;
};
struct FormulaPlan
{
    QString field;
    std::vector<Token> tokens;
};

bool isOperator(QChar ch)
{
    return ch == u'(' || ch == u')' || ch == u'+' || ch == u'-' || ch == u'*' || ch == u'/';
}

std::vector<FormulaPlan> formulaPlans(const TGridCompileClass_Jt &compiler, const QStringList &recordColumns,
                                      const QStringList &chosenFields)
{
    std::vector<FormulaPlan> plans;
    for (const QString &key : compiler.FormulaKeys) {
        const qsizetype eq = key.indexOf(QLatin1Char('='));
        const int column = compiler.ColumnIndex(key.left(eq), key.mid(eq + 1));
        if (column < 0)
            continue;
        const TFieldObj *d = compiler.ColumnDefinition(column);
        FormulaPlan plan;
        plan.field = key.mid(eq + 1);
        const auto operandOf = [&](const QString &text) {
            Operand o;
            const qsizetype dot = text.indexOf(QLatin1Char('.'));
            const QString table = dot < 0 ? QString() : text.left(dot);
            const QString field = dot < 0 ? text : text.mid(dot + 1);
            const int c = compiler.ColumnIndex(table, field);
            if (c < 0)
                return o;
            if (chosenFields.contains(field, Qt::CaseInsensitive)) {
                o.source = Operand::Source::Chosen;
                o.field = field;
                return o;
            }
            const TFieldObj *od = compiler.ColumnDefinition(c);
            if (!od || !od->Visible || od->TableCode != kTable)
                return o;
            o.source = Operand::Source::Record;
            o.field = field;
            o.recordPosition = int(recordColumns.indexOf(field));
            o.numeric = od->DataKind == dkInteger || od->DataKind == dkDecimal;
            return o;
        };
        QString current;
        for (const QChar ch : (d ? d->Formula : QString()).trimmed()) {
            if (!isOperator(ch)) {
                if (ch != QLatin1Char(' '))
                    current += ch;
                continue;
            }
            if (!current.isEmpty())
                plan.tokens.push_back({true, {}, operandOf(current)});
            plan.tokens.push_back({false, ch, {}});
            current.clear();
        }
        if (!current.isEmpty())
            plan.tokens.push_back({true, {}, operandOf(current)});
        plans.push_back(std::move(plan));
    }
    return plans;
}

// The floor: the same statements straight through the sqlite3 C API.
class Floor
{
public:
    explicit Floor(const QString &file)
    {
        if (sqlite3_open_v2(QFile::encodeName(file).constData(), &m_db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "cannot open the database file read-only: %s\n", sqlite3_errmsg(m_db));
            std::exit(1);
        }
    }
    ~Floor() { sqlite3_close(m_db); }
    Floor(const Floor &) = delete;
    Floor &operator=(const Floor &) = delete;

    QStringList columnsOf(const QString &statement)
    {
        QStringList names;
        const QByteArray sql = statement.toUtf8();
        sqlite3_stmt *stmt = prepare(sql);
        for (int i = 0; i < sqlite3_column_count(stmt); ++i)
            names << QString::fromUtf8(sqlite3_column_name(stmt, i));
        sqlite3_finalize(stmt);
        return names;
    }

    // Runs one statement text and reads every column of its first row as
    // text; no row gives an empty list.
    std::vector<QString> firstRow(const QString &statement)
    {
        ++statements;
        const QByteArray sql = statement.toUtf8();
        sqlite3_stmt *stmt = prepare(sql);
        std::vector<QString> row;
        const int rc = sqlite3_step(stmt);
        if (rc == SQLITE_ROW) {
            const int n = sqlite3_column_count(stmt);
            row.reserve(std::size_t(n));
            for (int i = 0; i < n; ++i)
                row.push_back(QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, i)),
                                                sqlite3_column_bytes(stmt, i)));
        } else if (rc != SQLITE_DONE) {
            std::fprintf(stderr, "statement failed: %s\n", sqlite3_errmsg(m_db));
            std::exit(1);
        }
        sqlite3_finalize(stmt);
        return row;
    }

    long long statements = 0;

private:
    sqlite3_stmt *prepare(const QByteArray &sql)
    {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &stmt, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "prepare failed: %s\n  %s\n", sqlite3_errmsg(m_db), sql.constData());
            std::exit(1);
        }
        return stmt;
    }

    sqlite3 *m_db = nullptr;
};

QString recordStatement(const QString &personId, const QString &startDate)
{
    return QStringLiteral(" Select * from GZU009  where SSSS002=") + db::quoted(personId)
           + QStringLiteral(" and GZU009004<=") + db::quoted(startDate)
           + QStringLiteral(" order by GZU009004 desc,SSSS003 desc limit 1 ");
}

// The value an operand takes in a person's after row.
QString operandValue(const Operand &o, const std::vector<QString> &record, const QHash<QString, QString> &gradeValues)
{
    switch (o.source) {
    case Operand::Source::Zero:
        return QStringLiteral("0");
    case Operand::Source::Chosen: {
        const QString v = gradeValues.value(o.field).trimmed();
        return v.isEmpty() ? QStringLiteral("0") : v;
    }
    case Operand::Source::Record:
        break;
    }
    if (o.recordPosition < 0 || std::size_t(o.recordPosition) >= record.size())
        return QStringLiteral("0");
    const QString v = record[std::size_t(o.recordPosition)].trimmed();
    if (v.isEmpty() || (o.numeric && !(v.toDouble() > 0)))
        return QStringLiteral("0");
    return v.startsWith(QLatin1Char('-')) ? QLatin1Char('(') + v + QLatin1Char(')') : v;
}

void printLine(const char *what, double ms, long long statements, double floorMs, long long floorStatements)
{
    std::printf("  %-20s %9.1f ms %7lld stmts | floor %8.1f ms %7lld stmts | ratio %5.2f  (goal <= 2.0)\n", what, ms,
                statements, floorMs, floorStatements, floorMs > 0 ? ms / floorMs : 0.0);
}

} // namespace

int main(int argc, char **argv)
{
    Application app(argc, argv);
    const auto [largest, sizes, unitPersons] = sizesFrom(argc, argv);

    // The database file with the demo unit and a second formula column.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("unit.db"));
    const std::unique_ptr<db::Connection> connection = fixture::openDatabaseFile(file);
    QElapsedTimer setup;
    setup.start();
    makeUnit(*connection, unitPersons, true);
    std::printf("demo unit of %d persons with two formula columns made in %.1f s\n", unitPersons,
                msSince(setup) / 1000.0);

    const std::vector<Candidate> candidates = batchbench::candidates(*connection);
    std::printf("in-service candidates at %s: %zu\n", qPrintable(kStart), candidates.size());
    if (candidates.size() < std::size_t(largest)) {
        std::fprintf(stderr, "fewer candidates than the largest selection\n");
        return 1;
    }

    const std::unique_ptr<TfrmBatchJobChanges> window = openMainWindow(*connection, DbKindJet);
    if (!window->GridCompiler) {
        std::fprintf(stderr, "the main window did not create the grid compiler\n");
        return 1;
    }
    TGridCompileClass_Jt &compiler = *window->GridCompiler;
    SheetGrid *grid = window->advBatchJt;
    std::printf("sheet: %d columns, formula columns:", grid->columnCount());
    for (const QString &key : compiler.FormulaKeys)
        std::printf(" %s", qPrintable(key.mid(key.indexOf(QLatin1Char('=')) + 1)));
    std::printf("\n");

    const QStringList grades = gradesOf(candidates, largest);
    GradeValues valuesByGrade = batchValues(grades);
    std::printf("batch: 工资调标 from %s, 岗位津贴 and 交通补贴 for %lld grades (%lld adjustment values)\n",
                qPrintable(kStart), qint64(grades.size()), qint64(2 * grades.size()));

    Floor floor(file);
    const QStringList recordColumns = floor.columnsOf(QStringLiteral("select * from GZU009 limit 0"));
    const std::vector<FormulaPlan> plans = formulaPlans(compiler, recordColumns, {kPostField, kTrafficField});

    long long counted = 0;
    db::Connection::setStatementHook([&counted](const QString &) { ++counted; });

    std::printf("peak resident size after setup: %.1f MiB\n", peakResidentMiB());

    for (const int n : sizes) {
        const int runs = runsFor(n);
        const TNamedList selection = selectionOf(candidates, n);

        // The grid compiler, as the main window runs it after the wizard.
        double bestLoad = 1e300, bestCompute = 1e300, bestBoth = 1e300;
        long long loadStatements = 0, computeStatements = 0;
        for (int run = 0; run < runs; ++run) {
            window->SetLoadedState(false);
            setBatch(compiler, grades, valuesByGrade);
            QCoreApplication::processEvents();
            counted = 0;
            QElapsedTimer t;
            t.start();
            compiler.LoadPersons(selection, compiler.StartDate);
            const double load = msSince(t);
            loadStatements = counted;
            counted = 0;
            QElapsedTimer u;
            u.start();
            compiler.ComputeAdjustments(n);
            const double compute = msSince(u);
            const double both = msSince(t);
            computeStatements = counted;
            bestLoad = std::min(bestLoad, load);
            bestCompute = std::min(bestCompute, compute);
            bestBoth = std::min(bestBoth, both);
        }

        // Taken before the floor keeps its own copy of the records.
        const double peakAfterCompiler = peakResidentMiB();

        // The floor: the per-person select, then one select per formula
        // column and after row with the expression the compiler builds.
        std::vector<std::vector<QString>> records(static_cast<std::size_t>(n));
        std::vector<std::vector<QString>> results(static_cast<std::size_t>(n));
        const auto floorLoad = [&] {
            floor.statements = 0;
            QElapsedTimer t;
            t.start();
            for (int i = 0; i < n; ++i)
                records[std::size_t(i)] = floor.firstRow(recordStatement(candidates[std::size_t(i)].id, kStart));
            return msSince(t);
        };
        const auto floorCompute = [&] {
            floor.statements = 0;
            QElapsedTimer t;
            t.start();
            for (int i = 0; i < n; ++i) {
                const QHash<QString, QString> &gradeValues = valuesByGrade[candidates[std::size_t(i)].grade];
                std::vector<QString> &out = results[std::size_t(i)];
                out.clear();
                for (const FormulaPlan &plan : plans) {
                    QString expression;
                    for (const Token &token : plan.tokens)
                        expression += token.isOperand
                                          ? operandValue(token.operand, records[std::size_t(i)], gradeValues)
                                          : QString(token.op);
                    const std::vector<QString> row = floor.firstRow(QStringLiteral("Select ") + expression
                                                                     + QStringLiteral(" as AA"));
                    out.push_back(row.empty() ? QString() : row.front());
                }
            }
            return msSince(t);
        };
        const double floorLoadMs = bestOf(runs, floorLoad);
        const long long floorLoadStatements = floor.statements;
        const double floorComputeMs = bestOf(runs, floorCompute);
        const long long floorComputeStatements = floor.statements;

        // The floor computes what the sheet shows.
        int afterRows = 0, differing = 0;
        QHash<QString, int> personIndex;
        for (int i = 0; i < n; ++i)
            personIndex.insert(candidates[std::size_t(i)].id, i);
        for (int r = compiler.HeaderRow + 1; r < grid->rowCount(); ++r) {
            const TRyCellInfoObj *info = compiler.RowInfo(r);
            if (!info || info->RowKind != rkAfter)
                continue;
            ++afterRows;
            const int i = personIndex.value(info->PersonId, -1);
            for (std::size_t f = 0; f < plans.size(); ++f) {
                const double shown = grid->text(r, compiler.ColumnIndex(kTable, plans[f].field)).toDouble();
                const double computed = i < 0 ? -1 : results[std::size_t(i)][f].toDouble();
                if (std::abs(shown - computed) > 1e-6)
                    ++differing;
            }
        }

        // Letting pending events run once per person in the load and once
        // in the computation: as the compiler does it (caption and bar
        // brought up to date every few frames), with the caption and bar
        // changing for every person, and with nothing changing.
        QElapsedTimer stepped;
        stepped.start();
        {
            ProgressSteps steps(kit::progressWindow(), 2 * n, QStringLiteral("正在加载参与津补贴批量维护的人员"));
            for (int i = 0; i < 2 * n; ++i)
                steps.step([&](int done) {
                    return QStringLiteral("正在加载参与津补贴批量维护的人员:共 ") + QString::number(n)
                           + QStringLiteral(" 人,已加载 ") + QString::number(done) + QStringLiteral(" 人");
                });
        }
        const double steppedMs = msSince(stepped);
        TfrmProgress *progress = kit::progressWindow();
        QElapsedTimer e;
        e.start();
        for (int i = 0; i < 2 * n; ++i) {
            progress->setCaptionText(QStringLiteral("正在加载参与津补贴批量维护的人员:共 ") + QString::number(n)
                                     + QStringLiteral(" 人,已加载 ") + QString::number(i + 1) + QStringLiteral(" 人"));
            progress->setPartsComplete(i + 1);
            QCoreApplication::processEvents();
        }
        const double eventsMs = msSince(e);
        QElapsedTimer bare;
        bare.start();
        for (int i = 0; i < 2 * n; ++i)
            QCoreApplication::processEvents();
        const double bareMs = msSince(bare);
        progress->hide();
        QCoreApplication::processEvents();

        std::printf("\n%d persons under %d department rows, best of %d, wall time\n", n, int(compiler.NodeRows.size()),
                    runs);
        printLine("LoadPersons", bestLoad, loadStatements, floorLoadMs, floorLoadStatements);
        printLine("ComputeAdjustments", bestCompute, computeStatements, floorComputeMs, floorComputeStatements);
        printLine("load + compute", bestBoth, loadStatements + computeStatements, floorLoadMs + floorComputeMs,
                  floorLoadStatements + floorComputeStatements);
        std::printf("  per person: compiler %.1f us, floor %.1f us\n", bestBoth * 1000.0 / n,
                    (floorLoadMs + floorComputeMs) * 1000.0 / n);
        std::printf("  after rows %d, formula cells differing from the floor's results: %d\n", afterRows, differing);
        std::printf("  pending events, %d calls (one per person in load and in compute):\n", 2 * n);
        std::printf("    as the compiler steps         %8.1f ms (%.1f us/call) = %4.1f %% of load + compute\n",
                    steppedMs, steppedMs * 1000.0 / (2 * n), 100.0 * steppedMs / bestBoth);
        std::printf("    caption and bar every call    %8.1f ms (%.1f us/call) = %4.1f %% of load + compute\n",
                    eventsMs, eventsMs * 1000.0 / (2 * n), 100.0 * eventsMs / bestBoth);
        std::printf("    nothing changed               %8.1f ms (%.1f us/call) = %4.1f %% of load + compute\n", bareMs,
                    bareMs * 1000.0 / (2 * n), 100.0 * bareMs / bestBoth);
        if (n == sizes.back()) {
            std::printf("  peak resident size after the compiler's %d-person runs: %.1f MiB\n", n, peakAfterCompiler);
            std::printf("  peak resident size with the floor's records as well:   %.1f MiB\n", peakResidentMiB());
        }
    }

    db::Connection::setStatementHook({});
    window->SetLoadedState(false);
    return 0;
}
