// The grid compiler's load, recalculation and computation on a small unit:
// before/after pairs under department rows, stored values per data kind,
// formulas evaluated by the database, the increase rule, the batch's values
// in the after rows, and operands that are not numbers refused.

#include "batch/uGridOppClassPub_Jt.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/Transaction.h"
#include "grid/SheetGrid.h"
#include "host/FieldDefinitions.h"
#include "host/GetCodeClass.h"
#include "tools/hostdb/HostDb.h"
#include "ui/uProgressFrm.h"
#include "wizard/tObj.h"

#include "tests/batch/SheetFixture.h"
#include "tests/fixture/TestFixture.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

using namespace hostdb;
using namespace sheetfixture;


// P1: an older record, the one in force at the start date (Yes/No true as
// the file keeps it), and a later one. P2: a stored 0 and a false Yes/No;
// P3: no record at all; P4 (for the injection case); P5: a numeric column
// holding text.
void fillUnit(db::Connection &c)
{
    createSchema(c);
    fillDictionary(c);
    insert(c, allowance(QStringLiteral("P1"), 1, QStringLiteral("2009-01-01"), kReasonManual).set(u"GZU009021", 100));
    insert(c, allowance(QStringLiteral("P1"), 2, QStringLiteral("2010-01-01"), kReasonManual)
                  .set(u"GZU009021", 300)
                  .set(u"GZU009023", -5)
                  .set(u"GZU009024", 77)
                  .set(u"GZU009014", 400)
                  .set(u"GZU009013", 20)
                  .set(u"GZU009020", "旧说明")
                  .setFlag(u"GZU009010", true));
    insert(c, allowance(QStringLiteral("P1"), 3, QStringLiteral("2011-01-01"), kReasonManual).set(u"GZU009021", 999));
    insert(c, allowance(QStringLiteral("P2"), 1, QStringLiteral("2010-10-01"), kReasonStandard)
                  .set(u"GZU009021", 0)
                  .setFlag(u"GZU009010", false));
    insert(c, allowance(QStringLiteral("P4"), 1, QStringLiteral("2010-01-01"), kReasonManual)
                  .set(u"GZU009020", "1);DELETE FROM GZU009;--"));
    insert(c, allowance(QStringLiteral("P5"), 1, QStringLiteral("2010-01-01"), kReasonManual));
    // Only the file can hold such a text.
    if (c.engine() == db::Engine::Sqlite)
        c.execute(QStringLiteral("update GZU009 set GZU009021='abc' where SSSS002='P5'"));
}

QStringList columnTexts(const SheetGrid &g, int column)
{
    QStringList out;
    for (int r = 1; r < g.rowCount(); ++r)
        out << g.text(r, column);
    return out;
}

} // namespace

class tst_GridLoad : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void pairsUnderDepartmentRows();
    void storedValuesPerKind();
    void yesNoShownAndRead_data();
    void yesNoShownAndRead();
    void departmentInterruptedByAnother();
    void collapsingHidesThePairs();
    void unreadableNumberEndsTheLoad();

    void formula_data();
    void formula();
    void divisionByZeroNamesTheColumn_data();
    void divisionByZeroNamesTheColumn();
    void operandThatIsNoNumberIsRefused();
    void increaseRule_data();
    void increaseRule();
    void leavingCodedAndDateCells();

    void computeWritesTheBatchValues();
    void serverReadsInBlocksAnswerAsOneByOne();
    void lastNumericItemTriggers_data();
    void lastNumericItemTriggers();
    void screenshot();

private:
    // Loads the persons into a fresh sheet; the row of the after row of person i.
    void load(const TNamedList &persons);
    int afterRow(int person) const;

    // A sheet of P3 on the file or the server, with the formula's operands
    // set; the formula column's text after the recalculation.
    QString recalculated(bool server, const QString &formula, const QString &post, const QString &traffic);

    QTemporaryDir m_dir;
    std::unique_ptr<db::Connection> m_c;
    std::unique_ptr<db::Connection> m_server;
    std::unique_ptr<SheetGrid> m_grid;
    std::unique_ptr<TGridCompileClass_Jt> m_compiler;
};

void tst_GridLoad::initTestCase()
{
    const QString file = m_dir.filePath(QStringLiteral("unit.db"));
    m_c = fixture::openDatabaseFile(file);
    fillUnit(*m_c);
    m_server = std::make_unique<db::Connection>(fixture::createPgDatabase(QStringLiteral("gridload")));
    fillUnit(*m_server);
}

void tst_GridLoad::init()
{
    m_grid = std::make_unique<SheetGrid>();
    m_grid->resize(1200, 400);
    layOut(*m_grid);
    m_compiler = std::make_unique<TGridCompileClass_Jt>(*m_c, kUnitId, QStringLiteral("system"), m_grid.get(), 0, 4,
                                                       QStringLiteral("变动前"), QStringLiteral("变动后"), 2);
}

