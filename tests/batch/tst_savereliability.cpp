// Saving a batch holds as a whole or not at all: any one statement of a save
// made to fail leaves the database and the sheet as they were and tells the
// operator to try again; a saver killed in the middle leaves nothing behind;
// two operators saving overlapping persons at once keep every person's
// records numbered, linked and flagged; texts holding quotes, percent signs,
// backslashes and Chinese characters are stored as typed. On the database
// file and on PostgreSQL.

#include "batch/BatchJobChangesFrm.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/Quoting.h"
#include "db/Transaction.h"
#include "tools/hostdb/HostDb.h"
#include "ui/KitCommon.h"
#include "ui/msgfrm.h"

#include "tests/batch/SheetFixture.h"
#include "tests/fixture/TestFixture.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

#include <algorithm>
#include <map>
#include <set>

namespace {

using namespace hostdb;

using sheetfixture::kStart;
const QString kGrade = sheetfixture::kGradeA;
const QString kFailed = QStringLiteral("保存失败，请重试！");
const QString kSaved = QStringLiteral("保存成功！");
// Bound for a worker to reach a point it reports; never reached by a healthy run.
constexpr int kWorkerBound = 120000;

// Every cell of the sheet: its text and the value kept behind it.
QStringList sheetState(const TfrmBatchJobChanges &w)
{
    QStringList out;
    const SheetGrid &g = *w.advBatchJt;
    for (int r = 0; r < g.rowCount(); ++r)
        for (int c = 0; c < g.columnCount(); ++c) {
            const TGridCellObj *value = w.GridCompiler->CellValue(r, c);
            out << g.text(r, c) + QLatin1Char('|') + (value ? value->Value : QStringLiteral("-"));
        }
    return out;
}

// The lines of one dump missing from the other, for the failure message.
QString dumpDifference(const QStringList &before, const QStringList &after)
{
    const std::multiset<QString> a(before.begin(), before.end()), b(after.begin(), after.end());
    QStringList lines;
    for (const QString &line : before)
        if (b.count(line) < a.count(line))
            lines << QStringLiteral("  - ") + line;
    for (const QString &line : after)
        if (a.count(line) < b.count(line))
            lines << QStringLiteral("  + ") + line;
    lines.removeDuplicates();
    return lines.join(QLatin1Char('\n'));
}

struct Stored
{
    QString guid, person, predecessor, date, reason;
    int sequence = 0;
    int current = 0;
};

std::vector<Stored> storedAllowances(db::Connection &c)
{
    std::vector<Stored> out;
    db::Query q(c, QStringLiteral("select GUID,SSSS002,SSSS003,SSSS007,SSSS008,GZU009004,GZU009005 from GZU009"
                                  " where SSSS001=")
                       + db::quoted(kUnitId));
    for (q.first(); !q.eof(); q.next())
        out.push_back({q.text(u"GUID").trimmed(), q.text(u"SSSS002").trimmed(), q.text(u"SSSS008").trimmed(),
                       q.text(u"GZU009004").trimmed(), q.text(u"GZU009005").trimmed(), int(q.integer(u"SSSS003")),
                       int(q.integer(u"SSSS007"))});
    return out;
}

// What must hold for the allowance records of the unit after any number of
// saves, however they interleaved: one row per key, per person distinct
// numbers, a chain of predecessors within the person without forks or a
// record following itself, and the current flag on the latest record only.
QStringList chainViolations(db::Connection &c)
{
    QStringList out;
    const std::vector<Stored> rows = storedAllowances(c);
    std::map<QString, int> guids;
    std::map<QString, std::vector<const Stored *>> byPerson;
    for (const Stored &s : rows) {
        if (++guids[s.guid] == 2)
            out << QStringLiteral("GUID %1 twice").arg(s.guid);
        byPerson[s.person].push_back(&s);
    }
    for (const auto &[person, records] : byPerson) {
        std::map<int, int> sequences;
        std::map<QString, QString> followerOf;
        std::map<QString, const Stored *> own;
        const Stored *latest = nullptr;
        int flagged = 0;
        for (const Stored *s : records) {
            own[s->guid] = s;
            if (++sequences[s->sequence] == 2)
                out << QStringLiteral("%1: SSSS003 %2 twice").arg(person).arg(s->sequence);
            flagged += s->current == 1 ? 1 : 0;
            if (!latest || s->date > latest->date || (s->date == latest->date && s->sequence > latest->sequence))
                latest = s;
        }
        for (const Stored *s : records) {
            if (s->predecessor.isEmpty())
                continue;
            if (!own.count(s->predecessor))
                out << QStringLiteral("%1: %2 follows %3, no record of the person").arg(person, s->guid, s->predecessor);
            if (s->predecessor == s->guid)
                out << QStringLiteral("%1: %2 follows itself").arg(person, s->guid);
            const auto [it, first] = followerOf.emplace(s->predecessor, s->guid);
            if (!first)
                out << QStringLiteral("%1: %2 and %3 both follow %4").arg(person, it->second, s->guid, s->predecessor);
        }
        if (flagged != 1)
            out << QStringLiteral("%1: %2 records flagged current").arg(person).arg(flagged);
        else if (latest->current != 1)
            out << QStringLiteral("%1: the latest record %2 is not the current one").arg(person, latest->guid);
    }
    return out;
}

// A save_worker process and everything it wrote to its standard output.
class Worker
{
public:
    explicit Worker(const QStringList &arguments)
    {
        m_process.setProgram(QDir(fixture::binDir()).filePath(QStringLiteral("save_worker")));
        m_process.setArguments(arguments);
        m_process.start();
    }
    ~Worker()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(kWorkerBound);
        }
    }

    // Waits until the worker has written the line (or one starting with
    // it, when prefix), ended, or the bound passed.
    bool awaitLine(const QString &line, bool prefix = false)
    {
        QDeadlineTimer deadline(kWorkerBound);
        for (;;) {
            m_output += QString::fromUtf8(m_process.readAllStandardOutput());
            for (const QString &l : lines())
                if (prefix ? l.startsWith(line) : l == line)
                    return true;
            if (m_process.state() == QProcess::NotRunning || deadline.hasExpired())
                return false;
            m_process.waitForReadyRead(int(qMax<qint64>(1, deadline.remainingTime())));
        }
    }
    QString lineStartingWith(const QString &prefix) const
    {
        for (const QString &l : lines())
            if (l.startsWith(prefix))
                return l;
        return {};
    }
    QStringList lines() const { return m_output.split(QLatin1Char('\n'), Qt::SkipEmptyParts); }
    // Everything the worker said, for failure messages.
    QString transcript()
    {
        m_output += QString::fromUtf8(m_process.readAllStandardOutput());
        return m_output + QString::fromUtf8(m_process.readAllStandardError());
    }
    QProcess &process() { return m_process; }

