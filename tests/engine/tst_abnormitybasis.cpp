// The engine's families that feed the person's basis row besides the person
// master, on a database file and on PostgreSQL: periods (GGU019) with their
// month counting, GGU006 rows, and rank rows (GGU004) with the on-post entry
// they imply and the two rank slots. Every guarded write is made to fail.

#include "tests/engine/EngineFixture.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "engine/uAbnormityClassPub.h"
#include "tools/hostdb/HostDb.h"

#include <QtTest>

#include <memory>

using namespace enginefixture;

namespace {

// The operator name passed to the fixture. It holds an apostrophe and a non-Latin character, so
// the later SSSS015 comparisons check that the name is stored unchanged.
const QString kOperatorHere = QStringLiteral("op'李");

// A period "start:length[:marker]" of person P with the given sequence.
hostdb::Row period(const QString &spec, int sequence, const QString &personId = QStringLiteral("P"))
{
    // QStringList::value returns an empty string for a missing part. A spec without a marker
    // therefore leaves GGU019004 empty, and a bad length parses as 0. For example, "2005-01:6"
    // gives start "2005-01", length 6 and no marker.
    const QStringList parts = spec.split(QLatin1Char(':'));
    hostdb::Row r = hostdb::record(QStringLiteral("GGU019"), personId, sequence);
    r.set(u"GGU019001", parts.value(0)).set(u"GGU019003", parts.value(1).toInt()).set(u"GGU019004", parts.value(2));
    return r;
}

// A GGU006 row "month:value:years" of person P.
hostdb::Row study(const QString &spec, int sequence)
{
    const QStringList parts = spec.split(QLatin1Char(':'));
    // Rows made here always belong to person P. The third part sets GGU006009 only when it is
    // present, so "2005-01::0" stores an empty value and 0 years, while "2005-01:D" leaves the
    // years column unset.
    hostdb::Row r = hostdb::record(QStringLiteral("GGU006"), QStringLiteral("P"), sequence);
    r.set(u"GGU006005", parts.value(0)).set(u"GGU006013", parts.value(1));
    if (!parts.value(2).isEmpty())
        r.set(u"GGU006009", parts.value(2).toDouble());
    return r;
}

// Builds a full rank code key from its short code, for example rank("001002006") gives
// "00000_GGSSYS009_001002006". The tests compare stored slot codes against keys built this way.
QString rank(const char *code)
{
    return QStringLiteral("00000_GGSSYS009_") + QLatin1StringView(code);
}

} // namespace

// Each data-driven test stores rows through the fixture's connection c(), runs the engine's
// change, and reads the resulting rows back with cell, rows and storedList. addGuardedWrites and
// guardedChange supply the fixture with a change name, the SQL write it must hit, and the table
// and new values that trigger that write.
class tst_AbnormityBasis : public FamilyTest
{
    Q_OBJECT
public:
    tst_AbnormityBasis() : FamilyTest(QStringLiteral("tst_basis"), kOperatorHere) {}

private slots:
    void init();

    void countStoredMonths_data();
    void countStoredMonths();
    void countListedMonths_data();
    void countListedMonths();
    void periodChange_data();
    void periodChange();
    void periodConversionErrors();

    void ggu006Change_data();
    void ggu006Change();

    void rankEntry_data();
    void rankEntry();
    void rankSlots_data();
    void rankSlots();

private:
    void addGuardedWrites() override;
    GuardedChange guardedChange(const QString &change) override;

    // Person P's basis row is read by key P, but its master row in GGU002 is read by key P1.
    QString basis(const QString &column) { return cell(c(), QStringLiteral("GZU012"), QStringLiteral("P"), column); }
    QString master(const QString &column) { return cell(c(), QStringLiteral("GGU002"), QStringLiteral("P1"), column); }
    void rankFixture();
    // Person P's periods, or GGU006 rows, P1, P2, ... made from the specs.
    void storePeriods(const QStringList &specs)
    {
        // Sequence i + 1 gives the rows keys P1, P2, ... in spec order. The tests depend on this
        // when they fetch "P2" or exclude "P1".
        for (int i = 0; i < specs.size(); ++i)
            hostdb::insert(c(), period(specs[i], i + 1));
    }
    void storeStudies(const QStringList &specs)
    {
        for (int i = 0; i < specs.size(); ++i)
            hostdb::insert(c(), study(specs[i], i + 1));
    }
    // Inserts have empty oldValues and deletes have empty newValues. The result is the engine's
    // own success flag, which every caller checks with QVERIFY.
    bool apply(const QString &table, const QStringList &oldValues, const QStringList &newValues)
    {
        return engine()->ApplyChange(table, oldValues, newValues, 0);
    }
};

