// The engine's table families on a database file and on PostgreSQL, driven
// through CheckChange and ApplyChange with change lists made from real rows:
// the on-post status and the person master that follows it, the salary rows
// moved out with the last class-002 status, the basis row that follows the
// birth date, the department code of the unit's persons, and every guarded
// write made to fail.

#include "tests/engine/EngineFixture.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "engine/uAbnormityClassPub.h"
#include "tools/hostdb/HostDb.h"

#include <QRegularExpression>
#include <QtTest>

#include <functional>
#include <memory>

using namespace enginefixture;

namespace {

// Tests the engine's CheckChange and ApplyChange against rows seeded through hostdb. Each case
// builds old and new value lists from stored or freshly built rows with storedList, listOf and
// with. It asks CheckChange for a code and a prompt, passes the same lists and that code to
// ApplyChange, and then reads the tables back with cell and rows. The data-driven slots pair a
// _data table with its test, and the other slots expect db::DbError on malformed input.
// addGuardedWrites and guardedChange are overrides that map a change name to its SQL fragment and
// fixture. The three question constants are the exact prompts CheckChange must return for insert,
// modify and delete.
const QString kInsertQuestion =
    QStringLiteral("新增的在岗情况,将作为该人员当前的在岗情况,同时会引起该人员转库,是否保存?");
const QString kModifyQuestion =
    QStringLiteral("更改的在岗情况将作为当前的在岗情况,同时会引起该人员转库,是否保存?");
const QString kDeleteQuestion = QStringLiteral(
    "删除所选在岗情况后,将会以删除后最新的在岗情况作为当前在岗情况,同时会引起该人员转库,是否删除?");

// Holds a single quote and non-ASCII text, so each SSSS015 comparison also checks that the
// operator name reached the row byte for byte.
const QString kOperatorHere = QStringLiteral("op'张");
// Any unit id other than hostdb::kUnitId; rows given it must stay out of changes made in the
// default unit.
const QString kOtherUnit = QStringLiteral("520000000000009");

// Joins the fixed prefix and the suffix, e.g. status("001002") gives "00000_GGSSYS003_001002"; the
// suffix's first three digits are the class the library expectations follow.
QString status(const char *code)
{
    return QStringLiteral("00000_GGSSYS003_") + QLatin1StringView(code);
}

// Qualified TABLE.FIELD names handed to CheckChange as its fourth argument for every GGU003 change
// here.
const QStringList kOnPostCounted{"GGU003.GGU003001", "GGU003.GGU003002", "GGU003.GGU003004"};

// Checks only the 19-character digit layout; a value with fractions of a second or a T separator
// fails, and no value is range-checked.
bool isTime(const QString &text)
{
    static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$"));
    return shape.match(text).hasMatch();
}

} // namespace

// The constructor passes the test name and kOperatorHere to FamilyTest; every operator check in
// this class compares against that name.
class tst_AbnormityFamilies : public FamilyTest
{
    Q_OBJECT
public:
    tst_AbnormityFamilies() : FamilyTest(QStringLiteral("tst_families"), kOperatorHere) {}

private slots:
    // Paired with onPost; each row gives the change, the expected code and prompt, and the
    // expected GGU002 fields.
    void onPost_data();
    void onPost();
    void currentFlagThatIsNoBoolean();
    void statusClassThatIsNoNumber();
    void deletingTheOnlyRowLeavesNoStatus();
    void onPostTailMovesSalaryRows();

    void basisFromPerson_data();
    void basisFromPerson();
    void birthYearThatIsNoNumber();
    void departmentCode_data();
    void departmentCode();

private:
    // Adds one row per guarded write, pairing a change name that guardedChange understands with an
    // SQL fragment.
    void addGuardedWrites() override;
    // Seeds the fixture for the named change and returns its table, value lists, code and optional
    // beforeRollback check.
    GuardedChange guardedChange(const QString &change) override;
    // Person P with two on-post rows: P1 in 2005-01 and the current P2 in 2008-03.
    void onPostPerson(const QString &first, const QString &second);
    // onPostPerson's P, and R with a single on-post row, current.
    void onPostConversionFixture();
    // Adds one row with SSSS005 set to 1 to each of four salary tables for the person.
    void salaryRows(const QString &personId);
    // The stored version lets the tests tell a rewritten row (version 4) from one left alone
    // (version 3).
    void basisRow(const QString &personId, double total, int version);
    void departments();
};