private:
    QProcess m_process;
    QString m_output;
};

QStringList workerArguments(const QString &mode, const QString &connection, const QStringList &persons,
                            const QStringList &options = {})
{
    QStringList args{mode, QStringLiteral("--db"), connection};
    args += options;
    for (const QString &p : persons)
        args << p + QStringLiteral("|") + p + QStringLiteral("|办公室");
    return args;
}

} // namespace

class tst_SaveReliability : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data();
    void initTestCase();
    void init();
    void cleanup();

    void failingStatementLeavesEverything();
    void killedSaverLeavesNothing_data();
    void killedSaverLeavesNothing();
    void twoOperatorsAtOnce_data();
    void twoOperatorsAtOnce();
    void textsStoredAsTyped_data();
    void textsStoredAsTyped();

private:
    db::Connection &c() { return *m_c; }
    std::unique_ptr<TfrmBatchJobChanges> openWindow();
    // Loads the persons into the window's sheet and computes 岗位津贴 = 500
    // after any items given first, as the wizard's Finish would leave it.
    void fillSheet(TfrmBatchJobChanges &w, TNamedList persons, const QString &reason, const QString &basis,
                   const std::vector<std::pair<QString, QString>> &items = {});
    void click(TfrmBatchJobChanges &w);

    QTemporaryDir m_dir;
    int m_serial = 0;
    QString m_connectionString;
    int m_dbKind = 2;
    std::unique_ptr<db::Connection> m_c;
    QStringList m_messages;
    QStringList m_errors;
    std::optional<fixture::MessageCapture> m_capture;
};

void tst_SaveReliability::initTestCase_data()
{
    QTest::addColumn<QString>("engine");
    QTest::newRow("sqlite") << "sqlite";
    QTest::newRow("postgres") << "postgres";
}

void tst_SaveReliability::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY2(QFile::exists(QDir(fixture::binDir()).filePath(QStringLiteral("save_worker"))),
             "save_worker is not next to the test programs");
}

