// The whole road of a batch, as the operator walks it: the wizard's
// admission checks of moving every candidate into the selection (the
// candidate list loaded before it), the grid compiler's load and
// computation of the selection, and the save button's transaction (the
// write lock on GZU009, SaveRecords, the end of the transaction), for
// 10,000 persons of the demo unit. Measured on the database file, on the
// private PostgreSQL test server on loopback, and on that server behind a
// delay proxy of the benchmark's own that adds a fixed time to every round
// trip (1 ms by default), as a server across the building would; on the
// server both roads, every statement on its own and statements travelling
// together (the layer's pipelining off and on). Beside every figure: the round trips the database layer counted, and the floor of
// the same save, hand-written as a few set-based statements (delete the
// records the save updates, insert every saved record in blocks of rows,
// relink the followers and compute their differences, recompute the current
// flags) that leave the same GZU009 and GZU009_ as the save, which is
// checked on a dump of both tables, time stamps aside. Beside the road, the
// admission checks of every candidate at the checker itself, read in blocks
// of persons as the wizard reads them, against the checks one statement per
// person each as the wizard sent them before (sent ahead in pipelines of
// 500 on the server, one by one on the file), best of 3 each (of 1 where
// the connection reads nothing in blocks), with the
// ratio of the two and whether both answered alike. Inside the save's
// transaction, after its records: the batch journal's entry and rows, timed
// apart, with the save with the journal over the save without it. After the
// floor, the undo of the batch through the change propagation engine as the
// operator meets it: the batch saved and committed, the server settled as
// before every run, then the undo in a transaction of its own (committed:
// on the server it gives the unit its records back, the archive aside),
// with its time and round trips over the save's.
//
//   bench_road [persons N] [delay ms] [together]
//
// Defaults 10000 persons and 1 ms; a delay of 0 leaves the proxy out;
// "together" measures only the road whose statements travel together (the
// one-statement road behind the proxy takes minutes).
//
// Run with QT_QPA_PLATFORM=offscreen. PostgreSQL is measured when the test
// server runs (bash tests/pgserver.sh start build/pgtest); TEST_PG_STATE_DIR
// names its state folder, build/pgtest under the current folder by default.
// The road runs once per engine (behind the proxy it takes minutes), the
// floor best of 3. On PostgreSQL the timed save and every floor end in a
// rollback, so that the unit stays as filled, and the undo takes back the
// save committed before it: every record as it was but for versions and
// stamps, so a later road on the server starts with the archive copies of
// the undos before it (its dumps count more rows); on the database file
// everything commits and the file is copied back before the next run.

#include "bench/batch/BatchBench.h"
#include "bench/batch/DelayProxy.h"
#include "bench/ThreadClock.h"

#include "batch/BatchJobChangesFrm.h"
#include "batch/BatchJournal.h"
#include "batch/BatchRoad.h"
#include "batch/BatchUndo.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/ReadsAhead.h"
#include "db/Quoting.h"
#include "db/Transaction.h"
#include "host/NamedList.h"
#include "host/PlugContext.h"
#include "tests/fixture/TestFixture.h"
#include "wizard/AdmissionCheck.h"
#include "wizard/SelectionStatements.h"
#include "wizard/uBatchSelectRyFrm.h"
#include "wizard/uHintFrm.h"

#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSet>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeWidget>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <stdexcept>

using namespace batchbench;

