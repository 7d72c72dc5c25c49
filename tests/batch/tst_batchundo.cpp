// The batch journal and the undo of a saved batch, on the database file and
// on PostgreSQL (the journal and a whole undo also through ODBC): a save leaves one entry with a row per record written (an
// updated record's stored row kept with NULL and '' apart); an undo puts the
// allowance table back as it was before the save, the added records standing
// in the archive as a delete by hand leaves them; a later batch's records
// follow their original predecessors again; a person whose record was
// approved since or who has a later final-approved record is refused and left
// as he is; an undone entry cannot be undone again; and every statement of an
// undo made to fail in turn leaves the database as it was.

#include "batch/BatchJournal.h"
#include "batch/BatchRoad.h"
#include "batch/BatchUndo.h"
#include "batch/uGridOppClassPub_Jt.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/Quoting.h"
#include "engine/uAbnormityClassPub.h"
#include "grid/SheetGrid.h"
#include "host/PlugContext.h"
#include "tools/hostdb/HostDb.h"

#include "tests/batch/JournalFixture.h"
#include "tests/batch/SheetFixture.h"
#include "tests/fixture/TestFixture.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QJsonDocument>
#include <QProcess>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>

namespace {

using namespace hostdb;
using namespace sheetfixture;
using namespace journalfixture;

// The columns an undo does not put back: versions, change stamps, the
// operator and the time of the last write.
const QStringList kStampColumns = {QStringLiteral("SSSS004"), QStringLiteral("SSSS005"), QStringLiteral("SSSS013"),
                                   QStringLiteral("SSSS015"), QStringLiteral("SSSS016")};

// The test server's database through unixODBC (odbc-postgresql).
QString odbcString(const QString &database)
{
    QString host, port;
    for (const QString &pair : fixture::pgConnInfo().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (pair.startsWith(QLatin1StringView("host=")))
            host = pair.mid(5);
        else if (pair.startsWith(QLatin1StringView("port=")))
            port = pair.mid(5);
    }
    return QStringLiteral("Driver={PostgreSQL Unicode};Server=%1;Port=%2;Database=%3;Uid=postgres;")
        .arg(host, port, database);
}

// Rows of a table as text, the columns named left out, sorted.
QStringList dump(db::Connection &c, const QString &table, const QStringList &leftOut = kStampColumns)
{
    db::Query q(c, QStringLiteral("select * from ") + table);
    QStringList rows;
    for (q.first(); !q.eof(); q.next()) {
        QStringList cells;
        for (int i = 0; i < q.columnCount(); ++i)
            if (!leftOut.contains(q.columnName(i), Qt::CaseInsensitive))
                cells << q.columnName(i).toUpper() + QLatin1Char('=')
                             + (q.value(i).isNull() ? QStringLiteral("<null>") : q.text(i));
        rows << cells.join(QLatin1Char('|'));
    }
    rows.sort();
    return rows;
}

// Every host table but the allowance table and its archive.
QStringList otherTables(db::Connection &c)
{
    QStringList out;
    for (const QString &table : allTableNames())
        if (table.compare(QLatin1StringView("GZU009"), Qt::CaseInsensitive) != 0
            && table.compare(QLatin1StringView("GZU009_"), Qt::CaseInsensitive) != 0)
            out += dump(c, table, {});
    return out;
}


qint64 count(db::Connection &c, const QString &statement)
{
    db::Query q(c, statement);
    return q.value(0).toLongLong();
}

// Deletes a record by hand through the engine, as the host's own windows
// delete one.
void deleteByHand(db::Connection &c, const QString &guid)
{
    TAbnormityClass engine(c, DbKindJet, QStringLiteral("op1"), kUnitId);
    db::Query q(c, QStringLiteral("select * from GZU009 where GUID=") + db::quoted(guid));
    QStringList old;
    for (int i = 0; i < q.columnCount(); ++i)
        old << QStringLiteral("GZU009.") + q.columnName(i) + QLatin1Char('=') + q.text(i);
    QString prompt;
    const int code = engine.CheckChange(QStringLiteral("GZU009"), old, {}, {}, prompt);
    QVERIFY(engine.ApplyChange(QStringLiteral("GZU009"), old, {}, code));
}

} // namespace

