// The grid compiler's layout and cell model: creation on a laid-out grid,
// ColumnKeys, FormulaKeys, codes and criterion queries, ColumnIndex,
// VisibleColumnCount, SelectedPersonId, the drawing rules and the sheet
// being display-only.

#include "batch/uGridOppClassPub_Jt.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "grid/SheetGrid.h"
#include "host/FieldDefinitions.h"
#include "host/GetCodeClass.h"
#include "tools/hostdb/HostDb.h"

#include "tests/fixture/TestFixture.h"

#include <QTemporaryDir>
#include <QtTest>

namespace {

// Builds one column definition through MakeFieldObj. An empty table marks one of the window's own
// columns, and codeType stays empty unless the column is coded.
std::unique_ptr<TFieldObj> def(const QString &table, const QString &field, const QString &caption, quint8 kind,
                               bool visible, int width, const QString &codeType = {})
{
    return MakeFieldObj({.table = table,
                         .field = field,
                         .caption = caption,
                         .dataKind = kind,
                         .visible = visible,
                         .width = width,
                         .codeType = codeType});
}

// The sheet's columns as the main window lays them out, in short:
// five fixed columns, coded, date, amount and formula columns, hidden ones.
enum Col { FLAG, BMNAME, ORDER, NAME, RECORDFLAG, REASON, START, POST, TOTAL, STATE, SHORT, RYID, Cols };

// Appends the twelve columns in the order of the Col enum, so each enum value is also a grid
// column index. POST and TOTAL get width 0, yet they count among the nine visible columns that
// visibleColumnCount expects; RYID gets width 500 but is hidden. Visibility therefore follows the
// visible flag, not this width.
void layOut(SheetGrid &grid)
{
    const QString t = QStringLiteral("GZU009");
    TFieldList list;
    // The window's own columns are added under an explicit "=FIELD" key. Table columns pass no
    // key, and creationReadsTheColumns shows the compiler turning them into "table=field".
    list.append(QStringLiteral("=FLAG"), def({}, QStringLiteral("FLAG"), {}, dkText, true, 25));
    list.append(QStringLiteral("=BMNAME"), def({}, QStringLiteral("BMNAME"), QStringLiteral("部门名称"), dkText, true, 60));
    list.append(QStringLiteral("=ORDER"), def({}, QStringLiteral("ORDER"), QStringLiteral("序号"), dkText, true, 35));
    list.append(QStringLiteral("=NAME"), def({}, QStringLiteral("NAME"), QStringLiteral("姓名"), dkText, true, 100));
    list.append(QStringLiteral("=RECORDFLAG"),
                def({}, QStringLiteral("RECORDFLAG"), QStringLiteral("记录标志"), dkText, true, 60));
    list.append(def(t, QStringLiteral("GZU009005"), QStringLiteral("变动原因"), dkCode, true, 100, QStringLiteral("GGSSYS008")));
    list.append(def(t, QStringLiteral("GZU009004"), QStringLiteral("起薪时间"), dkDate, true, 80));
    list.append(def(t, QStringLiteral("GZU009021"), QStringLiteral("岗位津贴"), dkDecimal, true, 0));
    list.append(def(t, QStringLiteral("GZU009014"), QStringLiteral("津补贴合计"), dkFormula, true, 0));
    // This coded column is hidden but still carries a code type. The compiler reads that type too:
    // its GGSSYS002 statement is the second one recorded.
    list.append(def(t, QStringLiteral("SSSS009"), QStringLiteral("审核状态"), dkCode, false, 0, QStringLiteral("GGSSYS002")));
    list.append(QStringLiteral("=SHORT"), def({}, QStringLiteral("SHORT"), QStringLiteral("排序列"), dkText, false, 0));
    list.append(QStringLiteral("=RYID"), def({}, QStringLiteral("RYID"), QStringLiteral("人员ID"), dkText, false, 500));
    SetUpGridColumns(grid, list, 5, 0, true, false);
}

// One department with one person: department row 1, before row 2, after row 3.
void fillOnePair(TGridCompileClass_Jt &compiler)
{
    // Builds by hand the rows a load would make for one person, so the drawing and selection tests
    // need no database rows.
    SheetGrid &g = *compiler.Grid;
    SheetModel &s = g.sheet();
    // Four rows: the header at 0, the department at 1, then the before and after rows.
    g.setRowCount(4);
    auto dept = std::make_unique<TRyCellInfoObj>();
    dept->RowKind = rkDepartment;
    dept->Department = QStringLiteral("办公室");
    // Span counts the department row plus two rows per person, here 1 + 2×1 = 3. The load test
    // gets 5 for two persons.
    dept->Span = 3;
    s.setObject(1, NAME, std::move(dept));
    s.setText(1, BMNAME, QStringLiteral("办公室     共[1]人"));
    // Merges BMNAME through RECORDFLAG (columns 1 to 4) of the department row into one label cell.
    // This matches the QRect(1, 1, 4, 1) the load test expects.
    s.merge(1, 1, 1, 4);
    // Merges from REASON across the remaining visible columns: 9 − 5 = 4, so REASON to TOTAL.
    s.merge(1, 5, 1, compiler.VisibleColumnCount() - 5);
    // Makes row 1 a collapsible node of 3 rows, the same count as Span. collapsingHidesThePairs
    // and selectedPersonId rely on this.
    s.setNode(1, 3);
    // The before row's info has an empty PersonId. selectedPersonId still expects P0001 for row 2,
    // so that answer must come from the after row below it.
    s.setObject(2, NAME, std::make_unique<TRyCellInfoObj>());
    auto after = std::make_unique<TRyCellInfoObj>();
    after->RowKind = rkAfter;
    after->PersonId = QStringLiteral("P0001");
    s.setObject(3, NAME, std::move(after));
    // Each data column from REASON to STATE gets a cell object: empty in the before row, "v" in
    // the after row. The stored value is kept apart from the shown text, which
    // nothingChangesTheSheet checks with "520.00".
    for (int c = REASON; c <= STATE; ++c) {
        s.setObject(2, c, std::make_unique<TGridCellObj>());
        s.setObject(3, c, std::make_unique<TGridCellObj>(QStringLiteral("v")));
    }
    s.setText(2, RECORDFLAG, compiler.BeforeCaption);
    s.setText(3, RECORDFLAG, compiler.AfterCaption);
    s.setText(3, POST, QStringLiteral("520.00"));
    // Spans each fixed column over the before and after rows, so the number and name show once per
    // pair.
    for (int c = FLAG; c <= NAME; ++c)
        s.merge(2, c, 2, 1);
    // The borders tests read LastRowIndex to decide which rows get a bottom edge.
    compiler.LastRowIndex = 3;
}

} // namespace