// After the base setup, person P's master starts with GGU002026 = 9. periodChange reads "still 9"
// as "master not rewritten".
void tst_AbnormityBasis::init()
{
    EngineTest::init();
    hostdb::insert(c(), hostdb::person(QStringLiteral("P"), QStringLiteral("张三"), QStringLiteral("办公室"))
                            .set(u"GGU002026", 9));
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
    // Both periods end before July 2006 except the second, which runs May to August 2006. Only May
    // and June count, so 6 + 2 = 8 months. The rounding rows below show that 8 months rounds to 1
    // year.
    QTest::newRow("worked example: 6 and 2 months") << QStringList{"2005-01:6", "2006-05:4"} << "" << "" << 8 << 1;
    // Only the first period's 3 months count. Once the June 2006 period stops the count, the later
    // one-month row adds nothing either.
    QTest::newRow("June 2006 for two months adds nothing and stops")
        << QStringList{"2004-01:3", "2006-06:2", "2006-06:1"} << "" << "" << 3 << 0;
    QTest::newRow("one month in June 2006") << QStringList{"2006-06:1"} << "" << "" << 1 << 0;
    QTest::newRow("period starting 2007") << QStringList{"2007-01:6"} << "" << "" << 0 << 0;
    QTest::newRow("cut-off at a period's last month adds 2") << QStringList{"2004-01:12"} << "2004-12" << "" << 2 << 0;
    // The earlier period adds nothing, so the 7 months all come from the second period. 7 months
    // rounds up to 1 year.
    QTest::newRow("period ended before the cut-off adds nothing")
        << QStringList{"2003-01:6", "2004-01:12"} << "2004-06" << "" << 7 << 1;
    QTest::newRow("cut-off before the start counts the whole") << QStringList{"2004-01:12"} << "2003-05" << "" << 12 << 1;
    // A non-empty marker in GGU019004 drops the period, and "exclude" drops the period whose key
    // matches. Either way 6 of the 12 months remain.
    QTest::newRow("marked period not counted") << QStringList{"2005-01:6:X", "2005-07:6"} << "" << "" << 6 << 1;
    QTest::newRow("excluded period") << QStringList{"2005-01:6", "2005-07:6"} << "" << "P1" << 6 << 1;
    // The rounding rows show years as months / 12 rounded half up: 5 gives 0, 6 gives 1, 17 gives
    // 1 and 18 gives 2.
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
    storePeriods(periods);
    // Person Q's twelve months must not reach P's counts, so the count is shown to filter by
    // person.
    hostdb::insert(c(), period(QStringLiteral("2001-01:12"), 1, QStringLiteral("Q")));  // another person's
    auto e = engine();
    QTEST(e->CountGGU019Months(QStringLiteral("P"), cutoff, exclude), "months");
    QTEST(e->CountGGU019Years(QStringLiteral("P"), cutoff, exclude), "years");
}

void tst_AbnormityBasis::countListedMonths_data()
{
    QTest::addColumn<QString>("listed");
    QTest::addColumn<QString>("cutoff");
    QTest::addColumn<int>("months");
    // The listed count looks only at the given values, not the stored rows. A start before the
    // cut-off yields 0, a start at the cut-off yields the full length, and a start in July 2006 or
    // later yields 0.
    QTest::newRow("before July 2006") << "2005-01:6" << "" << 6;
    QTest::newRow("reaching past June 2006") << "2006-05:4" << "" << 2;
    // Unlike the stored count, a listed period starting in June 2006 keeps its whole length: 3,
    // not 1.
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
    // The row is turned into its value list, the shape ApplyChange receives. Only that list is
    // counted, since nothing is stored for this test.
    QCOMPARE(TAbnormityClass::CountListedGGU019Months(listOf(period(listed, 1)), cutoff), months);
}

