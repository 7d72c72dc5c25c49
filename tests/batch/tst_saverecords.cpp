// Saving the after rows of a small sheet, on the database file and on the
// PostgreSQL server: new records and updates with their keys, versions and
// fixed values, what is and is not written from the sheet, the follower of a
// new record relinked, the unit's current flags, and a record key that
// another person's record holds already. Besides, a batch on randomly made
// demo units leaves the same database whether every statement travels on its
// own or reads are sent ahead.

#include "batch/RecordReads.h"
#include "batch/uGridOppClassPub_Jt.h"
#include "db/Connection.h"
#include "db/Query.h"
#include "db/Quoting.h"
#include "db/ReadsAhead.h"
#include "db/Transaction.h"
#include "host/FieldDefinitions.h"
#include "host/HostServices.h"
#include "host/PlugContext.h"
#include "tools/hostdb/HostDb.h"
#include "ui/uProgressFrm.h"
#include "wizard/tObj.h"
#include "wizard/uBatchSelectRyFrm.h"

#include "tests/batch/SheetFixture.h"
#include "tests/fixture/TestFixture.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

namespace {

using namespace hostdb;
using namespace sheetfixture;

const QString kBasis = QStringLiteral("人社部发〔2010〕12号 'a' 50% C:\\x");

// P1: a record of 2009 and a final one of 2011 that follows it; the new
// record goes between them. P2: a record of 2009 and one of the start date
// and reason following it, which the save updates. P3: nothing yet. "12" and "1": their next records
// would both be keyed "123".
void fill(db::Connection &c)
{
    createSchema(c);
    fillDictionary(c);
    insert(c, allowance(QStringLiteral("P1"), 1, QStringLiteral("2009-01-01"), kReasonManual)
                  .set(u"GZU009021", 300)
                  .set(u"GZU009014", 300));
    insert(c, allowance(QStringLiteral("P1"), 2, QStringLiteral("2011-01-01"), kReasonManual, kStateApproved)
                  .set(u"SSSS008", "P11")
                  .set(u"GZU009021", 700)
                  .set(u"GZU009014", 700)
                  .set(u"GZU009013", 400));
    insert(c, allowance(QStringLiteral("P2"), 1, QStringLiteral("2009-01-01"), kReasonManual));
    insert(c, allowance(QStringLiteral("P2"), 2, kStart, kReasonStandard)
                  .set(u"SSSS008", "P21")
                  .set(u"GZU009021", 200)
                  .set(u"GZU009014", 200)
                  .set(u"GZU009020", "旧说明")
                  .set(u"GZU009024", 77)
                  .set(u"GZU009016", "校验")
                  .set(u"SSSS004", 4)
                  .set(u"SSSS012", "2010-10-02"));
    insert(c, allowance(QStringLiteral("12"), 2, QStringLiteral("2009-01-01"), kReasonManual));
    insert(c, allowance(QStringLiteral("1"), 22, QStringLiteral("2009-01-01"), kReasonManual).set(u"GUID", "1-22"));
    // A person of another unit keeps its flag.
    insert(c, allowance(QStringLiteral("X1"), 1, QStringLiteral("2009-01-01"), kReasonManual)
                  .set(u"SSSS001", "520100000000000")
                  .set(u"SSSS007", 1));
}


double amount(const QHash<QString, QString> &r, const char *column)
{
    return r.value(QString::fromLatin1(column)).toDouble();
}

} // namespace

class tst_SaveRecords : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void newUpdatedAndRelinked_data();
    void newUpdatedAndRelinked();
    void keyTakenByAnotherPerson_data();
    void keyTakenByAnotherPerson();
    void keyTakenWithinOneBlock_data();
    void keyTakenWithinOneBlock();
    void recordReadsInBlocksAnswerAsAlone_data();
    void recordReadsInBlocksAnswerAsAlone();
    void nextSequenceCountsTheArchive_data();
    void nextSequenceCountsTheArchive();
    void storedValuesRoundTrip_data();
    void storedValuesRoundTrip();
    void yesNoKeepsItsTruth_data();
    void yesNoKeepsItsTruth();
    void increaseOfUpdatedRecord_data();
    void increaseOfUpdatedRecord();
    void failureNamesItsCause_data();
    void failureNamesItsCause();
    void bothRoadsLeaveTheSameDatabase_data();
    void bothRoadsLeaveTheSameDatabase();

private:
    db::Connection &connection();
    // Loads and computes the persons with the batch's values on `c`: 岗位津贴
    // and, unless postOnly, 交通补贴. Opens the transaction unless a case
    // opened it to add rows of its own.
    void prepare(db::Connection &c, const TNamedList &persons, bool postOnly = false);

    QTemporaryDir m_dir;
    std::unique_ptr<db::Connection> m_file;
    std::unique_ptr<db::Connection> m_server;
    std::unique_ptr<SheetGrid> m_grid;
    std::unique_ptr<TGridCompileClass_Jt> m_compiler;
    std::unique_ptr<db::Transaction> m_transaction;
};