class tst_GridCompiler : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void creationReadsTheColumns();
    void gridIsSetUp();
    void columnIndex_data();
    void columnIndex();
    void visibleColumnCount();
    void selectedPersonId_data();
    void selectedPersonId();
    void alignment_data();
    void alignment();
    void cellColours_data();
    void cellColours();
    void borders_data();
    void borders();
    void nothingChangesTheSheet();
    void creationErrorsGoToTheCreator();
    void screenshot();

private:
    // Holds the database file for the whole run. initTestCase fills it once, and the tests only
    // read it.
    QTemporaryDir m_dir;
    std::unique_ptr<db::Connection> m_c;
    std::unique_ptr<SheetGrid> m_grid;
    // cleanup resets the compiler before the grid. The compiler was given the raw m_grid pointer,
    // so it never outlives that grid.
    std::unique_ptr<TGridCompileClass_Jt> m_compiler;
};

void tst_GridCompiler::initTestCase()
{
    const QString file = m_dir.filePath(QStringLiteral("unit.db"));
    m_c = fixture::openDatabaseFile(file);
    hostdb::createSchema(*m_c);
    hostdb::fillDictionary(*m_c);
}

void tst_GridCompiler::init()
{
    m_grid = std::make_unique<SheetGrid>();
    m_grid->resize(900, 300);
    layOut(*m_grid);
    // Per creationReadsTheColumns, the 0, 4 and 2 come back as HeaderRow, LastFixedColumn and
    // DbKind.
    m_compiler = std::make_unique<TGridCompileClass_Jt>(*m_c, hostdb::kUnitId, QStringLiteral("system"), m_grid.get(), 0, 4,
                                                       QStringLiteral("变动前"), QStringLiteral("变动后"), 2);
}

void tst_GridCompiler::cleanup()
{
    // The statement hook is static on Connection. Clearing it here keeps a hook from one test from
    // capturing that test's dead locals, or from throwing in the next test.
    db::Connection::setStatementHook({});
    m_compiler.reset();
    m_grid.reset();
}