void tst_AbnormityBasis::periodChange_data()
{
    QTest::addColumn<QStringList>("stored");   // P1, P2, ...
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("changed");      // the new period "start:length[:marker]" (insert P9, modify P2)
    // For an empty slot month the row stores an empty GZU012010. For "-" no GZU012012 row exists
    // at all.
    QTest::addColumn<QString>("slotMonth");    // GZU012010 of the stored basis row; "-" no basis row
    QTest::addColumn<int>("masterYears");      // GGU002026 afterwards (9 before)
    QTest::addColumn<int>("version");          // of the basis row afterwards (3 before), -1 none
    QTest::addColumn<int>("periodYears");      // GZU012023 afterwards
    QTest::addColumn<int>("slotYears");        // GZU012007 afterwards (99 before)

    // The months are 6 + 2 = 8, which rounds to 1 year. That year replaces the master's 9 and
    // becomes the basis row's period years, and the basis version moves from 3 to 4.
    QTest::newRow("insert: worked example")
        << QStringList{"2005-01:6"} << "insert" << "2006-05:4" << "2006-01" << 1 << 4 << 1 << 1;
    // Version 0 here means the change creates the basis row, which is then checked like a
    // rewritten one.
    QTest::newRow("insert: no basis row yet") << QStringList{"2005-01:6"} << "insert" << "2006-05:4" << "-" << 1 << 0 << 1
                                              << 0;
    // The marked period adds to the master's plain sum (4 + 4 = 8 months, 1 year) but not to the
    // basis count (4 months, 0 years). The slot years keep their stored 99.
    QTest::newRow("insert: marked period counts in the plain sum only")
        << QStringList{"2005-01:4"} << "insert" << "2005-05:4:X" << "" << 1 << 3 << 0 << 99;
    // The master still moves to 1 year (6 + 6 months), but no GZU012 row is created for P.
    QTest::newRow("insert: period starting 2007 leaves the basis row")
        << QStringList{"2005-01:6"} << "insert" << "2007-01:6" << "-" << 1 << -1 << 0 << 0;
    // The master keeps 9 because the length is unchanged. The basis row is rewritten anyway, with
    // 6 + 12 = 18 months, that is 2 years.
    QTest::newRow("modify without a length change: basis row still examined")
        << QStringList{"2005-01:6", "2004-01:12"} << "modify" << "2004-02:12" << "" << 9 << 4 << 2 << 99;
    // 6 + 18 = 24 months, so the master and the basis period years both become 2.
    QTest::newRow("modify with a length change")
        << QStringList{"2005-01:6", "2004-01:12"} << "modify" << "2004-01:18" << "" << 2 << 4 << 2 << 99;
    QTest::newRow("modify: nothing differs, row untouched")
        << QStringList{"2005-01:6", "2004-01:12"} << "modify" << "2004-01:12" << "2004-06" << 9 << 3 << 2 << 99;
    // Removing P2 leaves only the twelve months of 2004, so the master and the period years are
    // both 1. The slot years go from 99 to 2.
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

    storePeriods(stored);
    if (slotMonth != QLatin1StringView("-")) {
        // The stored basis row has version 3, a GZU012002 of 37 used in the derived check below,
        // and slot years of 99. A changed slot count is therefore visible.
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
        // Inserted periods take sequence 9 (key P9). Modify and delete act on the stored P2, whose
        // old values come from the table itself.
        newValues = listOf(period(changed, 9));
    } else {
        oldValues = storedList(c(), QStringLiteral("GGU019"), QStringLiteral("P2"));
        if (op == QLatin1StringView("modify"))
            newValues = listOf(period(changed, 2));
    }
    QVERIFY(apply(QStringLiteral("GGU019"), oldValues, newValues));

    QCOMPARE(master(QStringLiteral("GGU002026")).toInt(), masterYears);
    // The master version is 1 exactly when its year count left 9, so the master is written once or
    // not at all.
    QCOMPARE(master(QStringLiteral("SSSS004")).toInt(), masterYears == 9 ? 0 : 1);
    // A version of -1 means no basis row may exist afterwards.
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
    // Whenever the basis row was written, GZU012001 equals GZU012002 minus the period years, for
    // example 37 - 1 = 36 in the worked example. The row must also carry the operator stamp.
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
    // `with` swaps one column of the value list, here giving a fractional length "6.5". The engine
    // must raise DbError rather than return false.
    QVERIFY_THROWS_EXCEPTION(db::DbError, e->ApplyChange(QStringLiteral("GGU019"), {},
                                                          with(listOf(period(QStringLiteral("2005-07:6"), 2)),
                                                               QStringLiteral("GGU019003"), QStringLiteral("6.5")),
                                                          0));
    // Month 13 in the start must also raise DbError.
    QVERIFY_THROWS_EXCEPTION(db::DbError, e->ApplyChange(QStringLiteral("GGU019"), {},
                                                          listOf(period(QStringLiteral("2005-13:6"), 2)), 0));
    // A malformed cut-off fails on the counting path as well.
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

    // The second row is dated after June 2006, and the stored basis row starts with value D, years
    // 4 and total 42.
    const QStringList base{"2005-09:D:4", "2007-01:F:2"};
    // New rows dated after June 2006 leave the basis row alone, with version 3 and value D.
    QTest::newRow("insert dated 2006-07 writes nothing") << base << "insert" << "2006-07:A:3" << "D" << 4.0 << 3;
    // The value and the sum are written one after the other: two versions.
    QTest::newRow("insert below the stored maximum: the new value")
        << base << "insert" << "2005-01:E:1" << "E" << 5.0 << 5;
    QTest::newRow("insert above the stored maximum: the maximum")
        << base << "insert" << "2005-01:G:1" << "F" << 5.0 << 5;
    // A row with no value and 0 years changes neither column, so nothing is written.
    QTest::newRow("insert leaving the sum: version stays") << base << "insert" << "2005-01::0" << "D" << 4.0 << 3;
    QTest::newRow("modify to a value not below the others' maximum")
        << base << "modify" << "P1=2005-09:G:4" << "D" << 4.0 << 3;
    // Only the value changes while the years stay 4, so there is a single write and the version
    // goes 3 to 4.
    QTest::newRow("modify to a value below the others' maximum")
        << base << "modify" << "P1=2005-09:C:4" << "C" << 4.0 << 4;
    // The old row's month, 2007-01, is after June 2006, so the change to 9 years leaves the sum at
    // 4.
    QTest::newRow("modify: old month after June 2006 leaves its years out")
        << base << "modify" << "P2=2005-01:F:9" << "D" << 4.0 << 3;
    // The old month 2005-09 decides, so P1's 4 years are replaced by its new 6 even though the new
    // month is 2008-01.
    QTest::newRow("modify: old month June 2006 or earlier counts its new years")
        << base << "modify" << "P1=2008-01:D:6" << "D" << 6.0 << 4;
    // With the only valued row gone, the value becomes empty and the sum drops to the remaining 1
    // year. Both are written, hence version 5.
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
    QFETCH(double, years);

    storeStudies(stored);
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
        // The text before '=' is the stored key. Its digits give the sequence, so "P2" is rebuilt
        // as sequence 2 and the modified row keeps its key.
        const QString guid = changed.section(QLatin1Char('='), 0, 0);
        oldValues = storedList(c(), QStringLiteral("GGU006"), guid);
        if (op == QLatin1StringView("modify"))
            newValues = listOf(study(changed.section(QLatin1Char('='), 1), guid.mid(1).toInt()));
    }
    QVERIFY(apply(QStringLiteral("GGU006"), oldValues, newValues));
    QTEST(basis(QStringLiteral("GZU012005")), "value");
    QCOMPARE(basis(QStringLiteral("GZU012003")).toDouble(), years);
    QTEST(basis(QStringLiteral("SSSS004")).toInt(), "version");
    // The total follows the sum: 37 + years + 1.
    QCOMPARE(basis(QStringLiteral("GZU012001")).toDouble(), years == 4.0 ? 42.0 : 38.0 + years);

    // A non-numeric years value "x" in an inserted row must raise DbError, checked after the
    // results above.
    QVERIFY_THROWS_EXCEPTION(db::DbError, apply(QStringLiteral("GGU006"), {},
                                                with(listOf(study(QStringLiteral("2005-01:D:1"), 8)),
                                                     QStringLiteral("GGU006009"), QStringLiteral("x"))));
}