// Seeds the GGU002 row P1 already in step with P2: it carries second and P2's date. P2 is the only
// row with SSSS007 set to 1, so any master change seen later comes from the engine.
void tst_AbnormityFamilies::onPostPerson(const QString &first, const QString &second)
{
    hostdb::insert(c(), hostdb::person(QStringLiteral("P"), QStringLiteral("张三"), QStringLiteral("办公室"))
                            .set(u"GGU002011", second)
                            .set(u"GGU002012", QStringLiteral("2008-03")));
    hostdb::insert(c(), hostdb::onPost(QStringLiteral("P"), 1, QStringLiteral("2005-01"), first));
    hostdb::insert(c(), hostdb::onPost(QStringLiteral("P"), 2, QStringLiteral("2008-03"), second).set(u"SSSS007", 1));
}

// The rows get the guid personId+"1", which onPostTailMovesSalaryRows looks up in the underscore
// tables.
void tst_AbnormityFamilies::salaryRows(const QString &personId)
{
    for (const char *t : {"GZU003", "GZU008", "GZU015", "GZS015"})
        hostdb::insert(c(), hostdb::record(QString::fromLatin1(t), personId, 1).set(u"SSSS005", 1));
}

// A basis row of a person born 1970: 37 age years, 3 study years, 4 other
// years and 2 years deducted; the total as given.
void tst_AbnormityFamilies::basisRow(const QString &personId, double total, int version)
{
    // With these numbers a consistent total is 37+3+4-2 = 42, which is why the data treats 42 as
    // consistent and 40 as stale.
    hostdb::insert(c(), hostdb::basis(personId)
                            .set(u"SSSS004", version)
                            .set(u"GZU012002", 37)
                            .set(u"GZU012003", 3)
                            .set(u"GZU012004", 4)
                            .set(u"GZU012023", 2)
                            .set(u"GZU012001", total));
}

// ---------------------------------------------------------------------------
// On-post status