namespace {

const QString kApproved = QStringLiteral("('00000_GGSSYS002_002','00000_GGSSYS002_004')");
// Rows per statement of the floor's inserts.
constexpr int kInsertBlock = 500;

[[noreturn]] void fail(const QString &text)
{
    std::fprintf(stderr, "bench_road: %s\n", qPrintable(text));
    std::exit(1);
}

// Time and round trips of one step.
// Time and round trips of one step, and the processor time the program's
// own thread spent in it (the rest is waiting for the engine).
struct Step
{
    double ms = 0;
    qint64 trips = 0;
    double programMs = 0;
};

class Meter
{
public:
    explicit Meter(db::Connection &connection)
        : m_connection(connection)
        , m_trips(connection.roundTrips())
        , m_cpu(bench::ThreadClock::now())
    {
        m_clock.start();
    }
    Step take()
    {
        const Step s{msSince(m_clock), m_connection.roundTrips() - m_trips, bench::msSince(m_cpu)};
        m_trips = m_connection.roundTrips();
        m_cpu = bench::ThreadClock::now();
        m_clock.restart();
        return s;
    }
    // The end of a transaction, timed alone: the commit, or the rollback
    // that leaves the unit as filled.
    Step end(db::Transaction &transaction, bool commit)
    {
        take();
        if (commit)
            transaction.commit();
        else
            transaction.rollback();
        return take();
    }

private:
    db::Connection &m_connection;
    qint64 m_trips;
    bench::ThreadClock::time_point m_cpu;
    QElapsedTimer m_clock;
};

// GZU009 and its archive, every row in key order, every column but the time
// of the last write: a fingerprint and the number of rows.
struct Dump
{
    QByteArray hash;
    long long rows = 0;
};

Dump dumpOf(db::Connection &connection)
{
    QCryptographicHash h(QCryptographicHash::Sha256);
    Dump d;
    for (const QString &table : {kTable, kTable + QLatin1Char('_')}) {
        db::Query q(connection, QStringLiteral("select * from ") + table + QStringLiteral(" order by [GUID]"));
        h.addData(table.toUtf8());
        for (q.first(); !q.eof(); q.next()) {
            for (int c = 0; c < q.columnCount(); ++c) {
                if (q.columnName(c).compare(QLatin1StringView("SSSS016"), Qt::CaseInsensitive) == 0)
                    continue;
                h.addData(q.columnName(c).toUpper().toUtf8());
                h.addData(q.value(c).isNull() ? QByteArrayView("\x01") : QByteArrayView(q.text(c).toUtf8()));
                h.addData(QByteArrayView("\x02"));
            }
            ++d.rows;
        }
    }
    d.hash = h.result().toHex().left(16);
    return d;
}

// The records a save left at the batch's start date and reason, of the
// batch's persons: what the floor writes. Read inside the save's
// transaction.
struct Saved
{
    QStringList columns;
    std::vector<QStringList> rows; // values as literals
    QStringList guids;             // quoted
    QStringList updated;           // quoted keys of records that existed before the save
};

QString literalOf(const db::Query &q, int c)
{
    return q.value(c).isNull() ? QStringLiteral("NULL") : db::quoted(q.text(c));
}

QString startAndReason()
{
    return QStringLiteral(" where GZU009004=") + db::quoted(kStart) + QStringLiteral(" and GZU009005=")
           + db::quoted(hostdb::kReasonStandard);
}

QSet<QString> keysAtStart(db::Connection &connection)
{
    QSet<QString> keys;
    db::Query q(connection, QStringLiteral("select [GUID] from GZU009") + startAndReason());
    for (q.first(); !q.eof(); q.next())
        keys.insert(q.text(0).trimmed());
    return keys;
}

Saved savedRecords(db::Connection &connection, const QSet<QString> &persons, const QSet<QString> &before)
{
    Saved s;
    db::Query q(connection, QStringLiteral("select * from GZU009") + startAndReason());
    for (int c = 0; c < q.columnCount(); ++c)
        s.columns << q.columnName(c);
    for (q.first(); !q.eof(); q.next()) {
        if (!persons.contains(q.text(u"SSSS002").trimmed()))
            continue;
        QStringList row;
        for (int c = 0; c < q.columnCount(); ++c)
            row << literalOf(q, c);
        s.rows.push_back(row);
        const QString guid = q.text(u"GUID").trimmed();
        s.guids << db::quoted(guid);
        if (before.contains(guid))
            s.updated << db::quoted(guid);
    }
    return s;
}

// Where the floor's time goes, by step, over the runs.
using FloorTimes = std::map<std::string, double>;

// The floor: the rows the save leaves, written as a set. Every statement
// goes through the layer, which counts it.
void floorSave(db::Connection &connection, TGridCompileClass_Jt &compiler, const Saved &saved, FloorTimes &times)
{
    QElapsedTimer clock;
    clock.start();
    const auto lap = [&](const char *what) {
        times[what] += msSince(clock);
        clock.restart();
    };
    connection.lockForWriting(kTable);
    lap("write lock");
    if (!saved.updated.isEmpty())
        connection.execute(QStringLiteral("Delete from GZU009 where [GUID] in (") + saved.updated.join(QLatin1Char(','))
                           + QLatin1Char(')'));
    lap("delete the records the save updates");
    const QString head = QStringLiteral("INSERT INTO GZU009 (") + saved.columns.join(QLatin1Char(','))
                         + QStringLiteral(") VALUES ");
    for (std::size_t first = 0; first < saved.rows.size(); first += kInsertBlock) {
        QString statement = head;
        const std::size_t last = std::min(saved.rows.size(), first + kInsertBlock);
        for (std::size_t r = first; r < last; ++r) {
            if (r != first)
                statement += QLatin1Char(',');
            statement += QLatin1Char('(') + saved.rows[r].join(QLatin1Char(',')) + QLatin1Char(')');
        }
        connection.execute(statement);
    }
    lap("insert the saved records in blocks of 500");
    // The saved record that a row of its person now follows: the one that
    // took the place after the row's predecessor.
    const QString keys = QLatin1Char('(') + saved.guids.join(QLatin1Char(',')) + QLatin1Char(')');
    const QString newLink = QStringLiteral("(Select S.GUID from GZU009 S where S.GUID in ") + keys
                            + QStringLiteral(" and S.SSSS002=GZU009.SSSS002 and S.SSSS008=GZU009.SSSS008 and "
                                             "S.GUID<>GZU009.GUID)");
    connection.execute(QStringLiteral(" Update GZU009 set SSSS008=") + newLink
                       + QStringLiteral(", SSSS005=0, SSSS013=-1, SSSS004=SSSS004+1 where SSSS009 in ") + kApproved
                       + QStringLiteral(" and exists ") + newLink);
    connection.execute(QStringLiteral(" Update GZU009 set SSSS008=") + newLink
                       + QStringLiteral(",SSSS004=SSSS004+1 where not(SSSS009 in ") + kApproved
                       + QStringLiteral(") and exists ") + newLink);
    lap("relink the followers (two statements)");
    const QString followsSaved = QStringLiteral(" where SSSS008 in ") + keys
                                 + QStringLiteral(" and exists (Select S.GUID from GZU009 S where S.GUID=GZU009.SSSS008 "
                                                  "and S.SSSS002=GZU009.SSSS002)");
    connection.execute(QStringLiteral(" Update GZU009 Set GZU009013=GZU009014-(Select S.GZU009014 from GZU009 S "
                                      "where S.GUID=GZU009.SSSS008)")
                       + followsSaved);
    connection.execute(QStringLiteral(" Update GZU009 Set GZU009013=0") + followsSaved
                       + QStringLiteral(" and GZU009013<0"));
    lap("the followers' differences (two statements)");
    if (!compiler.UpdateCurrentFlags())
        fail(QStringLiteral("the floor's current flags failed: ") + connection.lastGuardedError());
    lap("the current flags (two statements)");
}

// ---------------------------------------------------------------------------

struct Road
{
    Step candidates, admission, load, compute, save;
    Step total() const
    {
        return {admission.ms + load.ms + compute.ms + save.ms, admission.trips + load.trips + compute.trips + save.trips,
                admission.programMs + load.programMs + compute.programMs + save.programMs};
    }
};

// The admission checks of every candidate at the checker, both ways.
struct Admission
{
    Step blocks, perPerson; // best of the runs each
    int persons = 0;
    int runs = 0;
    int refused = 0;
    bool same = false; // both ways gave every person the same answer
};

struct Figures
{
    QString name;
    Road road;
    Admission admission;
    Step floor;       // best of the floor's runs
    Step journal;     // the batch journal's entry and rows, after the save's records
    Step undo;        // the undo of the saved batch, in the same transaction
    int undone = 0;
    FloorTimes floorTimes;
    Dump roadDump, floorDump;
    int admitted = 0;
};

struct Engine
{
    const char *name;
    db::Connection *connection;
    int dbKind;
    bool commits;
    // The unit as filled again, before every run.
    std::function<void()> restore;
    // What the server does between two runs (vacuum, checkpoint), without
    // touching the data.
    std::function<void()> settle;
};

// The wizard from page 1 to every candidate moved into the selected grid.
void walkWizard(db::Connection &connection, int dbKind, Road &road, int &admitted)
{
    TfrmBatchSelectRy form;
    form.Prepare(connection, hostdb::kUnitId, dbKind);
    form.show();
    QCoreApplication::processEvents();
    form.cbBdyy->setCurrentIndex(1);
    form.medtGzDate->setText(kStart);
    form.chkFieldTv->topLevelItem(0)->setCheckState(0, Qt::Checked);

    Meter meter(connection);
    form.wz_Guid->ClickNext();
    road.candidates = meter.take();
    // The notice of refused persons is closed as soon as it shows.
    QTimer closer;
    closer.setInterval(1);
    QObject::connect(&closer, &QTimer::timeout, [] {
        if (auto *hint = qobject_cast<TfrmHint *>(QApplication::activeModalWidget()))
            hint->close();
    });
    closer.start();
    meter.take();
    form.btn_ToRightALLClick();
    road.admission = meter.take();
    closer.stop();
    admitted = form.advYxGrid->rowCount() - 1;
}

using Refusals = std::vector<TAdmissionCheck::Refusal>;

// The checks as the wizard sent them before they were read in blocks: both
// statements of every person, the first checks of 500 persons ahead in one
// pipeline where the connection sends reads ahead, then their second
// checks; from the last person to the first, as moving all walks.
Refusals checksPerPerson(db::Connection &connection, const QStringList &ids)
{
    TAdmissionCheck check(connection, kStart, hostdb::kReasonStandard, kTable);
    Refusals out(std::size_t(ids.size()), TAdmissionCheck::Refusal::None);
    db::ReadsAhead reads(connection);
    const bool ahead = reads.canSendAhead();
    for (qsizetype top = ids.size() - 1; top >= 0; top -= TAdmissionCheck::kBlock) {
        const qsizetype bottom = std::max<qsizetype>(0, top - TAdmissionCheck::kBlock + 1);
        if (ahead) {
            QStringList first;
            for (qsizetype i = top; i >= bottom; --i)
                first << selectionstatements::sameReasonStatement(ids.at(i), kStart, hostdb::kReasonStandard, kTable);
            reads.sendAhead(first);
        }
        std::vector<std::pair<qsizetype, QString>> second; // row and sequence number
        for (qsizetype i = top; i >= bottom; --i) {
            QString seqNo;
            bool approved = false;
            if (check.FindSameReasonRecord(ids.at(i), kStart, kTable, seqNo, approved) && approved)
                out[std::size_t(i)] = TAdmissionCheck::Refusal::SameReasonFinal;
            else
                second.emplace_back(i, seqNo);
        }
        if (ahead) {
            QStringList texts;
            for (const auto &[i, seqNo] : second)
                texts << selectionstatements::laterApprovedStatement(ids.at(i), kStart, seqNo, kTable);
            reads.sendAhead(texts);
        }
        for (const auto &[i, seqNo] : second)
            if (check.HasLaterApprovedRecord(ids.at(i), kStart, seqNo, kTable))
                out[std::size_t(i)] = TAdmissionCheck::Refusal::LaterFinal;
    }
    return out;
}

// The checks as moving all runs them now.
Refusals checksInBlocks(db::Connection &connection, const QStringList &ids)
{
    TAdmissionCheck check(connection, kStart, hostdb::kReasonStandard, kTable);
    Refusals out(std::size_t(ids.size()), TAdmissionCheck::Refusal::None);
    check.CheckRows(
        int(ids.size()) - 1, 0, [&](int r) { return ids.at(r); },
        [&](int r, TAdmissionCheck::Refusal refusal) { out[std::size_t(r)] = refusal; });
    return out;
}

Admission measureAdmission(db::Connection &connection, const std::vector<Candidate> &candidates, int runs)
{
    QStringList ids;
    for (const Candidate &c : candidates)
        ids << c.id;
    Admission a;
    a.persons = int(ids.size());
    a.runs = runs;
    a.blocks.ms = a.perPerson.ms = 1e300;
    Refusals byBlocks, byPerson;
    const auto best = [](Step &kept, const Step &s) {
        if (s.ms < kept.ms)
            kept = s;
    };
    for (int run = 0; run < runs; ++run) {
        Meter meter(connection);
        byPerson = checksPerPerson(connection, ids);
        best(a.perPerson, meter.take());
        byBlocks = checksInBlocks(connection, ids);
        best(a.blocks, meter.take());
    }
    a.same = byBlocks == byPerson;
    a.refused = int(std::count_if(byBlocks.begin(), byBlocks.end(),
                                  [](TAdmissionCheck::Refusal r) { return r != TAdmissionCheck::Refusal::None; }));
    return a;
}

Figures measure(const Engine &e, const std::vector<Candidate> &candidates, int n, int floorRuns)
{
    db::Connection &connection = *e.connection;
    Figures f;
    f.name = QString::fromUtf8(e.name);
    e.restore();
    walkWizard(connection, e.dbKind, f.road, f.admitted);
    // Where nothing is read in blocks both ways send the same statements:
    // once is enough.
    f.admission = measureAdmission(connection, candidates, db::ReadsAhead(connection).canReadInBlocks() ? 3 : 1);

    const std::unique_ptr<TfrmBatchJobChanges> window = openMainWindow(connection, e.dbKind);
    if (!window->GridCompiler)
        fail(QStringLiteral("the main window did not create the grid compiler"));
    TGridCompileClass_Jt &compiler = *window->GridCompiler;
    const QStringList grades = gradesOf(candidates, n);
    const GradeValues values = batchValues(grades);
    const TNamedList selection = selectionOf(candidates, n);
    QSet<QString> persons;
    for (int i = 0; i < n; ++i)
        persons.insert(candidates[std::size_t(i)].id);
    const QSet<QString> before = keysAtStart(connection); // not timed

    window->SetLoadedState(false);
    setBatch(compiler, grades, values);
    window->SelectedCount = n;
    QCoreApplication::processEvents();

    Meter meter(connection);
    compiler.LoadPersons(selection, compiler.StartDate);
    f.road.load = meter.take();
    compiler.ComputeAdjustments(n);
    f.road.compute = meter.take();
    window->SetLoadedState(true);

    Saved saved;
    {
        meter.take();
        db::Transaction transaction(connection);
        connection.lockForWriting(kTable);
        if (!compiler.SaveRecords(n, kTable))
            fail(QStringLiteral("the save failed: ") + compiler.SaveFailure);
        Step body = meter.take();
        BatchJournal::Write(connection, TBatchRoad::JournalEntry(connection, compiler), compiler.SavedRecords);
        f.journal = meter.take();
        // Not timed: what the floor writes, and the dump, inside the transaction.
        saved = savedRecords(connection, persons, before);
        f.roadDump = dumpOf(connection);
        const Step end = meter.end(transaction, e.commits);
        f.road.save = {body.ms + end.ms, body.trips + end.trips, body.programMs + end.programMs};
    }

    f.floor.ms = 1e300;
    for (int run = 0; run < floorRuns; ++run) {
        e.restore();
        Meter floorMeter(connection);
        db::Transaction transaction(connection);
        FloorTimes times;
        floorSave(connection, compiler, saved, times);
        const Step body = floorMeter.take();
        if (run == 0)
            f.floorDump = dumpOf(connection);
        const Step end = floorMeter.end(transaction, e.commits);
        if (body.ms + end.ms < f.floor.ms) {
            f.floor = {body.ms + end.ms, body.trips + end.trips, body.programMs + end.programMs};
            f.floorTimes = times;
        }
    }

    // The undo as the operator meets it: the batch saved and committed, the
    // server settled as before every run, then 撤销 in a transaction of its
    // own, after the floor, on the unit as filled. It is committed on both:
    // on the server it is what gives the unit its records back (versions,
    // stamps and the archive aside); the file is copied back afterwards.
    e.restore();
    qint64 id = 0;
    {
        db::Transaction transaction(connection);
        connection.lockForWriting(kTable);
        if (!compiler.SaveRecords(n, kTable))
            fail(QStringLiteral("the save before the undo failed: ") + compiler.SaveFailure);
        id = BatchJournal::Write(connection, TBatchRoad::JournalEntry(connection, compiler), compiler.SavedRecords);
        transaction.commit();
    }
    e.settle();
    {
        Meter undoMeter(connection);
        BatchUndo undo(connection, e.dbKind, QStringLiteral("system"));
        const BatchUndo::Outcome undone = undo.Run(id, true);
        f.undo = undoMeter.take();
        if (!undone.Done)
            fail(QStringLiteral("the undo failed: ") + undone.Cause);
        f.undone = undone.Undone;
    }
    window->SetLoadedState(false);
    e.restore();
    return f;
}

void printStep(const char *what, const Step &s, int n)
{
    std::printf("  %-44s %9.2f s %8lld round trips (%.2f per person), program %.2f s\n", what, s.ms / 1000.0,
                s.trips, double(s.trips) / n, s.programMs / 1000.0);
}

void print(const Figures &f, int n)
{
    std::printf("\n%s, %d persons (the wizard admitted %d of the candidates)\n", qPrintable(f.name), n, f.admitted);
    printStep("candidate list (wizard page 1 -> 2)", f.road.candidates, n);
    printStep("admission checks of moving all candidates", f.road.admission, n);
    const Admission &a = f.admission;
    std::printf("  admission checks of the %d candidates at the checker, best of %d (%d refused, both ways %s):\n",
                a.persons, a.runs, a.refused, a.same ? "alike" : "DIFFERENT");
    printStep("  in blocks of persons", a.blocks, a.persons);
    printStep("  a statement per person each, as before", a.perPerson, a.persons);
    std::printf("    per person / in blocks: time %.1f, round trips %.1f\n",
                a.blocks.ms > 0 ? a.perPerson.ms / a.blocks.ms : 0.0,
                a.blocks.trips > 0 ? double(a.perPerson.trips) / double(a.blocks.trips) : 0.0);
    printStep("load", f.road.load, n);
    printStep("compute", f.road.compute, n);
    printStep("save, begin to the end of the transaction", f.road.save, n);
    const Step total = f.road.total();
    printStep("road: admission + load + compute + save", total, n);
    const Step loadToEnd{f.road.load.ms + f.road.compute.ms + f.road.save.ms,
                         f.road.load.trips + f.road.compute.trips + f.road.save.trips,
                         f.road.load.programMs + f.road.compute.programMs + f.road.save.programMs};
    printStep("start of the load to the end of the save", loadToEnd, n);
    printStep("batch journal after the save's records", f.journal, n);
    std::printf("    save with the journal / without: time %.3f, round trips %.3f\n",
                f.road.save.ms > 0 ? (f.road.save.ms + f.journal.ms) / f.road.save.ms : 0.0,
                f.road.save.trips > 0 ? double(f.road.save.trips + f.journal.trips) / double(f.road.save.trips) : 0.0);
    printStep("undo of the saved batch through the engine", f.undo, n);
    std::printf("    undo / save with the journal: time %.2f, round trips %.2f (%d persons undone)\n",
                f.road.save.ms + f.journal.ms > 0 ? f.undo.ms / (f.road.save.ms + f.journal.ms) : 0.0,
                f.road.save.trips + f.journal.trips > 0
                    ? double(f.undo.trips) / double(f.road.save.trips + f.journal.trips)
                    : 0.0,
                f.undone);
    printStep("set-based floor of the save (best of 3)", f.floor, n);
    for (const auto &[what, ms] : f.floorTimes)
        std::printf("    floor: %-44s %9.1f ms\n", what.c_str(), ms);
    std::printf("  save / floor: time %.1f, round trips %.0f\n", f.floor.ms > 0 ? f.road.save.ms / f.floor.ms : 0.0,
                f.floor.trips > 0 ? double(f.road.save.trips) / double(f.floor.trips) : 0.0);
    std::printf("  dump of GZU009 and GZU009_ after the save %s (%lld rows), after the floor %s (%lld rows): %s\n",
                f.roadDump.hash.constData(), f.roadDump.rows, f.floorDump.hash.constData(), f.floorDump.rows,
                f.roadDump.hash == f.floorDump.hash ? "the same" : "DIFFERENT");
}

// The whole database file into another file or back from it, page by page,
// so that the open connection sees the restored content.
void copyDatabase(const QString &from, const QString &to)
{
    sqlite3 *source = nullptr, *target = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(from).constData(), &source, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK
        || sqlite3_open_v2(QFile::encodeName(to).constData(), &target, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE,
                           nullptr)
               != SQLITE_OK)
        fail(QStringLiteral("cannot open %1 or %2").arg(from, to));
    sqlite3_busy_timeout(target, 60000);
    sqlite3_backup *b = sqlite3_backup_init(target, "main", source, "main");
    const int rc = b ? sqlite3_backup_step(b, -1) : SQLITE_ERROR;
    sqlite3_backup_finish(b);
    sqlite3_close_v2(source);
    sqlite3_close_v2(target);
    if (rc != SQLITE_DONE)
        fail(QStringLiteral("copying %1 to %2 failed").arg(from, to));
}