void tst_GridLoad::cleanup()
{
    m_compiler.reset();
    m_grid.reset();
}

void tst_GridLoad::load(const TNamedList &persons)
{
    m_compiler->LoadPersons(persons, kStart);
}

int tst_GridLoad::afterRow(int person) const
{
    int seen = 0;
    for (int r = 1; r < m_grid->rowCount(); ++r)
        if (const auto *info = m_compiler->RowInfo(r); info && info->RowKind == rkAfter && seen++ == person)
            return r;
    return -1;
}

void tst_GridLoad::pairsUnderDepartmentRows()
{
    load(selection({{"P1", "张三", "办公室", kGradeA}, {"P2", "李四", "办公室", kGradeA},
                    {"P3", "王五", "财务科", kGradeB}}));
    const SheetGrid &g = *m_grid;
    const SheetModel &s = g.sheet();
    QCOMPARE(g.rowCount(), 9);
    QCOMPARE(columnTexts(g, SHORT), QStringList({"0.5", "1", "2", "3", "4", "4.5", "5", "6"}));
    QCOMPARE(columnTexts(g, RECORDFLAG),
             QStringList({"", "变动前", "变动后", "变动前", "变动后", "", "变动前", "变动后"}));
    QCOMPARE(g.text(1, BMNAME), QStringLiteral("办公室     共[2]人"));
    QCOMPARE(g.text(6, BMNAME), QStringLiteral("财务科     共[1]人"));
    QCOMPARE(m_compiler->NodeRows, QStringList({"1", "6"}));
    QCOMPARE(s.nodeSpan(1), 5);
    QCOMPARE(s.nodeSpan(6), 3);
    QCOMPARE(m_compiler->LastRowIndex, 8);
    // Department label cells merged, number and name once per pair.
    QCOMPARE(s.mergedCell(1, 3), QRect(1, 1, 4, 1));
    QCOMPARE(s.mergedCell(1, 7), QRect(5, 1, m_compiler->VisibleColumnCount() - 5, 1));
    for (int c = FLAG; c <= NAME; ++c)
        QCOMPARE(s.mergedCell(3, c), QRect(c, 2, 1, 2));
    QCOMPARE(s.mergedCell(3, RECORDFLAG), QRect(RECORDFLAG, 3, 1, 1));
    QCOMPARE(g.text(4, ORDER), QStringLiteral("\r\n2"));
    QCOMPARE(g.text(7, NAME), QStringLiteral("\r\n王五"));

    // Row information.
    const TRyCellInfoObj *dept = m_compiler->RowInfo(6);
    QCOMPARE(int(dept->RowKind), int(rkDepartment));
    QCOMPARE(dept->Department, QStringLiteral("财务科"));
    QCOMPARE(dept->Span, 3);
    const TRyCellInfoObj *before = m_compiler->RowInfo(2);
    QCOMPARE(int(before->RowKind), int(rkBefore));
    QCOMPARE(before->SourceGuid, QStringLiteral("P12"));
    QVERIFY(before->PersonId.isEmpty());
    const TRyCellInfoObj *after = m_compiler->RowInfo(3);
    QCOMPARE(int(after->RowKind), int(rkAfter));
    QCOMPARE(after->PersonId, QStringLiteral("P1"));
    QCOMPARE(after->PersonName, QStringLiteral("张三"));
    QCOMPARE(after->Department, QStringLiteral("办公室"));
    QCOMPARE(after->Grade, kGradeA);
    QVERIFY(m_compiler->RowInfo(7)->SourceGuid.isEmpty()); // P3 has no record
    QCOMPARE(g.text(2, RYID), QStringLiteral("P1"));
    QCOMPARE(g.text(3, RYID), QStringLiteral("P1"));

    // Colours: the before row grey, the change columns of the after row grey.
    QCOMPARE(s.look(2, POST).background, SheetGrey);
    QCOMPARE(s.look(3, START).background, SheetGrey);
    QCOMPARE(s.look(3, TOTAL).background, SheetGrey);
    QVERIFY(!s.look(3, POST).background.isValid());

    // The progress window reports every person and stays for the computation.
    QVERIFY(kit::frmProgress && kit::frmProgress->isVisible());
    QCOMPARE(kit::frmProgress->lbCaption->text(), QStringLiteral("正在加载参与津补贴批量维护的人员:共 3 人,已加载 3 人"));
    QCOMPARE(kit::frmProgress->PartsComplete(), 3);
}

