// The grid compiler's load, recalculation and computation on a small unit:
// before/after pairs under department rows, stored values per data kind,
// formulas evaluated by the database, the increase rule, the batch's values
// in the after rows, and operands that are not numbers refused.

#include "batch/uGridOppClassPub_Jt.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "host/FieldDefinitions.h"
#include "host/GetCodeClass.h"
#include "tools/hostdb/HostDb.h"
#include "ui/uProgressFrm.h"
#include "wizard/tObj.h"

#include "SheetFixture.h"
#include "TestFixture.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

using namespace hostdb;
using namespace sheetfixture;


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
    void departmentInterruptedByAnother();
    void collapsingHidesThePairs();
    void unreadableNumberEndsTheLoad();

    void formula_data();
    void formula();
    void operandThatIsNoNumberIsRefused();
    void increaseRule_data();
    void increaseRule();
    void leavingCodedAndDateCells();

    void computeWritesTheBatchValues();
    void lastItemNotNumericLeavesFormulas();
    void screenshot();

private:
    // Loads the persons into a fresh sheet; the row of the after row of person i.
    void load(const TNamedList &persons);
    int afterRow(int person) const;

    QTemporaryDir dir_;
    std::unique_ptr<db::Connection> c_;
    std::unique_ptr<SheetGrid> grid_;
    std::unique_ptr<TGridCompileClass_Jt> compiler_;
};

void tst_GridLoad::initTestCase()
{
    const QString file = dir_.filePath(QStringLiteral("unit.db"));
    QFile f(file);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.close();
    c_ = std::make_unique<db::Connection>(fixture::fileConnectionString(file));
    createSchema(*c_);
    fillDictionary(*c_);
    // P1: an older record, the one in force at the start date, and a later one.
    insert(*c_, allowance(QStringLiteral("P1"), 1, QStringLiteral("2009-01-01"), kReasonManual)
                    .set(u"GZU009021", 100));
    insert(*c_, allowance(QStringLiteral("P1"), 2, QStringLiteral("2010-01-01"), kReasonManual)
                    .set(u"GZU009021", 300)
                    .set(u"GZU009023", -5)
                    .set(u"GZU009024", 77)
                    .set(u"GZU009014", 400)
                    .set(u"GZU009013", 20)
                    .set(u"GZU009020", "旧说明"));
    insert(*c_, allowance(QStringLiteral("P1"), 3, QStringLiteral("2011-01-01"), kReasonManual)
                    .set(u"GZU009021", 999));
    // P2: a stored 0; P3: no record at all; P4 (for the injection case).
    insert(*c_, allowance(QStringLiteral("P2"), 1, QStringLiteral("2010-10-01"), kReasonStandard)
                    .set(u"GZU009021", 0));
    insert(*c_, allowance(QStringLiteral("P4"), 1, QStringLiteral("2010-01-01"), kReasonManual)
                    .set(u"GZU009020", "1);DELETE FROM GZU009;--"));
    // P5: a numeric column holding text.
    insert(*c_, allowance(QStringLiteral("P5"), 1, QStringLiteral("2010-01-01"), kReasonManual));
    c_->execute(QStringLiteral("update GZU009 set GZU009021='abc' where SSSS002='P5'"));
}

void tst_GridLoad::init()
{
    grid_ = std::make_unique<SheetGrid>();
    grid_->resize(1200, 400);
    layOut(*grid_);
    compiler_ = std::make_unique<TGridCompileClass_Jt>(*c_, kUnitId, QStringLiteral("system"), grid_.get(), 0, 4,
                                                       QStringLiteral("变动前"), QStringLiteral("变动后"), 2);
}

void tst_GridLoad::cleanup()
{
    compiler_.reset();
    grid_.reset();
}

void tst_GridLoad::load(const TNamedList &persons)
{
    compiler_->LoadPersons(persons, kStart);
}

int tst_GridLoad::afterRow(int person) const
{
    int seen = 0;
    for (int r = 1; r < grid_->rowCount(); ++r)
        if (const auto *info = compiler_->RowInfo(r); info && info->RowKind == rkAfter && seen++ == person)
            return r;
    return -1;
}