void tst_AbnormityFamilies::onPost_data()
{
    QTest::addColumn<QString>("first");    // status of P1 (2005-01)
    QTest::addColumn<QString>("op");       // insert P3 / Q1, modify or delete P1 / P2
    QTest::addColumn<QString>("guid");
    QTest::addColumn<QString>("date");     // the row's (new) date
    QTest::addColumn<QString>("status");   // the row's (new) status
    // CheckChange must return this code, and ApplyChange is then given it.
    QTest::addColumn<int>("code");
    // The exact question expected, or empty when CheckChange must clear the text.
    QTest::addColumn<QString>("prompt");
    QTest::addColumn<QString>("masterStatus");  // empty: the person master is not touched
    QTest::addColumn<QString>("masterDate");
    // Expected SSSS011 of the master, following the class of masterStatus: 001 gives lib1, 002
    // gives _002, 004 gives _004, and 007 gives an empty value.
    QTest::addColumn<QString>("library");

    // Codes across the rows: 1 leaves the master alone, 2 and 3 move it with or without a library
    // change, 4 and 5 cover modify behind another row, and 6 and 7 cover delete of the current
    // row.
    const QString s1 = status("001001"), s2 = status("001002");
    const QString lib1 = QStringLiteral("00000_GGSSYS001_001");
    // Q has a GGU002 row but no on-post rows, so Q1 returns code 1 and no GGU002 row changes.
    QTest::newRow("first on-post row of a person")
        << s1 << "insert" << "Q1" << "2009-01" << status("002002") << 1 << "" << "" << "" << "";
    // P3 shares P2's date 2008-03 but has class 002 against P2's 001, so the master follows P3,
    // the library becomes _002, and the insert question is asked.
    QTest::newRow("same day, other library")
        << s1 << "insert" << "P3" << "2008-03" << status("002002") << 2 << kInsertQuestion << status("002002")
        << "2008-03" << "00000_GGSSYS001_002";
    // Same date, same class 001 as P2: the master still takes the new status, with code 3 and no
    // question.
    QTest::newRow("same day, same library")
        << s1 << "insert" << "P3" << "2008-03" << status("001004") << 3 << "" << status("001004") << "2008-03" << lib1;
    QTest::newRow("later, class without library code")
        << s1 << "insert" << "P3" << "2009-01" << status("007001") << 2 << kInsertQuestion << status("007001")
        << "2009-01" << "";
    // 2006-01 is earlier than P2's 2008-03, so the new row is not the latest and the master stays.
    QTest::newRow("earlier row") << s1 << "insert" << "P3" << "2006-01" << status("002002") << 1 << "" << "" << ""
                                 << "";
    // Date and status equal P2's stored 2008-03 and s2, so only GGU003004 differs and the master
    // keeps its values.
    QTest::newRow("other fields only") << s1 << "modify" << "P2" << "2008-03" << s2 << 1 << "" << "" << "" << "";
    QTest::newRow("current row later, other library")
        << s1 << "modify" << "P2" << "2009-01" << status("003001") << 2 << kModifyQuestion << status("003001")
        << "2009-01" << "00000_GGSSYS001_003";
    QTest::newRow("current row back, still the latest")
        << s1 << "modify" << "P2" << "2007-01" << s2 << 3 << "" << s2 << "2007-01" << lib1;
    // Moving P2 to 2004-01 puts P1 (2005-01) ahead; P1 has class 004, so the master takes P1's
    // status and date with library _004.
    QTest::newRow("current row behind a row of another library")
        << status("004001") << "modify" << "P2" << "2004-01" << s2 << 4 << kModifyQuestion << status("004001")
        << "2005-01" << "00000_GGSSYS001_004";
    // Same reorder, but P1 is class 001 like P2: code 5 and no question, with the master following
    // P1.
    QTest::newRow("current row behind a row of the same library")
        << s1 << "modify" << "P2" << "2004-01" << s2 << 5 << "" << s1 << "2005-01" << lib1;
    QTest::newRow("earlier row moves ahead")
        << s1 << "modify" << "P1" << "2009-01" << status("001004") << 3 << "" << status("001004") << "2009-01" << lib1;
    QTest::newRow("earlier row stays behind")
        << s1 << "modify" << "P1" << "2006-01" << status("002002") << 1 << "" << "" << "" << "";
    QTest::newRow("delete a row that is not current") << s1 << "delete" << "P1" << "" << "" << 1 << "" << "" << ""
                                                      << "";
    // After P2 is deleted, P1 of the same class 001 is the latest left, so the master takes P1's
    // status, its date 2005-01 and lib1.
    QTest::newRow("delete the current row, same library")
        << s1 << "delete" << "P2" << "" << "" << 7 << "" << s1 << "2005-01" << lib1;
    QTest::newRow("delete the current row, other library")
        << status("004001") << "delete" << "P2" << "" << "" << 6 << kDeleteQuestion << status("004001") << "2005-01"
        << "00000_GGSSYS001_004";
}