void tst_SaveRecords::initTestCase()
{
    const QString file = m_dir.filePath(QStringLiteral("unit.db"));
    m_file = fixture::openDatabaseFile(file);
    fill(*m_file);
    m_server = std::make_unique<db::Connection>(fixture::createPgDatabase(QStringLiteral("saverecords")));
    fill(*m_server);
}

void tst_SaveRecords::init()
{
    m_grid = std::make_unique<SheetGrid>();
    layOut(*m_grid);
}

// Every case runs in a transaction that is rolled back, as a failed save is.
void tst_SaveRecords::cleanup()
{
    m_transaction.reset();
    m_compiler.reset();
    m_grid.reset();
}

db::Connection &tst_SaveRecords::connection()
{
    QFETCH(bool, server);
    return server ? *m_server : *m_file;
}

void tst_SaveRecords::prepare(db::Connection &c, const TNamedList &persons, bool postOnly)
{
    m_compiler = std::make_unique<TGridCompileClass_Jt>(c, kUnitId, QStringLiteral("op'1"), m_grid.get(), 0, 4,
                                                       QStringLiteral("变动前"), QStringLiteral("变动后"), DbKindJet);
    m_compiler->StartDate = kStart;
    m_compiler->ReasonCode = kReasonStandard;
    m_compiler->ChangeBasis = kBasis;
    m_compiler->ChosenItems.append(QStringLiteral("GZU009021"), QStringLiteral("岗位津贴"));
    if (!postOnly)
        m_compiler->ChosenItems.append(QStringLiteral("GZU009023"), QStringLiteral("交通补贴"));
    m_compiler->AdjustValues.append(kGradeA + QStringLiteral(".GZU009021"), QStringLiteral("500"));
    m_compiler->AdjustValues.append(kGradeA + QStringLiteral(".GZU009023"), QStringLiteral("80"));
    m_compiler->AdjustValues.append(kGradeB + QStringLiteral(".GZU009021"), QStringLiteral("450"));
    m_compiler->LoadPersons(persons, kStart);
    m_compiler->ComputeAdjustments(persons.count());
    if (!m_transaction)
        m_transaction = std::make_unique<db::Transaction>(c);
}

void tst_SaveRecords::newUpdatedAndRelinked_data()
{
    QTest::addColumn<bool>("server");
    QTest::newRow("database file") << false;
    QTest::newRow("server") << true;
}