// ---------------------------------------------------------------------------
// Rank

void tst_AbnormityBasis::rankEntry_data()
{
    QTest::addColumn<QStringList>("onPost");  // "month:status" of P1, P2, ...
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("month");
    QTest::addColumn<bool>("inserted");
    QTest::addColumn<bool>("current");
    const QString entry = hostdb::kReasonEntry;
    // Only rank rows of the entry kind can add an on-post row, so a promotion changes nothing.
    QTest::newRow("another kind") << QStringList{"2003-01:001002"} << hostdb::kReasonPromotion << "2009-05" << false << false;
    QTest::newRow("no on-post rows") << QStringList{} << entry << "2009-05" << false << false;
    QTest::newRow("entry status before the month")
        << QStringList{"2003-01:001006", "2008-01:001002"} << entry << "2009-05" << false << false;
    QTest::newRow("entry status in the month") << QStringList{"2009-05:001009"} << entry << "2009-05" << false << false;
    QTest::newRow("after all others: the only current row") << QStringList{"2003-01:001002"} << entry << "2009-05" << true
                                                            << true;
    // The new row is inserted before the 2010 row, so that row stays the current one.
    QTest::newRow("before a later row") << QStringList{"2003-01:001002", "2010-01:001002"} << entry << "2005-03" << true
                                        << false;
}

