// The engine's families that feed the person's basis row besides the person
// master, on a database file and on PostgreSQL: periods (GGU019) with their
// month counting, and GGU006 rows. Every guarded write is made to fail.

#include "EngineFixture.h"
#include "TestFixture.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/Quoting.h"
#include "engine/uAbnormityClassPub.h"
#include "tools/hostdb/HostDb.h"

#include <QTemporaryDir>
#include <QtTest>

#include <memory>

using namespace enginefixture;

namespace {

const QString kOperatorHere = QStringLiteral("op'李");

// A period "start:length[:marker]" of person P with the given sequence.
hostdb::Row period(const QString &spec, int sequence, const QString &personId = QStringLiteral("P"))
{
    const QStringList parts = spec.split(QLatin1Char(':'));
    hostdb::Row r = hostdb::record(QStringLiteral("GGU019"), personId, sequence);
    r.set(u"GGU019001", parts.value(0)).set(u"GGU019003", parts.value(1).toInt()).set(u"GGU019004", parts.value(2));
    return r;
}

// A GGU006 row "month:value:years" of person P.
hostdb::Row study(const QString &spec, int sequence)
{
    const QStringList parts = spec.split(QLatin1Char(':'));
    hostdb::Row r = hostdb::record(QStringLiteral("GGU006"), QStringLiteral("P"), sequence);
    r.set(u"GGU006005", parts.value(0)).set(u"GGU006013", parts.value(1));
    if (!parts.value(2).isEmpty())
        r.set(u"GGU006009", parts.value(2).toDouble());
    return r;
}

} // namespace

class tst_AbnormityBasis : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase_data();
    void init();
    void cleanup();

    void countStoredMonths_data();
    void countStoredMonths();
    void countListedMonths_data();
    void countListedMonths();
    void periodChange_data();
    void periodChange();
    void periodConversionErrors();

    void ggu006Change_data();
    void ggu006Change();


    void failingGuardedWrite_data();
    void failingGuardedWrite();

private:
    db::Connection &c() { return *m_c; }
    std::unique_ptr<TAbnormityClass> engine()
    {
        return std::make_unique<TAbnormityClass>(c(), 2, kOperatorHere, hostdb::kUnitId);
    }
    QString basis(const QString &column) { return cell(c(), QStringLiteral("GZU012"), QStringLiteral("P"), column); }
    QString master(const QString &column) { return cell(c(), QStringLiteral("GGU002"), QStringLiteral("P1"), column); }
    bool apply(const QString &table, const QStringList &oldValues, const QStringList &newValues)
    {
        return engine()->ApplyChange(table, oldValues, newValues, 0);
    }

    QTemporaryDir m_dir;
    std::unique_ptr<db::Connection> m_c;
    int m_serial = 0;
};

void tst_AbnormityBasis::initTestCase_data()
{
    QTest::addColumn<QString>("engine");
    QTest::newRow("sqlite") << "sqlite";
    QTest::newRow("postgres") << "postgres";
}

void tst_AbnormityBasis::init()
{
    QFETCH_GLOBAL(QString, engine);
    m_c = freshDatabase(engine, m_dir, QStringLiteral("tst_basis%1").arg(++m_serial));
    hostdb::insert(c(), hostdb::person(QStringLiteral("P"), QStringLiteral("张三"), QStringLiteral("办公室"))
                            .set(u"GGU002026", 9));
}

void tst_AbnormityBasis::cleanup()
{
    db::Connection::setStatementHook({});
    m_c.reset();
}

// ---------------------------------------------------------------------------
// Periods