void tst_AbnormityFamilies::onPost()
{
    QFETCH(QString, first);
    QFETCH(QString, op);
    QFETCH(QString, guid);
    QFETCH(QString, date);
    QFETCH(QString, status);
    QFETCH(int, code);
    QFETCH(QString, prompt);
    QFETCH(QString, masterStatus);
    QFETCH(QString, masterDate);
    QFETCH(QString, library);

    // P2 is always class 001 with status 001002; only P1's status varies between rows.
    onPostPerson(first, ::status("001002"));
    hostdb::insert(c(), hostdb::person(QStringLiteral("Q"), QStringLiteral("李四"), QStringLiteral("办公室")));
    // The person is the guid's first letter: "P3" gives P and "Q1" gives Q; for an insert, the
    // rest ("3") is the row ordinal.
    const QString personId = guid.left(1);

    QStringList oldValues, newValues;
    if (op == QLatin1StringView("insert")) {
        newValues = listOf(hostdb::onPost(personId, guid.mid(1).toInt(), date, status));
    } else {
        oldValues = storedList(c(), QStringLiteral("GGU003"), guid);
        if (op == QLatin1StringView("modify")) {
            // Every modify also writes GGU003004, so a modify never hands the engine identical
            // lists.
            newValues = with(with(with(oldValues, QStringLiteral("GGU003001"), date), QStringLiteral("GGU003002"), status),
                             QStringLiteral("GGU003004"), QStringLiteral("人事任〔2010〕1号"));
        }
    }
    // Snapshot of the whole GGU002 row, used when the master must stay untouched.
    const QStringList masterBefore = storedList(c(), QStringLiteral("GGU002"), personId + QStringLiteral("1"));

    auto e = engine();
    // Pre-filled so that the comparison proves CheckChange overwrites the text, including clearing
    // it when no question is expected.
    QString question = QStringLiteral("left over");
    QCOMPARE(e->CheckChange(QStringLiteral("GGU003"), oldValues, newValues, kOnPostCounted, question), code);
    QCOMPARE(question, prompt);
    QVERIFY(e->ApplyChange(QStringLiteral("GGU003"), oldValues, newValues, code));

    const QString master = personId + QStringLiteral("1");
    // An empty masterStatus means the master must match its snapshot field for field.
    if (masterStatus.isEmpty()) {
        QCOMPARE(storedList(c(), QStringLiteral("GGU002"), master), masterBefore);
        return;
    }
    QCOMPARE(cell(c(), QStringLiteral("GGU002"), master, QStringLiteral("GGU002011")), masterStatus);
    QCOMPARE(cell(c(), QStringLiteral("GGU002"), master, QStringLiteral("GGU002012")), masterDate);
    QCOMPARE(cell(c(), QStringLiteral("GGU002"), master, QStringLiteral("SSSS011")), library);
    // The remaining fields must hold fixed values on every master write: SSSS004 "1", SSSS013
    // "-1", this test's operator and a well-formed time.
    QCOMPARE(cell(c(), QStringLiteral("GGU002"), master, QStringLiteral("SSSS004")), QStringLiteral("1"));
    QCOMPARE(cell(c(), QStringLiteral("GGU002"), master, QStringLiteral("SSSS013")), QStringLiteral("-1"));
    QCOMPARE(cell(c(), QStringLiteral("GGU002"), master, QStringLiteral("SSSS015")), kOperatorHere);
    QVERIFY(isTime(cell(c(), QStringLiteral("GGU002"), master, QStringLiteral("SSSS016"))));
    // The other person's master stays as it was.
    QCOMPARE(cell(c(), QStringLiteral("GGU002"), personId == QLatin1StringView("P") ? QStringLiteral("Q1") : QStringLiteral("P1"),
                  QStringLiteral("SSSS004")),
             QStringLiteral("0"));
}

// R gets an on-post row, current, but no GGU002 row.
void tst_AbnormityFamilies::onPostConversionFixture()
{
    onPostPerson(status("001001"), status("001002"));
    hostdb::insert(c(), hostdb::onPost(QStringLiteral("R"), 1, QStringLiteral("2005-01"), status("001001")).set(u"SSSS007", 1));
}

// P2's stored values with SSSS007 replaced by "yes" or an empty string, and its date moved to
// 2001-01; CheckChange must throw db::DbError for both values.
void tst_AbnormityFamilies::currentFlagThatIsNoBoolean()
{
    onPostConversionFixture();
    const QString t = QStringLiteral("GGU003");
    const QStringList p2 = storedList(c(), t, QStringLiteral("P2"));
    // A flag that reads "yes", and an empty one.
    for (const char *flag : {"yes", ""}) {
        QString prompt;
        QVERIFY_THROWS_EXCEPTION(db::DbError,
                                 engine()->CheckChange(t, with(p2, QStringLiteral("SSSS007"), QString::fromLatin1(flag)),
                                                       with(p2, QStringLiteral("GGU003001"), QStringLiteral("2001-01")),
                                                       kOnPostCounted, prompt));
    }
}