void tst_AbnormityBasis::rankEntry()
{
    QFETCH(QStringList, onPost);
    QFETCH(QString, kind);
    QFETCH(QString, month);
    QFETCH(bool, inserted);
    QFETCH(bool, current);

    for (int i = 0; i < onPost.size(); ++i) {
        // Status codes get the "00000_GGSSYS003_" prefix. Only the last row is flagged current
        // (SSSS007 = 1), so exactly one current row exists before the change.
        hostdb::insert(c(), hostdb::onPost(QStringLiteral("P"), i + 1, onPost[i].section(QLatin1Char(':'), 0, 0),
                                           QStringLiteral("00000_GGSSYS003_") + onPost[i].section(QLatin1Char(':'), 1))
                                .set(u"SSSS007", i + 1 == onPost.size() ? 1 : 0));
    }
    // An archived on-post row holds the highest number so far.
    hostdb::insert(c(), hostdb::record(QStringLiteral("GGU003_"), QStringLiteral("P"), 4));
    // Snapshot of the master's values, compared whole when the new row is not current.
    const QStringList masterBefore = storedList(c(), QStringLiteral("GGU002"), QStringLiteral("P1"));

    // The rank row's date is the month's first day.
    hostdb::Row r = hostdb::grade(QStringLiteral("P"), 1, month + QStringLiteral("-01"), rank("001002006"));
    r.set(u"GGU004005", kind);
    QVERIFY(apply(QStringLiteral("GGU004"), {}, listOf(r)));

    QCOMPARE(rows(c(), QStringLiteral("GGU003"), QStringLiteral("GUID='P5'")), inserted ? 1 : 0);
    // Existing on-post rows are never removed. The count grows by exactly the one inserted row.
    QCOMPARE(rows(c(), QStringLiteral("GGU003"), QStringLiteral("1=1")), int(onPost.size()) + (inserted ? 1 : 0));
    if (inserted) {
        const QString t = QStringLiteral("GGU003");
        QCOMPARE(cell(c(), t, QStringLiteral("P5"), QStringLiteral("SSSS003")), QStringLiteral("5"));
        QCOMPARE(cell(c(), t, QStringLiteral("P5"), QStringLiteral("GGU003001")), month);
        QCOMPARE(cell(c(), t, QStringLiteral("P5"), QStringLiteral("GGU003002")), hostdb::kOnPostEntry);
        QCOMPARE(cell(c(), t, QStringLiteral("P5"), QStringLiteral("GGU003003")), hostdb::kReasonEntry);
        QCOMPARE(cell(c(), t, QStringLiteral("P5"), QStringLiteral("SSSS015")), kOperatorHere);
        QCOMPARE(cell(c(), t, QStringLiteral("P5"), QStringLiteral("SSSS004")), QStringLiteral("0"));
        // After insertion exactly one row stays current, whether or not it is the new one.
        QCOMPARE(rows(c(), t, QStringLiteral("SSSS007=1")), 1);
        QCOMPARE(rows(c(), t, QStringLiteral("SSSS007=1 and GUID='P5'")), current ? 1 : 0);
    }
    if (current) {
        // A current entry rewrites the master once, with the entry status, the month and a fixed
        // SSSS011 key, so its version becomes 1.
        QCOMPARE(master(QStringLiteral("GGU002011")), hostdb::kOnPostEntry);
        QCOMPARE(master(QStringLiteral("GGU002012")), month);
        QCOMPARE(master(QStringLiteral("SSSS011")), QStringLiteral("00000_GGSSYS001_001"));
        QCOMPARE(master(QStringLiteral("SSSS004")), QStringLiteral("1"));
    } else {
        QCOMPARE(storedList(c(), QStringLiteral("GGU002"), QStringLiteral("P1")), masterBefore);
    }
}

