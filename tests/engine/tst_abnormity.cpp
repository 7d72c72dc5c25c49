// The change propagation engine on a database file and on PostgreSQL:
// classification, dispatch, archive copies, current flags, successor links
// and salary differences, guarded write sequences.

#include "tests/engine/EngineFixture.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/Quoting.h"
#include "db/ReadsAhead.h"
#include "db/Transaction.h"
#include "engine/uAbnormityClassPub.h"
#include "host/HostServices.h"
#include "tools/hostdb/HostDb.h"

#include <QRegularExpression>
#include <QtTest>

#include <map>
#include <memory>
#include <stdexcept>

namespace {

// "{Table}.{Field}={Value}" entries in the order given.
QStringList entries(const QString &table, std::initializer_list<std::pair<const char *, QString>> fields)
{
    // Entries keep the order given and are not checked for duplicates or odd names, so tests can
    // build lists that are short, repeated or mixed in letter case on purpose.
    QStringList out;
    for (const auto &[field, value] : fields)
        out << table + QLatin1Char('.') + QLatin1StringView(field) + QLatin1Char('=') + value;
    return out;
}

// An engine whose family places report what reached them.
class RecordingEngine : public TAbnormityClass
{
public:
    using TAbnormityClass::TAbnormityClass;

    // Each classifier or handler the engine reaches appends its name here, with the state or code
    // for Apply handlers, so tests compare the exact sequence of family places reached.
    QStringList calls;
    // Every Apply override returns this; failingHandlerSkipsLaterSteps sets it false to see which
    // later steps ApplyChange leaves out and that ApplyChange passes the result on.
    bool handlerResult = true;
    // Every classifier override returns 9; checkChange expects 9 from CheckChange exactly when a
    // family classifier ran, which shows the classifier's answer is passed through unchanged.
    int classifierCode = 9;

protected:
    // The only override that writes the prompt; checkChange expects this text back only for the
    // on-post insert row.
    int ClassifyOnPostInsert(const QStringList &n, QString &prompt) override
    {
        calls << QStringLiteral("ClassifyOnPostInsert");
        prompt = QStringLiteral("新增的在岗情况");
        return classifierCode;
    }
    // The modify and delete classifiers leave the prompt alone, yet checkChange starts it at "left
    // over" and expects it empty afterwards, so CheckChange must clear it before classifying.
    int ClassifyOnPostModify(const QStringList &, const QStringList &, QString &) override
    {
        calls << QStringLiteral("ClassifyOnPostModify");
        return classifierCode;
    }
    int ClassifyOnPostDelete(const QStringList &, QString &) override
    {
        calls << QStringLiteral("ClassifyOnPostDelete");
        return classifierCode;
    }
    int ClassifyDepartmentCodeModify(const QStringList &, const QStringList &) override
    {
        calls << QStringLiteral("ClassifyDepartmentCodeModify");
        return classifierCode;
    }
    // The department handler receives no state or code, so applyDispatch records it without a
    // number.
    bool ApplyDepartmentCodeChange(const QStringList &, const QStringList &) override
    {
        calls << QStringLiteral("ApplyDepartmentCodeChange");
        return handlerResult;
    }
    bool ApplyPersonChange(const QStringList &, const QStringList &, int state) override
    {
        calls << QStringLiteral("ApplyPersonChange %1").arg(state);
        return handlerResult;
    }
    // This handler records the code passed to ApplyChange, not the state: applyDispatch passes 5
    // for a modify of GGU003 and expects "ApplyOnPostChange 5".
    bool ApplyOnPostChange(const QStringList &, const QStringList &, int code) override
    {
        calls << QStringLiteral("ApplyOnPostChange %1").arg(code);
        return handlerResult;
    }
    // The GGU004, GGU019 and GGU006 handlers record the state: GGU004 with only an old list
    // expects "ApplyGGU004Change 3", matching ChangeState's value for a delete.
    bool ApplyGGU004Change(const QStringList &, const QStringList &, int state) override
    {
        calls << QStringLiteral("ApplyGGU004Change %1").arg(state);
        return handlerResult;
    }
    bool ApplyGGU019Change(const QStringList &, const QStringList &, int state) override
    {
        calls << QStringLiteral("ApplyGGU019Change %1").arg(state);
        return handlerResult;
    }
    bool ApplyGGU006Change(const QStringList &, const QStringList &, int state) override
    {
        calls << QStringLiteral("ApplyGGU006Change %1").arg(state);
        return handlerResult;
    }
};

// Matches a whole "YYYY-MM-DD hh:mm:ss" text and nothing else; the function-local static compiles
// the pattern once and every caller shares it.
const QRegularExpression &timeShape()
{
    static const QRegularExpression shape(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$"));
    return shape;
}

} // namespace

// Every slot runs once per engine row of the fixture's global data, each time on a fresh database,
// so each expectation below must hold on both engines.
class tst_Abnormity : public enginefixture::EngineTest
{
    Q_OBJECT
public:
    // The stem names the fresh databases the fixture creates for each test.
    tst_Abnormity() : EngineTest(QStringLiteral("tst_abnormity")) {}

private slots:
    // Each _data slot feeds the slot of the same name one run per row; QtTest pairs them by name.
    void checkChange_data();
    void checkChange();
    void checkChangeShortOldList();
    void applyDispatch_data();
    void applyDispatch();
    void failingHandlerSkipsLaterSteps_data();
    void failingHandlerSkipsLaterSteps();
    void unhandledInsertChangesNothing();
    void listValues();

    void deleteArchives_data();
    void deleteArchives();
    void archiveKeepsOneCopyWithoutSequence_data();
    void archiveKeepsOneCopyWithoutSequence();
    void columnListBracketsGuidAsStored();
    void keptColumnListsAndTimeAreReadOnce_data();
    void keptColumnListsAndTimeAreReadOnce();
    void deletesReadTheirPredecessorsAhead_data();
    void deletesReadTheirPredecessorsAhead();
    void archivePersonRecords();
    void markCurrentRecord();
    void fieldByGuid();
    void onPostTail_data();
    void onPostTail();

