// The grid compiler's save of a computed sheet, change propagation engine
// included, for 1,000 and 10,000 persons of the demo unit laid out by the
// main window: what the save button runs (a transaction, the write lock on
// GZU009, SaveRecords, the commit), on a database file and on the private
// PostgreSQL test server. The floor is the same statements, as the layer
// sent them during one save of the same run, replayed straight through the
// engine's C API in one transaction: a naive client that sends one text
// after another and reads every column of every row as text. Beside it: the
// whole road (load + compute + save), a breakdown of the largest save by
// statement, and the unit's current-record flag update alone on units of
// about 10,000 and 50,000 allowance records, to show how it grows with the
// unit.
//
//   bench_save [largest N]   (default 10000; the flag units hold N and 5 N records)
//
// Run with QT_QPA_PLATFORM=offscreen. PostgreSQL is measured when the test
// server runs (bash tests/pgserver.sh start build/pgtest); TEST_PG_STATE_DIR
// names its state folder, build/pgtest under the current folder by default.
// Wall times, best of 3 runs for 1,000 persons and of 2 for larger
// selections; figures and ratios, no verdicts.

#include "bench/batch/BatchBench.h"

#include "batch/BatchJobChangesFrm.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Dialect.h"
#include "db/Query.h"
#include "db/Quoting.h"
#include "db/Transaction.h"
#include "host/NamedList.h"
#include "host/PlugContext.h"
#include "tests/fixture/TestFixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <vector>

using namespace batchbench;

namespace {

// The save reads the person's record of the start date and reason with this
// text before it posts the after row.
const QString kRecordSelect = QStringLiteral(" Select top 1 * from GZU009 where SSSS002=");
// The posts of the edited query, parameterised with ? marks.
const QString kPostInsert = QStringLiteral("INSERT INTO GZU009 (");
const QString kPostUpdate = QStringLiteral("UPDATE GZU009 SET ");

[[noreturn]] void fail(const QString &text)
{
    std::fprintf(stderr, "bench_save: %s\n", qPrintable(text));
    std::exit(1);
}

// A few figures of GZU009 after a save, to see that the floor leaves the
// table as the save does.
struct Digest
{
    double rows = 0;
    double atStart = 0; // records of the batch's start date and reason
    double total = 0;   // sum of GZU009014 over the table
    double current = 0; // records flagged current
};

QString digestStatement()
{
    return QStringLiteral("select count(*) as N, sum(case when GZU009004=") + db::quoted(kStart)
           + QStringLiteral(" and GZU009005=") + db::quoted(hostdb::kReasonStandard)
           + QStringLiteral(" then 1 else 0 end) as D, sum(GZU009014) as T, sum(SSSS007) as C from GZU009");
}

Digest digestOf(db::Connection &connection)
{
    db::Query q(connection, digestStatement());
    return {q.value(0).toDouble(), q.value(1).toDouble(), q.value(2).toDouble(), q.value(3).toDouble()};
}

void printDigest(const char *what, const Digest &d)
{
    std::printf("  GZU009 after %-9s %7.0f rows, %6.0f of the start date and reason, sum of GZU009014 %.2f, "
                "%6.0f current\n",
                what, d.rows, d.atStart, d.total, d.current);
}

// ---------------------------------------------------------------------------
// The floor: one transaction of statement texts through the engine's C API.

class Floor
{
public:
    Floor() = default;
    virtual ~Floor() = default;
    // Each floor holds its engine's own connection.
    Floor(const Floor &) = delete;
    Floor &operator=(const Floor &) = delete;

    virtual void begin() = 0;
    // Runs one text, reading every column of every row as text.
    virtual void run(const QByteArray &statement) = 0;
    void end(bool commit) { run(commit ? "COMMIT" : "ROLLBACK"); }
    virtual Digest digest() = 0;
    qint64 touched = 0; // characters read, so that the reads are not dropped
};

class SqliteFloor final : public Floor
{
public:
    explicit SqliteFloor(const QString &file) : m_db(open(file, SQLITE_OPEN_READWRITE)) {}
    ~SqliteFloor() override { sqlite3_close_v2(m_db); }