// Rank rows of P: R1 2001-03 (A), R2 2003-07 (B), R3 2005-01 with an
// excluded code, R4 2007-03 (C), R5 2000-01 (E). The slots hold R2 and R1.
// One period 2004-01 for 12 months takes a year off counts before 2004.
void tst_AbnormityBasis::rankFixture()
{
    const struct {
        int seq;
        const char *date;
        const char *code;
    } ranks[] = {{1, "2001-03-01", "001002008"}, {2, "2003-07-01", "001002007"}, {3, "2005-01-01", "003002"},
                 {4, "2007-03-01", "001002006"}, {5, "2000-01-01", "002001"}};
    for (const auto &r : ranks)
        hostdb::insert(c(), hostdb::grade(QStringLiteral("P"), r.seq, QString::fromLatin1(r.date), rank(r.code)));
    hostdb::insert(c(), period(QStringLiteral("2004-01:12"), 1));
    // Slot years match 2007 minus the slot's year minus one year for the 2004 period: 2003-07
    // gives 2007 - 2003 - 1 = 3, and 2001-03 gives 5.
    hostdb::insert(c(), hostdb::basis(QStringLiteral("P"))
                            .set(u"SSSS004", 3)
                            .set(u"GZU012006", rank("001002007"))
                            .set(u"GZU012010", QStringLiteral("2003-07"))
                            .set(u"GZU012007", 3)
                            .set(u"GZU012008", rank("001002008"))
                            .set(u"GZU012011", QStringLiteral("2001-03"))
                            .set(u"GZU012009", 5));
}