void tst_SaveRecords::newUpdatedAndRelinked()
{
    db::Connection &c = connection();
    prepare(c, selection({{"P1", "张三", "办公室", kGradeA}, {"P2", "李四", "办公室", kGradeA},
                          {"P3", "王五", "财务科", kGradeB}}));
    // P2's after row: 说明 emptied, the never-written column changed.
    const int p2 = 5;
    QCOMPARE(m_compiler->RowInfo(p2)->PersonId, QStringLiteral("P2"));
    m_grid->setText(p2, NOTE, QString());
    m_grid->setText(p2, CHECKSUM, QStringLiteral("改"));

    QVERIFY(m_compiler->SaveRecords(3, QStringLiteral("GZU009")));

    // P3: a new record, first of the person.
    const auto p3 = record(c, QStringLiteral("P31"));
    QCOMPARE(p3.value("SSSS002"), QStringLiteral("P3"));
    QCOMPARE(p3.value("SSSS001"), kUnitId);
    QCOMPARE(p3.value("SSSS003").toInt(), 1);
    QCOMPARE(p3.value("SSSS004").toInt(), 0);
    QVERIFY(p3.value("SSSS008").isEmpty());
    QCOMPARE(amount(p3, "GZU009021"), 450.0);
    QCOMPARE(amount(p3, "GZU009023"), 0.0); // empty amount stored as 0
    QCOMPARE(amount(p3, "GZU009014"), 450.0);
    QVERIFY(p3.value("GZU009020").isEmpty());
    // The fixed values.
    QCOMPARE(p3.value("GZU009004"), kStart);
    QCOMPARE(p3.value("GZU009005"), kReasonStandard);
    QCOMPARE(p3.value("GZU009006"), kBasis);
    QCOMPARE(p3.value("SSSS005").toInt(), 0);
    QCOMPARE(p3.value("SSSS006").toInt(), -1);
    QCOMPARE(p3.value("SSSS009"), kStateNew);
    QCOMPARE(p3.value("SSSS013").toInt(), 0);
    QCOMPARE(p3.value("SSSS014").toInt(), 0);
    QCOMPARE(p3.value("SSSS015"), QStringLiteral("op'1"));
    QVERIFY(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d$"))
                .match(p3.value("SSSS016")).hasMatch());
    QCOMPARE(p3.value("SSSS020"), kSourceDefault);
    QCOMPARE(p3.value("SSSS022"), QStringLiteral("手工批量调整以下津补贴项：岗位津贴,交通补贴"));

    // P2: the record of the start date and reason updated in place. The
    // before row showed that very record; it keeps following its own
    // predecessor rather than itself.
    QCOMPARE(m_compiler->RowInfo(p2 - 1)->SourceGuid, QStringLiteral("P22"));
    const auto p2r = record(c, QStringLiteral("P22"));
    QCOMPARE(p2r.value("SSSS003").toInt(), 2);
    QCOMPARE(p2r.value("SSSS004").toInt(), 5);
    QCOMPARE(p2r.value("SSSS008"), QStringLiteral("P21"));
    QCOMPARE(amount(p2r, "GZU009021"), 500.0);
    QCOMPARE(amount(p2r, "GZU009014"), 580.0);
    QCOMPARE(p2r.value("GZU009020"), QStringLiteral("旧说明")); // empty text leaves it
    QCOMPARE(amount(p2r, "GZU009024"), 77.0);                    // hidden
    QCOMPARE(p2r.value("GZU009016"), QStringLiteral("校验"));    // never written
    QVERIFY(p2r.value("SSSS012").isEmpty());                     // fixed empty text
    db::Query p2count(c, QStringLiteral("select count(*) as N from GZU009 where SSSS002='P2'"));
    QCOMPARE(p2count.integer(u"N"), 2);

    // P1: a new record after the 2009 one; the 2011 record now follows it,
    // its increase taken against the new amount.
    const auto p1 = record(c, QStringLiteral("P13"));
    QCOMPARE(p1.value("SSSS003").toInt(), 3);
    QCOMPARE(p1.value("SSSS008"), QStringLiteral("P11"));
    QCOMPARE(amount(p1, "GZU009014"), 580.0);
    QCOMPARE(amount(p1, "GZU009013"), 280.0);
    const auto follower = record(c, QStringLiteral("P12"));
    QCOMPARE(follower.value("SSSS008"), QStringLiteral("P13"));
    QCOMPARE(amount(follower, "GZU009013"), 120.0);
    QCOMPARE(follower.value("SSSS004").toInt(), 1);

    // Exactly one current record per person of the unit; the other unit untouched.
    db::Query flags(c, QStringLiteral("select SSSS002, GUID from GZU009 where SSSS007=1 order by SSSS002"));
    QStringList current;
    for (flags.first(); !flags.eof(); flags.next())
        current << flags.text(u"SSSS002").trimmed() + QLatin1Char(':') + flags.text(u"GUID").trimmed();
    QCOMPARE(current, QStringList({"1:1-22", "12:122", "P1:P12", "P2:P22", "P3:P31", "X1:X11"}));
}

// Person "12" with next number 3 and person "1" with next number 23 both
// make the key "123": the second is refused and the save fails as a whole.
void tst_SaveRecords::keyTakenByAnotherPerson_data()
{
    newUpdatedAndRelinked_data();
}

void tst_SaveRecords::keyTakenByAnotherPerson()
{
    db::Connection &c = connection();
    const QStringList before = dumpTables(c);
    prepare(c, selection({{"12", "赵六", "办公室", kGradeA}, {"1", "钱七", "办公室", kGradeA}}));
    QVERIFY(!m_compiler->SaveRecords(2, QStringLiteral("GZU009")));
    db::Query keys(c, QStringLiteral("select count(*) as N from GZU009 where GUID='123'"));
    QCOMPARE(keys.integer(u"N"), 1);
    m_transaction->rollback();
    QCOMPARE(dumpTables(c), before);
    QVERIFY(!kit::frmProgress->isVisible());
}

// Two new records of one key ("12"+"3" and "1"+"23") among persons whose
// reads are sent ahead together: the later one fails as it fails when every
// statement travels on its own, naming the person who took the key first,
// whichever comes first; nothing stays.
void tst_SaveRecords::keyTakenWithinOneBlock_data()
{
    QTest::addColumn<bool>("server");
    QTest::addColumn<bool>("ahead");
    QTest::addColumn<bool>("twelveFirst");
    QTest::addColumn<QString>("cause");
    for (const bool server : {false, true}) {
        for (const bool ahead : {false, true}) {
            const char *road = !server ? (ahead ? "file, in blocks" : "file, one by one")
                                       : ahead ? "server, sent ahead" : "server, one by one";
            QTest::addRow("%s, 12 first", road)
                << server << ahead << true << "钱七（1）：新记录的编号 123 已被人员 12 的记录（GZU009）占用";
            QTest::addRow("%s, 1 first", road)
                << server << ahead << false << "赵六（12）：新记录的编号 123 已被人员 1 的记录（GZU009）占用";
        }
    }
}