class tst_BatchUndo : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void journalKeepsTheBatch_data();
    void journalKeepsTheBatch();
    void undoPutsTheTableBack_data();
    void undoPutsTheTableBack();
    void laterBatchFollowsTheOriginalPredecessor_data();
    void laterBatchFollowsTheOriginalPredecessor();
    void changedOrLaterFinalPersonIsRefused_data();
    void changedOrLaterFinalPersonIsRefused();
    void everyFailingStatementLeavesTheDatabase_data();
    void everyFailingStatementLeavesTheDatabase();
    void killedUndoLeavesNothing_data();
    void killedUndoLeavesNothing();

private:
    // The database file and the server, and the server through ODBC too.
    void engines(bool withOdbc = false);
    // A fresh database of fill() on the case's engine.
    db::Connection &open(const QString &name);
    // Everything the undo may touch: the host's tables and the journal.
    static QStringList everything(db::Connection &c);

    QTemporaryDir m_dir;
    std::unique_ptr<db::Connection> m_connection;
    QString m_connectionString;
    int m_serial = 0;
};

void tst_BatchUndo::engines(bool withOdbc)
{
    QTest::addColumn<bool>("server");
    QTest::addColumn<bool>("odbc");
    QTest::newRow("database file") << false << false;
    QTest::newRow("server") << true << false;
    if (withOdbc)
        QTest::newRow("server through ODBC") << true << true;
}

db::Connection &tst_BatchUndo::open(const QString &name)
{
    QFETCH(bool, server);
    QFETCH(bool, odbc);
    const QString unique = name + QString::number(++m_serial);
    if (server) {
        m_connectionString = fixture::createPgDatabase(unique.toLower());
        if (odbc)
            m_connectionString = odbcString(unique.toLower());
        m_connection = std::make_unique<db::Connection>(m_connectionString);
    } else {
        const QString file = m_dir.filePath(unique + QStringLiteral(".db"));
        fixture::createDatabaseFile(file);
        m_connectionString = fixture::fileConnectionString(file);
        m_connection = std::make_unique<db::Connection>(m_connectionString);
    }
    fill(*m_connection);
    return *m_connection;
}

void tst_BatchUndo::init() {}

void tst_BatchUndo::cleanup()
{
    db::Connection::setStatementHook({});
    m_connection.reset();
}