void tst_AbnormityBasis::rankSlots_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("changed");  // insert R9 / modify "guid=date:code" / delete guid
    QTest::addColumn<QString>("expected");  // "code,month,years;code,month,years" or "unchanged"

    const QString kept = QStringLiteral("unchanged");
    // The new 2005-02 row takes slot one with 2007 - 2005 = 2 years, and the old first slot moves
    // to slot two.
    QTest::newRow("insert the latest") << "insert" << "2005-02-01:001002005"
                                       << "001002005,2005-02,2;001002007,2003-07,3";
    // The new 2002-05 row falls between R2 and R1, so it takes slot two with 2007 - 2002 - 1 = 4
    // years.
    QTest::newRow("insert with one later row") << "insert" << "2002-05-01:001002005"
                                               << "001002007,2003-07,3;001002005,2002-05,4";
    QTest::newRow("insert third or lower") << "insert" << "2000-06-01:001002005" << kept;
    // Rows dated after June 2006 never enter the slots.
    QTest::newRow("insert 2006-07 or later") << "insert" << "2006-08-01:001002005" << kept;
    QTest::newRow("insert an excluded code as the latest") << "insert" << "2005-02-01:002007" << kept;
    // Without R2, R1 and then R5 are the two latest counted rows, with 5 and 2007 - 2000 - 1 = 6
    // years.
    QTest::newRow("delete the latest") << "delete" << "P2" << "001002008,2001-03,5;002001,2000-01,6";
    QTest::newRow("delete below the two latest") << "delete" << "P5" << kept;
    QTest::newRow("delete past July 2006") << "delete" << "P4" << kept;
    QTest::newRow("modify the latest past July 2006") << "modify" << "P2=2006-08-01:001002007"
                                                      << "001002008,2001-03,5;002001,2000-01,6";
    QTest::newRow("modify the latest to an excluded code") << "modify" << "P2=2003-07-01:005015"
                                                           << "001002008,2001-03,5;002001,2000-01,6";
    QTest::newRow("modify within 2007") << "modify" << "P4=2008-01-01:001002006" << kept;
    // R5 moved to 2004-05 outranks R2. Its 2 years come from 2007 - 2004 minus the 2004 period
    // counted from May, 8 months rounding to 1 year.
    QTest::newRow("modify into the latest place") << "modify" << "P5=2004-05-01:002001"
                                                  << "002001,2004-05,2;001002007,2003-07,3";
}

void tst_AbnormityBasis::rankSlots()
{
    QFETCH(QString, op);
    QFETCH(QString, changed);
    QFETCH(QString, expected);
    rankFixture();

    QStringList oldValues, newValues;
    // Insert specs are plain "date:code". Modify specs carry the key before '='.
    const QString spec = changed.contains(QLatin1Char('=')) ? changed.section(QLatin1Char('='), 1) : changed;
    if (op == QLatin1StringView("insert")) {
        newValues = listOf(hostdb::grade(QStringLiteral("P"), 9, spec.section(QLatin1Char(':'), 0, 0),
                                         rank(spec.section(QLatin1Char(':'), 1).toLatin1().constData())));
    } else {
        const QString guid = changed.section(QLatin1Char('='), 0, 0);
        oldValues = storedList(c(), QStringLiteral("GGU004"), guid);
        if (op == QLatin1StringView("modify")) {
            const QString date = spec.section(QLatin1Char(':'), 0, 0);
            // A modify replaces the month (first seven characters of the date), the full date and
            // the rank code in the stored values. All other columns stay as stored.
            newValues = with(with(with(oldValues, QStringLiteral("GGU004001"), date.left(7)), QStringLiteral("GGU004009"), date),
                             QStringLiteral("GGU004011"), rank(spec.section(QLatin1Char(':'), 1).toLatin1().constData()));
        }
    }
    QVERIFY(apply(QStringLiteral("GGU004"), oldValues, newValues));

    if (expected == QLatin1StringView("unchanged")) {
        // Unchanged means no write at all: version 3 and both stored codes.
        QCOMPARE(basis(QStringLiteral("SSSS004")), QStringLiteral("3"));
        QCOMPARE(basis(QStringLiteral("GZU012006")), rank("001002007"));
        QCOMPARE(basis(QStringLiteral("GZU012008")), rank("001002008"));
        return;
    }
    const QStringList slot1 = expected.section(QLatin1Char(';'), 0, 0).split(QLatin1Char(','));
    const QStringList slot2 = expected.section(QLatin1Char(';'), 1).split(QLatin1Char(','));
    // Both slots are written in a single update, so the version goes from 3 to exactly 4.
    QCOMPARE(basis(QStringLiteral("SSSS004")), QStringLiteral("4"));
    QCOMPARE(basis(QStringLiteral("SSSS015")), kOperatorHere);
    QCOMPARE(basis(QStringLiteral("GZU012006")), rank(slot1[0].toLatin1().constData()));
    QCOMPARE(basis(QStringLiteral("GZU012010")), slot1[1]);
    QCOMPARE(basis(QStringLiteral("GZU012007")).toInt(), slot1[2].toInt());
    QCOMPARE(basis(QStringLiteral("GZU012008")), rank(slot2[0].toLatin1().constData()));
    QCOMPARE(basis(QStringLiteral("GZU012011")), slot2[1]);
    QCOMPARE(basis(QStringLiteral("GZU012009")).toInt(), slot2[2].toInt());
}