void tst_SaveRecords::keyTakenWithinOneBlock()
{
    QFETCH(bool, ahead);
    QFETCH(bool, twelveFirst);
    QFETCH(QString, cause);
    db::Connection &c = connection();
    const QStringList before = dumpTables(c);
    c.setPipelining(ahead);
    const auto restore = qScopeGuard([&c] { c.setPipelining(true); });
    // Persons before the two, so that both fall into one block of reads
    // whatever the first blocks hold.
    const Person twelve{QStringLiteral("12"), QStringLiteral("赵六"), QStringLiteral("办公室"), kGradeA};
    const Person one{QStringLiteral("1"), QStringLiteral("钱七"), QStringLiteral("办公室"), kGradeA};
    const TNamedList persons = selection({{"F1", "孙一", "办公室", kGradeA}, {"F2", "孙二", "办公室", kGradeA},
                                          {"F3", "孙三", "办公室", kGradeA}, {"F4", "孙四", "办公室", kGradeA},
                                          {"F5", "孙五", "办公室", kGradeA}, {"F6", "孙六", "办公室", kGradeA},
                                          {"F7", "孙七", "办公室", kGradeA}, twelveFirst ? twelve : one,
                                          twelveFirst ? one : twelve});
    prepare(c, persons);
    QVERIFY(!m_compiler->SaveRecords(9, QStringLiteral("GZU009")));
    QCOMPARE(m_compiler->SaveFailure, cause);
    m_transaction->rollback();
    QCOMPARE(dumpTables(c), before);
}

void tst_SaveRecords::recordReadsInBlocksAnswerAsAlone_data()
{
    QTest::addColumn<bool>("server");
    QTest::newRow("database file") << false;
    QTest::newRow("server") << true;
}

// The reads of the load and the save, each answered for a block of persons
// by one read, answer every person as the person's own read: the latest
// record by the start date (ties of date broken by number), the record of
// the start date and reason, alone and with the total of the record it
// follows, the highest numbers in the table and its archive, the holder of
// a key. Persons without records, with archived ones
// only, with a quote in the key, and keys one of which begins another.
void tst_SaveRecords::recordReadsInBlocksAnswerAsAlone()
{
    db::Connection &c = connection();
    db::Transaction transaction(c);
    insert(c, allowance(QStringLiteral("T1"), 3, kStart, kReasonStandard).set(u"GZU009021", 30));
    insert(c, allowance(QStringLiteral("T1"), 5, kStart, kReasonStandard).set(u"GZU009021", 50));
    insert(c, allowance(QStringLiteral("T1"), 4, kStart, kReasonManual).set(u"GZU009021", 40));
    insert(c, allowance(QStringLiteral("T1"), 6, QStringLiteral("2012-01-01"), kReasonStandard));
    insert(c, allowance(QStringLiteral("T'2"), 1, QStringLiteral("2009-01-01"), kReasonManual).set(u"GUID", "T'21"));
    insert(c, allowance(QStringLiteral("T3"), 8, QStringLiteral("2008-01-01"), kReasonManual));
    c.execute(QStringLiteral("insert into GZU009_ select * from GZU009 where SSSS002='T3'"));
    c.execute(QStringLiteral("delete from GZU009 where SSSS002='T3'"));

    const QStringList persons{QStringLiteral("P1"), QStringLiteral("P2"), QStringLiteral("P3"), QStringLiteral("12"),
                              QStringLiteral("1"),  QStringLiteral("T1"), QStringLiteral("T'2"), QStringLiteral("T3"),
                              QStringLiteral("X1"), QStringLiteral("P1")};
    const QStringList guids{QStringLiteral("P11"), QStringLiteral("P12"), QStringLiteral("P21"), QStringLiteral("123"),
                            QStringLiteral("1-22"), QStringLiteral("T'21"), QStringLiteral("T38"), QStringLiteral("none")};
    std::vector<db::KeyedRead> reads{recordreads::latestReads(persons, kStart),
                                     recordreads::ofStartReads(QStringLiteral("GZU009"), persons, kStart, kReasonStandard),
                                     recordreads::updatedReads(persons, kStart, kReasonStandard),
                                     recordreads::keyHolderReads(QStringLiteral("GZU009"), guids),
                                     recordreads::keyHolderReads(QStringLiteral("GZU009_"), guids)};
    for (db::KeyedRead &read : NextSequenceReads(QStringLiteral("GZU009"), persons))
        reads.push_back(std::move(read));

    // Every column with its value's type, null or text.
    const auto answer = [&c](const QString &statement) {
        QStringList out;
        db::Query q(c, statement);
        for (int i = 0; i < q.columnCount(); ++i)
            out << q.columnName(i);
        for (q.first(); !q.eof(); q.next())
            for (int i = 0; i < q.columnCount(); ++i)
                out << QString::fromLatin1(q.value(i).metaType().name())
                           + (q.value(i).isNull() ? QStringLiteral(":NULL") : QLatin1Char(':') + q.text(i));
        return out;
    };
    c.setPipelining(false);
    const auto restore = qScopeGuard([&c] { c.setPipelining(true); });
    // The ties are there: T1's latest record by the start date and its
    // record of the start date and reason are both its fifth.
    QCOMPARE(db::Query(c, recordreads::latestStatement(QStringLiteral("T1"), kStart)).integer(u"SSSS003"), 5);
    QCOMPARE(db::Query(c, recordreads::ofStartStatement(QStringLiteral("GZU009"), QStringLiteral("T1"), kStart,
                                                        kReasonStandard))
                 .integer(u"SSSS003"),
             5);
    std::vector<QStringList> alone;
    for (const db::KeyedRead &read : reads)
        for (const auto &[key, statement] : read.keys)
            alone.push_back(answer(statement));
    c.setPipelining(true);
    db::ReadsAhead blockReads(c);
    QVERIFY(blockReads.canReadInBlocks());
    blockReads.readInBlocks(reads);
    const qint64 trips = c.roundTrips();
    size_t n = 0;
    for (const db::KeyedRead &read : reads)
        for (const auto &[key, statement] : read.keys) {
            const QStringList block = answer(statement);
            QVERIFY2(block == alone[n], qPrintable(QStringLiteral("%1\n  block: %2\n  alone: %3")
                                                       .arg(statement, block.join(u'|').left(600),
                                                            alone[n].join(u'|').left(600))));
            ++n;
        }
    QCOMPARE(c.roundTrips(), trips);
    transaction.rollback();
}