// The status suffix "0x1001" has letters where the class digits go; ApplyChange is called with
// code 3 directly, with no CheckChange first, and must throw.
void tst_AbnormityFamilies::statusClassThatIsNoNumber()
{
    onPostConversionFixture();
    const QStringList newValues =
        listOf(hostdb::onPost(QStringLiteral("P"), 3, QStringLiteral("2009-01"), QStringLiteral("00000_GGSSYS003_0x1001")));
    QVERIFY_THROWS_EXCEPTION(db::DbError, engine()->ApplyChange(QStringLiteral("GGU003"), {}, newValues, 3));
}

// R1 is R's only row, so deleting it still checks as code 6, but applying it must throw.
void tst_AbnormityFamilies::deletingTheOnlyRowLeavesNoStatus()
{
    onPostConversionFixture();
    auto e = engine();
    QString prompt;
    const QString t = QStringLiteral("GGU003");
    const QStringList oldValues = storedList(c(), t, QStringLiteral("R1"));
    QCOMPARE(e->CheckChange(t, oldValues, {}, kOnPostCounted, prompt), 6);
    QVERIFY_THROWS_EXCEPTION(db::DbError, e->ApplyChange(t, oldValues, {}, 6));
}

void tst_AbnormityFamilies::onPostTailMovesSalaryRows()
{
    // P holds class-001 statuses only; R has a class-002 status among his.
    onPostPerson(status("001001"), status("001002"));
    // R1 has no SSSS007, so R2 alone is R's current row.
    hostdb::insert(c(), hostdb::onPost(QStringLiteral("R"), 1, QStringLiteral("2005-01"), status("001001")));
    hostdb::insert(c(), hostdb::onPost(QStringLiteral("R"), 2, QStringLiteral("2009-01"), hostdb::kOnPostRetired).set(u"SSSS007", 1));
    salaryRows(QStringLiteral("P"));
    salaryRows(QStringLiteral("R"));
    auto e = engine();
    for (const char *person : {"P", "R"}) {
        // Ordinal 5 and a date of 2000-01 put the row behind every stored row, so the code is 1.
        // The salary tables are still checked afterwards.
        const QStringList newValues = listOf(hostdb::onPost(QString::fromLatin1(person), 5, QStringLiteral("2000-01"), status("001001")));
        QString prompt;
        const int code = e->CheckChange(QStringLiteral("GGU003"), {}, newValues, kOnPostCounted, prompt);
        QCOMPARE(code, 1);
        QVERIFY(e->ApplyChange(QStringLiteral("GGU003"), {}, newValues, code));
    }
    // P's rows must move to the underscore copy of each table, with SSSS005 reset to 0 and this
    // operator stamped. R's rows must stay where they are.
    for (const char *t : {"GZU003", "GZU008", "GZU015"}) {
        const QString table = QString::fromLatin1(t);
        QCOMPARE(rows(c(), table, QStringLiteral("SSSS002='P'")), 0);
        QCOMPARE(rows(c(), table + QLatin1Char('_'), QStringLiteral("SSSS002='P'")), 1);
        QCOMPARE(cell(c(), table + QLatin1Char('_'), QStringLiteral("P1"), QStringLiteral("SSSS005")), QStringLiteral("0"));
        QCOMPARE(cell(c(), table + QLatin1Char('_'), QStringLiteral("P1"), QStringLiteral("SSSS015")), kOperatorHere);
        QCOMPARE(rows(c(), table, QStringLiteral("SSSS002='R'")), 1);
        QCOMPARE(rows(c(), table + QLatin1Char('_'), QStringLiteral("SSSS002='R'")), 0);
    }
    // For GZS015, P's row must leave the table without any copy in GZS015_.
    QCOMPARE(rows(c(), QStringLiteral("GZS015"), QStringLiteral("SSSS002='P'")), 0);
    QCOMPARE(rows(c(), QStringLiteral("GZS015_"), QStringLiteral("SSSS002='P'")), 0);
    QCOMPARE(rows(c(), QStringLiteral("GZS015"), QStringLiteral("SSSS002='R'")), 1);
}

// ---------------------------------------------------------------------------
// Basis row and department code