// ---------------------------------------------------------------------------
// Guarded writes

void tst_AbnormityBasis::addGuardedWrites()
{
    // Each row pairs a change name, which guardedChange turns into a change, with the start of the
    // SQL text of one write that change performs.
    QTest::newRow("period: person master") << "period" << "UPDATE GGU002 SET ";
    QTest::newRow("period: basis row") << "period" << "UPDATE GZU012 SET ";
    QTest::newRow("GGU006: value") << "GGU006" << "UPDATE GZU012 SET ";
    QTest::newRow("GGU006: sum") << "GGU006 sum" << "UPDATE GZU012 SET ";
    QTest::newRow("rank: entry row") << "rank" << "INSERT INTO GGU003 ";
    // This prefix is matched as written, in mixed case with its SET clause, unlike the upper-case
    // prefixes around it.
    QTest::newRow("rank: current flags") << "rank" << "Update GGU003 set SSSS007=0";
    QTest::newRow("rank: person master") << "rank" << "UPDATE GGU002 SET ";
    QTest::newRow("rank: slots") << "rank slots" << "UPDATE GZU012 SET ";
}

tst_AbnormityBasis::GuardedChange tst_AbnormityBasis::guardedChange(const QString &change)
{
    GuardedChange g;
    // Every guarded change starts from a basis row with version 3 and value D.
    hostdb::insert(c(), hostdb::basis(QStringLiteral("P")).set(u"SSSS004", 3).set(u"GZU012005", QStringLiteral("D")));
    if (change == QLatin1StringView("period")) {
        g.table = QStringLiteral("GGU019");
        hostdb::insert(c(), period(QStringLiteral("2004-01:12"), 1));
        // A second twelve-month period against the stored 2004 period changes the year count, so
        // both the master and the basis row need writing.
        g.newValues = listOf(period(QStringLiteral("2005-01:12"), 2).set(u"SSSS008", QStringLiteral("P1")));
    } else if (change.startsWith(QLatin1StringView("GGU006"))) {
        g.table = QStringLiteral("GGU006");
        // The new value B against the stored D drives a value write. The years write follows in
        // both variants.
        hostdb::insert(c(), study(QStringLiteral("2005-09:D:4"), 1));
        // Without a value only the sum is written.
        g.newValues = listOf(study(change.endsWith(QLatin1StringView("sum")) ? QStringLiteral("2005-01::2")
                                                                            : QStringLiteral("2005-01:B:2"),
                                   2)
                                 .set(u"SSSS008", QStringLiteral("P1")));
    } else {
        g.table = QStringLiteral("GGU004");
        // A current on-post row is stored so that an entry-kind rank can add and flag a new one.
        hostdb::insert(c(), hostdb::onPost(QStringLiteral("P"), 1, QStringLiteral("2003-01"), hostdb::kOnPostServing)
                                .set(u"SSSS007", 1));
        hostdb::Row r = hostdb::grade(QStringLiteral("P"), 2, QStringLiteral("2005-02-01"), rank("001002005"));
        // Without the entry kind no on-post row or master write follows, so the "slots" variant
        // reaches only the slot update.
        if (!change.endsWith(QLatin1StringView("slots")))
            r.set(u"GGU004005", hostdb::kReasonEntry);
        g.newValues = listOf(r.set(u"SSSS008", QStringLiteral("P1")));
        // An older rank row is stored so that the new 2005-02 row and this one fill both slots.
        hostdb::insert(c(), hostdb::grade(QStringLiteral("P"), 1, QStringLiteral("2001-01-01"), rank("001002008")));
    }
    return g;
}

// QTEST_GUILESS_MAIN runs the slots without a GUI application. The moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_GUILESS_MAIN(tst_AbnormityBasis)
#include "tst_abnormitybasis.moc"