void tst_SaveRecords::nextSequenceCountsTheArchive_data()
{
    QTest::addColumn<bool>("server");
    QTest::addColumn<int>("live");
    QTest::addColumn<int>("archived");
    QTest::addColumn<int>("next");
    QTest::newRow("none") << false << 0 << 0 << 1;
    QTest::newRow("archive higher") << false << 4 << 7 << 8;
    QTest::newRow("table higher") << true << 9 << 7 << 10;
}

void tst_SaveRecords::nextSequenceCountsTheArchive()
{
    QFETCH(int, live);
    QFETCH(int, archived);
    QFETCH(int, next);
    db::Connection &c = connection();
    prepare(c, selection({}));
    if (live > 0)
        insert(c, allowance(QStringLiteral("Q1"), live, QStringLiteral("2009-01-01"), kReasonManual));
    if (archived > 0) {
        // Archived rows keep their columns and numbers.
        insert(c, allowance(QStringLiteral("Q2"), archived, QStringLiteral("2008-01-01"), kReasonManual));
        c.execute(QStringLiteral("insert into GZU009_ select * from GZU009 where SSSS002='Q2'"));
        c.execute(QStringLiteral("update GZU009_ set SSSS002='Q1' where SSSS002='Q2'"));
        c.execute(QStringLiteral("delete from GZU009 where SSSS002='Q2'"));
    }
    QCOMPARE(m_compiler->NextSequence(QStringLiteral("GZU009"), QStringLiteral("Q1")), next);
}

// What the sheet shows of a column no batch changes goes back into the
// saved record unchanged, for every kind of column: text, number (one
// large enough to read in exponent form), date, code and Yes/No; the
// formula column is recomputed from the saved amounts.
void tst_SaveRecords::storedValuesRoundTrip_data()
{
    newUpdatedAndRelinked_data();
}

void tst_SaveRecords::storedValuesRoundTrip()
{
    db::Connection &c = connection();
    m_transaction = std::make_unique<db::Transaction>(c);
    insert(c, allowance(QStringLiteral("R1"), 1, QStringLiteral("2009-01-01"), kReasonManual)
                  .set(u"GZU009020", "说明 'x' 50%")
                  .set(u"GZU009023", 1e15)
                  .set(u"GZU009021", 120.5)
                  .set(u"GZU009014", 1e15 + 120.5)
                  .set(u"GZU009008", "2008-12-30")
                  .set(u"GZU009001", kGradeB)
                  .setFlag(u"GZU009010", true));
    prepare(c, selection({{"R1", "孙八", "办公室", kGradeA}}), true);
    // The sheet shows what a person reads.
    QCOMPARE(m_grid->text(2, TRAFFIC), QStringLiteral("1000000000000000"));
    QCOMPARE(m_grid->text(3, GRADE), QStringLiteral("主任科员"));
    QCOMPARE(m_grid->text(3, HARDSHIP), QStringLiteral("是"));
    QCOMPARE(m_grid->text(3, APPROVED), QStringLiteral("2008-12-30"));
    QCOMPARE(m_grid->text(3, TOTAL), QStringLiteral("1000000000000500"));

    QVERIFY2(m_compiler->SaveRecords(1, QStringLiteral("GZU009")), qPrintable(m_compiler->SaveFailure));
    const auto saved = record(c, QStringLiteral("R12"));
    QCOMPARE(saved.value("GZU009020"), QStringLiteral("说明 'x' 50%"));
    QCOMPARE(amount(saved, "GZU009023"), 1e15);
    QCOMPARE(amount(saved, "GZU009021"), 500.0);
    QCOMPARE(amount(saved, "GZU009014"), 1e15 + 500);
    QCOMPARE(saved.value("GZU009008"), QStringLiteral("2008-12-30"));
    QCOMPARE(saved.value("GZU009001"), kGradeB);
    QCOMPARE(yesNoTruth(saved.value("GZU009010")), std::optional<bool>(true));
}