void tst_GridLoad::storedValuesPerKind()
{
    load(selection({{"P1", "张三", "办公室", kGradeA}, {"P2", "李四", "办公室", kGradeA},
                    {"P3", "王五", "办公室", kGradeB}}));
    const SheetGrid &g = *m_grid;
    // P1: the record of 2010-01-01, not the later one.
    QCOMPARE(g.text(2, POST), QStringLiteral("300"));
    QCOMPARE(g.text(3, POST), QStringLiteral("300"));
    QCOMPARE(m_compiler->CellValue(3, POST)->Value, QStringLiteral("300"));
    QVERIFY(m_compiler->CellValue(2, POST)->Value.isEmpty());
    // A negative amount shows empty in both rows.
    QVERIFY(g.text(2, TRAFFIC).isEmpty());
    QVERIFY(g.text(3, TRAFFIC).isEmpty());
    // A hidden column is filled in the before row only.
    QCOMPARE(g.text(2, PHONE), QStringLiteral("77"));
    QVERIFY(g.text(3, PHONE).isEmpty());
    QVERIFY(m_compiler->CellValue(3, PHONE)->Value.isEmpty());
    // Texts and dates as stored.
    QCOMPARE(g.text(3, NOTE), QStringLiteral("旧说明"));
    QCOMPARE(m_compiler->CellValue(3, NOTE)->Value, QStringLiteral("旧说明"));
    QCOMPARE(g.text(3, START), QStringLiteral("2010-01-01"));
    // Codes show their names and keep the code; hidden ones stay empty after.
    QCOMPARE(g.text(2, REASON), QStringLiteral("手工添加"));
    QCOMPARE(g.text(3, REASON), QStringLiteral("手工添加"));
    QCOMPARE(m_compiler->CellValue(3, REASON)->Value, kReasonManual);
    QCOMPARE(m_compiler->CellValue(2, REASON)->Value, kReasonManual);
    QCOMPARE(g.text(2, STATE), m_compiler->Codes->GetCodeName(kStateNew));
    QVERIFY(!g.text(2, STATE).isEmpty());
    QVERIFY(g.text(3, STATE).isEmpty());
    QVERIFY(m_compiler->CellValue(3, STATE)->Value.isEmpty());
    // Yes/No shows 是/否 and keeps the stored value; a hidden column would
    // stay empty after, as every other kind.
    QCOMPARE(g.text(2, HARDSHIP), QStringLiteral("是"));
    QCOMPARE(g.text(3, HARDSHIP), QStringLiteral("是"));
    QCOMPARE(m_compiler->CellValue(3, HARDSHIP)->Value, QStringLiteral("-1"));
    QCOMPARE(g.text(5, HARDSHIP), QStringLiteral("否"));
    QCOMPARE(m_compiler->CellValue(5, HARDSHIP)->Value, QStringLiteral("0"));
    QVERIFY(g.text(7, HARDSHIP).isEmpty());
    // P2: a stored 0 shows empty.
    QVERIFY(g.text(4, POST).isEmpty());
    QVERIFY(g.text(5, POST).isEmpty());
    QCOMPARE(m_compiler->RowInfo(4)->SourceGuid, QStringLiteral("P21"));
    // P3 without any record: every allowance cell empty, each with its value object.
    for (int c = REASON; c <= PHONE; ++c) {
        QVERIFY2(g.text(6, c).isEmpty() && g.text(7, c).isEmpty(), qPrintable(QString::number(c)));
        QVERIFY(m_compiler->CellValue(6, c) && m_compiler->CellValue(7, c));
    }
}

// What a Yes/No value shows and which truth the save reads from a cell.
void tst_GridLoad::yesNoShownAndRead_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("truth"); // -1: none, the column is left as it is
    QTest::newRow("file's true") << "-1" << "是" << 1;
    QTest::newRow("server's true") << "1" << "是" << 1;
    QTest::newRow("any other number") << "2" << "是" << 1;
    QTest::newRow("false") << "0" << "否" << 0;
    QTest::newRow("true text") << "True" << "是" << 1;
    QTest::newRow("false text") << "false" << "否" << 0;
    QTest::newRow("shown true") << "是" << "是" << 1;
    QTest::newRow("shown false") << "否" << "否" << 0;
    QTest::newRow("empty") << "" << "" << -1;
    QTest::newRow("unreadable") << "abc" << "abc" << -1;
}

void tst_GridLoad::yesNoShownAndRead()
{
    QFETCH(QString, value);
    QFETCH(QString, shown);
    QFETCH(int, truth);
    QCOMPARE(yesNoText(value), shown);
    const std::optional<bool> read = yesNoTruth(value);
    QCOMPARE(read.has_value() ? int(*read) : -1, truth);
}