    void begin() override { run("BEGIN IMMEDIATE"); }

    void run(const QByteArray &statement) override
    {
        sqlite3_stmt *stmt = nullptr;
        if (sqlite3_prepare_v2(m_db, statement.constData(), int(statement.size()), &stmt, nullptr) != SQLITE_OK)
            fail(QStringLiteral("the floor's prepare failed: %1\n  %2")
                     .arg(QString::fromUtf8(sqlite3_errmsg(m_db)), QString::fromUtf8(statement)));
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
            const int n = sqlite3_column_count(stmt);
            for (int i = 0; i < n; ++i)
                touched += QString::fromUtf8(reinterpret_cast<const char *>(sqlite3_column_text(stmt, i)),
                                             sqlite3_column_bytes(stmt, i))
                               .size();
        }
        if (rc != SQLITE_DONE)
            fail(QStringLiteral("the floor's statement failed: %1\n  %2")
                     .arg(QString::fromUtf8(sqlite3_errmsg(m_db)), QString::fromUtf8(statement)));
        sqlite3_finalize(stmt);
    }

    Digest digest() override
    {
        const QByteArray sql = digestStatement().toUtf8();
        sqlite3_stmt *stmt = nullptr;
        Digest d;
        if (sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &stmt, nullptr) == SQLITE_OK
            && sqlite3_step(stmt) == SQLITE_ROW)
            d = {sqlite3_column_double(stmt, 0), sqlite3_column_double(stmt, 1), sqlite3_column_double(stmt, 2),
                 sqlite3_column_double(stmt, 3)};
        sqlite3_finalize(stmt);
        return d;
    }

    // The whole database into another file, or back from it. Page by page
    // through SQLite's backup: the file keeps its identity and the module's
    // connection, which the main window and the compiler hold on to, stays
    // open and sees the restored content (a copied-over file would leave it
    // on the old one; the write-ahead log would be missed as well).
    void copyTo(const QString &file)
    {
        QFile(file).open(QIODevice::WriteOnly);
        sqlite3 *other = open(file, SQLITE_OPEN_READWRITE);
        backup(other, m_db);
        sqlite3_close_v2(other);
    }
    void copyFrom(const QString &file)
    {
        sqlite3 *other = open(file, SQLITE_OPEN_READONLY);
        backup(m_db, other);
        sqlite3_close_v2(other);
    }

private:
    static sqlite3 *open(const QString &file, int flags)
    {
        sqlite3 *db = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(file).constData(), &db, flags, nullptr) != SQLITE_OK)
            fail(QStringLiteral("cannot open %1: %2").arg(file, QString::fromUtf8(sqlite3_errmsg(db))));
        sqlite3_busy_timeout(db, 60000);
        return db;
    }
    static void backup(sqlite3 *to, sqlite3 *from)
    {
        sqlite3_backup *b = sqlite3_backup_init(to, "main", from, "main");
        if (!b)
            fail(QStringLiteral("cannot copy the database: %1").arg(QString::fromUtf8(sqlite3_errmsg(to))));
        const int rc = sqlite3_backup_step(b, -1);
        sqlite3_backup_finish(b);
        if (rc != SQLITE_DONE)
            fail(QStringLiteral("copying the database failed: %1").arg(QString::fromUtf8(sqlite3_errmsg(to))));
    }

    sqlite3 *m_db = nullptr;
};

class PgFloor final : public Floor
{
public:
    explicit PgFloor(const QString &conninfo) : m_conn(PQconnectdb(conninfo.toUtf8().constData()))
    {
        if (PQstatus(m_conn) != CONNECTION_OK)
            fail(QStringLiteral("the floor cannot connect: %1").arg(QString::fromUtf8(PQerrorMessage(m_conn))));
    }
    ~PgFloor() override { PQfinish(m_conn); }

    void begin() override { run("BEGIN"); }

    void run(const QByteArray &statement) override
    {
        PGresult *r = execute(statement);
        const int rows = PQntuples(r), columns = PQnfields(r);
        for (int row = 0; row < rows; ++row)
            for (int c = 0; c < columns; ++c)
                touched += QString::fromUtf8(PQgetvalue(r, row, c), PQgetlength(r, row, c)).size();
        PQclear(r);
    }