void tst_GridLoad::pairsUnderDepartmentRows()
{
    load(selection({{"P1", "张三", "办公室", kGradeA}, {"P2", "李四", "办公室", kGradeA},
                    {"P3", "王五", "财务科", kGradeB}}));
    const SheetGrid &g = *grid_;
    const SheetModel &s = g.sheet();
    QCOMPARE(g.rowCount(), 9);
    QCOMPARE(columnTexts(g, SHORT), QStringList({"0.5", "1", "2", "3", "4", "4.5", "5", "6"}));
    QCOMPARE(columnTexts(g, RECORDFLAG),
             QStringList({"", "变动前", "变动后", "变动前", "变动后", "", "变动前", "变动后"}));
    QCOMPARE(g.text(1, BMNAME), QStringLiteral("办公室     共[2]人"));
    QCOMPARE(g.text(6, BMNAME), QStringLiteral("财务科     共[1]人"));
    QCOMPARE(compiler_->NodeRows, QStringList({"1", "6"}));
    QCOMPARE(s.nodeSpan(1), 5);
    QCOMPARE(s.nodeSpan(6), 3);
    QCOMPARE(compiler_->LastRowIndex, 8);
    // Department label cells merged, number and name once per pair.
    QCOMPARE(s.mergedCell(1, 3), QRect(1, 1, 4, 1));
    QCOMPARE(s.mergedCell(1, 7), QRect(5, 1, compiler_->VisibleColumnCount() - 5, 1));
    for (int c = FLAG; c <= NAME; ++c)
        QCOMPARE(s.mergedCell(3, c), QRect(c, 2, 1, 2));
    QCOMPARE(s.mergedCell(3, RECORDFLAG), QRect(RECORDFLAG, 3, 1, 1));
    QCOMPARE(g.text(4, ORDER), QStringLiteral("\r\n2"));
    QCOMPARE(g.text(7, NAME), QStringLiteral("\r\n王五"));

    // Row information.
    const TRyCellInfoObj *dept = compiler_->RowInfo(6);
    QCOMPARE(int(dept->RowKind), int(rkDepartment));
    QCOMPARE(dept->Department, QStringLiteral("财务科"));
    QCOMPARE(dept->Span, 3);
    const TRyCellInfoObj *before = compiler_->RowInfo(2);
    QCOMPARE(int(before->RowKind), int(rkBefore));
    QCOMPARE(before->SourceGuid, QStringLiteral("P12"));
    QVERIFY(before->PersonId.isEmpty());
    const TRyCellInfoObj *after = compiler_->RowInfo(3);
    QCOMPARE(int(after->RowKind), int(rkAfter));
    QCOMPARE(after->PersonId, QStringLiteral("P1"));
    QCOMPARE(after->PersonName, QStringLiteral("张三"));
    QCOMPARE(after->Department, QStringLiteral("办公室"));
    QCOMPARE(after->Grade, kGradeA);
    QVERIFY(compiler_->RowInfo(7)->SourceGuid.isEmpty()); // P3 has no record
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
    const SheetGrid &g = *grid_;
    // P1: the record of 2010-01-01, not the later one.
    QCOMPARE(g.text(2, POST), QStringLiteral("300"));
    QCOMPARE(g.text(3, POST), QStringLiteral("300"));
    QCOMPARE(compiler_->CellValue(3, POST)->Value, QStringLiteral("300"));
    QVERIFY(compiler_->CellValue(2, POST)->Value.isEmpty());
    // A negative amount shows empty in both rows.
    QVERIFY(g.text(2, TRAFFIC).isEmpty());
    QVERIFY(g.text(3, TRAFFIC).isEmpty());
    // A hidden column is filled in the before row only.
    QCOMPARE(g.text(2, PHONE), QStringLiteral("77"));
    QVERIFY(g.text(3, PHONE).isEmpty());
    QVERIFY(compiler_->CellValue(3, PHONE)->Value.isEmpty());
    // Texts and dates as stored.
    QCOMPARE(g.text(3, NOTE), QStringLiteral("旧说明"));
    QCOMPARE(compiler_->CellValue(3, NOTE)->Value, QStringLiteral("旧说明"));
    QCOMPARE(g.text(3, START), QStringLiteral("2010-01-01"));
    // Codes show their names and keep the code; hidden ones stay empty after.
    QCOMPARE(g.text(2, REASON), QStringLiteral("手工添加"));
    QCOMPARE(g.text(3, REASON), QStringLiteral("手工添加"));
    QCOMPARE(compiler_->CellValue(3, REASON)->Value, kReasonManual);
    QCOMPARE(compiler_->CellValue(2, REASON)->Value, kReasonManual);
    QCOMPARE(g.text(2, STATE), compiler_->Codes->GetCodeName(kStateNew));
    QVERIFY(!g.text(2, STATE).isEmpty());
    QVERIFY(g.text(3, STATE).isEmpty());
    QVERIFY(compiler_->CellValue(3, STATE)->Value.isEmpty());
    // P2: a stored 0 shows empty.
    QVERIFY(g.text(4, POST).isEmpty());
    QVERIFY(g.text(5, POST).isEmpty());
    QCOMPARE(compiler_->RowInfo(4)->SourceGuid, QStringLiteral("P21"));
    // P3 without any record: every allowance cell empty, each with its value object.
    for (int c = REASON; c <= PHONE; ++c) {
        QVERIFY2(g.text(6, c).isEmpty() && g.text(7, c).isEmpty(), qPrintable(QString::number(c)));
        QVERIFY(compiler_->CellValue(6, c) && compiler_->CellValue(7, c));
    }
}