void tst_BatchUndo::journalKeepsTheBatch_data() { engines(true); }
void tst_BatchUndo::journalKeepsTheBatch()
{
    db::Connection &c = open(QStringLiteral("journal"));
    QVERIFY(!BatchJournal::TablesExist(c));
    QCOMPARE(count(c, QStringLiteral("select count(*) from GZU009 where GUID='P22' and GZU009007 is null")), 1);
    const SavedBatch b = saveBatch(c, firstBatch());
    QVERIFY2(b.outcome.saved, qPrintable(b.outcome.cause));
    QCOMPARE(b.outcome.journalId, 1);

    const std::vector<BatchJournal::Entry> entries = BatchJournal::List(c, kUnitId);
    QCOMPARE(entries.size(), size_t(1));
    const BatchJournal::Entry &e = entries.front();
    QCOMPARE(e.Id, 1);
    QCOMPARE(e.Unit, kUnitId);
    QCOMPARE(e.Operator, QStringLiteral("op1"));
    QCOMPARE(e.Reason, kReasonStandard);
    QCOMPARE(e.StartDate, kStart);
    QCOMPARE(e.Basis, QStringLiteral("依据'1'"));
    QCOMPARE(e.Items, (QStringList{QStringLiteral("GZU009021"), QStringLiteral("GZU009023")}));
    QCOMPARE(e.NewCount, 3);
    QCOMPARE(e.UpdatedCount, 1);
    // Before: 300 (P1's 2009 record) + 200 (P2's record) + 0 + 50; after:
    // 580 + 580 + 450 + 450.
    QCOMPARE(e.SumBefore.toDouble(), 550.0);
    QCOMPARE(e.SumAfter.toDouble(), 2060.0);
    QCOMPARE(e.EntryState, BatchJournal::State::Saved);
    QVERIFY(!e.Time.isEmpty());

    const std::vector<BatchJournal::Record> records = BatchJournal::Records(c, 1);
    QCOMPARE(records.size(), size_t(4));
    QStringList seen;
    for (const BatchJournal::Record &r : records) {
        seen << QStringLiteral("%1:%2:%3:%4").arg(r.PersonId, r.Guid).arg(r.IsNew).arg(r.Version);
        QCOMPARE(r.BeforeRow.isEmpty(), r.IsNew);
    }
    QCOMPARE(seen, (QStringList{QStringLiteral("P1:P13:1:0"), QStringLiteral("P2:P22:0:5"),
                                QStringLiteral("P3:P31:1:0"), QStringLiteral("P4:P42:1:0")}));
    // The updated record's row as it was: NULL, '' and numbers kept apart.
    const QJsonObject before = QJsonDocument::fromJson(records[1].BeforeRow.toUtf8()).object();
    QVERIFY(before.value(QStringLiteral("GZU009007")).isNull());
    QCOMPARE(before.value(QStringLiteral("GZU009019")).toString(QStringLiteral("x")), QString());
    QCOMPARE(before.value(QStringLiteral("GZU009024")).toString(), QStringLiteral("77.25"));
    QCOMPARE(before.value(QStringLiteral("GZU009020")).toString(), QStringLiteral("旧说明"));
    QCOMPARE(before.value(QStringLiteral("SSSS004")).toString(), QStringLiteral("4"));
    QCOMPARE(before.size(), int(record(c, QStringLiteral("P22")).size()));

    // A preview writes no entry; the next save takes the next id.
    const SavedBatch preview =
        saveBatch(c, selection({{"P3", "王五", "财务科", kGradeB}}), QStringLiteral("2012-01-01"), false);
    QVERIFY2(preview.outcome.saved, qPrintable(preview.outcome.cause));
    QCOMPARE(preview.outcome.journalId, 0);
    QCOMPARE(BatchJournal::List(c, kUnitId).size(), size_t(1));
    const SavedBatch second = saveBatch(c, selection({{"P3", "王五", "财务科", kGradeB}}), QStringLiteral("2012-01-01"));
    QVERIFY2(second.outcome.saved, qPrintable(second.outcome.cause));
    QCOMPARE(second.outcome.journalId, 2);
    QCOMPARE(BatchJournal::List(c, kUnitId).front().Id, 2); // newest first
    QVERIFY(BatchJournal::List(c, QStringLiteral("520100000000000")).empty());
}