void tst_AbnormityFamilies::basisFromPerson_data()
{
    QTest::addColumn<QString>("op");
    QTest::addColumn<QString>("birth");
    QTest::addColumn<double>("storedTotal");  // < 0: no basis row
    QTest::addColumn<int>("version");         // expected SSSS004 after the change
    // Expected GZU012002 and GZU012001 after the change.
    QTest::addColumn<double>("age");
    QTest::addColumn<double>("total");
    // A new row with no basis row yet: age 47 for a 1960 birth, and a total equal to the age
    // because the other years are absent.
    QTest::newRow("new person born 1960") << "insert" << "1960-05-17" << -1.0 << 0 << 47.0 << 47.0;
    // The stored 42 equals 37+3+4-2, so the row keeps version 3 and the seeding operator.
    QTest::newRow("consistent row left untouched") << "modify" << "1970-02-01" << 42.0 << 3 << 37.0 << 42.0;
    QTest::newRow("stale total rewritten") << "modify" << "1970-02-01" << 40.0 << 4 << 37.0 << 42.0;
    // Birth 1980 gives age 27, so the total becomes 27+3+4-2 = 32 and the version rises to 4.
    QTest::newRow("birth year changed") << "modify" << "1980-12-31" << 42.0 << 4 << 27.0 << 32.0;
    // A deleted person leaves the basis row exactly as seeded: 40, version 3, age 37.
    QTest::newRow("deleted person: nothing") << "delete" << "1980-12-31" << 40.0 << 3 << 37.0 << 40.0;
}

void tst_AbnormityFamilies::basisFromPerson()
{
    QFETCH(QString, op);
    QFETCH(QString, birth);
    QFETCH(double, storedTotal);
    QFETCH(int, version);
    QFETCH(double, age);
    QFETCH(double, total);

    hostdb::Row person = hostdb::person(QStringLiteral("P"), QStringLiteral("张三"), QStringLiteral("办公室"));
    // For an insert the person must not exist yet; only the value list describes it.
    if (op != QLatin1StringView("insert"))
        hostdb::insert(c(), person);
    if (storedTotal >= 0)
        basisRow(QStringLiteral("P"), storedTotal, 3);
    // The new person's unit comes from its row, not from the operator's.
    person.set(u"SSSS001", kOtherUnit).set(u"GGU002010", birth);
    const QStringList stored = storedList(c(), QStringLiteral("GGU002"), QStringLiteral("P1"));
    const QStringList oldValues = op == QLatin1StringView("insert") ? QStringList() : stored;
    // delete sends no new values, insert sends the built row, and modify changes only the birth
    // date of the stored row.
    const QStringList newValues = op == QLatin1StringView("delete")   ? QStringList()
                                : op == QLatin1StringView("insert") ? listOf(person)
                                                                      : with(stored, QStringLiteral("GGU002010"), birth);
    auto e = engine();
    QString prompt;
    // Every case checks as code 0 with the birth field listed.
    QCOMPARE(e->CheckChange(QStringLiteral("GGU002"), oldValues, newValues, {QStringLiteral("GGU002.GGU002010")}, prompt), 0);
    QVERIFY(e->ApplyChange(QStringLiteral("GGU002"), oldValues, newValues, 0));

    const QString t = QStringLiteral("GZU012");
    QCOMPARE(cell(c(), t, QStringLiteral("P"), QStringLiteral("SSSS004")).toInt(), version);
    QCOMPARE(cell(c(), t, QStringLiteral("P"), QStringLiteral("GZU012002")).toDouble(), age);
    QCOMPARE(cell(c(), t, QStringLiteral("P"), QStringLiteral("GZU012001")).toDouble(), total);
    QCOMPARE(cell(c(), t, QStringLiteral("P"), QStringLiteral("SSSS002")), QStringLiteral("P"));
    // Only a new row or a rewritten one (version 4) is expected to carry this operator and the
    // reset fields; the other cases keep hostdb::kOperator.
    const bool written = storedTotal < 0 || version == 4;
    QCOMPARE(cell(c(), t, QStringLiteral("P"), QStringLiteral("SSSS015")), written ? kOperatorHere : hostdb::kOperator);
    if (written) {
        QVERIFY(cell(c(), t, QStringLiteral("P"), QStringLiteral("SSSS013")).toInt() != 0);
        QCOMPARE(cell(c(), t, QStringLiteral("P"), QStringLiteral("SSSS005")), QStringLiteral("0"));
        QVERIFY(isTime(cell(c(), t, QStringLiteral("P"), QStringLiteral("SSSS016"))));
    }
    if (storedTotal < 0)
        QCOMPARE(cell(c(), t, QStringLiteral("P"), QStringLiteral("SSSS001")), kOtherUnit);
    // Exactly one basis row must exist, whether it was inserted, rewritten or left alone.
    QCOMPARE(rows(c(), t, QStringLiteral("1=1")), 1);
}