void tst_GridLoad::departmentInterruptedByAnother()
{
    load(selection({{"P1", "张三", "办公室", kGradeA}, {"P3", "王五", "财务科", kGradeB},
                    {"P2", "李四", "办公室", kGradeA}}));
    QCOMPARE(grid_->rowCount(), 10);
    QCOMPARE(compiler_->NodeRows, QStringList({"1", "4", "7"}));
    QCOMPARE(grid_->text(1, BMNAME), QStringLiteral("办公室     共[1]人"));
    QCOMPARE(grid_->text(4, BMNAME), QStringLiteral("财务科     共[1]人"));
    QCOMPARE(grid_->text(7, BMNAME), QStringLiteral("办公室     共[1]人"));
    QCOMPARE(compiler_->RowInfo(9)->PersonId, QStringLiteral("P2"));
}

void tst_GridLoad::collapsingHidesThePairs()
{
    load(selection({{"P1", "张三", "办公室", kGradeA}, {"P2", "李四", "办公室", kGradeA},
                    {"P3", "王五", "财务科", kGradeB}}));
    SheetModel &s = grid_->sheet();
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
    QCOMPARE(compiler_->RowInfo(2)->PersonId, QStringLiteral("P1"));
}

void tst_GridLoad::formula_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("post");
    QTest::addColumn<QString>("traffic");
    QTest::addColumn<QString>("expression");
    QTest::addColumn<QString>("result");
    const QString sum = QStringLiteral("GZU009.GZU009021+GZU009.GZU009023");
    QTest::newRow("sum") << sum << "120" << "80" << "120+80" << "200";
    QTest::newRow("number in a formula counts 0") << "GZU009.GZU009021*2" << "120" << "" << "120*0" << "";
    QTest::newRow("empty operand counts 0") << sum << "120" << "" << "120+0" << "120";
    QTest::newRow("negative result shown") << "GZU009.GZU009023-GZU009.GZU009021" << "120" << "80" << "80-120"
                                           << "-40";
    QTest::newRow("whole numbers divide whole") << "GZU009.GZU009021/GZU009.GZU009023" << "7" << "2" << "7/2" << "3";
    QTest::newRow("blanks dropped, brackets kept")
        << "( GZU009.GZU009021 + GZU009.GZU009023 ) / GZU009.GZU009023" << "120" << "80" << "(120+80)/80" << "2";
    QTest::newRow("negative operand bracketed") << "GZU009.GZU009021-GZU009.GZU009023" << "10" << "-5" << "10-(-5)"
                                                << "15";
    QTest::newRow("decimals") << sum << "100.5" << "20" << "100.5+20" << "120.5";
    QTest::newRow("unknown column counts 0") << "GZU009.GZU009099+GZU009.GZU009021" << "7" << "" << "0+7" << "7";
    QTest::newRow("empty formula") << "" << "7" << "" << "" << "";
}

void tst_GridLoad::formula()
{
    QFETCH(QString, formula);
    QFETCH(QString, post);
    QFETCH(QString, traffic);
    QFETCH(QString, expression);
    QFETCH(QString, result);
    load(selection({{"P3", "王五", "财务科", kGradeB}}));
    const int r = afterRow(0);
    compiler_->ColumnDefinition(TOTAL)->Formula = formula;
    grid_->setText(r, POST, post);
    grid_->setText(r, TRAFFIC, traffic);
    grid_->setText(r, TOTAL, QStringLiteral("999"));
    QCOMPARE(compiler_->SubstituteOperands(formula, r), expression);
    compiler_->RecalculateRow(r);
    QCOMPARE(grid_->text(r, TOTAL), result);
    QCOMPARE(compiler_->CellValue(r, TOTAL)->Value, result);
}