void tst_BatchUndo::undoPutsTheTableBack_data() { engines(true); }
void tst_BatchUndo::undoPutsTheTableBack()
{
    db::Connection &c = open(QStringLiteral("undo"));
    const QStringList allowancesBefore = dump(c, QStringLiteral("GZU009"));
    const QStringList othersBefore = otherTables(c);
    const SavedBatch b = saveBatch(c, firstBatch());
    QVERIFY2(b.outcome.saved, qPrintable(b.outcome.cause));
    // The save relinked P1's 2011 record to the new one.
    QCOMPARE(record(c, QStringLiteral("P12")).value("SSSS008"), QStringLiteral("P13"));
    const QStringList added = dump(c, QStringLiteral("GZU009"), {});

    BatchUndo undo(c, DbKindJet, QStringLiteral("op2"));
    const BatchUndo::Plan plan = undo.Check(b.outcome.journalId);
    QCOMPARE(plan.undoable(), 4);
    for (const BatchUndo::Person &p : plan.Persons)
        QCOMPARE(p.Text, QStringLiteral("可撤销"));

    // A preview leaves everything as it is.
    const BatchUndo::Outcome preview = undo.Run(b.outcome.journalId, false);
    QVERIFY2(preview.Done, qPrintable(preview.Cause));
    QCOMPARE(dump(c, QStringLiteral("GZU009"), {}), added);
    QCOMPARE(BatchJournal::Find(c, b.outcome.journalId)->EntryState, BatchJournal::State::Saved);

    const BatchUndo::Outcome done = undo.Run(b.outcome.journalId);
    QVERIFY2(done.Done, qPrintable(done.Cause));
    QCOMPARE(done.Undone, 4);
    QCOMPARE(dump(c, QStringLiteral("GZU009")), allowancesBefore);
    QCOMPARE(otherTables(c), othersBefore);
    QCOMPARE(count(c, QStringLiteral("select count(*) from GZU009 where GUID='P22' and GZU009007 is null")), 1);
    QCOMPARE(count(c, QStringLiteral("select count(*) from GZU009 where GUID='P22' and GZU009019=''")), 1);
    // The restored record's version goes on counting; the undo's operator.
    const auto p22 = record(c, QStringLiteral("P22"));
    QCOMPARE(p22.value("SSSS004").toInt(), 6);
    QCOMPARE(p22.value("SSSS015"), QStringLiteral("op2"));

    // The added records stand in the archive as a delete by hand leaves
    // them: the same save on a second database, then each deleted.
    {
        std::unique_ptr<db::Connection> keep = std::move(m_connection);
        db::Connection &r = open(QStringLiteral("byhand"));
        const SavedBatch again = saveBatch(r, firstBatch());
        QVERIFY2(again.outcome.saved, qPrintable(again.outcome.cause));
        for (const char *guid : {"P13", "P31", "P42"})
            deleteByHand(r, QString::fromLatin1(guid));
        const QStringList archiveByHand = dump(r, QStringLiteral("GZU009_"));
        QCOMPARE(archiveByHand.size(), 3);
        QCOMPARE(dump(*keep, QStringLiteral("GZU009_")), archiveByHand);
        m_connection = std::move(keep);
    }

    const BatchJournal::Entry entry = *BatchJournal::Find(c, b.outcome.journalId);
    QCOMPARE(entry.EntryState, BatchJournal::State::Undone);
    QCOMPARE(entry.UndoOperator, QStringLiteral("op2"));
    QVERIFY(!entry.UndoTime.isEmpty());
    QVERIFY(entry.UndoRefused.isEmpty());
    for (const BatchJournal::Record &r : BatchJournal::Records(c, b.outcome.journalId))
        QVERIFY(r.Undone);

    // Undone once: refused, before anything is written.
    const QStringList undone = dump(c, QStringLiteral("GZU009"), {});
    try {
        undo.Run(b.outcome.journalId);
        QFAIL("an undone entry was undone again");
    } catch (const BatchUndo::Refused &e) {
        QVERIFY2(e.text().contains(QStringLiteral("已于")) && e.text().contains(QStringLiteral("撤销")),
                 qPrintable(e.text()));
    }
    QVERIFY_THROWS_EXCEPTION(BatchUndo::Refused, undo.Check(99));
    QCOMPARE(dump(c, QStringLiteral("GZU009"), {}), undone);
}