void tst_GridLoad::departmentInterruptedByAnother()
{
    load(selection({{"P1", "张三", "办公室", kGradeA}, {"P3", "王五", "财务科", kGradeB},
                    {"P2", "李四", "办公室", kGradeA}}));
    QCOMPARE(m_grid->rowCount(), 10);
    QCOMPARE(m_compiler->NodeRows, QStringList({"1", "4", "7"}));
    QCOMPARE(m_grid->text(1, BMNAME), QStringLiteral("办公室     共[1]人"));
    QCOMPARE(m_grid->text(4, BMNAME), QStringLiteral("财务科     共[1]人"));
    QCOMPARE(m_grid->text(7, BMNAME), QStringLiteral("办公室     共[1]人"));
    QCOMPARE(m_compiler->RowInfo(9)->PersonId, QStringLiteral("P2"));
}

void tst_GridLoad::collapsingHidesThePairs()
{
    load(selection({{"P1", "张三", "办公室", kGradeA}, {"P2", "李四", "办公室", kGradeA},
                    {"P3", "王五", "财务科", kGradeB}}));
    SheetModel &s = m_grid->sheet();
    s.setCollapsed(1, true);
    for (int r = 2; r <= 5; ++r)
        QVERIFY(!s.isRowShown(r));
    QVERIFY(s.isRowShown(1));
    QVERIFY(s.isRowShown(6));
    QVERIFY(s.isRowShown(7));
}

// A stored amount that is not a number ends the load with the rows made so far.
void tst_GridLoad::unreadableNumberEndsTheLoad()
{
    QVERIFY_THROWS_EXCEPTION(db::DbError,
                             load(selection({{"P1", "张三", "办公室", kGradeA}, {"P5", "赵六", "办公室", kGradeA}})));
    // No department rows yet: P1 stands in rows 1 and 2.
    QCOMPARE(m_compiler->RowInfo(2)->PersonId, QStringLiteral("P1"));
}

void tst_GridLoad::formula_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("post");
    QTest::addColumn<QString>("traffic");
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("onFile");
    QTest::addColumn<QString>("onServer");
    const QString sum = QStringLiteral("GZU009.GZU009021+GZU009.GZU009023");
    const QString quotient = QStringLiteral("GZU009.GZU009021/GZU009.GZU009023");
    QTest::newRow("sum") << sum << "120" << "80" << "120+80" << "200" << "200";
    QTest::newRow("number in a formula counts 0") << "GZU009.GZU009021*2" << "120" << "" << "120*0" << "" << "";
    QTest::newRow("empty operand counts 0") << sum << "120" << "" << "120+0" << "120" << "120";
    QTest::newRow("negative result shown") << "GZU009.GZU009023-GZU009.GZU009021" << "120" << "80" << "80-120"
                                           << "-40" << "-40";
    // The file divides as Jet, exactly; a server keeps its own arithmetic.
    QTest::newRow("whole numbers divide") << quotient << "7" << "2" << "7/2" << "3.5" << "3";
    QTest::newRow("whole quotient") << quotient << "8" << "2" << "8/2" << "4" << "4";
    QTest::newRow("decimal divisor") << quotient << "7" << "0.5" << "7/0.5" << "14" << "14";
    QTest::newRow("negative divisor") << quotient << "9" << "-2" << "9/(-2)" << "-4.5" << "-4";
    QTest::newRow("blanks dropped, brackets kept")
        << "( GZU009.GZU009021 + GZU009.GZU009023 ) / GZU009.GZU009023" << "120" << "80" << "(120+80)/80" << "2.5"
        << "2";
    QTest::newRow("negative operand bracketed") << "GZU009.GZU009021-GZU009.GZU009023" << "10" << "-5" << "10-(-5)"
                                                << "15" << "15";
    QTest::newRow("decimals") << sum << "100.5" << "20" << "100.5+20" << "120.5" << "120.5";
    QTest::newRow("unknown column counts 0") << "GZU009.GZU009099+GZU009.GZU009021" << "7" << "" << "0+7" << "7"
                                             << "7";
    QTest::newRow("empty formula") << "" << "7" << "" << "" << "" << "";
}

QString tst_GridLoad::recalculated(bool server, const QString &formula, const QString &post, const QString &traffic)
{
    SheetGrid grid;
    layOut(grid);
    TGridCompileClass_Jt compiler(server ? *m_server : *m_c, kUnitId, QStringLiteral("system"), &grid, 0, 4,
                                  QStringLiteral("变动前"), QStringLiteral("变动后"), server ? 1 : 2);
    compiler.LoadPersons(selection({{"P3", "王五", "财务科", kGradeB}}), kStart);
    const int r = 3;
    compiler.ColumnDefinition(TOTAL)->Formula = formula;
    grid.setText(r, POST, post);
    grid.setText(r, TRAFFIC, traffic);
    grid.setText(r, TOTAL, QStringLiteral("999"));
    compiler.RecalculateRow(r);
    // The text shown is the value stored.
    if (compiler.CellValue(r, TOTAL)->Value != grid.text(r, TOTAL))
        return QStringLiteral("stored value differs");
    return grid.text(r, TOTAL);
}