void tst_AbnormityFamilies::birthYearThatIsNoNumber()
{
    // A birth year with a letter and an empty birth date must both make ApplyChange throw and
    // leave GZU012 with no row.
    for (const char *birth : {"19x0-01-01", ""}) {
        const QStringList newValues = listOf(hostdb::person(QStringLiteral("P"), QStringLiteral("张三"), QStringLiteral("办公室"))
                                                 .set(u"GGU002010", QString::fromLatin1(birth)));
        auto e = engine();
        QVERIFY_THROWS_EXCEPTION(db::DbError, e->ApplyChange(QStringLiteral("GGU002"), {}, newValues, 0));
        QCOMPARE(rows(c(), QStringLiteral("GZU012"), QStringLiteral("1=1")), 0);
    }
}

// Department 1 exists under the same name in the default unit and in kOtherUnit. A and B belong to
// it, C to another department, and D to the same name in kOtherUnit.
void tst_AbnormityFamilies::departments()
{
    hostdb::insert(c(), hostdb::department(1, QStringLiteral("办公室")).set(u"GGU009004", QStringLiteral("王五")));
    hostdb::insert(c(), hostdb::department(1, QStringLiteral("办公室"), kOtherUnit));
    hostdb::insert(c(), hostdb::person(QStringLiteral("A"), QStringLiteral("甲"), QStringLiteral("办公室")));
    hostdb::insert(c(), hostdb::person(QStringLiteral("B"), QStringLiteral("乙"), QStringLiteral("办公室")));
    hostdb::insert(c(), hostdb::person(QStringLiteral("C"), QStringLiteral("丙"), QStringLiteral("财务科")));
    hostdb::insert(c(), hostdb::person(QStringLiteral("D"), QStringLiteral("丁"), QStringLiteral("办公室")).set(u"SSSS001", kOtherUnit));
}

void tst_AbnormityFamilies::departmentCode_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("value");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("department");  // of A and B afterwards
    // Renaming GGU009002 returns code 3, and A and B take the new name.
    QTest::newRow("code renamed") << "GGU009002" << "综合科" << 3 << "综合科";
    // Changing another field returns code 1; A and B keep the name, yet their rows are still
    // rewritten (SSSS004 "1").
    QTest::newRow("another field: rewritten with the same code") << "GGU009004" << "赵六" << 1 << "办公室";
}

void tst_AbnormityFamilies::departmentCode()
{
    QFETCH(QString, field);
    QFETCH(QString, value);
    QFETCH(int, code);
    QFETCH(QString, department);
    departments();
    const QString t = QStringLiteral("GGU009");
    // Department 1 of the default unit.
    const QStringList oldValues = storedList(c(), t, hostdb::kUnitId + QStringLiteral("001"));
    const QStringList newValues = with(oldValues, field, value);
    auto e = engine();
    QString prompt = QStringLiteral("left over");
    // CheckChange gets the table name in lower case while ApplyChange gets it upper case, so both
    // spellings are exercised.
    QCOMPARE(e->CheckChange(QStringLiteral("ggu009"), oldValues, newValues, {QStringLiteral("GGU009.GGU009002"), QStringLiteral("GGU009.GGU009004")}, prompt),
             code);
    QCOMPARE(prompt, QString());
    QVERIFY(e->ApplyChange(t, oldValues, newValues, code));

    for (const char *p : {"A1", "B1"}) {
        QCOMPARE(cell(c(), QStringLiteral("GGU002"), QString::fromLatin1(p), QStringLiteral("GGU002002")), department);
        QCOMPARE(cell(c(), QStringLiteral("GGU002"), QString::fromLatin1(p), QStringLiteral("SSSS004")), QStringLiteral("1"));
    }
    // Another department of the unit, and the same name in another unit.
    QCOMPARE(cell(c(), QStringLiteral("GGU002"), QStringLiteral("C1"), QStringLiteral("SSSS004")), QStringLiteral("0"));
    QCOMPARE(cell(c(), QStringLiteral("GGU002"), QStringLiteral("D1"), QStringLiteral("GGU002002")), QStringLiteral("办公室"));
    QCOMPARE(cell(c(), QStringLiteral("GGU002"), QStringLiteral("D1"), QStringLiteral("SSSS004")), QStringLiteral("0"));
}