void tst_BatchUndo::laterBatchFollowsTheOriginalPredecessor_data() { engines(); }
void tst_BatchUndo::laterBatchFollowsTheOriginalPredecessor()
{
    db::Connection &c = open(QStringLiteral("later"));
    const SavedBatch first = saveBatch(c, firstBatch());
    QVERIFY2(first.outcome.saved, qPrintable(first.outcome.cause));
    // A second batch for P1 and P3 after the first one's start date: P1's
    // new record follows the first batch's P13 and takes P12 after it; P3's
    // follows P31.
    const SavedBatch second = saveBatch(
        c, selection({{"P1", "张三", "办公室", kGradeB}, {"P3", "王五", "财务科", kGradeA}}), QStringLiteral("2010-12-01"));
    QVERIFY2(second.outcome.saved, qPrintable(second.outcome.cause));
    QCOMPARE(record(c, QStringLiteral("P14")).value("SSSS008"), QStringLiteral("P13"));
    QCOMPARE(record(c, QStringLiteral("P12")).value("SSSS008"), QStringLiteral("P14"));
    QCOMPARE(record(c, QStringLiteral("P32")).value("SSSS008"), QStringLiteral("P31"));

    BatchUndo undo(c, DbKindJet, QStringLiteral("op2"));
    const BatchUndo::Outcome done = undo.Run(first.outcome.journalId);
    QVERIFY2(done.Done, qPrintable(done.Cause));
    QCOMPARE(done.Undone, 4);

    // P1: the second batch's record follows P11 again, its increase taken
    // against P11's 300; P12 still follows it.
    const auto p14 = record(c, QStringLiteral("P14"));
    QCOMPARE(p14.value("SSSS008"), QStringLiteral("P11"));
    QCOMPARE(p14.value("GZU009014").toDouble(), 450.0);
    QCOMPARE(p14.value("GZU009013").toDouble(), 150.0);
    QCOMPARE(record(c, QStringLiteral("P12")).value("SSSS008"), QStringLiteral("P14"));
    QVERIFY(record(c, QStringLiteral("P13")).isEmpty());
    // P3: no predecessor left; the increase against nothing is the total.
    const auto p32 = record(c, QStringLiteral("P32"));
    QCOMPARE(p32.value("SSSS008"), QString());
    QCOMPARE(p32.value("GZU009013").toDouble(), 580.0);
    // One current record per person: P1's 2011 record, P3's second.
    QCOMPARE(count(c, QStringLiteral("select count(*) from GZU009 where SSSS007=1 and GUID in ('P12','P32','P22','P41')")),
             4);
    QCOMPARE(count(c, QStringLiteral("select count(*) from GZU009 where SSSS007=1")), 4);

    // The same as deleting the first batch's added records one by one by
    // hand (and putting P2's row back) on a second database.
    const QStringList undoneRows = dump(c, QStringLiteral("GZU009"), kStampColumns + QStringList{QStringLiteral("SSSS007")});
    std::unique_ptr<db::Connection> keep = std::move(m_connection);
    db::Connection &r = open(QStringLiteral("laterbyhand"));
    QVERIFY(saveBatch(r, firstBatch()).outcome.saved);
    QVERIFY(saveBatch(r, selection({{"P1", "张三", "办公室", kGradeB}, {"P3", "王五", "财务科", kGradeA}}),
                      QStringLiteral("2010-12-01"))
                .outcome.saved);
    for (const char *guid : {"P13", "P31", "P42"})
        deleteByHand(r, QString::fromLatin1(guid));
    QStringList byHand = dump(r, QStringLiteral("GZU009"), kStampColumns + QStringList{QStringLiteral("SSSS007")});
    // P2's record: the undo put its row back, which no delete does.
    const auto notP22 = [](const QStringList &rows) {
        QStringList out;
        for (const QString &row : rows)
            if (!row.contains(QRegularExpression(QStringLiteral("(^|\\|)GUID=P22(\\||$)"))))
                out << row;
        return out;
    };
    QCOMPARE(notP22(undoneRows), notP22(byHand));
    m_connection = std::move(keep);
}