// A cell text is never executed: an operand must be a plain number.
void tst_GridLoad::operandThatIsNoNumberIsRefused()
{
    load(selection({{"P4", "钱七", "办公室", kGradeA}}));
    const int r = afterRow(0);
    QCOMPARE(grid_->text(r, NOTE), QStringLiteral("1);DELETE FROM GZU009;--"));
    compiler_->ColumnDefinition(TOTAL)->Formula = QStringLiteral("GZU009.GZU009021+GZU009.GZU009020");
    compiler_->ChosenItems.append(QStringLiteral("GZU009021"), QStringLiteral("岗位津贴"));
    compiler_->AdjustValues.append(kGradeA + QStringLiteral(".GZU009021"), QStringLiteral("100"));
    try {
        compiler_->ComputeAdjustments(1);
        QFAIL("the recalculation went on");
    } catch (const TConversionError &e) {
        QVERIFY2(e.text().contains(QStringLiteral("说明")), qPrintable(e.text()));
    }
    db::Query count(*c_, QStringLiteral("select count(*) as N from GZU009"));
    QCOMPARE(count.integer(u"N"), 6);
    QCOMPARE(grid_->text(r, POST), QStringLiteral("100"));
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
    grid_->setText(r - 1, TOTAL, before);
    grid_->setText(r, TOTAL, after);
    grid_->setText(r, RAISE, QStringLiteral("x"));
    compiler_->ApplyIncreaseRule(r);
    QCOMPARE(grid_->text(r, RAISE), raise);
    QCOMPARE(compiler_->CellValue(r, RAISE)->Value, raise);

    grid_->setText(r, TOTAL, QStringLiteral("12a"));
    QVERIFY_THROWS_EXCEPTION(TConversionError, compiler_->ApplyIncreaseRule(r));
}

void tst_GridLoad::leavingCodedAndDateCells()
{
    load(selection({{"P3", "王五", "财务科", kGradeB}}));
    const int r = afterRow(0);
    bool allow = true;
    // A coded cell compares its stored code: leaving it never recalculates.
    grid_->setText(r, POST, QStringLiteral("50"));
    grid_->setText(r, REASON, QStringLiteral("别的名字"));
    compiler_->CellChanging(r, REASON, r, POST, allow);
    QVERIFY(grid_->text(r, TOTAL).isEmpty());
    // Leaving the changed amount recalculates the row and stores the new text.
    compiler_->CellChanging(r, POST, r, TRAFFIC, allow);
    QCOMPARE(grid_->text(r, TOTAL), QStringLiteral("50"));
    QCOMPARE(compiler_->CellValue(r, POST)->Value, QStringLiteral("50"));
    // A date holding only its mask's separators is emptied.
    grid_->setText(r, START, QStringLiteral("    -  -  "));
    compiler_->CellChanging(r, START, r, POST, allow);
    QVERIFY(grid_->text(r, START).isEmpty());
    // Before rows are never handled.
    grid_->setText(r - 1, POST, QStringLiteral("70"));
    compiler_->CellChanging(r - 1, POST, r, POST, allow);
    QVERIFY(grid_->text(r - 1, TOTAL).isEmpty());
    QVERIFY(allow);
}