void tst_SaveReliability::init()
{
    QFETCH_GLOBAL(QString, engine);
    m_capture.emplace(m_messages, m_errors);
    if (engine == QLatin1StringView("sqlite")) {
        const QString file = m_dir.filePath(QStringLiteral("save%1.db").arg(++m_serial));
        fixture::createDatabaseFile(file);
        m_connectionString = fixture::fileConnectionString(file);
        m_dbKind = DbKindJet;
    } else {
        QVERIFY2(!fixture::pgConnInfo().isEmpty(), "the PostgreSQL test server is not running");
        m_connectionString = fixture::createPgDatabase(QStringLiteral("tst_savereliability"));
        m_dbKind = DbKindSqlServer;
    }
    m_c = std::make_unique<db::Connection>(m_connectionString);
    createSchema(c());
    fillDictionary(c());
}

void tst_SaveReliability::cleanup()
{
    db::Connection::setStatementHook({});
    m_capture.reset();
    m_c.reset();
}

std::unique_ptr<TfrmBatchJobChanges> tst_SaveReliability::openWindow()
{
    return sheetfixture::shownMainWindow(*m_c, m_dbKind);
}

void tst_SaveReliability::fillSheet(TfrmBatchJobChanges &w, TNamedList persons, const QString &reason,
                                    const QString &basis, const std::vector<std::pair<QString, QString>> &items)
{
    TGridCompileClass_Jt &g = *w.GridCompiler;
    g.StartDate = kStart;
    g.ReasonCode = reason;
    g.ChangeBasis = basis;
    g.ChosenItems.clear();
    g.AdjustValues.clear();
    for (const auto &[field, value] : items) {
        g.ChosenItems.append(field, field);
        g.AdjustValues.append(kGrade + QLatin1Char('.') + field, value);
    }
    g.ChosenItems.append(QStringLiteral("GZU009021"), QStringLiteral("岗位津贴"));
    g.AdjustValues.append(kGrade + QStringLiteral(".GZU009021"), QStringLiteral("500"));
    w.SelectedPersons = std::move(persons);
    w.SelectedCount = w.SelectedPersons.count();
    g.LoadPersons(w.SelectedPersons, g.StartDate);
    g.ComputeAdjustments(w.SelectedCount);
    w.SetLoadedState(true);
}

void tst_SaveReliability::click(TfrmBatchJobChanges &w)
{
    QTest::mouseClick(w.xImgSave, Qt::LeftButton, {}, QPoint(10, 10));
}

// ---------------------------------------------------------------------------