    void relink_data();
    void relink();
    void relinkRefusesAmountsThatAreNotPlainNumbers_data();
    void relinkRefusesAmountsThatAreNotPlainNumbers();
    void relinkNegativeAmountStaysWithThePerson();
    void guardedSequencesStopMidwayAndKeepTheTransaction();
    void awkwardTextsPassUnchanged();

private:
    // The operator text holds a quote, CJK letters, a percent sign and a backslash, so the archive
    // stamps checked below show it reaches the database unchanged through quoting; kind 2 is the
    // row deleteArchives labels "local clock".
    std::unique_ptr<RecordingEngine> engine(int dbKind = 2)
    {
        return std::make_unique<RecordingEngine>(c(), dbKind, QStringLiteral("op'管理员%\\"), hostdb::kUnitId);
    }
    // Counts rows matching a raw where clause; callers quote their own literals.
    int rows(const QString &table, const QString &where) { return enginefixture::rows(c(), table, where); }
    // One column of the row with this GUID; the row must exist.
    QVariant cell(const QString &table, const QString &guid, const QString &column)
    {
        // Selects every column so any column of the row can be read by name; the GUID goes through
        // db::quoted.
        db::Query q(c(), QStringLiteral("Select * from ") + table + QStringLiteral(" where GUID=") + db::quoted(guid));
        // Throwing makes a missing row fail the test with its name, instead of a null value
        // reading as 0 or empty text.
        if (q.isEmpty())
            throw std::runtime_error(qPrintable(table + QStringLiteral(" has no row ") + guid));
        return q.value(column);
    }
    QString text(const QString &table, const QString &guid, const QString &column)
    {
        return cell(table, guid, column).toString();
    }
    // Row counts of every host table: a change that writes nothing leaves them all.
    std::map<QString, int> snapshot()
    {
        // Only row counts are kept, so inserts and deletes show but updates do not; tests that
        // need more read the columns an update would touch.
        std::map<QString, int> out;
        for (const QString &t : hostdb::allTableNames())
            out[t] = rows(t, QStringLiteral("1=1"));
        return out;
    }
};

// ---------------------------------------------------------------------------
// Classification and dispatch

void tst_Abnormity::checkChange_data()
{
    // "changed" is the list of counted fields, "code" the expected answer of CheckChange, and
    // "classifier" the one override expected to run, empty when none should.
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("oldValues");
    QTest::addColumn<QStringList>("newValues");
    QTest::addColumn<QStringList>("changed");
    QTest::addColumn<int>("code");
    QTest::addColumn<QString>("classifier");

    const QString t = QStringLiteral("GZU009");
    // The two names differ in letter case, showing the counted list is matched without regard to
    // case.
    const QStringList counted{"GZU009.GZU009014", "gzu009.gzu009021"};
    const QStringList before = entries(t, {{"GUID", "P11"}, {"GZU009014", "300"}, {"GZU009021", "100"}, {"SSSS004", "0"}});
    // With both lists empty no classifier runs and the answer is 1.
    QTest::newRow("both empty") << t << QStringList() << QStringList() << counted << 1 << "";
    // GZU009 has no classifier: its inserts and deletes answer 0 whatever the fields hold.
    QTest::newRow("insert, unclassified table") << t << QStringList() << before << counted << 0 << "";
    QTest::newRow("delete, unclassified table") << t << before << QStringList() << counted << 0 << "";
    // Only SSSS004 differs and it is not counted, so the answer is 1 as if nothing changed.
    QTest::newRow("only unlisted fields differ")
        << t << before << entries(t, {{"GUID", "P11"}, {"GZU009014", "300"}, {"GZU009021", "100"}, {"SSSS004", "1"}})
        << counted << 1 << "";
    // GZU009021 goes from 100 to 120 and is counted under its lower-case name, so the answer is 0.
    QTest::newRow("counted field differs, name case in list ignored")
        << t << before << entries(t, {{"GUID", "P11"}, {"GZU009014", "300"}, {"GZU009021", "120"}, {"SSSS004", "0"}})
        << counted << 0 << "";
    // The counted GUID changes from P11 to p11 only, yet the answer is 0: values are compared with
    // letter case.
    QTest::newRow("value differs in letter case only")
        << t << before << entries(t, {{"GUID", "P11"}, {"GZU009014", "300"}, {"GZU009021", "100"}, {"SSSS004", "0"}}).replaceInStrings(QStringLiteral("P11"), QStringLiteral("p11"))
        << QStringList{"GZU009.GUID"} << 0 << "";
    // Same value, but the entry name is written gzu009014; the rows expect this alone to count as
    // a change.
    QTest::newRow("entry name differs in letter case")
        << t << before
        << QStringList{"GZU009.GUID=P11", "GZU009.gzu009014=300", "GZU009.GZU009021=100", "GZU009.SSSS004=0"}
        << counted << 0 << "";
    // Every value differs but no field is counted, so the answer stays 1.
    QTest::newRow("nothing counted") << t << before << entries(t, {{"GUID", "X"}, {"GZU009014", "1"}, {"GZU009021", "2"}, {"SSSS004", "3"}})
                                     << QStringList() << 1 << "";

    const QStringList onPost = entries(QStringLiteral("GGU003"), {{"SSSS002", "P1"}, {"GGU003001", "2009-01"}});
    const QStringList onPostLater = entries(QStringLiteral("GGU003"), {{"SSSS002", "P1"}, {"GGU003001", "2010-01"}});
    const QStringList onPostChanged{"GGU003.GGU003001"};
    // A lower-case table name still reaches the on-post insert classifier, the only row where the
    // prompt is expected back.
    QTest::newRow("on-post insert, lower-case code")
        << "ggu003" << QStringList() << onPost << onPostChanged << 9 << "ClassifyOnPostInsert";
    QTest::newRow("on-post modify") << "GGU003" << onPost << onPostLater << onPostChanged << 9 << "ClassifyOnPostModify";
    // GGU003 has classifiers, yet identical lists give 1 without calling any of them.
    QTest::newRow("on-post unchanged") << "GGU003" << onPost << onPost << onPostChanged << 1 << "";
    QTest::newRow("on-post delete") << "GGU003" << onPost << QStringList() << onPostChanged << 9 << "ClassifyOnPostDelete";
    const QStringList dept = entries(QStringLiteral("GGU009"), {{"GGU009002", "办公室"}});
    const QStringList deptNew = entries(QStringLiteral("GGU009"), {{"GGU009002", "财务科"}});
    // For the department table only a modify is classified; insert and delete answer 0 without a
    // call.
    QTest::newRow("department modify") << "Ggu009" << dept << deptNew << QStringList{"GGU009.GGU009002"} << 9
                                       << "ClassifyDepartmentCodeModify";
    QTest::newRow("department insert") << "GGU009" << QStringList() << deptNew << QStringList{"GGU009.GGU009002"} << 0
                                       << "";
    QTest::newRow("department delete") << "GGU009" << dept << QStringList() << QStringList{"GGU009.GGU009002"} << 0
                                       << "";
}

void tst_Abnormity::checkChange()
{
    QFETCH(QString, table);
    QFETCH(QStringList, oldValues);
    QFETCH(QStringList, newValues);
    QFETCH(QStringList, changed);
    QFETCH(int, code);
    QFETCH(QString, classifier);

    // Counts every statement sent; the fixture takes the hook down after the test.
    int statements = 0;
    db::Connection::setStatementHook([&](const QString &) { ++statements; });
    auto e = engine();
    QString prompt = QStringLiteral("left over");
    // The return value, the override reached, the prompt and the statement count are all checked
    // for each row.
    QCOMPARE(e->CheckChange(table, oldValues, newValues, changed, prompt), code);
    QCOMPARE(e->calls, classifier.isEmpty() ? QStringList() : QStringList{classifier});
    // Only the on-post insert classifier of this test engine asks a question.
    QCOMPARE(prompt, classifier == QLatin1StringView("ClassifyOnPostInsert") ? QStringLiteral("新增的在岗情况") : QString());
    // Classification is expected to work on the lists alone and send nothing to the database.
    QCOMPARE(statements, 0);

    // Without a family classifier the engine's own answer is the frame's.
    if (classifier.isEmpty()) {
        // The base engine with the fixture's operator must give the same answer where no family
        // classifier is involved, and also clears the prompt.
        TAbnormityClass plain(c(), 2, hostdb::kOperator, hostdb::kUnitId);
        QCOMPARE(plain.CheckChange(table, oldValues, newValues, changed, prompt), code);
        QCOMPARE(prompt, QString());
    }
}

void tst_Abnormity::checkChangeShortOldList()
{
    // The old list has only GUID while the new one has two entries, so the counted GZU009014 has
    // no old entry to compare.
    auto e = engine();
    QString prompt;
    const QStringList oldValues = entries(QStringLiteral("GZU009"), {{"GUID", "P11"}});
    const QStringList newValues = entries(QStringLiteral("GZU009"), {{"GUID", "P11"}, {"GZU009014", "1"}});
    // Comparing a counted field past the end of the shorter list throws std::out_of_range rather
    // than reading it as empty.
    QVERIFY_THROWS_EXCEPTION(std::out_of_range, e->CheckChange(QStringLiteral("GZU009"), oldValues, newValues,
                                                               {QStringLiteral("GZU009.GZU009014")}, prompt));
    // An uncounted field past the end is never compared.
    QCOMPARE(e->CheckChange(QStringLiteral("GZU009"), oldValues, newValues, {QStringLiteral("GZU009.GUID")}, prompt), 1);
}

void tst_Abnormity::applyDispatch_data()
{
    // "state" picks which lists applyDispatch passes, "handler" the single call expected, empty
    // when the table has no family handler for that state.
    QTest::addColumn<QString>("table");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("handler");
    // The department handler runs only for a modify; its insert and delete rows expect no call.
    QTest::newRow("department, modify") << "GGU009" << 2 << "ApplyDepartmentCodeChange";
    QTest::newRow("department, insert") << "GGU009" << 1 << "";
    QTest::newRow("department, delete") << "ggu009" << 3 << "";
    QTest::newRow("person master") << "gGu002" << 1 << "ApplyPersonChange 1";
    QTest::newRow("on-post") << "GGU003" << 2 << "ApplyOnPostChange 5";
    QTest::newRow("rank") << "GGU004" << 3 << "ApplyGGU004Change 3";
    QTest::newRow("periods") << "ggu019" << 2 << "ApplyGGU019Change 2";
    QTest::newRow("GGU006") << "GGU006" << 1 << "ApplyGGU006Change 1";
    // State 0 still reaches the GGU006 handler, with two empty lists.
    QTest::newRow("nothing changed") << "GGU006" << 0 << "ApplyGGU006Change 0";
    // GZU009 has no family handler, so ApplyChange only runs the frame's own steps.
    QTest::newRow("allowance") << "GZU009" << 1 << "";
}

void tst_Abnormity::applyDispatch()
{
    QFETCH(QString, table);
    QFETCH(int, state);
    QFETCH(QString, handler);
    // Lists without SSSS008 and without a person: nothing beyond the handler.
    const QStringList row = entries(table, {{"GUID", "nobody1"}, {"SSSS003", "1"}});
    // The old list is given only for modify and delete and the new one only for insert and modify,
    // the pairing listValues checks against ChangeState.
    const QStringList oldValues = (state == 2 || state == 3) ? row : QStringList();
    const QStringList newValues = (state == 1 || state == 2) ? row : QStringList();
    auto e = engine();
    // Code 5 is passed in every row, but only the on-post handler records it.
    QVERIFY(e->ApplyChange(table, oldValues, newValues, 5));
    QCOMPARE(e->calls, handler.isEmpty() ? QStringList() : QStringList{handler});
}

void tst_Abnormity::failingHandlerSkipsLaterSteps_data()
{
    QTest::addColumn<bool>("handlerResult");
    QTest::newRow("handler succeeds") << true;
    QTest::newRow("handler fails") << false;
}

void tst_Abnormity::failingHandlerSkipsLaterSteps()
{
    QFETCH(bool, handlerResult);
    // The person's only on-post row is deleted; a later row follows it, and
    // the person has salary rows that the on-post tail would move out.
    hostdb::insert(c(), hostdb::onPost(QStringLiteral("P"), 1, QStringLiteral("2009-01"), hostdb::kOnPostServing));
    // P2 follows P1 through SSSS008, so deleting P1 should relink P2 to P1's empty predecessor.
    hostdb::insert(c(), hostdb::onPost(QStringLiteral("P"), 2, QStringLiteral("2010-01"), hostdb::kOnPostServing)
                            .set(u"SSSS008", QStringLiteral("P1")));
    // Salary rows of P in GZU003 and GZS015 let the on-post tail be observed.
    hostdb::insert(c(), hostdb::record(QStringLiteral("GZU003"), QStringLiteral("P"), 1));
    hostdb::insert(c(), hostdb::record(QStringLiteral("GZS015"), QStringLiteral("P"), 1));
    const QStringList oldValues = entries(QStringLiteral("GGU003"), {{"GUID", "P1"}, {"SSSS002", "P"}, {"SSSS003", "1"},
                                                                     {"SSSS008", ""}, {"GGU003001", "2009-01"}});
    auto e = engine();
    e->handlerResult = handlerResult;
    // ApplyChange returns the handler's result, and the handler is the only family place reached.
    QCOMPARE(e->ApplyChange(QStringLiteral("GGU003"), oldValues, {}, 1), handlerResult);
    QCOMPARE(e->calls, QStringList{QStringLiteral("ApplyOnPostChange 1")});

    // On success P1 is archived and removed, P2's link cleared, the GZU003 row copied to GZU003_
    // and the GZS015 row deleted; on failure none of these happen.
    const int moved = handlerResult ? 1 : 0;
    QCOMPARE(rows(QStringLiteral("GGU003_"), QStringLiteral("GUID='P1'")), moved);     // archived
    QCOMPARE(rows(QStringLiteral("GGU003"), QStringLiteral("GUID='P1'")), 1 - moved);
    QCOMPARE(text(QStringLiteral("GGU003"), QStringLiteral("P2"), QStringLiteral("SSSS008")),
             handlerResult ? QString() : QStringLiteral("P1"));                          // relinked
    QCOMPARE(rows(QStringLiteral("GZU003_"), QStringLiteral("SSSS002='P'")), moved);   // on-post tail
    QCOMPARE(rows(QStringLiteral("GZS015"), QStringLiteral("SSSS002='P'")), 1 - moved);
}

void tst_Abnormity::unhandledInsertChangesNothing()
{
    // An existing P1 whose SSSS004 would change if any relinking ran.
    hostdb::insert(c(), hostdb::record(QStringLiteral("GZU003"), QStringLiteral("P"), 1));
    const auto before = snapshot();
    auto e = engine();
    const QStringList newValues = entries(QStringLiteral("GZU003"), {{"GUID", "P2"}, {"SSSS002", "P"}, {"SSSS003", "2"}});
    // Code 0 for an insert into GZU003, which has no family handler here, must still succeed.
    QVERIFY(e->ApplyChange(QStringLiteral("GZU003"), {}, newValues, 0));
    QCOMPARE(snapshot(), before);
    // snapshot sees only counts, so SSSS004 of P1 is read to show no update slipped through
    // either.
    QCOMPARE(text(QStringLiteral("GZU003"), QStringLiteral("P1"), QStringLiteral("SSSS004")), QStringLiteral("0"));
}

void tst_Abnormity::listValues()
{
    // The list mixes name cases, repeats SSSS022, holds a value with '=' inside, an empty value
    // and an entry with no '=' at all.
    const QStringList list{"GZU009.GUID=P1", "gzu009.ssss022=a=b", "GZU009.SSSS022=second", "GZU009.SSSS008=",
                           "no separator"};
    // Table and field names match without regard to case, the first matching entry wins over the
    // later "second", and the value is everything after the first '='.
    QCOMPARE(TAbnormityClass::GetListValue(list, QStringLiteral("GZU009"), QStringLiteral("guid")), QStringLiteral("P1"));
    QCOMPARE(TAbnormityClass::GetListValue(list, QStringLiteral("GZU009"), QStringLiteral("SSSS022")), QStringLiteral("a=b"));
    // A missing field reads as empty text, which cannot be told apart from SSSS008's empty value,
    // so HasListEntry is checked separately.
    QCOMPARE(TAbnormityClass::GetListValue(list, QStringLiteral("GZU009"), QStringLiteral("SSSS009")), QString());
    QVERIFY(TAbnormityClass::HasListEntry(list, QStringLiteral("gzu009"), QStringLiteral("SSSS008")));
    QVERIFY(!TAbnormityClass::HasListEntry(list, QStringLiteral("GZU009"), QStringLiteral("SSSS009")));
    // An entry without '=' never matches, even when its whole text is given as the table name.
    QVERIFY(!TAbnormityClass::HasListEntry(list, QStringLiteral("no separator"), QString()));
    // ChangeState gives 0 for two empty lists, 1 for only a new list, 2 for both and 3 for only an
    // old list.
    QCOMPARE(TAbnormityClass::ChangeState({}, {}), 0);
    QCOMPARE(TAbnormityClass::ChangeState({}, list), 1);
    QCOMPARE(TAbnormityClass::ChangeState(list, list), 2);
    QCOMPARE(TAbnormityClass::ChangeState(list, {}), 3);
}

// ---------------------------------------------------------------------------
// Archive and current flags

void tst_Abnormity::deleteArchives_data()
{
    // Kinds 1 and 2 are expected to write a time into the archive stamp; kind 7 leaves it empty.
    QTest::addColumn<int>("dbKind");
    QTest::addColumn<bool>("timed");
    QTest::newRow("server clock") << 1 << true;
    QTest::newRow("local clock") << 2 << true;
    QTest::newRow("other kind: empty time") << 7 << false;
}

void tst_Abnormity::deleteArchives()
{
    QFETCH(int, dbKind);
    QFETCH(bool, timed);
    // The row carries SSSS005 1 and SSSS007 1 so the archive copy's rewritten and kept columns can
    // be told apart.
    hostdb::insert(c(), hostdb::allowance(QStringLiteral("P"), 1, QStringLiteral("2010-01-01"), hostdb::kReasonManual)
                            .set(u"GZU009014", 300)
                            .set(u"SSSS005", 1)
                            .set(u"SSSS022", QStringLiteral("备注"))
                            .set(u"SSSS007", 1));
    const QStringList oldValues = entries(QStringLiteral("GZU009"), {{"GUID", "P1"}, {"SSSS002", "P"}, {"SSSS003", "1"}});
    auto e = engine(dbKind);
    // A delete from GZU009 with code 0 moves the row into GZU009_.
    QVERIFY(e->ApplyChange(QStringLiteral("GZU009"), oldValues, {}, 0));

    QCOMPARE(rows(QStringLiteral("GZU009"), QStringLiteral("GUID='P1'")), 0);
    QCOMPARE(rows(QStringLiteral("GZU009_"), QStringLiteral("GUID='P1'")), 1);
    const QString a = QStringLiteral("GZU009_");
    // The copy gets SSSS005 0, SSSS013 1 and the operator's text in SSSS015, the awkward
    // characters included.
    QCOMPARE(cell(a, QStringLiteral("P1"), QStringLiteral("SSSS005")).toInt(), 0);
    QCOMPARE(cell(a, QStringLiteral("P1"), QStringLiteral("SSSS013")).toInt(), 1);
    QCOMPARE(text(a, QStringLiteral("P1"), QStringLiteral("SSSS015")), QStringLiteral("op'管理员%\\"));
    const QString at = text(a, QStringLiteral("P1"), QStringLiteral("SSSS016"));
    // Kinds 1 and 2 write a full timestamp into SSSS016; kind 7 must leave it exactly empty.
    QCOMPARE(timeShape().match(at).hasMatch(), timed);
    if (!timed)
        QCOMPARE(at, QString());
    // Everything else is copied as it was.
    QCOMPARE(cell(a, QStringLiteral("P1"), QStringLiteral("GZU009014")).toDouble(), 300.0);
    QCOMPARE(cell(a, QStringLiteral("P1"), QStringLiteral("SSSS007")).toInt(), 1);
    QCOMPARE(text(a, QStringLiteral("P1"), QStringLiteral("SSSS022")), QStringLiteral("备注"));
    QCOMPARE(text(a, QStringLiteral("P1"), QStringLiteral("GZU009004")), QStringLiteral("2010-01-01"));
    QCOMPARE(cell(a, QStringLiteral("P1"), QStringLiteral("SSSS003")).toInt(), 1);
}

void tst_Abnormity::archiveKeepsOneCopyWithoutSequence_data()
{
    QTest::addColumn<bool>("sequenceDefined");
    QTest::addColumn<int>("copies");
    QTest::newRow("record number in the column list: no delete first") << true << 2;
    QTest::newRow("no record number: earlier copy replaced") << false << 1;
}

void tst_Abnormity::archiveKeepsOneCopyWithoutSequence()
{
    QFETCH(bool, sequenceDefined);
    QFETCH(int, copies);
    // Dropping SSSS003 from the GZU003 dictionary entries in S003 removes it from the column list
    // the engine builds.
    if (!sequenceDefined)
        c().execute(QStringLiteral("Delete from S003 where S003001='GZU003' and S003002='SSSS003'"));
    // An older archive copy of P1 holds "old", the live P1 holds "new", and an unrelated copy P2
    // must survive.
    hostdb::insert(c(), hostdb::record(QStringLiteral("GZU003_"), QStringLiteral("P"), 1).set(u"SSSS022", QStringLiteral("old")));
    hostdb::insert(c(), hostdb::record(QStringLiteral("GZU003"), QStringLiteral("P"), 1).set(u"SSSS022", QStringLiteral("new")));
    hostdb::insert(c(), hostdb::record(QStringLiteral("GZU003_"), QStringLiteral("P"), 2));
    auto e = engine();
    // The column list contains SSSS003 exactly when its dictionary entry is left in place.
    QCOMPARE(e->GetColumnList(QStringLiteral("GZU003")).contains(QLatin1StringView("SSSS003")), sequenceDefined);
    QVERIFY(e->ArchiveRecord(QStringLiteral("GZU003"), QStringLiteral("P1")));
    // With SSSS003 in the list the new copy is added beside the old one, giving 2; without it the
    // earlier copy of P1 is replaced, giving 1.
    QCOMPARE(rows(QStringLiteral("GZU003_"), QStringLiteral("GUID='P1'")), copies);
    QCOMPARE(rows(QStringLiteral("GZU003_"), QStringLiteral("GUID='P1' and SSSS022='new'")), 1);
    QCOMPARE(rows(QStringLiteral("GZU003_"), QStringLiteral("GUID='P2'")), 1);  // other copies stay
    QCOMPARE(rows(QStringLiteral("GZU003"), QStringLiteral("GUID='P1'")), 0);
}

void tst_Abnormity::columnListBracketsGuidAsStored()
{
    // The dictionary now stores the key as "  Guid ", with spaces and mixed case.
    c().execute(QStringLiteral("Update S003 set S003002='  Guid ' where S003001='GZU015' and S003002='GUID'"));
    auto e = engine();
    // The list is split on commas and compared sorted, since its order is not part of what is
    // checked.
    const QStringList columns = e->GetColumnList(QStringLiteral("GZU015")).split(QLatin1Char(','));
    QStringList expected;
    // The expected list is the host table's columns with GUID replaced by the stored name, trimmed
    // and bracketed: "[Guid]".
    for (const hostdb::Column &col : hostdb::hostTable(QStringLiteral("GZU015")).columns)
        expected << (col.name == QLatin1StringView("GUID") ? QStringLiteral("[Guid]") : col.name);
    QStringList sortedColumns = columns;
    sortedColumns.sort();
    expected.sort();
    QCOMPARE(sortedColumns, expected);
    // A table with no dictionary entries gives an empty column list.
    QCOMPARE(e->GetColumnList(QStringLiteral("GZU404")), QString());

    // The bracketed key serves both sides of the copy on either engine.
    hostdb::insert(c(), hostdb::record(QStringLiteral("GZU015"), QStringLiteral("P"), 1).set(u"GZU015014", 12.5));
    // The bracketed key serves both the read of the live row and the insert into GZU015_, so the
    // amount arrives in the copy.
    QVERIFY(e->ArchiveRecord(QStringLiteral("GZU015"), QStringLiteral("P1")));
    QCOMPARE(cell(QStringLiteral("GZU015_"), QStringLiteral("P1"), QStringLiteral("GZU015014")).toDouble(), 12.5);
}

void tst_Abnormity::keptColumnListsAndTimeAreReadOnce_data()
{
    QTest::addColumn<bool>("keep");
    QTest::newRow("read anew for every change (default)") << false;
    QTest::newRow("kept once read") << true;
}

void tst_Abnormity::keptColumnListsAndTimeAreReadOnce()
{
    QFETCH(bool, keep);
    const QString table = QStringLiteral("GZU009");
    const QString kept = QStringLiteral("2001-02-03 04:05:06");
    const QStringList oldValues{table + QStringLiteral(".GUID=P2"), table + QStringLiteral(".SSSS002=P"),
                                table + QStringLiteral(".SSSS008=P1")};
    // The server's kind reads its time with a statement of its own.
    auto e = engine(1);
    // Both keeps are set before the first read, so the first column list read is the one kept.
    if (keep) {
        e->KeepColumnLists();
        e->KeepServerTime(kept);
    }
    const QString first = e->GetColumnList(table);
    QVERIFY(first.contains(QLatin1StringView("SSSS022")));
    // The dictionary changes after the first read; only an engine that reads again sees SSSS022
    // disappear.
    c().execute(QStringLiteral("Delete from S003 where S003001='GZU009' and S003002='SSSS022'"));
    const QString second = e->GetColumnList(table);
    QCOMPARE(second == first, keep);
    QCOMPARE(second.contains(QLatin1StringView("SSSS022")), keep);

    // The archive copy of a delete carries the kept time, or the server's.
    hostdb::insert(c(), hostdb::record(table, QStringLiteral("P"), 2));
    // Archiving P2 stamps SSSS016 with the kept time when kept, otherwise with the time the server
    // returns.
    QVERIFY(e->ArchiveRecord(table, QStringLiteral("P2")));
    QCOMPARE(cell(table + QLatin1Char('_'), QStringLiteral("P2"), QStringLiteral("SSSS016")).toString() == kept, keep);

    // Neither is read ahead once kept.
    const QStringList reads = e->DeleteReads(table, {oldValues}).Reads;
    QCOMPARE(reads.contains(TAbnormityClass::ColumnListStatement(table)), !keep);
    QCOMPARE(reads.contains(ServerDateTimeStatement(1)), !keep);
}

void tst_Abnormity::deletesReadTheirPredecessorsAhead_data()
{
    QTest::addColumn<bool>("ahead");
    QTest::newRow("each delete reads alone") << false;
    QTest::newRow("read ahead for all deletes") << true;
}

void tst_Abnormity::deletesReadTheirPredecessorsAhead()
{
    QFETCH(bool, ahead);
    const QString table = QStringLiteral("GZU009");
    // Two persons, each with a chain 1 <- 2 <- 3; the middle records go.
    std::vector<QStringList> deleted;
    // Amounts: P1 300, P2 500, P3 800; Q1 100, Q2 500, Q3 800.
    for (const QString person : {QStringLiteral("P"), QStringLiteral("Q")}) {
        hostdb::insert(c(), hostdb::allowance(person, 1, QStringLiteral("2010-01-01"), hostdb::kReasonManual)
                                .set(u"GZU009014", person == QLatin1StringView("P") ? 300 : 100));
        hostdb::insert(c(), hostdb::allowance(person, 2, QStringLiteral("2011-01-01"), hostdb::kReasonManual)
                                .set(u"GZU009014", 500)
                                .set(u"SSSS008", person + QLatin1Char('1')));
        hostdb::insert(c(), hostdb::allowance(person, 3, QStringLiteral("2012-01-01"), hostdb::kReasonManual)
                                .set(u"GZU009014", 800)
                                .set(u"SSSS008", person + QLatin1Char('2')));
        // Each deleted list carries its predecessor in SSSS008, which is where the deleted row's
        // followers are moved.
        deleted.push_back(entries(table, {{"GUID", person + QLatin1Char('2')}, {"SSSS002", person},
                                          {"SSSS003", QStringLiteral("2")}, {"SSSS008", person + QLatin1Char('1')},
                                          {"SSSS009", QString()}}));
    }
    // Two more whose first records go: both read the empty predecessor.
    for (const QString person : {QStringLiteral("R"), QStringLiteral("S")}) {
        // R1 and S1 have an empty predecessor, so their followers end up with no link and an
        // amount measured against 0.
        hostdb::insert(c(), hostdb::allowance(person, 1, QStringLiteral("2010-01-01"), hostdb::kReasonManual)
                                .set(u"GZU009014", 200)
                                .set(u"SSSS008", QString()));
        hostdb::insert(c(), hostdb::allowance(person, 2, QStringLiteral("2011-01-01"), hostdb::kReasonManual)
                                .set(u"GZU009014", 600)
                                .set(u"SSSS008", person + QLatin1Char('1')));
        deleted.push_back(entries(table, {{"GUID", person + QLatin1Char('1')}, {"SSSS002", person},
                                          {"SSSS003", QStringLiteral("1")}, {"SSSS008", QString()},
                                          {"SSSS009", QString()}}));
    }
    QStringList alone;
    // Collects the per-delete reads of a predecessor's amount, which reading ahead is meant to
    // replace.
    db::Connection::setStatementHook([&](const QString &statement) {
        if (statement.contains(QLatin1StringView("GZU009014 from GZU009 where GUID=")))
            alone << statement;
    });
    auto e = engine();
    {
        // As a caller deletes: in its transaction.
        db::Transaction transaction(c());
        // The reads ahead live inside the caller's transaction, made with the mode that keeps them
        // across its own writes.
        db::ReadsAhead reads(c(), db::ReadsAhead::Kept::AcrossOwnWrites);
        if (ahead) {
            const TAbnormityClass::TDeleteReads r = e->DeleteReads(table, deleted);
            // One key per deleted row, the two empty predecessors included: four in all.
            QCOMPARE(int(r.Predecessors.keys.size()), 4);
            QVERIFY(reads.canReadInBlocks());
            reads.readInBlocks({r.Predecessors});
            // Sending ahead depends on what the connection allows, so it is only tried when
            // possible.
            if (reads.canSendAhead())
                reads.sendAhead(r.Reads);
        }
        // Each delete goes through CheckChange and then ApplyChange with that code, as a caller
        // does.
        for (const QStringList &old : deleted) {
            QString prompt;
            const int code = e->CheckChange(table, old, {}, {}, prompt);
            QVERIFY(e->ApplyChange(table, old, {}, code));
        }
        transaction.commit();
    }
    db::Connection::setStatementHook({});
    // Read ahead, none of the four per-delete amount reads are sent; alone, there is one per
    // delete.
    QCOMPARE(alone.size(), ahead ? 0 : 4);
    // Either way the followers follow the first record, measured against it.
    QCOMPARE(text(table, QStringLiteral("P3"), QStringLiteral("SSSS008")), QStringLiteral("P1"));
    QCOMPARE(cell(table, QStringLiteral("P3"), QStringLiteral("GZU009013")).toDouble(), 500.0);
    QCOMPARE(text(table, QStringLiteral("Q3"), QStringLiteral("SSSS008")), QStringLiteral("Q1"));
    QCOMPARE(cell(table, QStringLiteral("Q3"), QStringLiteral("GZU009013")).toDouble(), 700.0);
    for (const char *follower : {"R2", "S2"}) {
        QCOMPARE(text(table, QLatin1StringView(follower), QStringLiteral("SSSS008")), QString());
        QCOMPARE(cell(table, QLatin1StringView(follower), QStringLiteral("GZU009013")).toDouble(), 600.0);
    }
}

void tst_Abnormity::archivePersonRecords()
{
    hostdb::insert(c(), hostdb::record(QStringLiteral("GZU008"), QStringLiteral("P"), 1));
    hostdb::insert(c(), hostdb::record(QStringLiteral("GZU008"), QStringLiteral("P"), 2).set(u"GZU008011", 42));
    hostdb::insert(c(), hostdb::record(QStringLiteral("GZU008"), QStringLiteral("Q"), 1));
    // An earlier archive row of P with SSSS013 0 and SSSS005 3, and one of Q that must stay as it
    // is.
    hostdb::insert(c(), hostdb::record(QStringLiteral("GZU008_"), QStringLiteral("P"), 9).set(u"SSSS013", 0).set(u"SSSS005", 3));
    hostdb::insert(c(), hostdb::record(QStringLiteral("GZU008_"), QStringLiteral("Q"), 9).set(u"SSSS005", 3));
    auto e = engine();
    // Every GZU008 row of P moves to GZU008_; Q's row stays live.
    QVERIFY(e->ArchivePersonRecords(QStringLiteral("GZU008"), QStringLiteral("P")));
    QCOMPARE(rows(QStringLiteral("GZU008"), QStringLiteral("SSSS002='P'")), 0);
    QCOMPARE(rows(QStringLiteral("GZU008"), QStringLiteral("SSSS002='Q'")), 1);
    // Every archive row of the person is stamped, the earlier one included.
    QCOMPARE(rows(QStringLiteral("GZU008_"), QStringLiteral("SSSS002='P'")), 3);
    // The SSSS016 check against kWriteTime shows the stamp replaced the time the rows were seeded
    // with.
    QCOMPARE(rows(QStringLiteral("GZU008_"), QStringLiteral("SSSS002='P' and SSSS005=0 and SSSS013=1 and SSSS016<>'")
                                                 + hostdb::kWriteTime + QLatin1Char('\'')),
             3);
    // Columns outside the stamp, such as GZU008011 of P2, are copied unchanged.
    QCOMPARE(cell(QStringLiteral("GZU008_"), QStringLiteral("P2"), QStringLiteral("GZU008011")).toInt(), 42);
    // Q's archive row keeps SSSS005 3: the stamp touches only the named person's rows.
    QCOMPARE(cell(QStringLiteral("GZU008_"), QStringLiteral("Q9"), QStringLiteral("SSSS005")).toInt(), 3);
    // A person without rows: nothing to move, still a success.
    QVERIFY(e->ArchivePersonRecords(QStringLiteral("GZU008"), QStringLiteral("Z")));
}

void tst_Abnormity::markCurrentRecord()
{
    // Seeds a GZU009 row of the given person with a date and a starting current flag.
    const auto allowance = [&](const QString &person, int seq, const char *date, int flag) {
        hostdb::insert(c(), hostdb::allowance(person, seq, QString::fromLatin1(date), hostdb::kReasonManual).set(u"SSSS007", flag));
    };
    allowance(QStringLiteral("P"), 1, "2010-01-01", 1);
    allowance(QStringLiteral("P"), 2, "2010-07-01", 0);
    // On the latest date the higher record number wins, so P3 is current even though P2 shares its
    // date.
    allowance(QStringLiteral("P"), 3, "2010-07-01", 1);  // same date, higher number: current
    // P4 was entered last but is dated earlier, so the date decides before the record number.
    allowance(QStringLiteral("P"), 4, "2009-07-01", 1);  // entered last, dated earlier
    allowance(QStringLiteral("Q"), 1, "2008-01-01", 1);
    auto e = engine();
    QString current = QStringLiteral("stale");
    QVERIFY(e->MarkCurrentRecord(QStringLiteral("GZU009"), QStringLiteral("P"), QStringLiteral("GZU009004"), current));
    QCOMPARE(current, QStringLiteral("P3"));
    // After marking, exactly one of P's rows carries the flag; Q's flag is not touched.
    QCOMPARE(rows(QStringLiteral("GZU009"), QStringLiteral("SSSS002='P' and SSSS007=1")), 1);
    QCOMPARE(cell(QStringLiteral("GZU009"), QStringLiteral("P3"), QStringLiteral("SSSS007")).toInt(), 1);
    QCOMPARE(cell(QStringLiteral("GZU009"), QStringLiteral("Q1"), QStringLiteral("SSSS007")).toInt(), 1);

    // A person without rows still succeeds, and the out value, P3 from the call before, is
    // cleared.
    QVERIFY(e->MarkCurrentRecord(QStringLiteral("GZU009"), QStringLiteral("Z"), QStringLiteral("GZU009004"), current));
    QCOMPARE(current, QString());
}

void tst_Abnormity::fieldByGuid()
{
    hostdb::insert(c(), hostdb::record(QStringLiteral("GZU007"), QStringLiteral("P"), 1).set(u"GZU007017", 1234.5));
    auto e = engine();
    QCOMPARE(e->GetFieldByGuid(QStringLiteral("P1"), QStringLiteral("GZU007"), QStringLiteral("GZU007017")).toDouble(), 1234.5);
    // A GUID with no row gives empty text.
    QCOMPARE(e->GetFieldByGuid(QStringLiteral("P9"), QStringLiteral("GZU007"), QStringLiteral("GZU007017")), QString());
    // Look-ups are not guarded: a bad column is the caller's error.
    QVERIFY_THROWS_EXCEPTION(db::DbError, e->GetFieldByGuid(QStringLiteral("P1"), QStringLiteral("GZU007"), QStringLiteral("GZU007999")));
}

void tst_Abnormity::onPostTail_data()
{
    QTest::addColumn<QString>("otherStatus");
    QTest::addColumn<bool>("movedOut");
    // With the other row in the status labelled "no class-002 status left" the tail moves P's
    // salary rows out; with the retired status it leaves them.
    QTest::newRow("no class-002 status left") << hostdb::kOnPostServing << true;
    QTest::newRow("a class-002 status remains") << hostdb::kOnPostRetired << false;
}

void tst_Abnormity::onPostTail()
{
    QFETCH(QString, otherStatus);
    QFETCH(bool, movedOut);
    // P's existing on-post row carries the row's status; the change inserts a second row P2 in the
    // serving status.
    hostdb::insert(c(), hostdb::onPost(QStringLiteral("P"), 1, QStringLiteral("2008-01"), otherStatus));
    // Each salary table holds one row of P and one of Q, so a tail that moves too much shows.
    for (const char *t : {"GZU003", "GZU008", "GZU015", "GZS015"})
        hostdb::insert(c(), hostdb::record(QString::fromLatin1(t), QStringLiteral("P"), 1));
    for (const char *t : {"GZU003", "GZU008", "GZU015", "GZS015"})
        hostdb::insert(c(), hostdb::record(QString::fromLatin1(t), QStringLiteral("Q"), 1));
    const QStringList newValues = entries(QStringLiteral("GGU003"), {{"GUID", "P2"}, {"SSSS002", "P"}, {"SSSS003", "2"},
                                                                     {"GGU003002", hostdb::kOnPostServing}});
    auto e = engine();
    // A mixed-case table name with code 1 still runs the on-post tail.
    QVERIFY(e->ApplyChange(QStringLiteral("Ggu003"), {}, newValues, 1));
    // GZU003, GZU008 and GZU015 rows move to their archives stamped SSSS013 1; GZS015 is only
    // checked for removal.
    for (const char *t : {"GZU003", "GZU008", "GZU015"}) {
        const QString table = QString::fromLatin1(t);
        QCOMPARE(rows(table, QStringLiteral("SSSS002='P'")), movedOut ? 0 : 1);
        QCOMPARE(rows(table + QLatin1Char('_'), QStringLiteral("SSSS002='P' and SSSS013=1")), movedOut ? 1 : 0);
        QCOMPARE(rows(table, QStringLiteral("SSSS002='Q'")), 1);
    }
    QCOMPARE(rows(QStringLiteral("GZS015"), QStringLiteral("SSSS002='P'")), movedOut ? 0 : 1);
    QCOMPARE(rows(QStringLiteral("GZS015"), QStringLiteral("SSSS002='Q'")), 1);
}

// ---------------------------------------------------------------------------
// Successor links and salary differences
//
// Person P: A (P1, first row) <- B (P2, approved) and C (P4, new state) as
// followers; the change concerns N (P3). Person Q has rows following P1 and
// P3 that no change of P may touch.

namespace {

// Names the columns relink seeds and reads per table; every field is a column name.
struct Amounts {
    const char *amount;   // amount column (running amount in GZU008)
    const char *derived;  // difference column (GZU008: the running amount itself)
    const char *own;      // GZU008: the row's own part; elsewhere the amount
};

Amounts amountsOf(const QString &table)
{
    // Upper-cased first, so any table not named below, lower-case codes included, maps to GZU009's
    // columns.
    const QString t = table.toUpper();
    if (t == QLatin1StringView("GZU007"))
        return {"GZU007017", "GZU007016", "GZU007017"};
    if (t == QLatin1StringView("GZU008"))
        return {"GZU008011", "GZU008011", "GZU008009"};
    if (t == QLatin1StringView("GZU015"))
        return {"GZU015014", "GZU015013", "GZU015014"};
    // GGU004 has no amounts: relink seeds its columns with texts and expects them untouched.
    if (t == QLatin1StringView("GGU004"))
        return {"GGU004012", "GGU004006", "GGU004012"};  // no amounts: plain texts
    return {"GZU009014", "GZU009013", "GZU009014"};
}

} // namespace

void tst_Abnormity::relink_data()
{
    // "op" picks the lists: insert gives only a new list, delete only an old one, modify both.
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("op");          // insert, modify, delete
    QTest::addColumn<bool>("withState");      // lists carry SSSS009
    QTest::addColumn<QString>("nPred");       // N's predecessor
    QTest::addColumn<QString>("nAmount");     // N's amount in the lists (GZU008: GZU008011)
    QTest::addColumn<bool>("predAmount");     // A has a stored amount
    QTest::addColumn<QString>("expB");        // B's derived value afterwards
    QTest::addColumn<QString>("expC");

    // A 300; B own 350 (GZU008 own part 25), C own 310 (GZU008 own part 10);
    // derived values before: B 50, C 5 (GZU008 running: B 999, C 888).
    // Stored N: amount 320 (GZU008: running 320, fallback GZU008008 7).
    QTest::newRow("worked example: insert 320") << "GZU009" << "insert" << true << "P1" << "320" << true << "30" << "0";
    // B: 350 - 400 = -50 and C: 310 - 400 = -90, both floored to 0.
    QTest::newRow("worked example: insert 400, floored") << "GZU009" << "insert" << true << "P1" << "400" << true << "0" << "0";
    // N is removed and its followers return to A: B 350 - 300 = 50, C 310 - 300 = 10.
    QTest::newRow("worked example: delete, against A") << "GZU009" << "delete" << true << "P1" << "320" << true << "50" << "10";
    // B moves from A behind N: 350 - 310.5 = 39.5; C already follows N: 310 - 310.5 floored to 0.
    QTest::newRow("modify: followers of N recomputed") << "GZU009" << "modify" << true << "P1" << "310.5" << true << "39.5" << "0";
    // An empty amount counts as 0: B 350 - 0 = 350, C 310 - 0 = 310.
    QTest::newRow("empty amount counts 0") << "GZU009" << "insert" << true << "P1" << "" << true << "350" << "310";
    // With no predecessor the followers are measured against 0 and their links become empty.
    QTest::newRow("delete without predecessor") << "GZU009" << "delete" << true << "" << "320" << true << "350" << "310";
    // The lower-case code moves the links but keeps the old differences 50 and 5.
    QTest::newRow("lower-case code: links only") << "gzu009" << "insert" << true << "P1" << "320" << true << "50" << "5";
    // Lists without SSSS009 move the links but keep the old differences.
    QTest::newRow("no state column: links only") << "GZU009" << "insert" << false << "P1" << "320" << true << "50" << "5";
    QTest::newRow("GZU007 insert") << "GZU007" << "insert" << true << "P1" << "320" << true << "30" << "0";
    QTest::newRow("GZU015 delete") << "GZU015" << "delete" << true << "P1" << "320" << true << "50" << "10";
    // The running amount is the base plus the row's own part; with N not yet stored the base reads
    // as 0: B 0 + 25, C 0 + 10.
    QTest::newRow("GZU008 insert: nothing stored yet") << "GZU008" << "insert" << true << "P1" << "500" << true << "25" << "10";
    // N's stored running amount 320 is the base: B 320 + 25 = 345, C 320 + 10 = 330.
    QTest::newRow("GZU008 modify: stored running amount") << "GZU008" << "modify" << true << "P1" << "500" << true << "345" << "330";
    // The followers return to A, whose amount 300 is the base: B 325, C 310.
    QTest::newRow("GZU008 delete: predecessor's amount") << "GZU008" << "delete" << true << "P1" << "320" << true << "325" << "310";
    // A has no stored amount, so the GZU008008 value 7 is the base: B 7 + 25 = 32, C 7 + 10 = 17.
    QTest::newRow("GZU008 delete: fallback amount") << "GZU008" << "delete" << true << "P1" << "320" << false << "32" << "17";
    // GGU004 moves the links, and its text values x50 and x5 stay as they were.
    QTest::newRow("other chained table: links only") << "GGU004" << "insert" << true << "P1" << "320" << true << "x50" << "x5";
}

void tst_Abnormity::relink()
{
    QFETCH(QString, table);
    QFETCH(QString, op);
    QFETCH(bool, withState);
    QFETCH(QString, nPred);
    QFETCH(QString, nAmount);
    QFETCH(bool, predAmount);
    QFETCH(QString, expB);
    QFETCH(QString, expC);

    // Rows are seeded under the upper-case code, while the change uses the table name as given.
    const QString T = table.toUpper();
    const Amounts col = amountsOf(T);
    const bool gzu008 = T == QLatin1StringView("GZU008");
    const bool textual = T == QLatin1StringView("GGU004");
    // GZU008's running values 999 and 888 fit no rule, so any recomputation shows.
    const QString derivedB = gzu008 ? QStringLiteral("999") : textual ? QStringLiteral("x50") : QStringLiteral("50");
    const QString derivedC = gzu008 ? QStringLiteral("888") : textual ? QStringLiteral("x5") : QStringLiteral("5");
    // Every seeded row has SSSS005 1, so a stamp setting it to 0 stands out.
    const auto row = [&](const QString &person, int seq, const QString &pred, const QString &state) {
        return hostdb::record(T, person, seq).set(u"SSSS008", pred).set(u"SSSS009", state).set(u"SSSS005", 1);
    };
    // For modify and delete N is already stored as P3.
    const bool nStored = op != QLatin1StringView("insert");
    // Before the change the followers follow P3 when N is stored, otherwise A.
    const QString followed = nStored ? QStringLiteral("P3") : QStringLiteral("P1");

    // A is P's first row; with predAmount false it has no stored amount, which triggers GZU008's
    // fallback.
    hostdb::Row a = row(QStringLiteral("P"), 1, QString(), hostdb::kStateFinal);
    if (predAmount)
        a.set(QStringView(QString::fromLatin1(col.amount)), 300);
    hostdb::insert(c(), a);
    // In a modification B follows N's new predecessor and moves behind N; C
    // follows N already and only gets its difference recomputed.
    const bool modify = op == QLatin1StringView("modify");
    // In a modify B follows N's new predecessor and moves behind N.
    hostdb::insert(c(), row(QStringLiteral("P"), 2, modify ? nPred : followed, hostdb::kStateApproved)
                            .set(QString::fromLatin1(col.own), gzu008 ? 25 : 350)
                            .set(QString::fromLatin1(col.derived), derivedB));
    // C, in the new state, is the follower that must not be stamped when it moves.
    hostdb::insert(c(), row(QStringLiteral("P"), 4, followed, hostdb::kStateNew)
                            .set(QString::fromLatin1(col.own), gzu008 ? 10 : 310)
                            .set(QString::fromLatin1(col.derived), derivedC));
    // The stored N always holds 320, whatever amount the lists give it.
    if (nStored) {
        hostdb::Row stored = row(QStringLiteral("P"), 3, nPred, hostdb::kStateNew).set(QString::fromLatin1(col.amount), 320);
        if (gzu008)
            stored.set(u"GZU008008", 7);
        hostdb::insert(c(), stored);
    }
    // Q's rows follow P1 and P3 by GUID but belong to another person, so no change of P may touch
    // them.
    hostdb::insert(c(), row(QStringLiteral("Q"), 1, QStringLiteral("P1"), hostdb::kStateApproved)
                            .set(QString::fromLatin1(col.derived), derivedB));
    hostdb::insert(c(), row(QStringLiteral("Q"), 3, QStringLiteral("P3"), hostdb::kStateApproved)
                            .set(QString::fromLatin1(col.derived), derivedB));

    // N's list: GUID P3, person P, record 3, and its predecessor.
    QStringList n{table + QStringLiteral(".GUID=P3"), table + QStringLiteral(".SSSS002=P"),
                  table + QStringLiteral(".SSSS003=3"), table + QStringLiteral(".SSSS008=") + nPred};
    // Without SSSS009 the state is unknown, which the expectations below treat differently.
    if (withState)
        n << table + QStringLiteral(".SSSS009=") + hostdb::kStateNew;
    n << table + QLatin1Char('.') + QLatin1StringView(col.amount) + QLatin1Char('=') + nAmount;
    if (gzu008)
        n << table + QStringLiteral(".GZU008008=7");
    // Replaces only an entry ending in "=" plus N's amount, so the old list shows the stored 320.
    QStringList stored = n;
    stored.replaceInStrings(QRegularExpression(QStringLiteral("=") + QRegularExpression::escape(nAmount) + QStringLiteral("$")),
                            QStringLiteral("=320"));

    const QStringList oldValues = op == QLatin1StringView("insert") ? QStringList() : stored;
    const QStringList newValues = op == QLatin1StringView("delete") ? QStringList() : n;
    auto e = engine();
    // Code 0 goes to the frame's own steps, for GZU009 relinking and differences.
    QVERIFY(e->ApplyChange(table, oldValues, newValues, 0));

    // After a delete the followers take N's predecessor; otherwise they follow N.
    const QString link = op == QLatin1StringView("delete") ? nPred : QStringLiteral("P3");
    // B is approved and always moves; C moves unless the change is a modify.
    for (const auto &[guid, expected, approved, moved] :
         {std::tuple{QStringLiteral("P2"), expB, true, true}, std::tuple{QStringLiteral("P4"), expC, false, !modify}}) {
        QCOMPARE(text(T, guid, QStringLiteral("SSSS008")), link);
        // A follower that moved has SSSS004 set to 1.
        QCOMPARE(cell(T, guid, QStringLiteral("SSSS004")).toInt(), moved ? 1 : 0);
        // Approved followers, or every follower when the state is unknown, are
        // stamped when they move.
        const bool stamped = moved && (approved || !withState);
        // A stamped follower gets SSSS005 0 and SSSS013 -1; an unstamped one keeps 1 and 0.
        QCOMPARE(cell(T, guid, QStringLiteral("SSSS005")).toInt(), stamped ? 0 : 1);
        QCOMPARE(cell(T, guid, QStringLiteral("SSSS013")).toInt(), stamped ? -1 : 0);
        // GGU004's texts are compared as text; elsewhere as numbers, so 39.5 and "39.5" agree.
        if (textual)
            QCOMPARE(text(T, guid, QString::fromLatin1(col.derived)), expected);
        else
            QCOMPARE(cell(T, guid, QString::fromLatin1(col.derived)).toDouble(), expected.toDouble());
    }
    if (nStored && op == QLatin1StringView("modify")) {
        // The changed row itself is never its own follower.
        QCOMPARE(text(T, QStringLiteral("P3"), QStringLiteral("SSSS008")), nPred);
        QCOMPARE(cell(T, QStringLiteral("P3"), QStringLiteral("SSSS004")).toInt(), 0);
    }
    // A delete also removes N's stored row.
    if (op == QLatin1StringView("delete"))
        QCOMPARE(rows(T, QStringLiteral("GUID='P3'")), 0);
    // Q's rows keep their links and differences whatever the change.
    for (const char *q : {"Q1", "Q3"}) {
        QCOMPARE(cell(T, QString::fromLatin1(q), QStringLiteral("SSSS004")).toInt(), 0);
        QCOMPARE(text(T, QString::fromLatin1(q), QString::fromLatin1(col.derived)), derivedB);
    }
    // A, the first row, is never flagged as moved.
    QCOMPARE(cell(T, QStringLiteral("P1"), QStringLiteral("SSSS004")).toInt(), 0);
}

void tst_Abnormity::relinkRefusesAmountsThatAreNotPlainNumbers_data()
{
    QTest::addColumn<QString>("amount");
    QTest::newRow("inf") << "inf";
    QTest::newRow("nan") << "nan";
    QTest::newRow("1e999") << "1e999";
    QTest::newRow("exponent") << "1e3";
    QTest::newRow("statement") << "1);DELETE FROM GZU009;--";
    QTest::newRow("comment") << "0 --";
    QTest::newRow("word") << "abc";
}

void tst_Abnormity::relinkRefusesAmountsThatAreNotPlainNumbers()
{
    QFETCH(QString, amount);
    // P2 follows P1 in the approved state with difference 50, so any relink or recomputation would
    // show.
    hostdb::insert(c(), hostdb::allowance(QStringLiteral("P"), 1, QStringLiteral("2010-01-01"), hostdb::kReasonManual));
    hostdb::insert(c(), hostdb::allowance(QStringLiteral("P"), 2, QStringLiteral("2010-07-01"), hostdb::kReasonManual,
                                          hostdb::kStateApproved)
                            .set(u"SSSS008", QStringLiteral("P1"))
                            .set(u"GZU009014", 350)
                            .set(u"GZU009013", 50));
    int writes = 0;
    // Counts every statement not starting with Select, as writes.
    db::Connection::setStatementHook([&](const QString &s) {
        if (!s.trimmed().startsWith(QLatin1StringView("Select"), Qt::CaseInsensitive))
            ++writes;
    });
    const QStringList newValues = entries(QStringLiteral("GZU009"), {{"GUID", "P3"}, {"SSSS002", "P"}, {"SSSS008", "P1"},
                                                                     {"SSSS009", hostdb::kStateNew}, {"GZU009014", amount}});
    auto e = engine();
    // The refusal comes as a db::DbError thrown out of ApplyChange, not as a false result.
    try {
        e->ApplyChange(QStringLiteral("GZU009"), {}, newValues, 0);
        QFAIL("the amount was taken");
    } catch (const db::DbError &error) {
        // The error text names the refused amount.
        QVERIFY2(error.text().contains(amount), qPrintable(error.text()));
    }
    // Nothing was written before the refusal, and the rows keep their links and differences.
    QCOMPARE(writes, 0);
    QCOMPARE(rows(QStringLiteral("GZU009"), QStringLiteral("1=1")), 2);
    QCOMPARE(text(QStringLiteral("GZU009"), QStringLiteral("P2"), QStringLiteral("SSSS008")), QStringLiteral("P1"));
    QCOMPARE(cell(QStringLiteral("GZU009"), QStringLiteral("P2"), QStringLiteral("GZU009013")).toInt(), 50);
}

void tst_Abnormity::relinkNegativeAmountStaysWithThePerson()
{
    // P2 and Q2 both follow P3, but only P's row may be touched.
    for (const char *person : {"P", "Q"}) {
        hostdb::insert(c(), hostdb::allowance(QString::fromLatin1(person), 2, QStringLiteral("2010-07-01"),
                                              hostdb::kReasonManual, hostdb::kStateApproved)
                                .set(u"SSSS008", QStringLiteral("P3"))
                                .set(u"GZU009014", 350)
                                .set(u"GZU009013", 50));
    }
    auto e = engine();
    // The amount -50 is taken as a plain number: P2 350 - (-50) = 400, not floored since it is
    // positive.
    QVERIFY(e->RelinkSuccessors(QStringLiteral("GZU009"), QStringLiteral("P"), QStringLiteral("P3"), QStringLiteral("P1"),
                                QStringLiteral("P3"), true, QStringLiteral("-50")));
    QCOMPARE(cell(QStringLiteral("GZU009"), QStringLiteral("P2"), QStringLiteral("GZU009013")).toInt(), 400);
    // Q2 follows the same GUID but belongs to Q, so it keeps 50.
    QCOMPARE(cell(QStringLiteral("GZU009"), QStringLiteral("Q2"), QStringLiteral("GZU009013")).toInt(), 50);
}

void tst_Abnormity::guardedSequencesStopMidwayAndKeepTheTransaction()
{
    // The archive copy of GZU003 cannot take its stamp: the copy is made,
    // the stamp fails, the live row stays. GZU009 cannot take a difference:
    // the link moves, the recomputation fails.
    c().execute(QStringLiteral("Delete from S003 where S003001='GZU003' and S003002='SSSS016'"));
    c().execute(QStringLiteral("ALTER TABLE GZU003_ DROP COLUMN SSSS016"));
    // Without GZU009013 the recomputation of a difference fails after the link has moved.
    c().execute(QStringLiteral("ALTER TABLE GZU009 DROP COLUMN GZU009013"));
    hostdb::insert(c(), hostdb::record(QStringLiteral("GZU003"), QStringLiteral("P"), 1));
    hostdb::insert(c(), hostdb::record(QStringLiteral("GZU009"), QStringLiteral("P"), 2)
                            .set(u"SSSS009", hostdb::kStateApproved)
                            .set(u"SSSS008", QStringLiteral("P1")));

    // An explicit transaction shows that the failed steps leave it usable.
    c().begin();
    auto e = engine();
    // The failure is reported as false, not as an exception.
    QVERIFY(!e->ArchiveRecord(QStringLiteral("GZU003"), QStringLiteral("P1")));
    const QStringList newValues = entries(QStringLiteral("GZU009"), {{"GUID", "P3"}, {"SSSS002", "P"}, {"SSSS008", "P1"},
                                                                     {"SSSS009", hostdb::kStateNew}, {"GZU009014", "320"}});
    QVERIFY(!e->RelinkSuccessors(QStringLiteral("GZU009"), QStringLiteral("P"), QStringLiteral("P3"), QStringLiteral("P1"),
                                 QStringLiteral("P3"), true, QStringLiteral("320")));
    // The apply step does not look at the guarded results.
    QVERIFY(e->ApplyChange(QStringLiteral("GZU009"), {}, newValues, 0));
    // The transaction goes on: the client posts its record and commits.
    hostdb::insert(c(), hostdb::record(QStringLiteral("GZU009"), QStringLiteral("P"), 3));
    // The commit keeps the copy, the moved link and the client's P3 row: the failures did not undo
    // the transaction.
    c().commit();

    QCOMPARE(rows(QStringLiteral("GZU003_"), QStringLiteral("GUID='P1'")), 1);
    QCOMPARE(rows(QStringLiteral("GZU003"), QStringLiteral("GUID='P1'")), 1);
    QCOMPARE(text(QStringLiteral("GZU009"), QStringLiteral("P2"), QStringLiteral("SSSS008")), QStringLiteral("P3"));
    // P2 no longer follows P1 when ApplyChange runs, so it is moved only by the earlier
    // RelinkSuccessors call.
    QCOMPARE(cell(QStringLiteral("GZU009"), QStringLiteral("P2"), QStringLiteral("SSSS004")).toInt(), 1);  // moved once
    QCOMPARE(rows(QStringLiteral("GZU009"), QStringLiteral("GUID='P3'")), 1);
}

void tst_Abnormity::awkwardTextsPassUnchanged()
{
    // The person's text holds a quote, the LIKE wildcards % and _, a backslash and CJK letters.
    const QString person = QStringLiteral("O'Neil%_\\张三");
    const QString first = person + QStringLiteral("1");
    const QString deleted = person + QStringLiteral("3");
    for (const char *t : {"GZU003", "GZU008", "GZU015", "GZS015"})
        hostdb::insert(c(), hostdb::record(QString::fromLatin1(t), person, 1).set(u"SSSS022", QStringLiteral("'%\\备注")));
    // Person "O" shares the start of the name, so a person match that is not exact would move this
    // row too.
    hostdb::insert(c(), hostdb::record(QStringLiteral("GZU003"), QStringLiteral("O"), 1));  // a prefix of the person
    hostdb::insert(c(), hostdb::allowance(person, 1, QStringLiteral("2010-01-01"), hostdb::kReasonManual).set(u"GZU009014", 300));
    hostdb::insert(c(), hostdb::allowance(person, 2, QStringLiteral("2010-07-01"), hostdb::kReasonManual, hostdb::kStateApproved)
                            .set(u"SSSS008", first)
                            .set(u"GZU009014", 350));
    auto e = engine();

    // Insert and then delete a row between the two: links and differences.
    QStringList n = entries(QStringLiteral("GZU009"), {{"GUID", deleted}, {"SSSS002", person}, {"SSSS003", "3"},
                                                       {"SSSS008", first}, {"SSSS009", hostdb::kStateNew},
                                                       {"GZU009014", "320"}, {"SSSS022", "'%\\说明"}});
    QString prompt;
    // An insert into GZU009 with a counted field answers 0, as in checkChange.
    QCOMPARE(e->CheckChange(QStringLiteral("GZU009"), {}, n, {QStringLiteral("GZU009.GZU009014")}, prompt), 0);
    QVERIFY(e->ApplyChange(QStringLiteral("GZU009"), {}, n, 0));
    // The client posts the inserted row itself after ApplyChange, as it would in use.
    hostdb::insert(c(), hostdb::allowance(person, 3, QStringLiteral("2010-04-01"), hostdb::kReasonManual)
                            .set(u"SSSS008", first)
                            .set(u"GZU009014", 320)
                            .set(u"SSSS022", QStringLiteral("'%\\说明")));
    // Person 2 now follows record 3: 350 - 320 = 30.
    QCOMPARE(text(QStringLiteral("GZU009"), person + QStringLiteral("2"), QStringLiteral("SSSS008")), deleted);
    QCOMPARE(cell(QStringLiteral("GZU009"), person + QStringLiteral("2"), QStringLiteral("GZU009013")).toInt(), 30);
    QCOMPARE(e->GetFieldByGuid(deleted, QStringLiteral("GZU009"), QStringLiteral("SSSS022")), QStringLiteral("'%\\说明"));

    // Deleting record 3 archives it with its remark and the operator's text unchanged, and returns
    // person 2 to the first row: 350 - 300 = 50.
    QVERIFY(e->ApplyChange(QStringLiteral("GZU009"), n, {}, 0));
    QCOMPARE(text(QStringLiteral("GZU009_"), deleted, QStringLiteral("SSSS022")), QStringLiteral("'%\\说明"));
    QCOMPARE(text(QStringLiteral("GZU009_"), deleted, QStringLiteral("SSSS015")), QStringLiteral("op'管理员%\\"));
    QCOMPARE(text(QStringLiteral("GZU009"), person + QStringLiteral("2"), QStringLiteral("SSSS008")), first);
    QCOMPARE(cell(QStringLiteral("GZU009"), person + QStringLiteral("2"), QStringLiteral("GZU009013")).toInt(), 50);

    QString current;
    // Record 2, dated 2010-07-01, is the person's latest remaining row.
    QVERIFY(e->MarkCurrentRecord(QStringLiteral("GZU009"), person, QStringLiteral("GZU009004"), current));
    QCOMPARE(current, person + QStringLiteral("2"));
    QCOMPARE(cell(QStringLiteral("GZU009"), current, QStringLiteral("SSSS007")).toInt(), 1);

    // The on-post tail moves the person's salary rows out, and only theirs.
    QVERIFY(!e->HasClass002OnPost(person));
    QVERIFY(e->ApplyChange(QStringLiteral("GGU003"), {},
                           entries(QStringLiteral("GGU003"), {{"GUID", person + QStringLiteral("1")}, {"SSSS002", person}}), 1));
    for (const char *t : {"GZU003", "GZU008", "GZU015"}) {
        const QString table = QString::fromLatin1(t);
        // Each of the person's rows left the live table, and their archive copies keep the awkward
        // remark.
        QCOMPARE(rows(table, QStringLiteral("SSSS002=") + db::quoted(person)), 0);
        QCOMPARE(text(table + QLatin1Char('_'), first, QStringLiteral("SSSS022")), QStringLiteral("'%\\备注"));
    }
    QCOMPARE(rows(QStringLiteral("GZS015"), QStringLiteral("SSSS002=") + db::quoted(person)), 0);
    // The row of "O" stays, so the person was matched exactly.
    QCOMPARE(rows(QStringLiteral("GZU003"), QStringLiteral("SSSS002='O'")), 1);
}

// Runs the tests without a GUI application object.
QTEST_GUILESS_MAIN(tst_Abnormity)
#include "tst_abnormity.moc"