void tst_AbnormityBasis::countStoredMonths_data()
{
    QTest::addColumn<QStringList>("periods");
    QTest::addColumn<QString>("cutoff");
    QTest::addColumn<QString>("exclude");
    QTest::addColumn<int>("months");
    QTest::addColumn<int>("years");
    QTest::newRow("worked example: 6 and 2 months") << QStringList{"2005-01:6", "2006-05:4"} << "" << "" << 8 << 1;
    QTest::newRow("June 2006 for two months adds nothing and stops")
        << QStringList{"2004-01:3", "2006-06:2", "2006-06:1"} << "" << "" << 3 << 0;
    QTest::newRow("one month in June 2006") << QStringList{"2006-06:1"} << "" << "" << 1 << 0;
    QTest::newRow("period starting 2007") << QStringList{"2007-01:6"} << "" << "" << 0 << 0;
    QTest::newRow("cut-off at a period's last month adds 2") << QStringList{"2004-01:12"} << "2004-12" << "" << 2 << 0;
    QTest::newRow("period ended before the cut-off adds nothing")
        << QStringList{"2003-01:6", "2004-01:12"} << "2004-06" << "" << 7 << 1;
    QTest::newRow("cut-off before the start counts the whole") << QStringList{"2004-01:12"} << "2003-05" << "" << 12 << 1;
    QTest::newRow("marked period not counted") << QStringList{"2005-01:6:X", "2005-07:6"} << "" << "" << 6 << 1;
    QTest::newRow("excluded period") << QStringList{"2005-01:6", "2005-07:6"} << "" << "P1" << 6 << 1;
    QTest::newRow("rounding: 5 months") << QStringList{"2000-01:5"} << "" << "" << 5 << 0;
    QTest::newRow("rounding: 6 months") << QStringList{"2000-01:6"} << "" << "" << 6 << 1;
    QTest::newRow("rounding: 17 months") << QStringList{"2000-01:17"} << "" << "" << 17 << 1;
    QTest::newRow("rounding: 18 months") << QStringList{"2000-01:18"} << "" << "" << 18 << 2;
}

void tst_AbnormityBasis::countStoredMonths()
{
    QFETCH(QStringList, periods);
    QFETCH(QString, cutoff);
    QFETCH(QString, exclude);
    QFETCH(int, months);
    QFETCH(int, years);
    for (int i = 0; i < periods.size(); ++i)
        hostdb::insert(c(), period(periods[i], i + 1));
    hostdb::insert(c(), period(QStringLiteral("2001-01:12"), 1, QStringLiteral("Q")));  // another person's
    auto e = engine();
    QCOMPARE(e->CountGGU019Months(QStringLiteral("P"), cutoff, exclude), months);
    QCOMPARE(e->CountGGU019Years(QStringLiteral("P"), cutoff, exclude), years);
}

void tst_AbnormityBasis::countListedMonths_data()
{
    QTest::addColumn<QString>("listed");
    QTest::addColumn<QString>("cutoff");
    QTest::addColumn<int>("months");
    QTest::newRow("before July 2006") << "2005-01:6" << "" << 6;
    QTest::newRow("reaching past June 2006") << "2006-05:4" << "" << 2;
    QTest::newRow("June 2006 for three months: the full length") << "2006-06:3" << "" << 3;
    QTest::newRow("one month in June 2006") << "2006-06:1" << "" << 1;
    QTest::newRow("starting before the cut-off") << "2005-01:6" << "2005-03" << 0;
    QTest::newRow("starting at the cut-off") << "2005-03:6" << "2005-03" << 6;
    QTest::newRow("July 2006") << "2006-07:2" << "" << 0;
    QTest::newRow("marked") << "2005-01:6:X" << "" << 0;
}

void tst_AbnormityBasis::countListedMonths()
{
    QFETCH(QString, listed);
    QFETCH(QString, cutoff);
    QFETCH(int, months);
    QCOMPARE(TAbnormityClass::CountListedGGU019Months(listOf(period(listed, 1)), cutoff), months);
}