void tst_BatchUndo::changedOrLaterFinalPersonIsRefused_data() { engines(); }
void tst_BatchUndo::changedOrLaterFinalPersonIsRefused()
{
    db::Connection &c = open(QStringLiteral("refused"));
    const SavedBatch b = saveBatch(c, firstBatch());
    QVERIFY2(b.outcome.saved, qPrintable(b.outcome.cause));
    // P4's new record final-approved since; P3 with a final-approved record
    // after the batch's; P1's record gone (deleted by hand).
    c.execute(QStringLiteral("update GZU009 set SSSS009=") + db::quoted(kStateFinal) + QStringLiteral(" where GUID='P42'"));
    insert(c, allowance(QStringLiteral("P3"), 5, QStringLiteral("2012-01-01"), kReasonManual, kStateFinal)
                  .set(u"SSSS008", "P31"));
    deleteByHand(c, QStringLiteral("P13"));
    QVERIFY(TGridCompileClass_Jt::UpdateCurrentFlags(c, kUnitId));
    const QStringList p3p4 = dump(c, QStringLiteral("GZU009"), {}).filter(QRegularExpression(QStringLiteral("SSSS002=P[34]\\|")));

    BatchUndo undo(c, DbKindJet, QStringLiteral("op2"));
    const BatchUndo::Plan plan = undo.Check(b.outcome.journalId);
    QHash<QString, BatchUndo::Verdict> verdicts;
    for (const BatchUndo::Person &p : plan.Persons)
        verdicts.insert(p.PersonId, p.PersonVerdict);
    QCOMPARE(verdicts.value("P1"), BatchUndo::Verdict::Gone);
    QCOMPARE(verdicts.value("P2"), BatchUndo::Verdict::Undoable);
    QCOMPARE(verdicts.value("P3"), BatchUndo::Verdict::LaterFinal);
    QCOMPARE(verdicts.value("P4"), BatchUndo::Verdict::Changed);

    const BatchUndo::Outcome done = undo.Run(b.outcome.journalId);
    QVERIFY2(done.Done, qPrintable(done.Cause));
    QCOMPARE(done.Undone, 1);
    QCOMPARE(dump(c, QStringLiteral("GZU009"), {}).filter(QRegularExpression(QStringLiteral("SSSS002=P[34]\\|"))), p3p4);
    QCOMPARE(record(c, QStringLiteral("P22")).value("GZU009021").toDouble(), 200.0);

    BatchJournal::Entry entry = *BatchJournal::Find(c, b.outcome.journalId);
    QCOMPARE(entry.EntryState, BatchJournal::State::PartlyUndone);
    const QStringList refused = entry.UndoRefused.split(QLatin1Char('\n'));
    QCOMPARE(refused.size(), 3);
    QVERIFY2(refused.filter(QStringLiteral("（P1）")).join(QString()).contains(QStringLiteral("已不存在")),
             qPrintable(entry.UndoRefused));
    QVERIFY2(refused.filter(QStringLiteral("（P3）")).join(QString()).contains(QStringLiteral("终审")),
             qPrintable(entry.UndoRefused));
    QVERIFY2(refused.filter(QStringLiteral("（P4）")).join(QString()).contains(QStringLiteral("审核状态")),
             qPrintable(entry.UndoRefused));

    // Partly undone: a second undo takes only the records left, and
    // refuses the same persons again.
    const BatchUndo::Plan again = undo.Check(b.outcome.journalId);
    QCOMPARE(again.Persons.size(), size_t(3));
    QCOMPARE(again.undoable(), 0);
    // Once P3's later record is gone, P3 can be undone.
    c.execute(QStringLiteral("delete from GZU009 where GUID='P35'"));
    const BatchUndo::Outcome rest = undo.Run(b.outcome.journalId);
    QVERIFY2(rest.Done, qPrintable(rest.Cause));
    QCOMPARE(rest.Undone, 1);
    QVERIFY(record(c, QStringLiteral("P31")).isEmpty());
    entry = *BatchJournal::Find(c, b.outcome.journalId);
    QCOMPARE(entry.EntryState, BatchJournal::State::PartlyUndone);
    QCOMPARE(entry.UndoRefused.split(QLatin1Char('\n')).size(), 2);
}

void tst_BatchUndo::everyFailingStatementLeavesTheDatabase_data() { engines(); }
void tst_BatchUndo::everyFailingStatementLeavesTheDatabase()
{
    db::Connection &c = open(QStringLiteral("failing"));
    const SavedBatch b = saveBatch(c, firstBatch());
    QVERIFY2(b.outcome.saved, qPrintable(b.outcome.cause));
    const QStringList before = everything(c);

    // The statements of one undo, counted on a preview.
    int statements = 0;
    db::Connection::setStatementHook([&](const QString &) { ++statements; });
    BatchUndo undo(c, DbKindJet, QStringLiteral("op2"));
    QVERIFY(undo.Run(b.outcome.journalId, false).Done);
    QVERIFY(statements > 20);

    for (int failing = 1; failing <= statements; ++failing) {
        int seen = 0;
        QString failed;
        db::Connection::setStatementHook([&](const QString &statement) {
            if (++seen == failing) {
                failed = statement;
                throw db::DbError(QStringLiteral("injected failure"));
            }
        });
        bool done = false;
        QString cause;
        try {
            const BatchUndo::Outcome outcome = undo.Run(b.outcome.journalId);
            done = outcome.Done;
            cause = outcome.Cause;
        } catch (const db::DbError &e) {
            cause = e.text(); // the entry could not even be read
        }
        db::Connection::setStatementHook({});
        QVERIFY2(!done, qPrintable(QStringLiteral("statement %1 (%2) failed unnoticed").arg(failing).arg(failed)));
        QVERIFY2(cause.contains(QStringLiteral("injected failure")), qPrintable(cause));
        QVERIFY2(everything(c) == before, qPrintable(QStringLiteral("statement %1: %2").arg(failing).arg(failed)));
    }
    // And with nothing failing it goes through.
    const BatchUndo::Outcome done = undo.Run(b.outcome.journalId);
    QVERIFY2(done.Done, qPrintable(done.Cause));
}