// A batch that does not choose the Yes/No column saves every record with
// the truth of the record in force; a person without a record gets none.
void tst_SaveRecords::yesNoKeepsItsTruth_data()
{
    newUpdatedAndRelinked_data();
}

void tst_SaveRecords::yesNoKeepsItsTruth()
{
    db::Connection &c = connection();
    m_transaction = std::make_unique<db::Transaction>(c);
    insert(c, allowance(QStringLiteral("Y1"), 1, QStringLiteral("2009-01-01"), kReasonManual).setFlag(u"GZU009010", true));
    insert(c, allowance(QStringLiteral("Y2"), 1, QStringLiteral("2009-01-01"), kReasonManual).setFlag(u"GZU009010", false));
    // An update keeps the truth too.
    insert(c, allowance(QStringLiteral("Y3"), 1, kStart, kReasonStandard).setFlag(u"GZU009010", true));
    prepare(c, selection({{"Y1", "甲", "办公室", kGradeA}, {"Y2", "乙", "办公室", kGradeA},
                          {"Y3", "丙", "办公室", kGradeA}, {"Y4", "丁", "办公室", kGradeA}}));
    QCOMPARE(m_grid->text(3, HARDSHIP), QStringLiteral("是"));
    QCOMPARE(m_grid->text(5, HARDSHIP), QStringLiteral("否"));
    QCOMPARE(m_grid->text(7, HARDSHIP), QStringLiteral("是"));
    QVERIFY(m_grid->text(9, HARDSHIP).isEmpty());
    QVERIFY2(m_compiler->SaveRecords(4, QStringLiteral("GZU009")), qPrintable(m_compiler->SaveFailure));
    const struct
    {
        const char *guid;
        std::optional<bool> truth;
    } expected[] = {{"Y12", true}, {"Y22", false}, {"Y31", true}, {"Y41", std::nullopt}};
    for (const auto &e : expected) {
        const auto r = record(c, QString::fromLatin1(e.guid));
        QVERIFY2(!r.isEmpty(), e.guid);
        QVERIFY2(yesNoTruth(r.value("GZU009010")) == e.truth, e.guid);
    }
    QCOMPARE(record(c, QStringLiteral("Y31")).value("SSSS004").toInt(), 1);
}

// A record the save updates is measured against its stored predecessor,
// in the sheet and in the record: A(1670) <- U(2040) rewritten with 2300
// says 630, not 260 against U itself.
void tst_SaveRecords::increaseOfUpdatedRecord_data()
{
    QTest::addColumn<bool>("server");
    QTest::addColumn<int>("predecessor"); // -1: U follows no record
    QTest::addColumn<QString>("shown");
    QTest::addColumn<double>("stored");
    for (const bool server : {false, true}) {
        const char *engine = server ? "server: " : "file: ";
        QTest::newRow(QByteArray(engine).append("predecessor 1670")) << server << 1670 << "630" << 630.0;
        QTest::newRow(QByteArray(engine).append("predecessor above")) << server << 2400 << "" << 0.0;
        QTest::newRow(QByteArray(engine).append("predecessor 0")) << server << 0 << "" << 0.0;
        QTest::newRow(QByteArray(engine).append("no predecessor")) << server << -1 << "" << 0.0;
    }
}