void tst_GridCompiler::creationReadsTheColumns()
{
    QStringList statements;
    // Records every statement the constructor issues, in order, so the test can count the reads
    // and check their sequence.
    db::Connection::setStatementHook([&](const QString &s) { statements << s; });
    SheetGrid grid;
    layOut(grid);
    TGridCompileClass_Jt compiler(*m_c, hostdb::kUnitId, QStringLiteral("system"), &grid, 0, 4, QStringLiteral("变动前"),
                                  QStringLiteral("变动后"), 2);
    QCOMPARE(compiler.ColumnKeys,
             (QStringList{"=FLAG", "=BMNAME", "=ORDER", "=NAME", "=RECORDFLAG", "GZU009=GZU009005", "GZU009=GZU009004",
                          "GZU009=GZU009021", "GZU009=GZU009014", "GZU009=SSSS009", "=SHORT", "=RYID"}));
    QCOMPARE(compiler.FormulaKeys, QStringList{"GZU009=GZU009014"});
    QVERIFY(compiler.NodeRows.isEmpty());
    QCOMPARE(compiler.HeaderRow, 0);
    QCOMPARE(compiler.LastFixedColumn, 4);
    QCOMPARE(compiler.DbKind, 2);
    QCOMPARE(compiler.UnitId, hostdb::kUnitId);

    // The code types of the coded columns, hidden ones too, each read once;
    // then the three criterion queries, which stay open.
    QCOMPARE(statements.size(), 5);
    // Code types are read in column order: REASON's GGSSYS008 first, then the hidden STATE's
    // GGSSYS002.
    QVERIFY(statements.at(0).contains(QLatin1String("S005001='GGSSYS008'")));
    QVERIFY(statements.at(1).contains(QLatin1String("S005001='GGSSYS002'")));
    QCOMPARE(statements.at(2), QStringLiteral("Select GZS018001,GZS018002,GZS018003,GZS018004 from GZS018"));
    QCOMPARE(statements.at(3), QStringLiteral("Select * from GZS017 order by GZS017004 desc ,GZS017001 desc "));
    QCOMPARE(statements.at(4), QStringLiteral("Select * from GZS016 "));
    QCOMPARE(int(compiler.CriterionTables.size()), 3);
    QCOMPARE(compiler.Codes->GetCodeName(hostdb::kReasonStandard), QStringLiteral("工资调标"));
    QCOMPARE(compiler.Codes->GetCodeName(hostdb::kStateNew).isEmpty(), false);
}

void tst_GridCompiler::gridIsSetUp()
{
    const SheetGrid &g = *m_grid;
    // The compiler leaves the grid display-only: no editing, no whole-row selection, and
    // contiguous cell selection.
    QVERIFY(!g.isEditable());
    QVERIFY(!g.rowSelect());
    QCOMPARE(g.selectionMode(), QAbstractItemView::ContiguousSelection);
    for (int c = 0; c < Cols; ++c) {
        const SheetModel::Look look = g.sheet().look(0, c);
        QCOMPARE(look.background, QColor(Qt::white));
        QCOMPARE(look.gradientTo, QColor(230, 231, 231));
    }
    // Checks SheetGrey against the integer split byte by byte: the low byte as red, the next as
    // green, the high byte as blue. Masking with 0xffffff ignores alpha.
    QCOMPARE(SheetGrey.rgb() & 0xffffff, QColor(15198182 & 0xff, (15198182 >> 8) & 0xff, 15198182 >> 16).rgb() & 0xffffff);
}

void tst_GridCompiler::columnIndex_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("index");
    QTest::newRow("allowance column") << "GZU009" << "GZU009021" << int(POST);
    // Table and field are matched without regard to letter case.
    QTest::newRow("letter case ignored") << "gzu009" << "gzu009014" << int(TOTAL);
    QTest::newRow("window's own column") << "" << "SHORT" << int(SHORT);
    QTest::newRow("first column") << "" << "FLAG" << int(FLAG);
    QTest::newRow("column the sheet lacks") << "GZU009" << "GZU009099" << -1;
    // An own column is found only with an empty table, and a table column only with its table; a
    // mismatch gives -1 like an absent field.
    QTest::newRow("own column asked with a table") << "GZU009" << "RYID" << -1;
    QTest::newRow("table column asked without") << "" << "GZU009021" << -1;
}

void tst_GridCompiler::columnIndex()
{
    QFETCH(QString, table);
    QFETCH(QString, field);
    QFETCH(int, index);
    QCOMPARE(m_compiler->ColumnIndex(table, field), index);
}