// A batch of three: P1 gets a new record, P2's record of the same start date
// and reason is updated, P3 gets a record between two, so that the later one
// is relinked to it. Every statement the save sends is made to fail in turn.
void tst_SaveReliability::failingStatementLeavesEverything()
{
    for (const char *id : {"P1", "P2", "P3"})
        insert(c(), person(QString::fromLatin1(id), QString::fromLatin1(id), QStringLiteral("办公室")));
    insert(c(), allowance(QStringLiteral("P2"), 1, QStringLiteral("2009-01-01"), kReasonManual)
                    .set(u"GZU009021", 100)
                    .set(u"GZU009014", 100));
    insert(c(), allowance(QStringLiteral("P2"), 2, kStart, kReasonStandard)
                    .set(u"SSSS008", "P21")
                    .set(u"GZU009021", 300)
                    .set(u"GZU009014", 300));
    insert(c(), allowance(QStringLiteral("P3"), 1, QStringLiteral("2010-01-01"), kReasonManual)
                    .set(u"GZU009021", 200)
                    .set(u"GZU009014", 200));
    insert(c(), allowance(QStringLiteral("P3"), 2, QStringLiteral("2011-01-01"), kReasonManual)
                    .set(u"SSSS008", "P31")
                    .set(u"GZU009021", 800)
                    .set(u"GZU009014", 800));
    updateCurrentFlags(c(), QStringLiteral("GZU009"), QStringLiteral("GZU009004"));

    auto w = openWindow();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    fillSheet(*w,
              sheetfixture::selection({{"P1", "张一", "办公室", kGrade}, {"P2", "张二", "办公室", kGrade},
                                       {"P3", "张三", "财务科", kGrade}}),
              kReasonStandard, QStringLiteral("人社部发〔2010〕12号"));

    // The statements of a clean save, in a transaction that is given up.
    QStringList clean;
    {
        db::Connection::setStatementHook([&](const QString &s) { clean << s; });
        db::Transaction transaction(c());
        c().lockForWriting(QStringLiteral("GZU009"));
        const bool saved = w->GridCompiler->SaveRecords(w->SelectedCount, QStringLiteral("GZU009"));
        db::Connection::setStatementHook({});
        transaction.rollback();
        QVERIFY(saved);
    }
    // The three paths ran: an insert, an update, the relinking of P3's later record.
    auto sent = [&](const QString &prefix, const QString &part) {
        return std::any_of(clean.begin(), clean.end(),
                           [&](const QString &s) { return s.startsWith(prefix) && s.contains(part); });
    };
    QVERIFY(sent(QStringLiteral("INSERT INTO GZU009 "), QString()));
    QVERIFY(sent(QStringLiteral("UPDATE GZU009 SET "), QString()));
    QVERIFY(sent(QStringLiteral(" Update GZU009 set SSSS008="), QStringLiteral("SSSS002='P3'")));
    QVERIFY(sent(QStringLiteral(" Update GZU009 Set SSSS007=0"), QString()));

    const QStringList sheet = sheetState(*w);
    QStringList dump = sheetfixture::dumpTables(c());
    QStringList problems;
    for (int k = 1; k <= clean.size(); ++k) {
        m_messages.clear();
        int seen = 0;
        QString failed;
        db::Connection::setStatementHook([&](const QString &s) {
            if (++seen == k) {
                failed = s;
                throw db::DbError(QStringLiteral("injected failure"));
            }
        });
        click(*w);
        db::Connection::setStatementHook({});

        const QString at = QStringLiteral("k=%1 (%2): ").arg(k).arg(failed.trimmed().left(90));
        if (failed != clean.at(k - 1))
            problems << at + QStringLiteral("the save sent another statement than the clean save: ")
                            + clean.at(k - 1).left(90);
        // The fixed message, and on its second line why: the engine's text.
        if (m_messages.size() != 1 || !m_messages.front().startsWith(kFailed + QLatin1Char('\n'))
            || !m_messages.front().endsWith(QStringLiteral("injected failure")))
            problems << at + QStringLiteral("messages ") + m_messages.join(QLatin1Char('/'));
        if (!m_errors.isEmpty())
            problems << at + QStringLiteral("error box ") + m_errors.join(QLatin1Char('/'));
        if (!w->isLoaded())
            problems << at + QStringLiteral("the window left its loaded state");
        if (sheetState(*w) != sheet)
            problems << at + QStringLiteral("the sheet changed");
        const QStringList after = sheetfixture::dumpTables(c());
        if (after != dump) {
            problems << at + QStringLiteral("the database changed:\n") + dumpDifference(dump, after);
            dump = after;
        }
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
    QVERIFY(!fixture::saveScreenshot(w.get(), QStringLiteral("batch_save_failed_sheet_kept")).isEmpty());

    // Without a failure the same sheet saves and empties.
    m_messages.clear();
    click(*w);
    QCOMPARE(m_messages, QStringList{kSaved});
    QVERIFY(!w->isLoaded());
    QVERIFY(m_errors.isEmpty());

    struct Expected
    {
        const char *guid;
        const char *predecessor;
        int current;
        int version;
        double post, raise;
    };
    const Expected expected[] = {
        // P22 is measured against the record it follows (100), not itself.
        {"P11", "", 1, 0, 500, 0},     {"P21", "", 0, 0, 100, 0},      {"P22", "P21", 1, 1, 500, 400},
        {"P31", "", 0, 0, 200, 0},     {"P33", "P31", 0, 0, 500, 300}, {"P32", "P33", 1, 1, 800, 300},
    };
    db::Query all(c(), QStringLiteral("select count(*) as N from GZU009"));
    QCOMPARE(all.integer(u"N"), qint64(std::size(expected)));
    QStringList wrong;
    for (const Expected &e : expected) {
        const QString guid = QString::fromLatin1(e.guid);
        db::Query q(c(), QStringLiteral("select * from GZU009 where GUID=") + db::quoted(guid));
        if (q.isEmpty()) {
            wrong << guid + QStringLiteral(" missing");
            continue;
        }
        const QString seen = QStringLiteral("%1: follows '%2', current %3, version %4, 岗位津贴 %5, 增资额 %6")
                                 .arg(guid, q.text(u"SSSS008").trimmed())
                                 .arg(q.integer(u"SSSS007"))
                                 .arg(q.integer(u"SSSS004"))
                                 .arg(q.number(u"GZU009021"))
                                 .arg(q.number(u"GZU009013"));
        const QString want = QStringLiteral("%1: follows '%2', current %3, version %4, 岗位津贴 %5, 增资额 %6")
                                 .arg(guid, QString::fromLatin1(e.predecessor))
                                 .arg(e.current)
                                 .arg(e.version)
                                 .arg(e.post)
                                 .arg(e.raise);
        if (seen != want)
            wrong << QStringLiteral("stored %1, expected %2").arg(seen, want);
    }
    wrong += chainViolations(c());
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(QLatin1Char('\n'))));
}