    Digest digest() override
    {
        PGresult *r = execute(digestStatement().toUtf8());
        const auto at = [r](int c) { return QByteArray(PQgetvalue(r, 0, c)).toDouble(); };
        const Digest d{at(0), at(1), at(2), at(3)};
        PQclear(r);
        return d;
    }

private:
    PGresult *execute(const QByteArray &statement)
    {
        PGresult *r = PQexec(m_conn, statement.constData());
        const ExecStatusType s = PQresultStatus(r);
        if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) {
            const QString text = QString::fromUtf8(PQresultErrorMessage(r));
            PQclear(r);
            fail(QStringLiteral("the floor's statement failed: %1  %2").arg(text, QString::fromUtf8(statement)));
        }
        return r;
    }

    PGconn *m_conn = nullptr;
};

// ---------------------------------------------------------------------------
// What the layer sent during a save.

struct Capture
{
    std::vector<QString> texts;
    std::vector<qint64> at; // ns from the start of the save, as the layer was about to send it
};

bool isPost(const QString &text)
{
    return text.startsWith(kPostInsert) || text.startsWith(kPostUpdate);
}

// The columns a post's ? marks stand for, in order: the INSERT's column list,
// or the UPDATE's SET columns and then its key column.
QStringList postColumns(const QString &text)
{
    QStringList columns;
    if (text.startsWith(kPostInsert)) {
        const qsizetype open = kPostInsert.size();
        const qsizetype close = text.indexOf(QLatin1Char(')'), open);
        for (const QString &c : text.mid(open, close - open).split(QLatin1Char(',')))
            columns << c.trimmed();
        return columns;
    }
    const qsizetype where = text.lastIndexOf(QStringLiteral(" WHERE "));
    for (const QString &set : text.mid(kPostUpdate.size(), where - kPostUpdate.size()).split(QLatin1Char(',')))
        columns << set.left(set.indexOf(QLatin1Char('='))).trimmed();
    const QString key = text.mid(where + 7);
    columns << key.left(key.indexOf(QLatin1Char('='))).trimmed();
    return columns;
}

// A stored value written back as a literal: numbers bare, texts quoted.
QString literal(const QVariant &v)
{
    if (!v.isValid() || v.isNull())
        return QStringLiteral("NULL");
    switch (v.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return QString::number(v.toLongLong());
    case QMetaType::Double:
        return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    default:
        return db::quoted(v.toString());
    }
}

// The floor's texts for a captured save, read while the save's transaction
// is still open. Queries and commands go out as the layer sends them to the
// engine (translated to its dialect). The posts reach the engine as prepared
// statements with bound values, which the hook does not see; the floor
// writes the values into the text as literals instead, taken from the row
// the post left (the person's record of the date and reason, read again with
// the save's own select): one plain text per statement is what a naive
// client sends, and what PQexec takes. The floor therefore also pays a
// prepare per post, which the layer saves by keeping its posts prepared.
std::vector<QByteArray> floorTexts(db::Connection &connection, const std::vector<QString> &texts)
{
    std::vector<QByteArray> out;
    out.reserve(texts.size());
    QString recordSelect;
    for (const QString &text : texts) {
        if (text.startsWith(kRecordSelect))
            recordSelect = text;
        if (!isPost(text)) {
            out.push_back(db::translate(text, connection.engine()).toUtf8());
            continue;
        }
        db::Query row(connection, recordSelect);
        if (row.isEmpty())
            fail(QStringLiteral("the posted row is not found again: %1").arg(recordSelect));
        const QStringList columns = postColumns(text);
        QString filled;
        filled.reserve(text.size() * 2);
        int k = 0;
        for (const QChar ch : text) {
            if (ch != QLatin1Char('?')) {
                filled += ch;
                continue;
            }
            if (k >= columns.size())
                fail(QStringLiteral("more marks than columns in %1").arg(text));
            filled += literal(row.value(columns[k++]));
        }
        out.push_back(filled.toUtf8());
    }
    return out;
}