void tst_GridCompiler::visibleColumnCount()
{
    // Nine: the five fixed columns plus REASON, START, POST and TOTAL. STATE, SHORT and RYID are
    // hidden.
    QCOMPARE(m_compiler->VisibleColumnCount(), 9);
    // Every column but the five fixed ones hidden.
    for (int c = REASON; c < Cols; ++c)
        m_grid->setColumnWidth(c, 0);
    // A width of 0 counts as hidden, so only the five fixed columns remain.
    QCOMPARE(m_compiler->VisibleColumnCount(), 5);
}

void tst_GridCompiler::selectedPersonId_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("person");
    QTest::newRow("department row") << 1 << "";
    QTest::newRow("before row") << 2 << "P0001";
    QTest::newRow("after row") << 3 << "P0001";
}

void tst_GridCompiler::selectedPersonId()
{
    QFETCH(int, row);
    QFETCH(QString, person);
    QCOMPARE(m_compiler->SelectedPersonId(), QString()); // no current row
    fillOnePair(*m_compiler);
    QVERIFY(m_grid->setCurrentCell(row, POST));
    QCOMPARE(m_grid->currentRow(), row);
    QCOMPARE(m_compiler->SelectedPersonId(), person);
    // A collapsed node hides its rows; the current department row still counts.
    m_grid->sheet().setCollapsed(1, true);
    QCOMPARE(m_compiler->SelectedPersonId(), person);
}

void tst_GridCompiler::alignment_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<int>("alignment");
    const int centred = Qt::AlignHCenter | Qt::AlignVCenter;
    QTest::newRow("header") << 0 << int(POST) << centred;
    QTest::newRow("department label") << 1 << int(BMNAME) << int(Qt::AlignLeft | Qt::AlignVCenter);
    QTest::newRow("department row, data column") << 1 << int(REASON) << int(Qt::AlignLeft | Qt::AlignVCenter);
    QTest::newRow("before row") << 2 << int(NAME) << centred;
    QTest::newRow("after row amount") << 3 << int(POST) << centred;
}

void tst_GridCompiler::alignment()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(int, alignment);
    fillOnePair(*m_compiler);
    // Starts from right-top alignment, so the test can see whether GridGetAlignment overwrote the
    // value.
    Qt::Alignment a = Qt::AlignRight | Qt::AlignTop;
    m_compiler->GridGetAlignment(row, column, a);
    QCOMPARE(int(a), alignment);
}

void tst_GridCompiler::cellColours_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<QColor>("colour");
    // This colour stands for "left alone": the header row and the data columns keep whatever the
    // caller passed in.
    const QColor unchanged(1, 2, 3);
    QTest::newRow("header column 0") << 0 << 0 << unchanged;
    QTest::newRow("data column 0") << 2 << 0 << SheetGrey;
    QTest::newRow("department column 0") << 1 << 0 << SheetGrey;
    QTest::newRow("fixed column 1") << 2 << 1 << QColor(Qt::white);
    QTest::newRow("last fixed column") << 3 << 4 << QColor(Qt::white);
    QTest::newRow("data column") << 3 << int(POST) << unchanged;
}

void tst_GridCompiler::cellColours()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(QColor, colour);
    fillOnePair(*m_compiler);
    QColor c(1, 2, 3);
    QFont font;
    m_compiler->GridGetCellColor(row, column, c, font);
    QCOMPARE(c, colour);
}

void tst_GridCompiler::borders_data()
{
    // Rows: header 0, department 1, before 2, after 3 (the last row);
    // LastRowIndex 3; the last shown column is TOTAL unless hidden.
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<bool>("hideTotal");
    QTest::addColumn<int>("edges");
    // The edges are compared as plain ints made from the Qt::Edge flags. right | bottom is the
    // corner cell of the last row and last shown column.
    const int none = 0, right = Qt::RightEdge, bottom = Qt::BottomEdge;
    QTest::newRow("inner cell") << 2 << int(POST) << false << none;
    QTest::newRow("last shown column") << 2 << int(TOTAL) << false << right;
    QTest::newRow("header, last shown column") << 0 << int(TOTAL) << false << right;
    // With TOTAL at width 0, POST becomes the last shown column and takes the right edge.
    QTest::newRow("last shown column moves left") << 2 << int(POST) << true << right;
    QTest::newRow("last row") << 3 << int(POST) << false << bottom;
    QTest::newRow("last row, hidden column past L") << 3 << int(STATE) << false << none;
    QTest::newRow("department row") << 1 << int(REASON) << false << right;
    QTest::newRow("last row, last shown column") << 3 << int(TOTAL) << false << (right | bottom);
    QTest::newRow("column 0 above LastRowIndex") << 2 << 0 << false << bottom;
    QTest::newRow("column 0, last row") << 3 << 0 << false << bottom;
}