// ---------------------------------------------------------------------------

void tst_SaveReliability::killedSaverLeavesNothing_data()
{
    QTest::addColumn<int>("stopAt");
    // Six new records of five writes each, their reads in blocks of one,
    // two and three persons (five reads a block), then the flags: 47
    // statements, and on a server the read of its time before them. Early
    // stops in the first person's writes, late in the fifth person's.
    QTest::newRow("early") << 10;
    QTest::newRow("late") << 40;
}

void tst_SaveReliability::killedSaverLeavesNothing()
{
    QFETCH(int, stopAt);
    QStringList persons;
    for (int i = 1; i <= 6; ++i) {
        const QString id = QStringLiteral("K%1").arg(i);
        persons << id;
        insert(c(), person(id, id, QStringLiteral("办公室")));
        // K2, K3, K4, K6 have a record before the start; K3 and K6 also a later one.
        if (i % 2 == 0 || i % 3 == 0)
            insert(c(), allowance(id, 1, QStringLiteral("2010-01-01"), kReasonManual).set(u"GZU009021", 100));
        if (i % 3 == 0)
            insert(c(), allowance(id, 2, QStringLiteral("2011-01-01"), kReasonManual).set(u"SSSS008", id + "1"));
    }
    updateCurrentFlags(c(), QStringLiteral("GZU009"), QStringLiteral("GZU009004"));
    const QStringList before = sheetfixture::dumpTables(c());
    m_c.reset();

    {
        Worker hung(workerArguments(QStringLiteral("hang"), m_connectionString, persons,
                                    {QStringLiteral("--hang-after"), QString::number(stopAt)}));
        QVERIFY2(hung.awaitLine(QStringLiteral("READY")), qPrintable(hung.transcript()));
        // Something was written in the transaction before the kill.
        QVERIFY2(hung.lineStartingWith(QStringLiteral("WRITES ")).section(QLatin1Char(' '), 1).toInt() > 0,
                 qPrintable(hung.transcript()));
        hung.process().kill();
        QVERIFY(hung.process().waitForFinished(kWorkerBound));
        QCOMPARE(hung.process().exitStatus(), QProcess::CrashExit);
    }

    m_c = std::make_unique<db::Connection>(m_connectionString);
    const QStringList after = sheetfixture::dumpTables(c());
    QVERIFY2(after == before, qPrintable(dumpDifference(before, after)));

    // Nothing of the dead saver holds the table: the next save goes through.
    Worker next(workerArguments(QStringLiteral("save"), m_connectionString, persons));
    QVERIFY2(next.awaitLine(QStringLiteral("OK")), qPrintable(next.transcript()));
    QVERIFY(next.process().waitForFinished(kWorkerBound));
    QVERIFY(sheetfixture::dumpTables(c()) != before);
    QVERIFY2(chainViolations(c()).isEmpty(), qPrintable(chainViolations(c()).join(QLatin1Char('\n'))));
}

// ---------------------------------------------------------------------------

void tst_SaveReliability::twoOperatorsAtOnce_data()
{
    QTest::addColumn<QString>("reasonA");
    QTest::addColumn<QString>("reasonB");
    QTest::newRow("same reason") << kReasonStandard << kReasonStandard;
    QTest::newRow("different reasons") << kReasonStandard << kReasonLocalReform;
}