// The shape of a statement: literals and numbers masked, cut short.
QString shapeOf(const QString &text)
{
    static const QRegularExpression quotedText(QStringLiteral("'(?:[^']|'')*'"));
    static const QRegularExpression number(QStringLiteral("(?<![A-Za-z0-9_])-?\\d+(?:\\.\\d+)?"));
    QString s = text;
    s.replace(quotedText, QStringLiteral("'…'"));
    s.replace(number, QStringLiteral("#"));
    s = s.simplified();
    return s.size() > 58 ? s.left(57) + QStringLiteral("…") : s;
}

// ---------------------------------------------------------------------------

struct Engine
{
    const char *name;
    db::Connection *connection;
    int dbKind;
    bool commits;                  // false: every timed save and floor ends in a rollback
    Floor *floor;
    std::function<void()> restore; // the unit back as filled
};

struct SaveFigures
{
    double load = 0, compute = 0, save = 0, road = 0;
    long long statements = 0;
};

// A line of the breakdown; the bracketed steps around the statements get no
// ratio, their floor being next to nothing.
void printTableLine(const QString &label, long long count, double compilerMs, double floorMs)
{
    if (count == 0) {
        std::printf("    %-58s %6s %9.1f %9.1f\n", qPrintable(label), "", compilerMs, floorMs);
        return;
    }
    std::printf("    %-58s %6lld %9.1f %9.1f %6.2f\n", qPrintable(label), count, compilerMs, floorMs,
                floorMs > 0 ? compilerMs / floorMs : 0.0);
}

long long counted = 0;
Capture *capturing = nullptr;
QElapsedTimer captureClock;