void tst_GridLoad::formula()
{
    QFETCH(QString, formula);
    QFETCH(QString, post);
    QFETCH(QString, traffic);
    QFETCH(QString, expression);
    QFETCH(QString, onFile);
    QFETCH(QString, onServer);
    load(selection({{"P3", "王五", "财务科", kGradeB}}));
    const int r = afterRow(0);
    m_grid->setText(r, POST, post);
    m_grid->setText(r, TRAFFIC, traffic);
    QCOMPARE(m_compiler->SubstituteOperands(formula, r), expression);
    QCOMPARE(recalculated(false, formula, post, traffic), onFile);
    QCOMPARE(recalculated(true, formula, post, traffic), onServer);
}

// A zero divisor is an error on every engine (the file answered NULL
// before, which left the total empty and was saved as 0); it names the
// column whose formula failed and ends the recalculation.
void tst_GridLoad::divisionByZeroNamesTheColumn_data()
{
    QTest::addColumn<bool>("server");
    QTest::newRow("database file") << false;
    QTest::newRow("server") << true;
}

void tst_GridLoad::divisionByZeroNamesTheColumn()
{
    QFETCH(bool, server);
    try {
        recalculated(server, QStringLiteral("GZU009.GZU009021/(GZU009.GZU009023-GZU009.GZU009023)"),
                     QStringLiteral("7"), QStringLiteral("2"));
        QFAIL("a division by zero went through");
    } catch (const db::DbError &e) {
        QVERIFY2(e.text().startsWith(QStringLiteral("津补贴合计（7/(2-2)）：")), qPrintable(e.text()));
        QVERIFY2(e.text().contains(QLatin1StringView("zero"), Qt::CaseInsensitive), qPrintable(e.text()));
    }
}

// A cell text is never executed: an operand must be a plain number.
void tst_GridLoad::operandThatIsNoNumberIsRefused()
{
    load(selection({{"P4", "钱七", "办公室", kGradeA}}));
    const int r = afterRow(0);
    QCOMPARE(m_grid->text(r, NOTE), QStringLiteral("1);DELETE FROM GZU009;--"));
    m_compiler->ColumnDefinition(TOTAL)->Formula = QStringLiteral("GZU009.GZU009021+GZU009.GZU009020");
    m_compiler->ChosenItems.append(QStringLiteral("GZU009021"), QStringLiteral("岗位津贴"));
    m_compiler->AdjustValues.append(kGradeA + QStringLiteral(".GZU009021"), QStringLiteral("100"));
    try {
        m_compiler->ComputeAdjustments(1);
        QFAIL("the recalculation went on");
    } catch (const TConversionError &e) {
        QVERIFY2(e.text().contains(QStringLiteral("说明")), qPrintable(e.text()));
    }
    db::Query count(*m_c, QStringLiteral("select count(*) as N from GZU009"));
    QCOMPARE(count.integer(u"N"), 6);
    QCOMPARE(m_grid->text(r, POST), QStringLiteral("100"));
}

void tst_GridLoad::increaseRule_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("after");
    QTest::addColumn<QString>("raise");
    QTest::newRow("raise") << "1000" << "1250" << "250";
    QTest::newRow("before empty") << "" << "1250" << "";
    QTest::newRow("before 0") << "0" << "1250" << "";
    QTest::newRow("after below before") << "1000" << "900" << "";
    QTest::newRow("rounded") << "1000" << "1000.6" << "1";
    QTest::newRow("half away from zero") << "1000" << "1002.5" << "3";
    QTest::newRow("equal") << "1000" << "1000" << "";
}

void tst_GridLoad::increaseRule()
{
    QFETCH(QString, before);
    QFETCH(QString, after);
    QFETCH(QString, raise);
    load(selection({{"P3", "王五", "财务科", kGradeB}}));
    const int r = afterRow(0);
    m_grid->setText(r - 1, TOTAL, before);
    m_grid->setText(r, TOTAL, after);
    m_grid->setText(r, RAISE, QStringLiteral("x"));
    m_compiler->ApplyIncreaseRule(r);
    QCOMPARE(m_grid->text(r, RAISE), raise);
    QCOMPARE(m_compiler->CellValue(r, RAISE)->Value, raise);

    m_grid->setText(r, TOTAL, QStringLiteral("12a"));
    QVERIFY_THROWS_EXCEPTION(TConversionError, m_compiler->ApplyIncreaseRule(r));
}