// Two operators save overlapping batches (C2, C5, C7 and C9 are in both):
// in odd rounds both load the same state and then save at the same moment,
// in even rounds they run freely, so that one may load what the other
// committed.
void tst_SaveReliability::twoOperatorsAtOnce()
{
    QFETCH(QString, reasonA);
    QFETCH(QString, reasonB);
    const QStringList personsA{"C1", "C2", "C3", "C5", "C7", "C9"};
    const QStringList personsB{"C9", "C2", "C4", "C5", "C6", "C7", "C8"};
    for (int i = 1; i <= 9; ++i)
        insert(c(), person(QStringLiteral("C%1").arg(i), QStringLiteral("C%1").arg(i), QStringLiteral("办公室")));
    // C1, C2 have no record; C3, C4 one before the start; C5, C6 also a later
    // one following it; C7, C8 a record of the start date for 工资调标; C9 that
    // and a later one following it.
    auto seed = [&] {
        for (int i = 3; i <= 9; ++i) {
            const QString id = QStringLiteral("C%1").arg(i);
            insert(c(), allowance(id, 1, QStringLiteral("2010-01-01"), kReasonManual)
                            .set(u"GZU009021", 100)
                            .set(u"GZU009014", 100));
            if (i >= 7)
                insert(c(), allowance(id, 2, kStart, kReasonStandard)
                                .set(u"SSSS008", id + "1")
                                .set(u"GZU009021", 300)
                                .set(u"GZU009014", 300));
            if (i == 5 || i == 6 || i == 9)
                insert(c(), allowance(id, 3, QStringLiteral("2011-01-01"), kReasonManual)
                                .set(u"SSSS008", id + (i == 9 ? "2" : "1"))
                                .set(u"GZU009021", 900)
                                .set(u"GZU009014", 900));
        }
        updateCurrentFlags(c(), QStringLiteral("GZU009"), QStringLiteral("GZU009004"));
    };

    QStringList problems;
    for (int round = 1; round <= 4; ++round) {
        const bool together = round % 2 == 1;
        const QStringList wait = together ? QStringList{QStringLiteral("--wait")} : QStringList();
        c().execute(QStringLiteral("delete from GZU009"));
        c().execute(QStringLiteral("delete from GZU009_"));
        seed();
        QVERIFY2(chainViolations(c()).isEmpty(), qPrintable(chainViolations(c()).join(QLatin1Char('\n'))));

        Worker a(workerArguments(QStringLiteral("save"), m_connectionString, personsA,
                                 wait + QStringList{QStringLiteral("--reason"), reasonA, QStringLiteral("--amount"),
                                                    QStringLiteral("500")}));
        Worker b(workerArguments(QStringLiteral("save"), m_connectionString, personsB,
                                 wait + QStringList{QStringLiteral("--reason"), reasonB, QStringLiteral("--amount"),
                                                    QStringLiteral("600")}));
        if (together) {
            QVERIFY2(a.awaitLine(QStringLiteral("LOADED")), qPrintable(a.transcript()));
            QVERIFY2(b.awaitLine(QStringLiteral("LOADED")), qPrintable(b.transcript()));
            for (Worker *w : {&a, &b}) {
                w->process().write("GO\n");
                w->process().closeWriteChannel();
            }
        }
        std::map<const Worker *, bool> ok;
        for (Worker *w : {&a, &b}) {
            QVERIFY2(w->awaitLine(QStringLiteral("OK")) || w->awaitLine(QStringLiteral("FAILED"), true),
                     qPrintable(w->transcript()));
            QVERIFY(w->process().waitForFinished(kWorkerBound));
            QCOMPARE(w->process().exitStatus(), QProcess::NormalExit);
            QCOMPARE(w->process().exitCode(), 0);
            ok[w] = w->lines().contains(QStringLiteral("OK"));
            if (!ok[w])
                qInfo("round %d: a worker ended with %s", round,
                      qPrintable(w->lineStartingWith(QStringLiteral("FAILED"))));
        }

        const QString r = QStringLiteral("round %1: ").arg(round);
        for (const QString &v : chainViolations(c()))
            problems << r + v;
        // Each committed batch left exactly one record of its start date and
        // reason per person, whoever saved first.
        const std::vector<Stored> rows = storedAllowances(c());
        struct Batch
        {
            const QStringList &persons;
            const QString &reason;
            bool committed;
        };
        for (const Batch &batch : {Batch{personsA, reasonA, ok[&a]}, Batch{personsB, reasonB, ok[&b]}}) {
            if (!batch.committed)
                continue;
            for (const QString &p : batch.persons) {
                const auto n = std::count_if(rows.begin(), rows.end(), [&](const Stored &s) {
                    return s.person == p && s.date == kStart && s.reason == batch.reason;
                });
                if (n != 1)
                    problems << r + QStringLiteral("%1 has %2 records of %3").arg(p).arg(n).arg(batch.reason);
            }
        }
    }
    QVERIFY2(problems.isEmpty(), qPrintable(problems.join(QLatin1Char('\n'))));
}