const char *roadName(bool ahead)
{
    // Together: reads answered for blocks of persons, and on the server
    // the writes of a block in one pipeline.
    return ahead ? "together" : "every statement on its own";
}

QString withPort(const QString &conninfo, int port)
{
    QStringList parts = conninfo.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    for (QString &p : parts)
        if (p.startsWith(QLatin1StringView("port=")))
            p = QStringLiteral("port=") + QString::number(port);
    return parts.join(QLatin1Char(' '));
}

int portOf(const QString &conninfo)
{
    for (const QString &p : conninfo.split(QLatin1Char(' '), Qt::SkipEmptyParts))
        if (p.startsWith(QLatin1StringView("port=")))
            return p.mid(5).toInt();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    Application app(argc, argv);
    const Sizes sizes = sizesFrom(argc, argv);
    const int n = sizes.largest;
    const double delayMs = argc > 2 ? std::atof(argv[2]) : 1.0;
    const bool togetherOnly = argc > 3 && qstrcmp(argv[3], "together") == 0;
    const int floorRuns = 3;

    try {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("unit.db"));
        const QString pristine = dir.filePath(QStringLiteral("unit-as-filled.db"));
        QFile(file).open(QIODevice::WriteOnly);
        std::vector<Figures> figures;
        std::vector<Candidate> candidates;
        {
            db::Connection lite(fixture::fileConnectionString(file));
            QElapsedTimer setup;
            setup.start();
            makeUnit(lite, sizes.unitPersons, true);
            std::printf("demo unit of %d persons made on SQLite in %.1f s; batch of %d persons: 工资调标 from %s, "
                        "岗位津贴 and 交通补贴 by grade\n",
                        sizes.unitPersons, msSince(setup) / 1000.0, n, qPrintable(kStart));
            copyDatabase(file, pristine);
            candidates = batchbench::candidates(lite);
            if (int(candidates.size()) < n)
                fail(QStringLiteral("the unit offers %1 candidates only").arg(candidates.size()));
            for (const bool ahead : {false, true}) {
                if (!ahead && togetherOnly)
                    continue;
                lite.setPipelining(ahead);
                const QByteArray name = QByteArray("SQLite database file, ") + roadName(ahead);
                Engine e{name.constData(), &lite, DbKindJet, true, [&] { copyDatabase(pristine, file); }, [] {}};
                figures.push_back(measure(e, candidates, n, floorRuns));
                print(figures.back(), n);
            }
        }

        const QString conninfo = fixture::pgConnInfo();
        if (conninfo.isEmpty() || PQping(conninfo.toUtf8().constData()) != PQPING_OK) {
            std::printf("\nPostgreSQL: skipped, no test server runs (bash tests/pgserver.sh start build/pgtest)\n");
            return 0;
        }
        const QString database = QStringLiteral("bench_road_unit");
        std::fflush(stdout);
        const QString unit = fixture::createPgDatabase(database);
        {
            db::Connection maker(unit);
            QElapsedTimer setup;
            setup.start();
            makeUnit(maker, sizes.unitPersons, true);
            std::printf("\ndemo unit made on PostgreSQL in %.1f s; every road on a connection of its own, GZU009 "
                        "and its archive vacuumed and a checkpoint taken before every run (a checkpoint that falls "
                        "into a road slows it by seconds)\n",
                        msSince(setup) / 1000.0);
        }
        // Both roads, or the one that travels together, through a server
        // reached at conninfo.
        const auto roads = [&](const QString &conninfo, const QString &where) {
            for (const bool ahead : {false, true}) {
                if (!ahead && togetherOnly)
                    continue;
                db::Connection server(conninfo);
                const auto reset = [&server] {
                    server.execute(QStringLiteral("VACUUM ANALYZE GZU009, GZU009_"));
                    server.execute(QStringLiteral("CHECKPOINT"));
                };
                server.setPipelining(ahead);
                const QByteArray name = (where + QStringLiteral(", ")).toUtf8() + roadName(ahead);
                Engine e{name.constData(), &server, DbKindSqlServer, false, reset, reset};
                figures.push_back(measure(e, candidates, n, floorRuns));
                print(figures.back(), n);
            }
        };
        roads(unit, QStringLiteral("PostgreSQL on loopback"));
        if (delayMs > 0) {
            // Bounded: a road that takes longer is cut off by the proxy.
            DelayProxy proxy(portOf(unit), std::chrono::microseconds(qint64(delayMs * 1000)),
                             std::chrono::seconds(1800));
            roads(withPort(unit, proxy.port()), QStringLiteral("PostgreSQL, %1 ms more per round trip").arg(delayMs));
        }

        std::printf("\nsummary, %d persons: road = admission checks + load + compute + save\n", n);
        std::printf("  %-72s %9s %9s %9s %9s %9s %7s\n", "", "road s", "trips", "load->end", "floor s", "trips",
                    "ratio");
        for (const Figures &f : figures) {
            const Step t = f.road.total();
            const double loadToEnd = f.road.load.ms + f.road.compute.ms + f.road.save.ms;
            std::printf("  %-72s %9.2f %9lld %9.2f %9.3f %9lld %7.1f\n", qPrintable(f.name), t.ms / 1000.0, t.trips,
                        loadToEnd / 1000.0, f.floor.ms / 1000.0, f.floor.trips, f.floor.ms > 0 ? f.road.save.ms / f.floor.ms : 0.0);
        }
        std::printf("  (load->end: seconds from the start of the load to the end of the save; ratio: the save's time "
                    "over the floor's)\n");
        std::printf("\nadmission checks of every candidate at the checker: a statement per person each (as before) "
                    "and in blocks of persons\n");
        std::printf("  %-72s %9s %9s %9s %9s %7s %7s\n", "", "person s", "trips", "blocks s", "trips", "ratio",
                    "answers");
        for (const Figures &f : figures) {
            const Admission &a = f.admission;
            std::printf("  %-72s %9.3f %9lld %9.3f %9lld %7.1f %7s\n", qPrintable(f.name), a.perPerson.ms / 1000.0,
                        a.perPerson.trips, a.blocks.ms / 1000.0, a.blocks.trips,
                        a.blocks.ms > 0 ? a.perPerson.ms / a.blocks.ms : 0.0, a.same ? "alike" : "DIFFER");
        }
        std::printf("  (ratio: the time per person over the time in blocks)\n");

        db::Connection admin(fixture::pgConnectionString(QStringLiteral("postgres")));
        admin.execute(QStringLiteral("DROP DATABASE IF EXISTS ") + database + QStringLiteral(" WITH (FORCE)"));
    } catch (const db::DbError &error) {
        fail(error.text());
    } catch (const std::runtime_error &error) {
        fail(QString::fromUtf8(error.what()));
    }
    return 0;
}