void tst_AbnormityBasis::periodChange_data()
{
    QTest::addColumn<QStringList>("stored");   // P1, P2, ...
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("changed");      // the new period "start:length[:marker]" (insert P9, modify P2)
    QTest::addColumn<QString>("slotMonth");    // GZU012010 of the stored basis row; "-" no basis row
    QTest::addColumn<int>("masterYears");      // GGU002026 afterwards (9 before)
    QTest::addColumn<int>("version");          // of the basis row afterwards (3 before), -1 none
    QTest::addColumn<int>("periodYears");      // GZU012023 afterwards
    QTest::addColumn<int>("slotYears");        // GZU012007 afterwards (99 before)

    QTest::newRow("insert: worked example")
        << QStringList{"2005-01:6"} << "insert" << "2006-05:4" << "2006-01" << 1 << 4 << 1 << 1;
    QTest::newRow("insert: no basis row yet") << QStringList{"2005-01:6"} << "insert" << "2006-05:4" << "-" << 1 << 0 << 1
                                              << 0;
    QTest::newRow("insert: marked period counts in the plain sum only")
        << QStringList{"2005-01:4"} << "insert" << "2005-05:4:X" << "" << 1 << 3 << 0 << 99;
    QTest::newRow("insert: period starting 2007 leaves the basis row")
        << QStringList{"2005-01:6"} << "insert" << "2007-01:6" << "-" << 1 << -1 << 0 << 0;
    QTest::newRow("modify without a length change: basis row still examined")
        << QStringList{"2005-01:6", "2004-01:12"} << "modify" << "2004-02:12" << "" << 9 << 4 << 2 << 99;
    QTest::newRow("modify with a length change")
        << QStringList{"2005-01:6", "2004-01:12"} << "modify" << "2004-01:18" << "" << 2 << 4 << 2 << 99;
    QTest::newRow("modify: nothing differs, row untouched")
        << QStringList{"2005-01:6", "2004-01:12"} << "modify" << "2004-01:12" << "2004-06" << 9 << 3 << 2 << 99;
    QTest::newRow("delete with a rank slot")
        << QStringList{"2004-01:12", "2005-01:6"} << "delete" << "" << "2004-06" << 1 << 4 << 1 << 2;
}

void tst_AbnormityBasis::periodChange()
{
    QFETCH(QStringList, stored);
    QFETCH(QString, op);
    QFETCH(QString, changed);
    QFETCH(QString, slotMonth);
    QFETCH(int, masterYears);
    QFETCH(int, version);
    QFETCH(int, periodYears);
    QFETCH(int, slotYears);

    for (int i = 0; i < stored.size(); ++i)
        hostdb::insert(c(), period(stored[i], i + 1));
    if (slotMonth != QLatin1StringView("-")) {
        hostdb::Row b = hostdb::basis(QStringLiteral("P")).set(u"SSSS004", 3).set(u"GZU012002", 37).set(u"GZU012007", 99)
                            .set(u"GZU012010", slotMonth);
        // The stored period years as the unchanged row of the table needs them.
        if (op == QLatin1StringView("modify") && version == 3)
            b.set(u"GZU012023", 2).set(u"GZU012007", 99);
        hostdb::insert(c(), b);
    }
    if (op == QLatin1StringView("modify") && version == 3) {
        // Make the slot's year count agree: 2007 - 2004 - years(6 + 0) = 2.
        c().execute(QStringLiteral("Update GZU012 set GZU012007=2 where SSSS002='P'"));
    }
    QStringList oldValues, newValues;
    if (op == QLatin1StringView("insert")) {
        newValues = listOf(period(changed, 9));
    } else {
        oldValues = storedList(c(), QStringLiteral("GGU019"), QStringLiteral("P2"));
        if (op == QLatin1StringView("modify"))
            newValues = listOf(period(changed, 2));
    }
    QVERIFY(apply(QStringLiteral("GGU019"), oldValues, newValues));

    QCOMPARE(master(QStringLiteral("GGU002026")).toInt(), masterYears);
    QCOMPARE(master(QStringLiteral("SSSS004")).toInt(), masterYears == 9 ? 0 : 1);
    if (version < 0) {
        QCOMPARE(rows(c(), QStringLiteral("GZU012"), QStringLiteral("1=1")), 0);
        return;
    }
    QCOMPARE(basis(QStringLiteral("SSSS004")).toInt(), version);
    QCOMPARE(basis(QStringLiteral("GZU012023")).toInt(), periodYears);
    if (version == 3 && op == QLatin1StringView("modify"))
        QCOMPARE(basis(QStringLiteral("GZU012007")).toInt(), 2);
    else
        QCOMPARE(basis(QStringLiteral("GZU012007")).toInt(), slotYears);
    if (version != 3) {
        QCOMPARE(basis(QStringLiteral("GZU012001")).toDouble(),
                 basis(QStringLiteral("GZU012002")).toDouble() - periodYears);
        QCOMPARE(basis(QStringLiteral("SSSS015")), kOperatorHere);
    }
}