// ---------------------------------------------------------------------------

void tst_SaveReliability::textsStoredAsTyped_data()
{
    QTest::addColumn<QString>("personId");
    QTest::addColumn<QString>("department");
    QTest::addColumn<QString>("basis");
    QTest::addColumn<QString>("note");
    QTest::newRow("quotes") << "P'9" << "财务'科" << "人社部发〔2010〕12号 'a' 50% C:\\x"
                            << "it's ''doubled'' and 'single'";
    QTest::newRow("percent and backslash") << "P\\8%_" << "办公室\\二%" << "100% C:\\dir\\n \\' %s %%"
                                           << "C:\\x\\'y 50%_ \\\\";
    QTest::newRow("chinese") << "人员'七" << "〔人事〕'科'" << "人社部发〔2010〕12号"
                             << "说明：‘单’“双”『括』，。";
}

// The person's earlier record is followed by a later one, so the new record
// goes between them and every statement of the save carries the person.
void tst_SaveReliability::textsStoredAsTyped()
{
    QFETCH(QString, personId);
    QFETCH(QString, department);
    QFETCH(QString, basis);
    QFETCH(QString, note);
    insert(c(), person(personId, QStringLiteral("王'五"), department));
    insert(c(), allowance(personId, 1, QStringLiteral("2010-01-01"), kReasonManual).set(u"GZU009021", 100));
    insert(c(), allowance(personId, 2, QStringLiteral("2011-01-01"), kReasonManual)
                    .set(u"SSSS008", personId + QLatin1Char('1'))
                    .set(u"GZU009014", 900));
    updateCurrentFlags(c(), QStringLiteral("GZU009"), QStringLiteral("GZU009004"));

    auto w = openWindow();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    fillSheet(*w, sheetfixture::selection({{personId, QStringLiteral("王'五"), department, kGrade}}),
              kReasonLocalReform, basis, {{QStringLiteral("GZU009020"), note}});
    QVERIFY(w->advBatchJt->text(1, 1).startsWith(department));
    QStringList statements;
    db::Connection::setStatementHook([&](const QString &s) { statements << s; });
    click(*w);
    db::Connection::setStatementHook({});
    QCOMPARE(m_messages, QStringList{kSaved});
    QVERIFY(m_errors.isEmpty());
    // The person went into the text of the record look-up, both numbering
    // queries and the four relinking statements.
    const QString quotedId = db::quoted(personId);
    const auto carrying = std::count_if(statements.begin(), statements.end(),
                                        [&](const QString &s) { return s.contains(quotedId); });
    QVERIFY2(carrying >= 7, qPrintable(statements.join(QLatin1Char('\n'))));

    const QString guid = personId + QLatin1Char('3');
    db::Query q(c(), QStringLiteral("select * from GZU009 where SSSS002=") + quotedId
                         + QStringLiteral(" order by SSSS003"));
    QCOMPARE(q.rowCount(), 3);
    q.next();
    q.next();
    QCOMPARE(q.text(u"GUID"), guid);
    QCOMPARE(q.text(u"SSSS002"), personId);
    QCOMPARE(q.text(u"SSSS008"), personId + QLatin1Char('1'));
    QCOMPARE(q.text(u"GZU009006"), basis);
    QCOMPARE(q.text(u"GZU009020"), note);
    QCOMPARE(q.text(u"GZU009005"), kReasonLocalReform);
    QCOMPARE(q.number(u"GZU009021"), 500.0);
    db::Query later(c(), QStringLiteral("select * from GZU009 where GUID=") + db::quoted(personId + QLatin1Char('2')));
    QCOMPARE(later.text(u"SSSS008"), guid);
    QCOMPARE(later.number(u"GZU009013"), 400.0);
    QCOMPARE(later.integer(u"SSSS007"), 1);
    db::Query master(c(), QStringLiteral("select GGU002002 from GGU002 where SSSS002=") + quotedId);
    QCOMPARE(master.text(u"GGU002002"), department);
    QVERIFY2(chainViolations(c()).isEmpty(), qPrintable(chainViolations(c()).join(QLatin1Char('\n'))));
}

QTEST_MAIN(tst_SaveReliability)
#include "tst_savereliability.moc"