void tst_GridLoad::leavingCodedAndDateCells()
{
    load(selection({{"P3", "王五", "财务科", kGradeB}}));
    const int r = afterRow(0);
    bool allow = true;
    // A coded cell compares its stored code: leaving it never recalculates.
    m_grid->setText(r, POST, QStringLiteral("50"));
    m_grid->setText(r, REASON, QStringLiteral("别的名字"));
    m_compiler->CellChanging(r, REASON, r, POST, allow);
    QVERIFY(m_grid->text(r, TOTAL).isEmpty());
    // Leaving the changed amount recalculates the row and stores the new text.
    m_compiler->CellChanging(r, POST, r, TRAFFIC, allow);
    QCOMPARE(m_grid->text(r, TOTAL), QStringLiteral("50"));
    QCOMPARE(m_compiler->CellValue(r, POST)->Value, QStringLiteral("50"));
    // A date holding only its mask's separators is emptied.
    m_grid->setText(r, START, QStringLiteral("    -  -  "));
    m_compiler->CellChanging(r, START, r, POST, allow);
    QVERIFY(m_grid->text(r, START).isEmpty());
    // Before rows are never handled.
    m_grid->setText(r - 1, POST, QStringLiteral("70"));
    m_compiler->CellChanging(r - 1, POST, r, POST, allow);
    QVERIFY(m_grid->text(r - 1, TOTAL).isEmpty());
    QVERIFY(allow);

    // A Yes/No cell shows a name too: its stored value stays the raw one.
    cleanup();
    init();
    load(selection({{"P1", "张三", "办公室", kGradeA}}));
    m_compiler->CellChanging(3, HARDSHIP, 3, POST, allow);
    QCOMPARE(m_compiler->CellValue(3, HARDSHIP)->Value, QStringLiteral("-1"));
    QCOMPARE(m_grid->text(3, HARDSHIP), QStringLiteral("是"));
}

// On the server the load's reads and the look-ups of updated records travel
// in blocks of 500 persons sent ahead: the sheet is the one the reads one by
// one give, cell by cell, stored values and row information included.
void tst_GridLoad::serverReadsInBlocksAnswerAsOneByOne()
{
    db::Connection server(fixture::createPgDatabase(QStringLiteral("gridload_blocks")));
    fillUnit(server);
    // 1,100 more persons: every third with a record of the start date and
    // reason that the save would update (after an older one), the others
    // with an older record only.
    constexpr int extra = 1100;
    int updated = 0;
    {
        db::Transaction tx(server);
        for (int i = 0; i < extra; ++i) {
            const QString id = QStringLiteral("Q%1").arg(i, 4, 10, QLatin1Char('0'));
            insert(server, allowance(id, 1, QStringLiteral("2009-07-01"), kReasonManual)
                               .set(u"GZU009021", 100 + i)
                               .set(u"GZU009014", 100 + i));
            if (i % 3 == 0) {
                insert(server, allowance(id, 2, kStart, kReasonStandard)
                                   .set(u"SSSS008", id + QLatin1Char('1'))
                                   .set(u"GZU009021", 300 + i)
                                   .set(u"GZU009014", 300 + i));
                ++updated;
            }
        }
        tx.commit();
    }
    const auto selectionOfAll = [] {
        TNamedList persons = selection({{"P1", "张三", "办公室", kGradeA}, {"P2", "李四", "办公室", kGradeA},
                                        {"P3", "王五", "财务科", kGradeB}, {"P5", "赵六", "财务科", kGradeB}});
        for (int i = 0; i < extra; ++i) {
            const QString id = QStringLiteral("Q%1").arg(i, 4, 10, QLatin1Char('0'));
            auto o = std::make_unique<tObj>();
            o->PersonId = id;
            o->Name = QStringLiteral("人员") + id;
            const QString department = i < extra / 2 ? QStringLiteral("财务科") : QStringLiteral("人事科");
            o->Department = department;
            o->Grade = i % 2 ? kGradeA : kGradeB;
            persons.append(id, department, std::move(o));
        }
        return persons;
    };
    struct Outcome
    {
        QStringList cells;
        qint64 loadTrips = 0, computeTrips = 0;
    };
    const auto run = [&](bool pipelining) {
        server.setPipelining(pipelining);
        SheetGrid grid;
        layOut(grid);
        TGridCompileClass_Jt compiler(server, kUnitId, QStringLiteral("system"), &grid, 0, 4,
                                      QStringLiteral("变动前"), QStringLiteral("变动后"), 1);
        Outcome o;
        const TNamedList persons = selectionOfAll();
        qint64 before = server.roundTrips();
        compiler.LoadPersons(persons, kStart);
        o.loadTrips = server.roundTrips() - before;
        compiler.StartDate = kStart;
        compiler.ReasonCode = kReasonStandard;
        compiler.ChangeBasis = QStringLiteral("调标文件");
        compiler.ChosenItems.append(QStringLiteral("GZU009021"), QStringLiteral("岗位津贴"));
        compiler.AdjustValues.append(kGradeA + QStringLiteral(".GZU009021"), QStringLiteral("500"));
        compiler.AdjustValues.append(kGradeB + QStringLiteral(".GZU009021"), QStringLiteral("450"));
        before = server.roundTrips();
        compiler.ComputeAdjustments(persons.count());
        o.computeTrips = server.roundTrips() - before;
        for (int r = 0; r < grid.rowCount(); ++r) {
            const TRyCellInfoObj *info = compiler.RowInfo(r);
            o.cells << (info ? QStringLiteral("%1|%2|%3|%4").arg(info->PersonId, info->SourceGuid)
                                   .arg(info->UpdatesRecord ? QStringLiteral("updates") : QStringLiteral("new"))
                                   .arg(info->PredecessorTotal)
                             : QStringLiteral("-"));
            for (int c = 0; c < grid.columnCount(); ++c) {
                const TGridCellObj *stored = compiler.CellValue(r, c);
                o.cells << grid.text(r, c) + QLatin1Char('|') + (stored ? stored->Value : QStringLiteral("-"));
            }
        }
        return o;
    };
    const Outcome alone = run(false);
    const Outcome ahead = run(true);
    server.setPipelining(true);
    QCOMPARE(ahead.cells, alone.cells);
    // P2's record of the start date and reason is updated too.
    ++updated;
    QCOMPARE(alone.cells.filter(QStringLiteral("|updates|")).size(), updated);
    // The load: one read per person, or one round trip per block of 500.
    const qint64 persons = 4 + extra;
    QCOMPARE(alone.loadTrips, persons);
    QCOMPARE(ahead.loadTrips, (persons + 499) / 500);
    // The compute: the look-ups of updated records travel in blocks too,
    // and so do the formula statements, one round trip per formula column
    // and block of 500 rows.
    const qint64 formulaStatements = alone.computeTrips - updated;
    QCOMPARE(formulaStatements % persons, qint64(0));
    QVERIFY(formulaStatements > 0);
    QCOMPARE(ahead.computeTrips, (updated + 499) / 500 + formulaStatements / persons * ((persons + 499) / 500));
}