void tst_AbnormityBasis::periodConversionErrors()
{
    hostdb::insert(c(), period(QStringLiteral("2005-01:6"), 1));
    auto e = engine();
    QVERIFY_THROWS_EXCEPTION(db::DbError, e->ApplyChange(QStringLiteral("GGU019"), {},
                                                          with(listOf(period(QStringLiteral("2005-07:6"), 2)),
                                                               QStringLiteral("GGU019003"), QStringLiteral("6.5")),
                                                          0));
    QVERIFY_THROWS_EXCEPTION(db::DbError, e->ApplyChange(QStringLiteral("GGU019"), {},
                                                          listOf(period(QStringLiteral("2005-13:6"), 2)), 0));
    QVERIFY_THROWS_EXCEPTION(db::DbError, e->CountGGU019Months(QStringLiteral("P"), QStringLiteral("20x5-01"), QString()));
}

// ---------------------------------------------------------------------------
// GGU006

void tst_AbnormityBasis::ggu006Change_data()
{
    QTest::addColumn<QStringList>("stored");   // P1, P2, ...: "month:value:years"
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("changed");      // insert P9, modify P1 or P2 ("guid=month:value:years"), delete guid
    QTest::addColumn<QString>("value");        // GZU012005 afterwards ("D" before)
    QTest::addColumn<double>("years");         // GZU012003 afterwards (4 before)
    QTest::addColumn<int>("version");          // 3 before

    const QStringList base{"2005-09:D:4", "2007-01:F:2"};
    QTest::newRow("insert dated 2006-07 writes nothing") << base << "insert" << "2006-07:A:3" << "D" << 4.0 << 3;
    // The value and the sum are written one after the other: two versions.
    QTest::newRow("insert below the stored maximum: the new value")
        << base << "insert" << "2005-01:E:1" << "E" << 5.0 << 5;
    QTest::newRow("insert above the stored maximum: the maximum")
        << base << "insert" << "2005-01:G:1" << "F" << 5.0 << 5;
    QTest::newRow("insert leaving the sum: version stays") << base << "insert" << "2005-01::0" << "D" << 4.0 << 3;
    QTest::newRow("modify to a value not below the others' maximum")
        << base << "modify" << "P1=2005-09:G:4" << "D" << 4.0 << 3;
    QTest::newRow("modify to a value below the others' maximum")
        << base << "modify" << "P1=2005-09:C:4" << "C" << 4.0 << 4;
    QTest::newRow("modify: old month after June 2006 leaves its years out")
        << base << "modify" << "P2=2005-01:F:9" << "D" << 4.0 << 3;
    QTest::newRow("modify: old month June 2006 or earlier counts its new years")
        << base << "modify" << "P1=2008-01:D:6" << "D" << 6.0 << 4;
    QTest::newRow("delete the only valued row") << QStringList{"2005-09:D:4", "2005-10::1"} << "delete" << "P1" << ""
                                                << 1.0 << 5;
    QTest::newRow("delete: the others' maximum") << QStringList{"2005-09:D:4", "2004-01:B:2"} << "delete" << "P1" << "B"
                                                 << 2.0 << 5;
}