void tst_SaveRecords::increaseOfUpdatedRecord()
{
    QFETCH(int, predecessor);
    QFETCH(QString, shown);
    QFETCH(double, stored);
    db::Connection &c = connection();
    m_transaction = std::make_unique<db::Transaction>(c);
    insert(c, allowance(QStringLiteral("U1"), 1, QStringLiteral("2009-01-01"), kReasonManual)
                  .set(u"GZU009021", qMax(predecessor, 0))
                  .set(u"GZU009014", qMax(predecessor, 0)));
    insert(c, allowance(QStringLiteral("U1"), 2, kStart, kReasonStandard)
                  .set(u"SSSS008", predecessor >= 0 ? "U11" : "")
                  .set(u"GZU009021", 2040)
                  .set(u"GZU009014", 2040)
                  .set(u"GZU009013", 370));
    m_compiler = nullptr;
    m_compiler = std::make_unique<TGridCompileClass_Jt>(c, kUnitId, QStringLiteral("op"), m_grid.get(), 0, 4,
                                                       QStringLiteral("变动前"), QStringLiteral("变动后"), DbKindJet);
    m_compiler->StartDate = kStart;
    m_compiler->ReasonCode = kReasonStandard;
    m_compiler->ChosenItems.append(QStringLiteral("GZU009021"), QStringLiteral("岗位津贴"));
    m_compiler->AdjustValues.append(kGradeA + QStringLiteral(".GZU009021"), QStringLiteral("2300"));
    m_compiler->LoadPersons(selection({{"U1", "周九", "办公室", kGradeA}}), kStart);
    m_compiler->ComputeAdjustments(1);
    QCOMPARE(m_grid->text(2, TOTAL), QStringLiteral("2040")); // the before row shows U
    QCOMPARE(m_grid->text(3, TOTAL), QStringLiteral("2300"));
    QCOMPARE(m_grid->text(3, RAISE), shown);

    QVERIFY2(m_compiler->SaveRecords(1, QStringLiteral("GZU009")), qPrintable(m_compiler->SaveFailure));
    const auto u = record(c, QStringLiteral("U12"));
    QCOMPARE(amount(u, "GZU009014"), 2300.0);
    QCOMPARE(amount(u, "GZU009013"), stored);
    QCOMPARE(u.value("SSSS008"), predecessor >= 0 ? QStringLiteral("U11") : QString());
}

// A save that can never succeed says why, on the line after the fixed
// message the window shows: the person by name and id and the key or the
// column at fault. A key held in the archive counts as taken.
void tst_SaveRecords::failureNamesItsCause_data()
{
    QTest::addColumn<bool>("server");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("cause");
    for (const bool server : {false, true}) {
        const char *engine = server ? "server: " : "file: ";
        QTest::newRow(QByteArray(engine).append("key taken live"))
            << server << "live" << "钱七（1）：新记录的编号 123 已被人员 12 的记录（GZU009）占用";
        QTest::newRow(QByteArray(engine).append("key taken in the archive"))
            << server << "archive" << "钱七（1）：新记录的编号 123 已被人员 X9 的记录（GZU009_）占用";
        QTest::newRow(QByteArray(engine).append("amount no number"))
            << server << "amount" << "钱七（1）：岗位津贴的值“12a”不是数字";
    }
}

void tst_SaveRecords::failureNamesItsCause()
{
    QFETCH(QString, fault);
    QFETCH(QString, cause);
    db::Connection &c = connection();
    m_transaction = std::make_unique<db::Transaction>(c);
    if (fault == QLatin1StringView("archive")) {
        // Person 12's record since archived; the live one of 12 renamed away.
        c.execute(QStringLiteral("insert into GZU009_ select * from GZU009 where [GUID]='122'"));
        c.execute(QStringLiteral("update GZU009_ set [GUID]='123', SSSS002='X9' where [GUID]='122'"));
    }
    prepare(c, selection({{"1", "钱七", "办公室", kGradeA}}));
    if (fault == QLatin1StringView("live"))
        c.execute(QStringLiteral("update GZU009 set [GUID]='123' where [GUID]='122'"));
    if (fault == QLatin1StringView("amount"))
        m_grid->setText(3, POST, QStringLiteral("12a"));
    QVERIFY(!m_compiler->SaveRecords(1, QStringLiteral("GZU009")));
    QCOMPARE(m_compiler->SaveFailure, cause);
    QVERIFY(!kit::frmProgress->isVisible());
}

// A whole batch on a demo unit made from a random seed (the row's name
// gives it, to make the unit again): every candidate loaded, computed with
// values per grade drawn from the seed, saved and committed, once with
// every statement on its own and once with reads sent ahead, each on a unit
// of its own made alike. The databases left are the same, row for row,
// the time of the last write aside. On the database file nothing is sent
// ahead: the two roads are one.
void tst_SaveRecords::bothRoadsLeaveTheSameDatabase_data()
{
    QTest::addColumn<bool>("server");
    QTest::addColumn<quint64>("seed");
    QTest::addColumn<int>("persons");
    for (int i = 0; i < 2; ++i) {
        const quint64 seed = QRandomGenerator::global()->generate();
        // Enough persons for more than one block of reads sent ahead.
        const int persons = 560 + int(seed % 300);
        for (const bool server : {false, true})
            QTest::addRow("%s, seed %llu, %d persons", server ? "server" : "database file",
                          static_cast<unsigned long long>(seed), persons)
                << server << seed << persons;
    }
}