void tst_GridLoad::computeWritesTheBatchValues()
{
    load(selection({{"P1", "张三", "办公室", kGradeA}, {"P2", "李四", "办公室", kGradeA},
                    {"P3", "王五", "财务科", kGradeB}}));
    m_compiler->StartDate = kStart;
    m_compiler->ReasonCode = kReasonLocalReform;
    m_compiler->ChangeBasis = QStringLiteral("人社部发〔2010〕12号");
    m_compiler->ChosenItems.append(QStringLiteral("GZU009021"), QStringLiteral("岗位津贴"));
    m_compiler->ChosenItems.append(QStringLiteral("GZU009099"), QStringLiteral("不在表中"));
    m_compiler->ChosenItems.append(QStringLiteral("GZU009023"), QStringLiteral("交通补贴"));
    m_compiler->AdjustValues.append(kGradeA.toLower() + QStringLiteral(".gzu009021"), QStringLiteral("500"));
    m_compiler->AdjustValues.append(kGradeA + QStringLiteral(".GZU009023"), QStringLiteral("80"));
    m_compiler->AdjustValues.append(kGradeB + QStringLiteral(".GZU009021"), QStringLiteral("450"));
    QStringList beforeTexts;
    for (int c = 0; c < m_grid->columnCount(); ++c)
        beforeTexts << m_grid->text(2, c);

    m_compiler->ComputeAdjustments(3);

    const QString remark = QStringLiteral("手工批量调整以下津补贴项：岗位津贴,交通补贴");
    struct Expected
    {
        int row;
        QString post, traffic, total, raise;
    };
    // P1's before total is 400; P2 and P3 have none, so no raise.
    for (const Expected &e : {Expected{3, "500", "80", "580", "180"}, Expected{5, "500", "80", "580", ""},
                              Expected{8, "450", "", "450", ""}}) {
        const QString row = QString::number(e.row);
        QVERIFY2(m_grid->text(e.row, POST) == e.post, qPrintable(row));
        QVERIFY2(m_grid->text(e.row, TRAFFIC) == e.traffic, qPrintable(row));
        QVERIFY2(m_grid->text(e.row, TOTAL) == e.total, qPrintable(row));
        QVERIFY2(m_grid->text(e.row, RAISE) == e.raise, qPrintable(row));
        QCOMPARE(m_compiler->CellValue(e.row, POST)->Value, e.post);
        QCOMPARE(m_compiler->CellValue(e.row, TOTAL)->Value, e.total);
        QCOMPARE(m_grid->text(e.row, REMARK), remark);
        QCOMPARE(m_compiler->CellValue(e.row, REMARK)->Value, remark);
        QCOMPARE(m_grid->text(e.row, START), kStart);
        QCOMPARE(m_grid->text(e.row, REASON), QStringLiteral("地方津补贴改革"));
        QCOMPARE(m_compiler->CellValue(e.row, REASON)->Value, kReasonLocalReform);
        // The basis is no code: its cell stays empty, its value is the text.
        QVERIFY(m_grid->text(e.row, BASIS).isEmpty());
        QCOMPARE(m_compiler->CellValue(e.row, BASIS)->Value, QStringLiteral("人社部发〔2010〕12号"));
        QCOMPARE(m_compiler->CellValue(e.row, STATE)->Value, kStateNew);
        QCOMPARE(m_grid->text(e.row, STATE), m_compiler->Codes->GetCodeName(kStateNew));
    }
    // Before rows stay as loaded.
    for (int c = 0; c < m_grid->columnCount(); ++c)
        QCOMPARE(m_grid->text(2, c), beforeTexts.at(c));
    QCOMPARE(m_grid->currentRow(), 1);
    QVERIFY(!kit::frmProgress->isVisible());
    QCOMPARE(kit::frmProgress->lbCaption->text(), QStringLiteral("正在计算参与津补贴批量维护的人员:共 3 人,已计算 3 人"));
}