// ---------------------------------------------------------------------------
// Guarded writes

void tst_AbnormityFamilies::addGuardedWrites()
{
    // Each fragment keeps its exact spacing and case, and these differ between rows.
    QTest::newRow("person master of the on-post status") << "on-post delete" << " Update GGU002 set SSSS004";
    QTest::newRow("new basis row") << "person insert" << "INSERT INTO GZU012 ";
    QTest::newRow("stale basis row") << "person modify" << "UPDATE GZU012 SET ";
    QTest::newRow("department code") << "department modify" << " Update GGU002 set GGU002002";
}

tst_AbnormityFamilies::GuardedChange tst_AbnormityFamilies::guardedChange(const QString &change)
{
    GuardedChange g;
    if (change == QLatin1StringView("on-post delete")) {
        // Deleting P's current row: the master would follow P1, then the row
        // would be archived, its followers relinked and P's salary rows moved.
        onPostPerson(status("001001"), status("001002"));
        salaryRows(QStringLiteral("P"));
        g.table = QStringLiteral("GGU003");
        g.oldValues = storedList(c(), g.table, QStringLiteral("P2"));
        // Code 7 is what onPost_data shows for deleting the current row when P1 has the same
        // class.
        g.code = 7;
        // At the failing write nothing has reached GGU003_ and P's GZU003 row is still in place,
        // so the master write must run before the archive and the salary move.
        g.beforeRollback = [this] {
            QCOMPARE(rows(c(), QStringLiteral("GGU003_"), QStringLiteral("1=1")), 0);
            QCOMPARE(rows(c(), QStringLiteral("GZU003"), QStringLiteral("SSSS002='P'")), 1);
        };
    } else if (change.startsWith(QLatin1StringView("person"))) {
        g.table = QStringLiteral("GGU002");
        const hostdb::Row person = hostdb::person(QStringLiteral("P"), QStringLiteral("张三"), QStringLiteral("办公室"))
                                       .set(u"SSSS008", QStringLiteral("P0"));
        // A second P row, P2, with SSSS003 2 shares SSSS008 "P0" with the row under test.
        hostdb::insert(c(), hostdb::person(QStringLiteral("P"), QStringLiteral("张三"), QStringLiteral("办公室"))
                                .set(u"GUID", QStringLiteral("P2"))
                                .set(u"SSSS003", 2)
                                .set(u"SSSS008", QStringLiteral("P0")));
        if (change.endsWith(QLatin1StringView("modify"))) {
            hostdb::insert(c(), person);
            // The stored total 40 is stale (42 is consistent), so even identical old and new
            // values force the GZU012 update.
            basisRow(QStringLiteral("P"), 40, 3);
            g.oldValues = storedList(c(), g.table, QStringLiteral("P1"));
            g.newValues = g.oldValues;
        } else {
            // No basis row is seeded, so the person insert leads to the GZU012 insert.
            g.newValues = listOf(person);
        }
    } else {
        departments();
        g.table = QStringLiteral("GGU009");
        g.oldValues = storedList(c(), g.table, hostdb::kUnitId + QStringLiteral("001"));
        // The same rename as the "code renamed" case, with its code 3.
        g.newValues = with(g.oldValues, QStringLiteral("GGU009002"), QStringLiteral("综合科"));
        g.code = 3;
    }
    return g;
}

// Runs the slots under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(tst_AbnormityFamilies)
#include "tst_abnormityfamilies.moc"
