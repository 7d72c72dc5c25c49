// The batch without windows against the windows' batch, on the database
// file: every candidate of a demo unit of 12,600 persons (about 10,000 of
// them admitted; the first argument gives another number) through
// allowance-batch --save, run as its own process, and through the windows
// as the operator goes (选择业务人员: the wizard's candidate list, moving
// every candidate with the admission checks, a value per grade, Finish; the
// sheet loaded and computed; 保存), from the same database each time. Both
// leave the same records, which is checked on a dump of GZU009 and its
// archive, time stamps aside. Printed: persons per second of each road and
// the ratio of the program's time to the windows' (the goal: 1.1 or less).
// Then the same on the PostgreSQL test server when it runs, every run on a
// fresh copy of the filled database.
//
//   bench_allowancebatch [persons N] [runs R]   (defaults 10000 and 2)
//
// Run with QT_QPA_PLATFORM=offscreen; the program is looked for beside this
// one. PostgreSQL is measured when the test server runs (bash
// tests/pgserver.sh start build/pgtest); TEST_PG_STATE_DIR names its state
// folder, build/pgtest under the current folder by default.

#include "bench/batch/BatchBench.h"

#include "batch/BatchJobChangesFrm.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "tests/fixture/TestFixture.h"
#include "wizard/uBatchSelectRyFrm.h"
#include "wizard/uHintFrm.h"

#include <QApplication>
#include <QComboBox>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QProcess>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>

using namespace batchbench;

namespace {

[[noreturn]] void fail(const QString &text)
{
    std::fprintf(stderr, "bench_allowancebatch: %s\n", qPrintable(text));
    std::exit(1);
}

// GZU009 and its archive, every row in key order, every column but the time
// of the last write: a fingerprint.
QByteArray dumpOf(const QString &connectionString)
{
    db::Connection connection(connectionString);
    QCryptographicHash h(QCryptographicHash::Sha256);
    for (const QString &table : {kTable, kTable + QLatin1Char('_')}) {
        db::Query q(connection, QStringLiteral("select * from ") + table + QStringLiteral(" order by [GUID]"));
        for (q.first(); !q.eof(); q.next())
            for (int c = 0; c < q.columnCount(); ++c)
                if (q.columnName(c).compare(QLatin1StringView("SSSS016"), Qt::CaseInsensitive) != 0)
                    h.addData((q.text(c) + QLatin1Char('\x1f')).toUtf8());
    }
    return h.result().toHex().left(16);
}

void restore(const QString &pristine, const QString &file)
{
    QFile::remove(file);
    if (!QFile::copy(pristine, file))
        fail(QStringLiteral("cannot copy %1 to %2").arg(pristine, file));
}

struct Road
{
    double ms = 0;
    int persons = 0;
    QByteArray dump;
};

// 选择业务人员 with the wizard filled in, every candidate moved, the values
// typed per grade, Finish; then 保存.
Road windowedRoad(const QString &connectionString, int dbKind, const GradeValues &values)
{
    Road road;
    db::Connection connection(connectionString);
    const std::unique_ptr<TfrmBatchJobChanges> window = openMainWindow(connection, dbKind);
    if (!window->GridCompiler)
        fail(QStringLiteral("the main window did not create the grid compiler"));
    QElapsedTimer clock;
    fixture::whenShown<TfrmBatchSelectRy>(window.get(), [&](TfrmBatchSelectRy *f) {
        f->cbBdyy->setCurrentIndex(1);
        f->medtGzDate->setText(kStart);
        QTreeWidgetItem *root = f->chkFieldTv->topLevelItem(0);
        for (int i = 0; i < root->childCount(); ++i)
            if (root->child(i)->text(0) == QStringLiteral("岗位津贴") || root->child(i)->text(0) == QStringLiteral("交通补贴"))
                root->child(i)->setCheckState(0, Qt::Checked);
        f->wz_Guid->ClickNext();
        fixture::whenShown<TfrmHint>(f, [](TfrmHint *hint) { hint->close(); });
        f->btn_ToRightALLClick();
        f->wz_Guid->ClickNext();
        for (int r = 1; r < f->advRzGrid->rowCount(); ++r) {
            const QHash<QString, QString> byItem = values.value(f->GradeList().value(r - 1));
            f->advRzGrid->setText(r, 1, byItem.value(kPostField));
            f->advRzGrid->setText(r, 2, byItem.value(kTrafficField));
        }
        f->wz_GuidFinishClick();
    });
    clock.start();
    window->xImgSelectRyClick();
    if (!window->isLoaded())
        fail(QStringLiteral("the windows loaded no sheet"));
    road.persons = window->SelectedCount;
    window->xImgSaveClick();
    road.ms = msSince(clock);
    if (window->isLoaded())
        fail(QStringLiteral("the windows' save failed"));
    return road;
}

Road programRoad(const QString &program, const QString &connectionString, const QString &batch)
{
    Road road;
    QProcess p;
    QElapsedTimer clock;
    clock.start();
    p.start(program, {QStringLiteral("--connection"), connectionString, batch, QStringLiteral("--save"),
                      QStringLiteral("--json")});
    if (!p.waitForFinished(-1) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        fail(QStringLiteral("allowance-batch failed: ") + QString::fromUtf8(p.readAllStandardError()));
    road.ms = msSince(clock);
    const QJsonObject unit =
        QJsonDocument::fromJson(p.readAllStandardOutput()).object().value(QLatin1String("units")).toArray().at(0).toObject();
    road.persons = unit.value(QLatin1String("new")).toInt() + unit.value(QLatin1String("updated")).toInt();
    return road;
}

// Both roads `runs` times, taking turns, each from the database `fresh`
// makes anew; the best time of each, persons per second and the ratio.
void compare(int runs, const std::function<QString()> &fresh, int dbKind, const GradeValues &values,
             const QString &program, const QString &batch)
{
    Road windowed, commanded;
    windowed.ms = commanded.ms = 1e300;
    for (int run = 0; run < runs; ++run) {
        // Which road goes first changes from run to run: the server may
        // still be writing out what the road before left.
        Road w, c;
        for (int turn = 0; turn < 2; ++turn) {
            const QString connectionString = fresh();
            if ((turn == 0) == (run % 2 == 0)) {
                w = windowedRoad(connectionString, dbKind, values);
                w.dump = dumpOf(connectionString);
            } else {
                c = programRoad(program, connectionString, batch);
                c.dump = dumpOf(connectionString);
            }
        }
        std::printf("  run %d: windows %.2f s, allowance-batch %.2f s\n", run + 1, w.ms / 1000, c.ms / 1000);
        std::fflush(stdout);
        if (w.dump != c.dump)
            fail(QStringLiteral("the roads left different records"));
        if (w.ms < windowed.ms)
            windowed = w;
        if (c.ms < commanded.ms)
            commanded = c;
    }
    const auto rate = [](const Road &r) { return r.ms > 0 ? r.persons / (r.ms / 1000) : 0.0; };
    std::printf("  windows (wizard to the end of 保存)   %6d persons %8.2f s %8.0f persons/s\n", windowed.persons,
                windowed.ms / 1000, rate(windowed));
    std::printf("  allowance-batch --save (the process) %6d persons %8.2f s %8.0f persons/s\n", commanded.persons,
                commanded.ms / 1000, rate(commanded));
    std::printf("  allowance-batch / windows: %.2f (goal 1.1 or less)\n", commanded.ms / windowed.ms);
    std::printf("  dump of GZU009 and GZU009_ after either road: %s, the same\n", windowed.dump.constData());
    std::fflush(stdout);
}

} // namespace

int main(int argc, char **argv)
{
    Application app(argc, argv);
    const Sizes sizes = sizesFrom(argc, argv);
    // About 4 of every 5 demo persons are candidates the checks admit.
    const int unitPersons = sizes.largest * 5 / 4 + 100;
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 2;
    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("allowance-batch"));
    if (!QFile::exists(program))
        fail(program + QStringLiteral(" is not built"));