// The recalculation starts from the last chosen item that is a number: a
// text item chosen after it does not leave the total and the increase at
// the record before's values. Only when no chosen item is a number does
// nothing recalculate.
void tst_GridLoad::lastNumericItemTriggers_data()
{
    QTest::addColumn<bool>("withNumber");
    QTest::addColumn<QString>("total");
    QTest::addColumn<QString>("raise");
    QTest::addColumn<QString>("remark");
    QTest::newRow("text item last") << true << "500" << "100" << "手工批量调整以下津补贴项：岗位津贴,说明";
    QTest::newRow("no numeric item") << false << "400" << "20" << "手工批量调整以下津补贴项：说明";
}

void tst_GridLoad::lastNumericItemTriggers()
{
    QFETCH(bool, withNumber);
    QFETCH(QString, total);
    QFETCH(QString, raise);
    QFETCH(QString, remark);
    load(selection({{"P1", "张三", "办公室", kGradeA}}));
    m_compiler->StartDate = kStart;
    m_compiler->ReasonCode = kReasonManual;
    if (withNumber)
        m_compiler->ChosenItems.append(QStringLiteral("GZU009021"), QStringLiteral("岗位津贴"));
    m_compiler->ChosenItems.append(QStringLiteral("GZU009020"), QStringLiteral("说明"));
    m_compiler->AdjustValues.append(kGradeA + QStringLiteral(".GZU009021"), QStringLiteral("500"));
    m_compiler->AdjustValues.append(kGradeA + QStringLiteral(".GZU009020"), QStringLiteral("新说明"));
    m_compiler->ComputeAdjustments(1);
    QCOMPARE(m_grid->text(3, POST), withNumber ? QStringLiteral("500") : QStringLiteral("300"));
    QCOMPARE(m_grid->text(3, NOTE), QStringLiteral("新说明"));
    QCOMPARE(m_compiler->CellValue(3, NOTE)->Value, QStringLiteral("新说明"));
    QCOMPARE(m_grid->text(3, TOTAL), total);
    QCOMPARE(m_compiler->CellValue(3, TOTAL)->Value, total);
    QCOMPARE(m_grid->text(3, RAISE), raise);
    QCOMPARE(m_grid->text(3, REMARK), remark);
}

void tst_GridLoad::screenshot()
{
    load(selection({{"P1", "张三", "办公室", kGradeA}, {"P2", "李四", "办公室", kGradeA},
                    {"P3", "王五", "财务科", kGradeB}}));
    m_compiler->StartDate = kStart;
    m_compiler->ReasonCode = kReasonLocalReform;
    m_compiler->ChosenItems.append(QStringLiteral("GZU009021"), QStringLiteral("岗位津贴"));
    m_compiler->AdjustValues.append(kGradeA + QStringLiteral(".GZU009021"), QStringLiteral("500"));
    m_compiler->ComputeAdjustments(3);
    m_grid->show();
    QVERIFY(!fixture::saveScreenshot(m_grid.get(), QStringLiteral("batch_sheet_loaded_small")).isEmpty());
}

QTEST_MAIN(tst_GridLoad)
#include "tst_gridload.moc"