// The saves of the selections on one engine, with their floors.
void benchSaves(Engine &e, const std::vector<int> &sizes)
{
    db::Connection &connection = *e.connection;
    const std::vector<Candidate> candidates = batchbench::candidates(connection);
    if (candidates.size() < std::size_t(sizes.back()))
        fail(QStringLiteral("fewer candidates than the largest selection"));

    const std::unique_ptr<TfrmBatchJobChanges> window = openMainWindow(connection, e.dbKind);
    if (!window->GridCompiler)
        fail(QStringLiteral("the main window did not create the grid compiler"));
    TGridCompileClass_Jt &compiler = *window->GridCompiler;

    const QStringList grades = gradesOf(candidates, sizes.back());
    const GradeValues values = batchValues(grades);

    for (const int n : sizes) {
        const int runs = runsFor(n);
        const TNamedList selection = selectionOf(candidates, n);

        // The module's runs and the floor's, taking turns so that a load
        // the machine has from elsewhere falls on both alike. The first run
        // of the module gives the statements the floor replays.
        SaveFigures best{1e300, 1e300, 1e300, 1e300, 0};
        Capture bestCapture;
        std::vector<QByteArray> replay;
        Digest saved;
        double bestBody = 0, bestEnd = 0;
        const auto moduleRun = [&](int run) {
            e.restore();
            window->SetLoadedState(false);
            setBatch(compiler, grades, values);
            window->SelectedCount = n;
            QCoreApplication::processEvents();

            QElapsedTimer road;
            road.start();
            compiler.LoadPersons(selection, compiler.StartDate);
            const double load = msSince(road);
            compiler.ComputeAdjustments(n);
            const double compute = msSince(road) - load;
            window->SetLoadedState(true);

            // As the save button runs it.
            Capture capture;
            counted = 0;
            QElapsedTimer save;
            save.start();
            db::Transaction transaction(connection);
            connection.lockForWriting(kTable);
            captureClock.start();
            capturing = &capture;
            const bool ok = compiler.SaveRecords(n, kTable);
            capturing = nullptr;
            const double body = msSince(save);
            const long long statements = counted;
            const double roadBody = msSince(road);
            if (!ok)
                fail(QStringLiteral("the save failed"));
            if (run == 0) {
                // Not timed: the posted rows, read inside the transaction.
                replay = floorTexts(connection, capture.texts);
                saved = digestOf(connection);
            }
            QElapsedTimer end;
            end.start();
            if (e.commits)
                transaction.commit();
            else
                transaction.rollback();
            const double endMs = msSince(end);
            if (body + endMs < best.save) {
                best.save = body + endMs;
                bestBody = body;
                bestEnd = endMs;
                bestCapture = std::move(capture);
            }
            best.load = std::min(best.load, load);
            best.compute = std::min(best.compute, compute);
            best.road = std::min(best.road, roadBody + endMs);
            best.statements = statements;
        };

        double floorBest = 1e300;
        Digest floorDigest;
        std::vector<double> floorEach;
        double floorBegin = 0, floorEnd = 0;
        const auto floorRun = [&] {
            e.restore();
            e.floor->touched = 0;
            QElapsedTimer t;
            t.start();
            e.floor->begin();
            const double began = msSince(t);
            qint64 last = t.nsecsElapsed();
            std::vector<double> each(replay.size());
            for (std::size_t i = 0; i < replay.size(); ++i) {
                e.floor->run(replay[i]);
                const qint64 now = t.nsecsElapsed();
                each[i] = double(now - last) / 1e6;
                last = now;
            }
            const double statementsMs = msSince(t);
            floorDigest = e.floor->digest(); // not timed
            QElapsedTimer end;
            end.start();
            e.floor->end(e.commits);
            const double endMs = msSince(end);
            if (statementsMs + endMs < floorBest) {
                floorBest = statementsMs + endMs;
                floorEach = std::move(each);
                floorBegin = began;
                floorEnd = endMs;
            }
        };

        for (int run = 0; run < runs; ++run) {
            moduleRun(run);
            floorRun();
        }
        e.restore();

        std::printf("\n%s, %d persons, best of %d, wall time\n", e.name, n, runs);
        std::printf("  save, begin to %-8s %9.1f ms %7lld stmts (%.2f per person) | floor %9.1f ms %7zu stmts | "
                    "ratio %5.2f%s\n",
                    e.commits ? "commit" : "rollback", best.save, best.statements, double(best.statements) / n,
                    floorBest, replay.size(), floorBest > 0 ? best.save / floorBest : 0.0,
                    e.dbKind == DbKindJet ? "  (goal <= 2.0)" : "");
        std::printf("  per person: save %.1f us, floor %.1f us\n", best.save * 1000.0 / n, floorBest * 1000.0 / n);
        std::printf("  whole road, start of the load to the end of the %s: %.2f s (load %.2f s + compute %.2f s + "
                    "save %.2f s, best of each)\n",
                    e.commits ? "commit" : "rollback", best.road / 1000.0, best.load / 1000.0, best.compute / 1000.0,
                    best.save / 1000.0);
        printDigest("the save:", saved);
        printDigest("the floor:", floorDigest);

        if (n != sizes.back())
            continue;
        // Where the time goes, by statement shape: for the compiler the time
        // from the layer's handing over of a statement to the next one (the
        // statement itself and the module's work after it), for the floor the
        // statement alone, each from its best run.
        std::map<QString, std::size_t> order;
        std::vector<QString> labels;
        std::vector<long long> counts;
        std::vector<double> compilerMs, floorMs;
        const Capture &capture = bestCapture;
        const double firstAt = capture.at.empty() ? bestBody : double(capture.at.front()) / 1e6;
        if (capture.texts.size() != floorEach.size())
            fail(QStringLiteral("the runs sent different numbers of statements"));
        for (std::size_t i = 0; i < capture.texts.size(); ++i) {
            const QString label = shapeOf(capture.texts[i]);
            auto [it, inserted] = order.try_emplace(label, labels.size());
            if (inserted) {
                labels.push_back(label);
                counts.push_back(0);
                compilerMs.push_back(0);
                floorMs.push_back(0);
            }
            const std::size_t k = it->second;
            const double until = i + 1 < capture.at.size() ? double(capture.at[i + 1]) / 1e6 : bestBody;
            ++counts[k];
            compilerMs[k] += until - double(capture.at[i]) / 1e6;
            floorMs[k] += floorEach[i];
        }
        std::printf("  where the time goes in one save of %d persons (compiler: from a statement to the next,\n"
                    "  its own work after it included; floor: the statement alone)\n",
                    n);
        std::printf("    %-58s %6s %9s %9s %6s\n", "statement", "count", "compiler", "floor", "ratio");
        printTableLine(QStringLiteral("(begin, write lock, up to the first statement)"), 0, firstAt, floorBegin);
        for (std::size_t k = 0; k < labels.size(); ++k)
            printTableLine(labels[k], counts[k], compilerMs[k], floorMs[k]);
        printTableLine(e.commits ? QStringLiteral("(commit)") : QStringLiteral("(rollback)"), 0, bestEnd, floorEnd);
    }

    window->SetLoadedState(false);
}