void tst_SaveRecords::bothRoadsLeaveTheSameDatabase()
{
    QFETCH(bool, server);
    QFETCH(quint64, seed);
    QFETCH(int, persons);
    struct Road
    {
        QStringList before, after;
        qint64 trips = 0;
        bool saved = false;
        QString failure;
    };
    const auto walk = [&](bool ahead) {
        Road road;
        std::unique_ptr<db::Connection> c;
        if (server) {
            c = std::make_unique<db::Connection>(
                fixture::createPgDatabase(ahead ? QStringLiteral("saverecords_ahead") : QStringLiteral("saverecords_alone")));
        } else {
            const QString file = m_dir.filePath(ahead ? QStringLiteral("ahead.db") : QStringLiteral("alone.db"));
            c = fixture::openDatabaseFile(file);
        }
        createSchema(*c);
        fillDemoUnit(*c, {persons, seed});
        c->setPipelining(ahead);
        road.before = dumpTables(*c, {QStringLiteral("SSSS016")});

        // Every candidate of the start date, as the wizard lists them.
        TNamedList selection;
        QStringList grades;
        {
            db::Query q(*c, selectionstatements::candidateStatement(kStart, kUnitId));
            for (q.first(); !q.eof(); q.next()) {
                auto o = std::make_unique<tObj>();
                o->PersonId = q.text(u"SSSS002").trimmed();
                o->Department = q.text(u"GGU002002").trimmed();
                o->Name = q.text(u"GGU002003").trimmed();
                o->Grade = q.text(u"GGU004010").trimmed();
                if (!grades.contains(o->Grade))
                    grades << o->Grade;
                const QString id = o->PersonId, department = o->Department;
                selection.append(id, department, std::move(o));
            }
        }
        SheetGrid grid;
        layOut(grid);
        TGridCompileClass_Jt compiler(*c, kUnitId, QStringLiteral("op'1"), &grid, 0, 4, QStringLiteral("变动前"),
                                      QStringLiteral("变动后"), server ? DbKindSqlServer : DbKindJet);
        compiler.StartDate = kStart;
        compiler.ReasonCode = kReasonStandard;
        compiler.ChangeBasis = kBasis;
        compiler.ChosenItems.append(QStringLiteral("GZU009021"), QStringLiteral("岗位津贴"));
        compiler.ChosenItems.append(QStringLiteral("GZU009023"), QStringLiteral("交通补贴"));
        QRandomGenerator values{quint32(seed)};
        for (const QString &grade : std::as_const(grades)) {
            compiler.AdjustValues.append(grade + QStringLiteral(".GZU009021"), QString::number(values.bounded(100, 2000)));
            compiler.AdjustValues.append(grade + QStringLiteral(".GZU009023"), QString::number(values.bounded(0, 300)));
        }
        const qint64 start = c->roundTrips();
        compiler.LoadPersons(selection, kStart);
        compiler.ComputeAdjustments(selection.count());
        db::Transaction transaction(*c);
        c->lockForWriting(QStringLiteral("GZU009"));
        road.saved = compiler.SaveRecords(selection.count(), QStringLiteral("GZU009"));
        road.failure = compiler.SaveFailure;
        if (road.saved)
            transaction.commit();
        else
            transaction.rollback();
        road.trips = c->roundTrips() - start;
        road.after = dumpTables(*c, {QStringLiteral("SSSS016")});
        return road;
    };
    const Road alone = walk(false);
    const Road ahead = walk(true);
    QVERIFY2(alone.saved, qPrintable(alone.failure));
    QVERIFY2(ahead.saved, qPrintable(ahead.failure));
    QCOMPARE(ahead.before, alone.before);
    QVERIFY2(alone.after != alone.before, "the batch saved nothing");
    if (ahead.after != alone.after) {
        QStringList differences;
        for (const QString &line : alone.after)
            if (!ahead.after.contains(line))
                differences << QStringLiteral("  one by one only: ") + line.left(160);
        for (const QString &line : ahead.after)
            if (!alone.after.contains(line))
                differences << QStringLiteral("  sent ahead only: ") + line.left(160);
        QFAIL(qPrintable(QStringLiteral("the roads left different databases:\n")
                         + differences.mid(0, 10).join(QLatin1Char('\n'))));
    }
    // On both engines a read answers a block of persons; on the server the
    // writes travel together as well.
    QVERIFY2((server ? ahead.trips * 10 : ahead.trips) < alone.trips,
             qPrintable(QStringLiteral("%1 against %2").arg(ahead.trips).arg(alone.trips)));
}

QTEST_MAIN(tst_SaveRecords)
#include "tst_saverecords.moc"