QStringList tst_BatchUndo::everything(db::Connection &c)
{
    return dump(c, QStringLiteral("GZU009"), {}) + dump(c, QStringLiteral("GZU009_"), {}) + otherTables(c)
           + dump(c, BatchJournal::EntryTable(), {}) + dump(c, BatchJournal::RecordTable(), {});
}

void tst_BatchUndo::killedUndoLeavesNothing_data()
{
    QTest::addColumn<bool>("server");
    QTest::addColumn<bool>("odbc");
    QTest::addColumn<bool>("late");
    // An early stop in the first person's delete; a late one in the
    // journal's update, after every record and the flags.
    QTest::newRow("database file, early") << false << false << false;
    QTest::newRow("database file, late") << false << false << true;
    QTest::newRow("server, early") << true << false << false;
    QTest::newRow("server, late") << true << false << true;
}

void tst_BatchUndo::killedUndoLeavesNothing()
{
    QFETCH(bool, late);
    db::Connection &c = open(QStringLiteral("killed"));
    const SavedBatch b = saveBatch(c, firstBatch());
    QVERIFY2(b.outcome.saved, qPrintable(b.outcome.cause));
    const QStringList before = everything(c);
    // The statements of the undo, counted on a preview as the worker sends
    // them (the server's time read from it), and the first write.
    QFETCH(bool, server);
    int statements = 0;
    int firstWrite = 0;
    db::Connection::setStatementHook([&](const QString &statement) {
        ++statements;
        const QString verb = statement.trimmed().section(QLatin1Char(' '), 0, 0).toLower();
        if (!firstWrite && (verb == u"insert" || verb == u"update" || verb == u"delete"))
            firstWrite = statements;
    });
    QVERIFY(BatchUndo(c, server ? DbKindSqlServer : DbKindJet, QStringLiteral("op2")).Run(b.outcome.journalId, false).Done);
    db::Connection::setStatementHook({});
    QVERIFY(firstWrite > 0 && statements > firstWrite + 10);
    const int stopAt = late ? statements - 1 : firstWrite + 2;
    m_connection.reset();
    {
        QProcess worker;
        worker.start(QDir(fixture::binDir()).filePath(QStringLiteral("save_worker")),
                     {QStringLiteral("undo-hang"), QStringLiteral("--db"), m_connectionString, QStringLiteral("--batch"),
                      QString::number(b.outcome.journalId), QStringLiteral("--hang-after"), QString::number(stopAt)});
        QString said;
        QDeadlineTimer deadline(120000);
        while (!said.contains(QLatin1StringView("READY")) && worker.state() != QProcess::NotRunning
               && !deadline.hasExpired()) {
            worker.waitForReadyRead(1000);
            said += QString::fromUtf8(worker.readAllStandardOutput());
        }
        QVERIFY2(said.contains(QLatin1StringView("READY")), qPrintable(said));
        QVERIFY2(said.section(QLatin1StringView("WRITES "), 1).section(QLatin1Char('\n'), 0, 0).toInt() > 0,
                 qPrintable(said));
        worker.kill();
        QVERIFY(worker.waitForFinished(120000));
    }
    m_connection = std::make_unique<db::Connection>(m_connectionString);
    QCOMPARE(everything(*m_connection), before);
    // Nothing of the dead undo holds the table: the next one goes through.
    BatchUndo undo(*m_connection, DbKindJet, QStringLiteral("op2"));
    const BatchUndo::Outcome done = undo.Run(b.outcome.journalId);
    QVERIFY2(done.Done, qPrintable(done.Cause));
    QCOMPARE(done.Undone, 4);
}

QTEST_MAIN(tst_BatchUndo)
#include "tst_batchundo.moc"