// UpdateCurrentFlags alone, on a unit of about `records` GZU009 records.
struct FlagFigures
{
    int persons = 0;
    long long records = 0;
    double ms = 0;
};

FlagFigures benchFlags(db::Connection &connection, int dbKind, int persons, int runs,
                       const std::function<void()> &betweenRuns)
{
    makeUnit(connection, persons, false);
    FlagFigures f;
    f.persons = persons;
    {
        db::Query q(connection, QStringLiteral("select count(*) as N from GZU009 where SSSS001=")
                                    + db::quoted(hostdb::kUnitId));
        f.records = q.integer(u"N");
    }
    SheetGrid grid;
    TGridCompileClass_Jt compiler(connection, hostdb::kUnitId, QStringLiteral("system"), &grid, 0, 4,
                                  QStringLiteral("变动前"), QStringLiteral("变动后"), dbKind);
    f.ms = 1e300;
    for (int run = 0; run < runs; ++run) {
        betweenRuns();
        // Inside a transaction rolled back: the unit stays as filled.
        db::Transaction transaction(connection);
        QElapsedTimer t;
        t.start();
        const bool ok = compiler.UpdateCurrentFlags();
        f.ms = std::min(f.ms, msSince(t));
        if (!ok)
            fail(QStringLiteral("the current flags were not updated"));
        transaction.rollback();
    }
    return f;
}

void printFlags(const char *engine, const FlagFigures &small, const FlagFigures *large)
{
    std::printf("  %-10s unit of %6d persons, %7lld records: %9.1f ms (%.2f us per record)\n", engine, small.persons,
                small.records, small.ms, small.ms * 1000.0 / double(small.records));
    if (!large)
        return;
    std::printf("  %-10s unit of %6d persons, %7lld records: %9.1f ms (%.2f us per record)\n", "",
                large->persons, large->records, large->ms, large->ms * 1000.0 / double(large->records));
    std::printf("  %-10s records %.2f times as many, time %.2f times as long\n", "",
                double(large->records) / double(small.records), large->ms / small.ms);
}

} // namespace