void tst_GridCompiler::borders()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(bool, hideTotal);
    QFETCH(int, edges);
    fillOnePair(*m_compiler);
    if (hideTotal)
        m_grid->setColumnWidth(TOTAL, 0);
    SheetGrid::Borders b;
    m_compiler->GridGetCellBorder(row, column, b);
    QCOMPARE(int(b.edges), edges);
    QCOMPARE(b.pen.color(), QColor(Qt::black));
    // A QPen of width 0 is a cosmetic pen, drawn one pixel wide whatever the zoom.
    QCOMPARE(b.pen.width(), 0);
}

void tst_GridCompiler::nothingChangesTheSheet()
{
    fillOnePair(*m_compiler);
    m_grid->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_grid.get()));
    QVERIFY(m_grid->setCurrentCell(3, POST));
    const QPoint at = m_grid->cellRect(3, POST).center();
    // Tries every usual way into editing: double-click, typing, F2, Delete and Backspace. None of
    // them may open an editor or change the text, the stored value or the header.
    QTest::mouseDClick(m_grid->viewport(), Qt::LeftButton, {}, at);
    QTest::keyClicks(m_grid.get(), QStringLiteral("99"));
    QTest::keyClick(m_grid.get(), Qt::Key_F2);
    QTest::keyClick(m_grid.get(), Qt::Key_Delete);
    QTest::keyClick(m_grid.get(), Qt::Key_Backspace);
    QVERIFY(!m_grid->isEditing());
    QCOMPARE(m_grid->cellEditor(), nullptr);
    QCOMPARE(m_grid->text(3, POST), QStringLiteral("520.00"));
    QCOMPARE(m_compiler->CellValue(3, POST)->Value, QStringLiteral("v"));
    QCOMPARE(m_grid->text(0, POST), QStringLiteral("岗位津贴"));
}

void tst_GridCompiler::creationErrorsGoToTheCreator()
{
    // Throws only on the GZS016 read. That read is the last of the five statements, so the
    // constructor fails after everything else has run.
    db::Connection::setStatementHook([](const QString &s) {
        if (s.contains(QLatin1String("GZS016")))
            throw db::DbError(QStringLiteral("no GZS016"));
    });
    SheetGrid grid;
    layOut(grid);
    QVERIFY_THROWS_EXCEPTION(db::DbError, TGridCompileClass_Jt(*m_c, hostdb::kUnitId, QStringLiteral("system"), &grid, 0,
                                                               4, QStringLiteral("变动前"), QStringLiteral("变动后"), 2));
    // The hooks of a compiler that was never made are not left behind.
    db::Connection::setStatementHook({});
    grid.resize(400, 200);
    grid.show();
    QVERIFY(QTest::qWaitForWindowExposed(&grid));
    // Renders the grid that the failed compiler was given, so a leftover drawing hook would run
    // here.
    grid.grab();
}

void tst_GridCompiler::screenshot()
{
    fillOnePair(*m_compiler);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(11);
    m_grid->setFont(font);
    font.setBold(true);
    // The fixed columns are drawn in the bold copy of the font.
    m_grid->setFixedFont(font);
    SheetModel &s = m_grid->sheet();
    s.setRowBackground(2, SheetGrey);
    for (int c : {REASON, START, TOTAL})
        s.setBackground(3, c, SheetGrey);
    // The leading line break drops the number to the lower line of the two-row merged cell, as the
    // load writes it.
    s.setText(2, ORDER, QStringLiteral("\r\n1"));
    s.setText(2, NAME, QStringLiteral("\r\n张晓明"));
    s.setText(2, REASON, QStringLiteral("手工添加"));
    s.setText(3, REASON, QStringLiteral("工资调标"));
    s.setText(2, START, QStringLiteral("2010-01-01"));
    s.setText(3, START, QStringLiteral("2010-10-01"));
    s.setText(2, POST, QStringLiteral("480.00"));
    s.setText(2, TOTAL, QStringLiteral("1280.00"));
    s.setText(3, TOTAL, QStringLiteral("1320.00"));
    m_grid->resize(760, 130);
    m_grid->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_grid.get()));
    // saveScreenshot returns the saved file's path; an empty result means nothing was written.
    QVERIFY(!fixture::saveScreenshot(m_grid.get(), QStringLiteral("batch_sheet_layout")).isEmpty());
}

QTEST_MAIN(tst_GridCompiler)
#include "tst_gridcompiler.moc"