void tst_GridLoad::computeWritesTheBatchValues()
{
    load(selection({{"P1", "张三", "办公室", kGradeA}, {"P2", "李四", "办公室", kGradeA},
                    {"P3", "王五", "财务科", kGradeB}}));
    compiler_->StartDate = kStart;
    compiler_->ReasonCode = kReasonLocalReform;
    compiler_->ChangeBasis = QStringLiteral("人社部发〔2010〕12号");
    compiler_->ChosenItems.append(QStringLiteral("GZU009021"), QStringLiteral("岗位津贴"));
    compiler_->ChosenItems.append(QStringLiteral("GZU009099"), QStringLiteral("不在表中"));
    compiler_->ChosenItems.append(QStringLiteral("GZU009023"), QStringLiteral("交通补贴"));
    compiler_->AdjustValues.append(kGradeA.toLower() + QStringLiteral(".gzu009021"), QStringLiteral("500"));
    compiler_->AdjustValues.append(kGradeA + QStringLiteral(".GZU009023"), QStringLiteral("80"));
    compiler_->AdjustValues.append(kGradeB + QStringLiteral(".GZU009021"), QStringLiteral("450"));
    QStringList beforeTexts;
    for (int c = 0; c < grid_->columnCount(); ++c)
        beforeTexts << grid_->text(2, c);

    compiler_->ComputeAdjustments(3);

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
        QVERIFY2(grid_->text(e.row, POST) == e.post, qPrintable(row));
        QVERIFY2(grid_->text(e.row, TRAFFIC) == e.traffic, qPrintable(row));
        QVERIFY2(grid_->text(e.row, TOTAL) == e.total, qPrintable(row));
        QVERIFY2(grid_->text(e.row, RAISE) == e.raise, qPrintable(row));
        QCOMPARE(compiler_->CellValue(e.row, POST)->Value, e.post);
        QCOMPARE(compiler_->CellValue(e.row, TOTAL)->Value, e.total);
        QCOMPARE(grid_->text(e.row, REMARK), remark);
        QCOMPARE(compiler_->CellValue(e.row, REMARK)->Value, remark);
        QCOMPARE(grid_->text(e.row, START), kStart);
        QCOMPARE(grid_->text(e.row, REASON), QStringLiteral("地方津补贴改革"));
        QCOMPARE(compiler_->CellValue(e.row, REASON)->Value, kReasonLocalReform);
        // The basis is no code: its cell stays empty, its value is the text.
        QVERIFY(grid_->text(e.row, BASIS).isEmpty());
        QCOMPARE(compiler_->CellValue(e.row, BASIS)->Value, QStringLiteral("人社部发〔2010〕12号"));
        QCOMPARE(compiler_->CellValue(e.row, STATE)->Value, kStateNew);
        QCOMPARE(grid_->text(e.row, STATE), compiler_->Codes->GetCodeName(kStateNew));
    }
    // Before rows stay as loaded.
    for (int c = 0; c < grid_->columnCount(); ++c)
        QCOMPARE(grid_->text(2, c), beforeTexts.at(c));
    QCOMPARE(grid_->currentRow(), 1);
    QVERIFY(!kit::frmProgress->isVisible());
    QCOMPARE(kit::frmProgress->lbCaption->text(), QStringLiteral("正在计算参与津补贴批量维护的人员:共 3 人,已计算 3 人"));
}

// With a text item last nothing triggers: formula and raise keep the loaded values.
void tst_GridLoad::lastItemNotNumericLeavesFormulas()
{
    load(selection({{"P1", "张三", "办公室", kGradeA}}));
    compiler_->StartDate = kStart;
    compiler_->ReasonCode = kReasonManual;
    compiler_->ChosenItems.append(QStringLiteral("GZU009021"), QStringLiteral("岗位津贴"));
    compiler_->ChosenItems.append(QStringLiteral("GZU009020"), QStringLiteral("说明"));
    compiler_->AdjustValues.append(kGradeA + QStringLiteral(".GZU009021"), QStringLiteral("500"));
    compiler_->AdjustValues.append(kGradeA + QStringLiteral(".GZU009020"), QStringLiteral("新说明"));
    compiler_->ComputeAdjustments(1);
    QCOMPARE(grid_->text(3, POST), QStringLiteral("500"));
    QCOMPARE(grid_->text(3, NOTE), QStringLiteral("新说明"));
    QCOMPARE(compiler_->CellValue(3, NOTE)->Value, QStringLiteral("新说明"));
    QCOMPARE(grid_->text(3, TOTAL), QStringLiteral("400"));
    QCOMPARE(grid_->text(3, RAISE), QStringLiteral("20"));
    QCOMPARE(grid_->text(3, REMARK), QStringLiteral("手工批量调整以下津补贴项：岗位津贴,说明"));
}

void tst_GridLoad::screenshot()
{
    load(selection({{"P1", "张三", "办公室", kGradeA}, {"P2", "李四", "办公室", kGradeA},
                    {"P3", "王五", "财务科", kGradeB}}));
    compiler_->StartDate = kStart;
    compiler_->ReasonCode = kReasonLocalReform;
    compiler_->ChosenItems.append(QStringLiteral("GZU009021"), QStringLiteral("岗位津贴"));
    compiler_->AdjustValues.append(kGradeA + QStringLiteral(".GZU009021"), QStringLiteral("500"));
    compiler_->ComputeAdjustments(3);
    grid_->show();
    QVERIFY(!fixture::saveScreenshot(grid_.get(), QStringLiteral("batch_sheet_loaded_small")).isEmpty());
}

QTEST_MAIN(tst_GridLoad)
#include "tst_gridload.moc"