int main(int argc, char **argv)
{
    Application app(argc, argv);
    const auto [largest, sizes, unitPersons] = sizesFrom(argc, argv);
    const int flagRuns = 3;

    db::Connection::setStatementHook([](const QString &text) {
        ++counted;
        if (capturing) {
            capturing->at.push_back(captureClock.nsecsElapsed());
            capturing->texts.push_back(text);
        }
    });

    try {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("unit.db"));
        const QString pristine = dir.filePath(QStringLiteral("unit-as-filled.db"));
        QFile(file).open(QIODevice::WriteOnly);
        db::Connection lite(fixture::fileConnectionString(file));
        QElapsedTimer setup;
        setup.start();
        const hostdb::DemoCounts counts = makeUnit(lite, unitPersons, true);
        const double recordsPerPerson = double(counts.at(kTable)) / unitPersons;
        std::printf("demo unit of %d persons (%d GZU009 records) with two formula columns made on SQLite in %.1f s\n",
                    unitPersons, counts.at(kTable), msSince(setup) / 1000.0);
        std::printf("batch: 工资调标 from %s, 岗位津贴 and 交通补贴 by grade; selections of", qPrintable(kStart));
        for (int n : sizes)
            std::printf(" %d", n);
        std::printf(" persons\n");

        SqliteFloor liteFloor(file);
        liteFloor.copyTo(pristine);
        Engine sqlite{"SQLite database file", &lite, DbKindJet, true, &liteFloor,
                      [&] { liteFloor.copyFrom(pristine); }};
        std::printf("SQLite: the file is copied back from a copy made before the first save before every run\n");
        benchSaves(sqlite, sizes);

        // The flag units hold about N and 5 N records.
        const long long targets[2] = {largest, 5LL * largest};
        int flagPersons[2];
        for (int i = 0; i < 2; ++i)
            flagPersons[i] = std::max(10, int(double(targets[i]) / recordsPerPerson + 0.5));
        std::printf("\nUpdateCurrentFlags alone (its two statements), inside a transaction rolled back, best of %d\n",
                    flagRuns);
        FlagFigures liteFlags[2];
        for (int i = 0; i < 2; ++i) {
            const QString flagFile = dir.filePath(QStringLiteral("flags%1.db").arg(i));
            QFile(flagFile).open(QIODevice::WriteOnly);
            db::Connection c(fixture::fileConnectionString(flagFile));
            liteFlags[i] = benchFlags(c, DbKindJet, flagPersons[i], flagRuns, [] {});
        }
        printFlags("SQLite", liteFlags[0], &liteFlags[1]);

        // PostgreSQL, when the test server runs.
        const QString conninfo = fixture::pgConnInfo();
        if (conninfo.isEmpty() || PQping(conninfo.toUtf8().constData()) != PQPING_OK) {
            std::printf("\nPostgreSQL: skipped, no test server runs (bash tests/pgserver.sh start build/pgtest)\n");
            return 0;
        }
        const QStringList databases{QStringLiteral("bench_save_unit"), QStringLiteral("bench_save_flags0"),
                                    QStringLiteral("bench_save_flags1")};
        // The server's notices (a database to drop that is not there) go to
        // standard error; what is printed so far comes first.
        std::fflush(stdout);
        {
            const QString unit = fixture::createPgDatabase(databases[0]);
            db::Connection server(unit);
            setup.restart();
            makeUnit(server, unitPersons, true);
            std::printf("\ndemo unit of %d persons made on PostgreSQL in %.1f s\n", unitPersons,
                        msSince(setup) / 1000.0);
            std::printf("PostgreSQL: every timed save and floor ends in a rollback instead of the commit, so that "
                        "the unit stays as filled;\n  GZU009 and its archive are vacuumed before every run, so that "
                        "no run meets the dead rows the runs before it left\n");
            PgFloor pgFloor(unit);
            Engine pg{"PostgreSQL test server", &server, DbKindSqlServer, false, &pgFloor,
                      [&pgFloor] { pgFloor.run("VACUUM ANALYZE GZU009, GZU009_"); }};
            benchSaves(pg, sizes);
        }
        std::printf("\nUpdateCurrentFlags alone on PostgreSQL, as above, GZU009 vacuumed before every run\n");
        // A rolled-back flag update leaves a dead version of every record.
        const auto vacuum = [](db::Connection &c) {
            return [&c] { c.execute(QStringLiteral("VACUUM ANALYZE GZU009")); };
        };
        std::fflush(stdout);
        FlagFigures pgFlags[2];
        {
            db::Connection c(fixture::createPgDatabase(databases[1]));
            pgFlags[0] = benchFlags(c, DbKindSqlServer, flagPersons[0], flagRuns, vacuum(c));
        }
        // Quadratic growth would make the larger unit take 25 times as long.
        const bool largeToo = pgFlags[0].ms * 25 * flagRuns < 60000;
        if (largeToo) {
            db::Connection c(fixture::createPgDatabase(databases[2]));
            pgFlags[1] = benchFlags(c, DbKindSqlServer, flagPersons[1], flagRuns, vacuum(c));
        }
        printFlags("PostgreSQL", pgFlags[0], largeToo ? &pgFlags[1] : nullptr);
        if (!largeToo)
            std::printf("  PostgreSQL: the larger unit is left out, it could take over a minute\n");

        db::Connection admin(fixture::pgConnectionString(QStringLiteral("postgres")));
        for (const QString &name : databases)
            admin.execute(QStringLiteral("DROP DATABASE IF EXISTS ") + name + QStringLiteral(" WITH (FORCE)"));
    } catch (const db::DbError &error) {
        fail(error.text());
    }
    db::Connection::setStatementHook({});
    return 0;
}