void tst_AbnormityBasis::ggu006Change()
{
    QFETCH(QStringList, stored);
    QFETCH(QString, op);
    QFETCH(QString, changed);
    QFETCH(QString, value);
    QFETCH(double, years);
    QFETCH(int, version);

    for (int i = 0; i < stored.size(); ++i)
        hostdb::insert(c(), study(stored[i], i + 1));
    hostdb::insert(c(), hostdb::basis(QStringLiteral("P"))
                            .set(u"SSSS004", 3)
                            .set(u"GZU012002", 37)
                            .set(u"GZU012003", 4)
                            .set(u"GZU012004", 1)
                            .set(u"GZU012001", 42)
                            .set(u"GZU012005", QStringLiteral("D")));
    QStringList oldValues, newValues;
    if (op == QLatin1StringView("insert")) {
        newValues = listOf(study(changed, 9));
    } else {
        const QString guid = changed.section(QLatin1Char('='), 0, 0);
        oldValues = storedList(c(), QStringLiteral("GGU006"), guid);
        if (op == QLatin1StringView("modify"))
            newValues = listOf(study(changed.section(QLatin1Char('='), 1), guid.mid(1).toInt()));
    }
    QVERIFY(apply(QStringLiteral("GGU006"), oldValues, newValues));
    QCOMPARE(basis(QStringLiteral("GZU012005")), value);
    QCOMPARE(basis(QStringLiteral("GZU012003")).toDouble(), years);
    QCOMPARE(basis(QStringLiteral("SSSS004")).toInt(), version);
    // The total follows the sum: 37 + years + 1.
    QCOMPARE(basis(QStringLiteral("GZU012001")).toDouble(), years == 4.0 ? 42.0 : 38.0 + years);

    QVERIFY_THROWS_EXCEPTION(db::DbError, apply(QStringLiteral("GGU006"), {},
                                                with(listOf(study(QStringLiteral("2005-01:D:1"), 8)),
                                                     QStringLiteral("GGU006009"), QStringLiteral("x"))));
}

// ---------------------------------------------------------------------------
// Guarded writes

void tst_AbnormityBasis::failingGuardedWrite_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<QString>("failing");  // start of the statement made to fail
    QTest::newRow("period: person master") << "period" << "UPDATE GGU002 SET ";
    QTest::newRow("period: basis row") << "period" << "UPDATE GZU012 SET ";
    QTest::newRow("GGU006: value") << "GGU006" << "UPDATE GZU012 SET ";
    QTest::newRow("GGU006: sum") << "GGU006 sum" << "UPDATE GZU012 SET ";
}

void tst_AbnormityBasis::failingGuardedWrite()
{
    QFETCH(QString, change);
    QFETCH(QString, failing);

    QString table;
    QStringList newValues;
    hostdb::insert(c(), hostdb::basis(QStringLiteral("P")).set(u"SSSS004", 3).set(u"GZU012005", QStringLiteral("D")));
    if (change == QLatin1StringView("period")) {
        table = QStringLiteral("GGU019");
        hostdb::insert(c(), period(QStringLiteral("2004-01:12"), 1));
        newValues = listOf(period(QStringLiteral("2005-01:12"), 2).set(u"SSSS008", QStringLiteral("P1")));
    } else if (change.startsWith(QLatin1StringView("GGU006"))) {
        table = QStringLiteral("GGU006");
        hostdb::insert(c(), study(QStringLiteral("2005-09:D:4"), 1));
        // Without a value only the sum is written.
        newValues = listOf(study(change.endsWith(QLatin1StringView("sum")) ? QStringLiteral("2005-01::2")
                                                                          : QStringLiteral("2005-01:B:2"),
                                 2)
                               .set(u"SSSS008", QStringLiteral("P1")));
    }

    const QStringList before = dumpTables(c());
    QStringList sentAfter;
    bool failed = false;
    db::Connection::setStatementHook([&](const QString &s) {
        if (failed) {
            sentAfter << s;
        } else if (s.startsWith(failing)) {
            failed = true;
            throw db::DbError(QStringLiteral("injected failure"));
        }
    });
    c().begin();
    const bool applied = apply(table, {}, newValues);
    db::Connection::setStatementHook({});
    QVERIFY(failed);
    QVERIFY(!applied);
    // Nothing after the failing write: no further write, no relinking.
    QCOMPARE(sentAfter, QStringList());
    c().rollback();
    QCOMPARE(dumpTables(c()), before);
}

QTEST_GUILESS_MAIN(tst_AbnormityBasis)
#include "tst_abnormitybasis.moc"