    try {
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("unit.db"));
        const QString pristine = dir.filePath(QStringLiteral("unit-as-filled.db"));
        const QString connectionString = fixture::fileConnectionString(file);
        QFile(file).open(QIODevice::WriteOnly);
        GradeValues values;
        {
            db::Connection lite(connectionString);
            makeUnit(lite, unitPersons, true);
            const std::vector<Candidate> all = candidates(lite);
            values = batchValues(gradesOf(all, int(all.size())));
        }
        QFile::copy(file, pristine);

        QJsonObject perGrade;
        for (auto g = values.cbegin(); g != values.cend(); ++g)
            perGrade.insert(g.key(), QJsonObject{{kPostField, g.value().value(kPostField).toLongLong()},
                                                 {kTrafficField, g.value().value(kTrafficField).toLongLong()}});
        const QString batch = dir.filePath(QStringLiteral("batch.json"));
        QFile out(batch);
        out.open(QIODevice::WriteOnly);
        out.write(QJsonDocument(QJsonObject{{QStringLiteral("units"), QJsonArray{hostdb::kUnitId}},
                                            {QStringLiteral("reason"), QStringLiteral("工资调标")},
                                            {QStringLiteral("start_date"), kStart},
                                            {QStringLiteral("items"), QJsonArray{QStringLiteral("岗位津贴"),
                                                                                 QStringLiteral("交通补贴")}},
                                            {QStringLiteral("values"), perGrade},
                                            {QStringLiteral("persons"), QStringLiteral("all")}})
                      .toJson());
        out.close();

        std::printf("demo unit of %d persons; every candidate, 工资调标 from %s, 岗位津贴 and 交通补贴 by grade; "
                    "best of %d runs each, the roads taking turns (the first road of a run changes)\n",
                    unitPersons, qPrintable(kStart), runs);
        std::printf("\nthe database file\n");
        compare(
            runs, [&] { restore(pristine, file); return connectionString; }, DbKindJet, values, program, batch);

        // The test server, when it runs: every run on a fresh copy of the
        // filled database.
        const QString conninfo = fixture::pgConnInfo();
        std::unique_ptr<db::Connection> admin;
        try {
            if (!conninfo.isEmpty())
                admin = std::make_unique<db::Connection>(fixture::pgConnectionString(QStringLiteral("postgres")));
        } catch (const db::DbError &) {
            admin.reset();
        }
        if (!admin) {
            std::printf("\nPostgreSQL: skipped, no test server runs (bash tests/pgserver.sh start build/pgtest)\n");
            return 0;
        }
        const QString filled = QStringLiteral("bench_allowancebatch_filled");
        {
            db::Connection server(fixture::createPgDatabase(filled));
            makeUnit(server, unitPersons, true);
        }
        const QString copy = QStringLiteral("bench_allowancebatch_run");
        std::printf("\nPostgreSQL on loopback (reads sent ahead)\n");
        compare(
            runs,
            [&] {
                admin->execute(QStringLiteral("DROP DATABASE IF EXISTS ") + copy + QStringLiteral(" WITH (FORCE)"));
                admin->execute(QStringLiteral("CREATE DATABASE ") + copy + QStringLiteral(" TEMPLATE ") + filled);
                return fixture::pgConnectionString(copy);
            },
            DbKindSqlServer, values, program, batch);
    } catch (const std::exception &e) {
        fail(QString::fromUtf8(e.what()));
    }
    return 0;
}
