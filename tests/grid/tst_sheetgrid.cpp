/*
 * Exercises SheetGrid, a table view over its SheetModel, through its public calls and through
 * simulated clicks, key presses and screen grabs. It covers merged cells, collapsible node rows,
 * numeric row sorting, the nested repaint lock, ownership of cell objects, the current-cell hook,
 * cell editors, hints for cut-off text, the fixed area while scrolling and the decided cell style.
 * SmallSheet builds a salary sheet in small through the same calls a main window would use, and
 * giveMainWindowLook installs its hooks, so several tests check behaviour on realistic rows.
 * CountedObject keeps one shared count of live instances that cleanup checks after every test
 * function, so each test must leave every such object destroyed, including any it took back from
 * the grid. Tests that click, grab pixels or read geometry first show the grid through shown() and
 * verify that it was exposed.
 */
#include "grid/SheetDelegate.h"
#include "grid/SheetGrid.h"

#include "tests/fixture/TestFixture.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>
#include <QToolTip>
#include <QtTest>

#include "grid/EllipsisEditor.h"

namespace {

// The grey that build gives the header's fade, the before rows and the changed start date, and
// that the colour hook gives the mark column; style and pixel checks compare against it.
const QColor sheetGrey(230, 231, 231);

// Counts live instances, to see who destroys attached objects.
class CountedObject : public CellObject
{
public:
    // Each construction and destruction moves the shared count, so a test sees at once whether the
    // grid destroyed, kept or handed back an object.
    explicit CountedObject(int id = 0) : id(id) { ++live; }
    ~CountedObject() override { --live; }
    int id;
    // Shared by every instance and checked to be 0 by cleanup after each test function.
    static inline int live = 0;
};

// Returns the id of the CountedObject the sheet holds at a cell, or -1 when objectAs finds none
// there.
int idAt(const SheetGrid &g, int row, int column)
{
    const auto *o = g.sheet().objectAs<CountedObject>(row, column);
    return o ? o->id : -1;
}

// A salary sheet in small: header row, the five fixed columns, three value
// columns and a hidden sort column; per department a node row with its merged
// label, then a before (grey) and an after row per person, number and name
// merged over the pair.
struct SmallSheet
{
    static constexpr int sortColumn = 8;
    // The row of each department's node, in the order build appended them.
    std::vector<int> nodeRows;

    // The look the main window gives its sheet: fixed cells bold and white
    // with black lines, the current cell bold, the mark column grey below
    // the header, department labels on the left and the rest centred.
    static void giveMainWindowLook(SheetGrid &g)
    {
        // The fixed font is the grid's own font made bold, so fixed cells differ from the others
        // in weight.
        QFont bold = g.font();
        bold.setBold(true);
        g.setFixedFont(bold);
        g.setFixedColour(Qt::white);
        g.setFixedLineColour(Qt::black);
        g.setCurrentCellBold(true);
        // Greys column 0 on every row but the header; the style cases show this grey winning over
        // the fixed white on a fixed cell.
        g.setColourHook([](int row, int column, QColor &background, QFont &) {
            if (row > 0 && column == 0)
                background = sheetGrey;
        });
        // Overwrites whatever alignment comes in: node rows left, all other rows horizontally
        // centred, every row vertically centred. The grid is captured by reference, so each call
        // reads the sheet's node state at that moment.
        g.setAlignmentHook([&g](int row, int, Qt::Alignment &a) {
            a = (g.sheet().isNode(row) ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter;
        });
    }

    void build(SheetGrid &g, const QList<QPair<QString, QStringList>> &departments)
    {
        // The whole build runs under one update lock, so the view is told of the new shape once,
        // at endUpdate, as repaintLockNests checks.
        g.beginUpdate();
        g.setColumnCount(9);
        g.setRowCount(1);
        // Row 0 and columns 0 to 4 are fixed: they get the fixed font, colour and line colour and
        // cannot become current.
        g.setFixedRows(1);
        g.setFixedColumns(5);
        const QStringList headers{QString(), QStringLiteral("部门名称"), QStringLiteral("序号"),
                                  QStringLiteral("姓名"), QStringLiteral("记录标志"), QStringLiteral("变动原因"),
                                  QStringLiteral("起薪时间"), QStringLiteral("* 岗位津贴"), QStringLiteral("排序列")};
        // Width 0 hides column 8, as hiddenColumnsAndRows checks.
        const int widths[] = {25, 60, 35, 100, 60, 100, 90, 80, 0};
        for (int c = 0; c < 9; ++c) {
            g.setText(0, c, headers[c]);
            // Two colours make the header a fade from white to grey, which the style cases read
            // back as gradientTo.
            g.sheet().setBackground(0, c, Qt::white, sheetGrey);
            g.setColumnWidth(c, widths[c]);
        }
        int person = 0;
        for (const auto &[department, names] : departments) {
            // appendRow returns the index of the new row, so node, before and after rows follow
            // each other in build order.
            const int node = g.sheet().appendRow();
            nodeRows.push_back(node);
            // merge takes row, column, row count and column count: the node row's label spans
            // columns 1 to 4, and a second merge covers columns 5 to 7.
            g.sheet().merge(node, 1, 1, 4);
            g.sheet().merge(node, 5, 1, 3);
            // The label counts the department's people, so a department with two names ends in
            // 共[2]人.
            g.setText(node, 1, department + QStringLiteral("     共[%1]人").arg(names.size()));
            for (const QString &name : names) {
                // Numbers run on across departments: when the first department has two people, the
                // second department's first person gets 3.
                ++person;
                const int before = g.sheet().appendRow();
                const int after = g.sheet().appendRow();
                g.sheet().setRowBackground(before, sheetGrey);
                for (int r : {before, after}) {
                    // Number and name start with a line break and are merged over the pair below;
                    // hintForCutOffText checks such a text both in one row and over a pair.
                    g.setText(r, 2, QStringLiteral("\r\n%1").arg(person));
                    g.setText(r, 3, QStringLiteral("\r\n") + name);
                    g.setText(r, 5, QStringLiteral("职务变动"));
                    g.setText(r, 6, QStringLiteral("2010-07-01"));
                }
                g.setText(before, 4, QStringLiteral("变动前"));
                g.setText(after, 4, QStringLiteral("变动后"));
                // Values differ per person and between before and after: person 1 gets 810 before
                // and 910 after.
                g.setText(before, 7, QString::number(800 + 10 * person));
                g.setText(after, 7, QString::number(900 + 10 * person));
                // Only the after row's start date is greyed; the before row is already grey as a
                // whole.
                g.sheet().setBackground(after, 6, sheetGrey);
                // Columns 0 to 3 of each pair are merged two rows down from the before row, so the
                // after row's cells there report the before row's anchor.
                for (int c = 0; c < 4; ++c)
                    g.sheet().merge(before, c, 2, 1);
            }
            // The node spans its own row and two rows per person: two names give 1 + 2 * 2 = 5,
            // rows 1 to 5 in the test below.
            g.sheet().setNode(node, 1 + 2 * static_cast<int>(names.size()));
        }
        g.endUpdate();
    }
};

// Shows the grid at the size given and waits until it is on the screen.
bool shown(SheetGrid &g, QSize size)
{
    g.resize(size);
    g.show();
    // Returns false when the window is never exposed; callers verify it before clicking, grabbing
    // or reading geometry.
    return QTest::qWaitForWindowExposed(&g);
}

QPoint centre(const SheetGrid &g, int row, int column)
{
    // For a covered cell this is the centre of the whole merged rectangle, since cellRect returns
    // the anchor's rectangle.
    return g.cellRect(row, column).center();
}

} // namespace

class tst_SheetGrid : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls cleanup after every test function, so any CountedObject still alive fails the
    // test that left it.
    void cleanup() { QCOMPARE(CountedObject::live, 0); }

    void mergedCells();
    void nodeMarkClickCollapsesExactlyItsRows();
    void sortRowRange_data();
    void sortRowRange();
    void sortMovesRowContent();
    void sortByTwoColumns();
    void personGridSelectsWholeRows();
    void repaintLockNests();
    void rowChangesKeepMergesAndNodes_data();
    void rowChangesKeepMergesAndNodes();
    void attachedObjectsAreOwned();
    void cellChangingVeto();
    void displayOnlyGridIgnoresTypingAndDoubleClick();
    void editors_data();
    void editors();
    void keyPressHookDiscardsKeys();
    void enterMovesToNextCellEditor();
    void listAndEllipsisEditors();
    void hintForCutOffText_data();
    void hintForCutOffText();
    void hintStaysForTheHintTime();
    void wideTextKeepsItsStart_data();
    void wideTextKeepsItsStart();
    void fixedCellsStayWhileScrolling();
    void hiddenColumnsAndRows();
    void columnResizeByMouse();
    void cellStyle_data();
    void cellStyle();
    void screenshot();
};

// A merged cell shows and answers as its anchor; a new merge replaces the ones it overlaps.
void tst_SheetGrid::mergedCells()
{
    SheetGrid g;
    g.setColumnCount(6);
    g.setRowCount(6);
    QVERIFY(shown(g, QSize(400, 200)));
    SheetModel &m = g.sheet();

    // Rows 1 and 2 by columns 1 to 3. The rectangles below are QRects with x the column and y the
    // row, so this merge reads QRect(1, 1, 3, 2).
    QVERIFY(m.merge(1, 1, 2, 3));
    QCOMPARE(m.mergedCell(2, 3), QRect(1, 1, 3, 2));
    // An unmerged cell answers with its own 1 x 1 rectangle, here at column 3, row 3.
    QCOMPARE(m.mergedCell(3, 3), QRect(3, 3, 1, 1));
    // Any covered cell reports the anchor's whole rectangle, and hit testing anywhere inside it
    // gives the anchor's index.
    QCOMPARE(g.cellRect(2, 2), g.cellRect(1, 1));
    QCOMPARE(g.visualRect(g.model()->index(2, 3)), g.cellRect(1, 1));
    QCOMPARE(g.indexAt(g.cellRect(1, 1).bottomRight()), g.model()->index(1, 1));
    // Three column widths by two default row heights; all columns have the same width here.
    QCOMPARE(g.cellRect(1, 1).size(), QSize(3 * g.columnWidth(1), 2 * g.defaultRowHeight()));

    // A click on a covered cell makes the anchor current.
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, g.cellRect(1, 1).bottomRight() - QPoint(3, 3));
    QCOMPARE(g.currentRow(), 1);
    QCOMPARE(g.currentColumn(), 1);

    // Cursor keys step over the whole merged cell, and back onto its anchor.
    g.setFocus();
    // From the anchor at (1, 1), Down passes both merged rows to row 3; Right then Up lands on
    // covered (2, 2), which moves the current cell to its anchor.
    QTest::keyClick(&g, Qt::Key_Down);
    QCOMPARE(QList<int>({g.currentRow(), g.currentColumn()}), QList<int>({3, 1}));
    QTest::keyClick(&g, Qt::Key_Right);
    QTest::keyClick(&g, Qt::Key_Up);
    QCOMPARE(QList<int>({g.currentRow(), g.currentColumn()}), QList<int>({1, 1}));
    // Right from the anchor skips covered columns 2 and 3 to column 4; Left from there returns to
    // the anchor.
    QTest::keyClick(&g, Qt::Key_Right);
    QCOMPARE(QList<int>({g.currentRow(), g.currentColumn()}), QList<int>({1, 4}));
    QTest::keyClick(&g, Qt::Key_Left);
    QCOMPARE(QList<int>({g.currentRow(), g.currentColumn()}), QList<int>({1, 1}));

    // Overlapping merge replaces the old one.
    QVERIFY(m.merge(2, 3, 2, 2));
    // The new merge covers rows 2-3 and columns 3-4 and overlaps the old one, which is dissolved
    // as a whole, so (1, 1) is a single cell again.
    QCOMPARE(m.mergedCell(1, 1), QRect(1, 1, 1, 1));
    QCOMPARE(m.mergedCell(3, 4), QRect(3, 2, 2, 2));
    QCOMPARE(g.cellRect(1, 1).size(), QSize(g.columnWidth(1), g.defaultRowHeight()));

    // 1 x 1 removes; unmerge works from any covered cell.
    QVERIFY(m.merge(2, 3, 1, 1));
    // The 1 x 1 merge at the anchor (2, 3) removed that merge, so row 3, column 4 is its own cell
    // again.
    QCOMPARE(m.mergedCell(3, 4), QRect(4, 3, 1, 1));
    // Row 4 across all six columns; unmerging from its last cell (4, 5) removes the whole merge.
    QVERIFY(m.merge(4, 0, 1, 6));
    m.unmerge(4, 5);
    QCOMPARE(m.mergedCell(4, 5), QRect(5, 4, 1, 1));

    // The view draws every covered cell on its own; each shows its piece of the anchor.
    QVERIFY(m.merge(0, 4, 2, 2));
    m.setBackground(0, 4, Qt::red);
    m.setBackground(1, 5, Qt::blue); // covered: not shown
    const QImage shot = g.viewport()->grab().toImage();
    QCOMPARE(shot.pixelColor(g.cellRect(0, 4).center()), QColor(Qt::red));
    // The sample 3 pixels inside the bottom-right corner lies in covered cell (1, 5) and still
    // shows the anchor's red, not that cell's own blue.
    QCOMPARE(shot.pixelColor(g.cellRect(0, 4).bottomRight() - QPoint(3, 3)), QColor(Qt::red));

    // Merges are clipped to the sheet; cells outside are refused.
    QVERIFY(m.merge(5, 4, 9, 9));
    // 9 x 9 from (5, 4) on a 6 x 6 sheet is cut to row 5, columns 4 and 5, and the call still
    // succeeds.
    QCOMPARE(m.mergedCell(5, 5), QRect(4, 5, 2, 1));
    // Row 6 lies outside the sheet and a merge of zero rows covers nothing; both calls return
    // false.
    QVERIFY(!m.merge(6, 0, 1, 2));
    QVERIFY(!m.merge(0, 0, 0, 2));
}

// The sheet: a click on a department's mark hides exactly the rows the node covers.
void tst_SheetGrid::nodeMarkClickCollapsesExactlyItsRows()
{
    SheetGrid g;
    SmallSheet s;
    // Two departments: the first with two people, the second with one.
    s.build(g, {{QStringLiteral("办公室"), {QStringLiteral("张三"), QStringLiteral("李四")}},
                {QStringLiteral("财务科"), {QStringLiteral("王五")}}});
    QVERIFY(shown(g, QSize(600, 400)));
    // rows: 0 header, 1 node (5 rows), 2-5 pairs, 6 node (3 rows), 7-8 pair
    QCOMPARE(s.nodeRows, (std::vector<int>{1, 6}));
    QCOMPARE(g.sheet().nodeSpan(1), 5);
    // Each toggle carries the node row and whether it is now collapsed.
    QSignalSpy toggled(&g, &SheetGrid::nodeToggled);
    // The current cell sits on a row the collapse will hide.
    QVERIFY(g.setCurrentCell(2, 5));

    // Rows the view shows, or {-1} when view and sheet disagree.
    auto shownRows = [&] {
        QList<int> rows;
        for (int r = 0; r < g.rowCount(); ++r) {
            // A row the view hides must be exactly a row the sheet does not show, so equal flags
            // mean the two disagree.
            if (g.isRowHidden(r) == g.sheet().isRowShown(r))
                return QList<int>{-1};
            if (!g.isRowHidden(r))
                rows << r;
        }
        return rows;
    };

    // Outside the mark, column 0 of a node row does nothing.
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, g.cellRect(1, 0).topLeft() + QPoint(1, 1));
    QVERIFY(!g.sheet().isCollapsed(1));

    // The mark's centre collapses node 1: rows 2 to 5 go hidden, node 6 and its rows stay.
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, g.nodeMarkRect(1).center());
    QVERIFY(g.sheet().isCollapsed(1));
    QCOMPARE(shownRows(), (QList<int>{0, 1, 6, 7, 8}));
    QCOMPARE(toggled.size(), 1);
    QCOMPARE(toggled.at(0).at(0).toInt(), 1);
    QCOMPARE(toggled.at(0).at(1).toBool(), true);
    // The second department moved up under the first.
    QCOMPARE(g.cellRect(6, 1).top(), g.cellRect(1, 1).bottom() + 1);

    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, g.nodeMarkRect(6).center());
    // Collapsing node 6 hides rows 7 and 8 as well.
    QCOMPARE(shownRows(), (QList<int>{0, 1, 6}));

    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, g.nodeMarkRect(1).center());
    // Expanding node 1 shows only its own rows; rows 7 and 8 stay hidden because node 6 is still
    // collapsed.
    QCOMPARE(shownRows(), (QList<int>{0, 1, 2, 3, 4, 5, 6}));
    QCOMPARE(toggled.size(), 3);
    QCOMPARE(toggled.at(2).at(1).toBool(), false);
    // Clicking marks never moves the current cell.
    QCOMPARE(g.currentRow(), 2);
    QCOMPARE(g.currentColumn(), 5);

    // Removing a collapsed node shows its rows; nodes do not nest.
    g.sheet().removeNode(6);
    QCOMPARE(shownRows(), (QList<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
    // Row 3 lies inside node 1's rows 1 to 5 and rows 0 to 2 would reach into them; both are
    // refused. A node at row 6 over rows 6 to 8 is accepted again now that the old one there is
    // gone.
    QVERIFY(!g.sheet().setNode(3, 2));
    QVERIFY(!g.sheet().setNode(0, 3));
    QVERIFY(g.sheet().setNode(6, 3));
}

void tst_SheetGrid::sortRowRange_data()
{
    QTest::addColumn<QStringList>("keys");
    QTest::addColumn<int>("first");
    QTest::addColumn<int>("last");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<QList<int>>("order"); // original row of each row after the sort

    // Fractional keys sit between whole ones: 0.5 sorts before 1 and 4.5 between 4 and 5, giving
    // original rows 6, 0, 1, 2, 3, 7, 4, 5.
    QTest::newRow("department rows above their pairs")
        << QStringList{"1", "2", "3", "4", "5", "6", "0.5", "4.5"} << 0 << 7 << false
        << QList<int>{6, 0, 1, 2, 3, 7, 4, 5};
    // 9 before 10 before 100: compared as numbers, not as texts.
    QTest::newRow("numbers, not texts") << QStringList{"10", "9", "100", "-1"} << 0 << 3 << false
                                        << QList<int>{3, 1, 0, 2};
    // abc and the empty text count as 0 and keep their places around the real 0: -3, abc, 0,
    // empty, 2.
    QTest::newRow("non-numbers count as 0, stable")
        << QStringList{"2", "abc", "0", "", "-3"} << 0 << 4 << false << QList<int>{4, 1, 2, 3, 0};
    // Leading line breaks and surrounding blanks are skipped: keys 12, 3 and 7 sort as rows 1, 2,
    // 0.
    QTest::newRow("blanks and line breaks around numbers")
        << QStringList{"\r\n12", " 3 ", "\r\n7"} << 0 << 2 << false << QList<int>{1, 2, 0};
    QTest::newRow("equal keys keep their order") << QStringList{"1", "1", "0", "1", "0"} << 0 << 4 << false
                                                 << QList<int>{2, 4, 0, 1, 3};
    // Descending keeps equal keys in their original order: both 2s (rows 1 and 3), then both 1s
    // (rows 0 and 2).
    QTest::newRow("descending, stable") << QStringList{"1", "2", "1", "2"} << 0 << 3 << true
                                        << QList<int>{1, 3, 0, 2};
    // Rows 0 and 4 stay put; rows 1 to 3, with keys 3, 2 and 1, reverse.
    QTest::newRow("only the range moves") << QStringList{"9", "3", "2", "1", "0"} << 1 << 3 << false
                                          << QList<int>{0, 3, 2, 1, 4};
    // -5 to 99 on a three-row sheet sorts all three rows.
    QTest::newRow("range clipped to the sheet") << QStringList{"3", "2", "1"} << -5 << 99 << false
                                                << QList<int>{2, 1, 0};
}

// Rows first..last sorted by the numbers of one column, non-numbers as 0, stably.
void tst_SheetGrid::sortRowRange()
{
    QFETCH(QStringList, keys);
    QFETCH(int, first);
    QFETCH(int, last);
    QFETCH(bool, descending);
    QFETCH(QList<int>, order);

    SheetGrid g;
    g.setColumnCount(2);
    g.setRowCount(static_cast<int>(keys.size()));
    for (int r = 0; r < keys.size(); ++r) {
        g.setText(r, 0, keys.at(r));
        // Column 1 records each row's original index, so reading it back after the sort gives the
        // permutation.
        g.setText(r, 1, QString::number(r));
    }
    // sortRows takes the key column, the first and last row and the order.
    g.sheet().sortRows(0, first, last, descending ? Qt::DescendingOrder : Qt::AscendingOrder);
    QList<int> got;
    for (int r = 0; r < g.rowCount(); ++r)
        got << g.text(r, 1).toInt();
    QCOMPARE(got, order);
}

// Everything of a row travels with it; what ties several rows together dissolves.
void tst_SheetGrid::sortMovesRowContent()
{
    SheetGrid g;
    g.setColumnCount(4);
    g.setRowCount(6);
    g.setFixedRows(1);
    SheetModel &m = g.sheet();
    // Keys 5 down to 1 on rows 1 to 5, so the ascending sort reverses them and row r ends at row 6
    // - r; row 0 lies outside the range and its key is never read.
    const QStringList keys{"", "5", "4", "3", "2", "1"};
    for (int r = 1; r < 6; ++r) {
        g.setText(r, 0, keys.at(r));
        // Object r on row r, so after the sort row r must hold object 6 - r.
        m.setObject(r, 2, std::make_unique<CountedObject>(r));
    }
    // Worked: row 2 goes to row 4 with its red cell, and row 1 goes to row 5 with its height of
    // 40.
    m.setBackground(2, 1, Qt::red);
    m.setRowHeight(1, 40);
    QVERIFY(m.merge(4, 1, 1, 3)); // one row: travels
    QVERIFY(m.merge(1, 3, 2, 1)); // two rows: dissolves
    QVERIFY(m.merge(0, 0, 2, 1)); // from the fixed row into the range: dissolves
    QVERIFY(m.setNode(5, 1));     // a node of one row: travels
    QVERIFY(m.setNode(2, 2));     // a node over two rows: dissolves
    QVERIFY(g.setCurrentCell(2, 1));

    // Column 0, rows 1 to 5; no order is passed and the result below is ascending.
    m.sortRows(0, 1, 5);

    for (int r = 1; r < 6; ++r)
        QCOMPARE(idAt(g, r, 2), 6 - r);
    QCOMPARE(m.look(4, 1).background, QColor(Qt::red));
    QCOMPARE(m.rowHeight(5), 40);
    QCOMPARE(g.verticalHeader()->sectionSize(5), 40);
    // Row 1, now holding old row 5, has the default height: the height of 40 went with its row.
    QCOMPARE(g.verticalHeader()->sectionSize(1), g.defaultRowHeight());
    QList<QRect> merges;
    m.forEachMerge([&](const QRect &r) { merges << r; });
    // Only the one-row merge from old row 4 survives, now on row 2 as QRect(1, 2, 3, 1).
    QCOMPARE(merges, QList<QRect>{QRect(1, 2, 3, 1)});
    // Only the one-row node from old row 5 remains, now at row 1; the two-row node dissolved.
    QCOMPARE(m.nodeRows(), std::vector<int>{1});
    QCOMPARE(m.nodeSpan(1), 1);
    // The current cell stays on its row.
    QCOMPARE(g.currentRow(), 4);
}

// Person lists: department order first, then display order.
void tst_SheetGrid::sortByTwoColumns()
{
    SheetGrid g;
    g.setRowSelect(true);
    g.setColumnCount(3);
    g.setRowCount(5);
    g.setFixedRows(1);
    const QList<QStringList> rows{{"部门序号", "显示序号", "姓名"},
                                  {"2", "1", "A"},
                                  {"1", "3", "B"},
                                  {"1", "2", "C"},
                                  {"", "5", "D"}};
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < 3; ++c)
            g.setText(r, c, rows[r][c]);
    // Column 0 first, ties broken by column 1, rows 1 to 4: the blank department counts 0 and
    // comes first (D), then department 1 by display order (C with 2, then B with 3), then
    // department 2 (A). The header row stays in place.
    g.sheet().sortRows(std::vector<int>{0, 1}, 1, 4);
    QStringList names;
    for (int r = 0; r < 5; ++r)
        names << g.text(r, 2);
    QCOMPARE(names, (QStringList{"姓名", "D", "C", "B", "A"}));
}

// Person lists: eight columns, some hidden, whole rows selected, a taller header row.
void tst_SheetGrid::personGridSelectsWholeRows()
{
    SheetGrid g;
    g.setRowSelect(true);
    g.setColumnCount(8);
    g.setRowCount(4);
    g.setFixedRows(1);
    // Width 0 hides columns 3, 5, 6 and 7, leaving four visible.
    const int widths[] = {60, 100, 80, 0, 95, 0, 0, 0};
    for (int c = 0; c < 8; ++c)
        g.setColumnWidth(c, widths[c]);
    // The header row is 22 pixels tall, so row 1 starts at y = 22.
    g.setRowHeight(0, 22);
    g.setDefaultAlignment(Qt::AlignCenter);
    for (int r = 1; r < 4; ++r)
        g.setText(r, 2, QStringLiteral("人员%1").arg(r));
    QVERIFY(shown(g, QSize(400, 150)));
    QCOMPARE(g.cellRect(0, 0).height(), 22);
    QCOMPARE(g.cellRect(1, 0).top(), 22);
    // This int hides the helper shown() for the rest of the function, so the helper has to be
    // called before it, as it is above.
    int shown = 0;
    for (int c = 0; c < 8; ++c)
        shown += g.columnWidth(c) > 0 ? 1 : 0;
    QCOMPARE(shown, 4);
    QCOMPARE(g.cellRect(1, 4).left(), 60 + 100 + 80); // the hidden person id takes no room

    // With whole-row selection a click selects the row, a cursor key moves the selection with the
    // current row, and setCurrentCell leaves exactly one row selected.
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, centre(g, 2, 1));
    QCOMPARE(g.currentRow(), 2);
    QVERIFY(g.selectionModel()->isRowSelected(2, {}));
    QTest::keyClick(&g, Qt::Key_Down);
    QCOMPARE(g.currentRow(), 3);
    QVERIFY(g.selectionModel()->isRowSelected(3, {}));
    QVERIFY(!g.selectionModel()->isRowSelected(2, {}));
    QVERIFY(g.setCurrentCell(1, 0));
    QVERIFY(g.selectionModel()->isRowSelected(1, {}));
    QCOMPARE(g.selectionModel()->selectedRows().size(), 1);
}

// Nested locks: nothing repaints and nothing is signalled until the outermost
// end; then one reset (shape changed) or one dataChanged (texts only).
void tst_SheetGrid::repaintLockNests()
{
    SheetGrid g;
    g.setColumnCount(3);
    g.setRowCount(2);
    QVERIFY(shown(g, QSize(300, 200)));
    QVERIFY(g.setCurrentCell(1, 1));
    QSignalSpy resets(&g.sheet(), &QAbstractItemModel::modelReset);
    QSignalSpy changed(&g.sheet(), &QAbstractItemModel::dataChanged);
    QSignalSpy moved(&g, &SheetGrid::currentCellChanged);

    // Two nested locks; only the second endUpdate ends the lock.
    g.beginUpdate();
    QVERIFY(!g.updatesEnabled());
    g.beginUpdate();
    for (int i = 0; i < 3; ++i)
        g.setText(g.sheet().appendRow(), 0, QString::number(i));
    // Rows 2-3 by columns 1-2; the node at row 1 then spans rows 1 to 4 and is collapsed, so rows
    // 2 to 4 must be hidden once the lock ends.
    QVERIFY(g.sheet().merge(2, 1, 2, 2));
    QVERIFY(g.sheet().setNode(1, 4));
    g.sheet().setCollapsed(1, true);
    g.endUpdate();
    // Still inside the outer lock: updates stay off and neither model signal has fired.
    QVERIFY(g.isUpdating());
    QVERIFY(!g.updatesEnabled());
    QCOMPARE(resets.size(), 0);
    QCOMPARE(changed.size(), 0);
    QCOMPARE(g.verticalHeader()->count(), 2); // the view has not been told yet
    g.endUpdate();
    QVERIFY(!g.isUpdating());
    QVERIFY(g.updatesEnabled());
    // The shape changed, so one modelReset covers all of it, after which the view has five rows,
    // the merge and the hidden rows.
    QCOMPARE(resets.size(), 1);
    QCOMPARE(g.verticalHeader()->count(), 5);
    QCOMPARE(g.cellRect(3, 2), g.cellRect(2, 1));
    QVERIFY(g.isRowHidden(2) && g.isRowHidden(4) && !g.isRowHidden(1));
    // The current cell survives the reset at (1, 1) without a currentCellChanged signal.
    QCOMPARE(g.currentRow(), 1);
    QCOMPARE(moved.size(), 0);

    g.beginUpdate();
    for (int i = 0; i < 10; ++i)
        g.setText(0, 0, QString::number(i));
    g.endUpdate();
    QCOMPARE(resets.size(), 1);
    QCOMPARE(changed.size(), 1);

    g.endUpdate(); // unbalanced: harmless
    QVERIFY(g.updatesEnabled());
}

void tst_SheetGrid::rowChangesKeepMergesAndNodes_data()
{
    // The sheet: 10 rows; node at row 2 over rows 2-5, collapsed; merge at
    // (6, 0) two rows by two columns; objects 3 at row 3 and 7 at row 7.
    QTest::addColumn<bool>("insert");
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("nodeRow");
    QTest::addColumn<int>("nodeSpan");
    QTest::addColumn<QRect>("merge");
    QTest::addColumn<int>("object3Row");
    QTest::addColumn<int>("object7Row");
    QTest::addColumn<QList<int>>("hidden");

    // Two rows inserted at row 1 push everything down by 2: node at 4, merge anchor at 8, objects
    // at 5 and 9, hidden rows 5 to 7.
    QTest::newRow("insert above the node") << true << 1 << 2 << 4 << 4 << QRect(0, 8, 2, 2) << 5 << 9
                                           << QList<int>{5, 6, 7};
    // A row inserted inside the collapsed node widens it to 5 rows, and the new row is hidden with
    // the rest: rows 3 to 6.
    QTest::newRow("insert inside the node") << true << 3 << 1 << 2 << 5 << QRect(0, 7, 2, 2) << 4 << 8
                                            << QList<int>{3, 4, 5, 6};
    // Inserting at row 6, the row after the node and the merge's anchor, leaves the node at 4 rows
    // and pushes the whole merge down to row 7.
    QTest::newRow("insert right after the node") << true << 6 << 1 << 2 << 4 << QRect(0, 7, 2, 2) << 3 << 8
                                                 << QList<int>{3, 4, 5};
    // Inserting at row 7, inside the merge below its anchor, grows the merge to three rows.
    QTest::newRow("insert inside the merge") << true << 7 << 1 << 2 << 4 << QRect(0, 6, 2, 3) << 3 << 8
                                             << QList<int>{3, 4, 5};
    // Rows 3 and 4 go with object 3: the node shrinks to 2 rows, and the merge and object 7 move
    // up by 2.
    QTest::newRow("remove inside the node") << false << 3 << 2 << 2 << 2 << QRect(0, 4, 2, 2) << -1 << 5
                                            << QList<int>{3};
    // Removing the node row ends the node, so no row stays hidden, and everything below moves up
    // by 1.
    QTest::newRow("remove the node row") << false << 2 << 1 << -1 << 0 << QRect(0, 5, 2, 2) << 2 << 6
                                         << QList<int>{};
    // Removing the anchor dissolves the whole merge though its second row stays; an empty QRect
    // expects no merge at all.
    QTest::newRow("remove the merge anchor") << false << 6 << 1 << 2 << 4 << QRect() << 3 << 6
                                             << QList<int>{3, 4, 5};
    // Removing the merge's second row shrinks it to one row and destroys object 7.
    QTest::newRow("remove a merged row below the anchor") << false << 7 << 1 << 2 << 4 << QRect(0, 6, 2, 1) << 3
                                                          << -1 << QList<int>{3, 4, 5};
    // Rows 5 and 6 go: the node loses its last row (4 becomes 3), the merge loses its anchor and
    // dissolves, and object 7 moves from row 7 to row 5.
    QTest::newRow("remove across the node's end") << false << 5 << 2 << 2 << 3 << QRect() << 3 << 5
                                                  << QList<int>{3, 4};
}

void tst_SheetGrid::rowChangesKeepMergesAndNodes()
{
    QFETCH(bool, insert);
    QFETCH(int, row);
    QFETCH(int, count);
    QFETCH(int, nodeRow);
    QFETCH(int, nodeSpan);
    QFETCH(QRect, merge);
    QFETCH(int, object3Row);
    QFETCH(int, object7Row);
    QFETCH(QList<int>, hidden);

    SheetGrid g;
    SheetModel &m = g.sheet();
    g.setColumnCount(3);
    g.setRowCount(10);
    // The node at row 2 covers rows 2 to 5 and is collapsed, so rows 3 to 5 are hidden before the
    // change.
    QVERIFY(m.setNode(2, 4));
    m.setCollapsed(2, true);
    QVERIFY(m.merge(6, 0, 2, 2));
    m.setObject(3, 2, std::make_unique<CountedObject>(3));
    m.setObject(7, 2, std::make_unique<CountedObject>(7));

    QVERIFY(insert ? m.insertRows(row, count) : m.removeRows(row, count));

    QCOMPARE(m.nodeRows(), nodeRow < 0 ? std::vector<int>{} : std::vector<int>{nodeRow});
    if (nodeRow >= 0)
        QCOMPARE(m.nodeSpan(nodeRow), nodeSpan);
    QList<QRect> merges;
    m.forEachMerge([&](const QRect &r) { merges << r; });
    // A null expected rectangle means the sheet must hold no merge.
    QCOMPARE(merges, merge.isNull() ? QList<QRect>{} : QList<QRect>{merge});
    int found3 = -1, found7 = -1;
    for (int r = 0; r < m.rowCount(); ++r) {
        if (idAt(g, r, 2) == 3)
            found3 = r;
        if (idAt(g, r, 2) == 7)
            found7 = r;
    }
    QCOMPARE(found3, object3Row);
    QCOMPARE(found7, object7Row);
    // A removed row's object must be destroyed, not just dropped from the sheet: the live count
    // equals the objects still found.
    QCOMPARE(CountedObject::live, int(object3Row >= 0) + int(object7Row >= 0));
    QList<int> hiddenInView, hiddenInSheet;
    for (int r = 0; r < m.rowCount(); ++r) {
        if (g.isRowHidden(r))
            hiddenInView << r;
        if (!m.isRowShown(r))
            hiddenInSheet << r;
    }
    // Sheet and view must agree on the hidden rows.
    QCOMPARE(hiddenInSheet, hidden);
    QCOMPARE(hiddenInView, hidden);
}

// The grid owns what is attached to its cells until it is taken back.
void tst_SheetGrid::attachedObjectsAreOwned()
{
    // Declared outside the grid's scope so the taken object outlives the grid.
    std::unique_ptr<CellObject> taken;
    {
        SheetGrid g;
        SheetModel &m = g.sheet();
        g.setColumnCount(3);
        g.setRowCount(4);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c)
                m.setObject(r, c, std::make_unique<CountedObject>(10 * r + c));
        QCOMPARE(CountedObject::live, 12);

        m.setObject(0, 0, std::make_unique<CountedObject>(99)); // replaces and destroys 0
        QCOMPARE(CountedObject::live, 12);
        QCOMPARE(idAt(g, 0, 0), 99);

        // takeObject hands ownership back: the cell is left empty but the object stays alive, so
        // the count does not drop.
        taken = m.takeObject(0, 1);
        QCOMPARE(static_cast<CountedObject *>(taken.get())->id, 1);
        QCOMPARE(m.object(0, 1), nullptr);

        // Row 1's three objects die with the row (12 - 3 = 9); old row 2 moves up, so (1, 0) now
        // holds 20.
        m.removeRows(1, 1);
        QCOMPARE(CountedObject::live, 9);
        QCOMPARE(idAt(g, 1, 0), 20);
        // clearRow destroys the three objects of old row 2; clearCell then destroys id 30 on old
        // row 3, now row 2.
        m.clearRow(1);
        QCOMPARE(CountedObject::live, 6);
        m.clearCell(2, 0);
        QCOMPARE(CountedObject::live, 5);
        m.setObject(50, 0, std::make_unique<CountedObject>()); // outside the sheet: dies at once
        QCOMPARE(CountedObject::live, 5);
        // Shrinking to two rows destroys the two objects left on row 2, leaving the taken one, 99
        // and 2.
        g.setRowCount(2);
        QCOMPARE(CountedObject::live, 3);
        // clear destroys every cell's object but keeps the shape: two rows remain and only the
        // taken object lives.
        m.clear();
        QCOMPARE(CountedObject::live, 1);
        QCOMPARE(g.rowCount(), 2);

        m.setObject(1, 2, std::make_unique<CountedObject>());
        QCOMPARE(CountedObject::live, 2);
    }
    QCOMPARE(CountedObject::live, 1); // the grid took its objects along
    // Released here so cleanup finds no live object.
    taken.reset();
}

// The cell-changing hook sees every move and can refuse it; fixed cells are never current.
void tst_SheetGrid::cellChangingVeto()
{
    SheetGrid g;
    g.setColumnCount(4);
    g.setRowCount(4);
    g.setFixedRows(1);
    g.setFixedColumns(1);
    g.resize(400, 200);
    QList<QList<int>> asked;
    // Refuses every move into column 3 by clearing allow; each ask is recorded to check what the
    // hook was given.
    g.setCellChangingHook([&](int oldRow, int oldColumn, int newRow, int newColumn, bool &allow) {
        asked << QList<int>{oldRow, oldColumn, newRow, newColumn};
        if (newColumn == 3)
            allow = false;
    });
    QSignalSpy rowChanges(&g, &SheetGrid::rowChanged);
    QSignalSpy cellChanges(&g, &SheetGrid::currentCellChanged);
    auto current = [&] { return QList<int>{g.currentRow(), g.currentColumn()}; };

    // There is no current cell yet, so the first ask has -1, -1 as the old cell.
    QVERIFY(g.setCurrentCell(1, 1));
    QCOMPARE(asked, (QList<QList<int>>{{-1, -1, 1, 1}}));
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, centre(g, 2, 2));
    QCOMPARE(current(), (QList<int>{2, 2}));
    QCOMPARE(asked.last(), (QList<int>{1, 1, 2, 2}));
    // Two row changes so far: the first setCurrentCell and the click.
    QCOMPARE(rowChanges.size(), 2);
    QCOMPARE(rowChanges.last(), (QVariantList{2, 1}));

    g.setFocus();
    // The hook is asked about (2, 3), refuses, and the current cell stays.
    QTest::keyClick(&g, Qt::Key_Right);
    QCOMPARE(asked.last(), (QList<int>{2, 2, 2, 3}));
    QCOMPARE(current(), (QList<int>{2, 2}));
    // The same refusal holds for a click and for setCurrentCell, which then returns false.
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, centre(g, 1, 3));
    QCOMPARE(current(), (QList<int>{2, 2}));
    QVERIFY(!g.setCurrentCell(3, 3));
    QCOMPARE(current(), (QList<int>{2, 2}));

    asked.clear();
    // Fixed cells are refused before the hook is asked, whether by click or by setCurrentCell.
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, centre(g, 0, 2));
    QTest::mouseClick(g.viewport(), Qt::LeftButton, {}, centre(g, 2, 0));
    QVERIFY(!g.setCurrentCell(0, 1));
    QCOMPARE(current(), (QList<int>{2, 2}));
    QVERIFY(asked.isEmpty());

    const auto rowsBefore = rowChanges.size();
    const auto cellsBefore = cellChanges.size();
    // A move within row 2 changes the current cell without a rowChanged signal; currentCellChanged
    // carries the new cell, then the old one.
    QTest::keyClick(&g, Qt::Key_Left);
    QCOMPARE(current(), (QList<int>{2, 1}));
    QCOMPARE(rowChanges.size(), rowsBefore);
    QCOMPARE(cellChanges.size(), cellsBefore + 1);
    QCOMPARE(cellChanges.last(), (QVariantList{2, 1, 2, 2}));
    QTest::keyClick(&g, Qt::Key_Left); // column 0 is fixed
    QTest::keyClick(&g, Qt::Key_Up);
    QTest::keyClick(&g, Qt::Key_Up); // row 0 is fixed
    // Left stops at column 1 and the second Up at row 1, the first cells outside the fixed area.
    QCOMPARE(current(), (QList<int>{1, 1}));
}

// The salary sheet is display-only: typing, F2 or a double click change nothing.
void tst_SheetGrid::displayOnlyGridIgnoresTypingAndDoubleClick()
{
    SheetGrid g;
    g.setColumnCount(3);
    g.setRowCount(3);
    g.setFixedRows(1);
    g.setText(1, 1, QStringLiteral("120"));
    g.setText(2, 2, QStringLiteral("abc"));
    QVERIFY(shown(g, QSize(300, 150)));
    QVERIFY(g.setCurrentCell(1, 1));
    g.setFocus();
    QSignalSpy doubleClicks(&g, &SheetGrid::cellDoubleClicked);
    QSignalSpy edits(&g, &SheetGrid::cellEdited);

    // Without setEditable, typed letters, F2, Delete and Backspace neither open an editor nor
    // change a text.
    QTest::keyClicks(&g, QStringLiteral("12a x"));
    QTest::keyClick(&g, Qt::Key_F2);
    QTest::keyClick(&g, Qt::Key_Delete);
    QTest::keyClick(&g, Qt::Key_Backspace);
    QVERIFY(!g.isEditing());
    QCOMPARE(g.currentRow(), 1); // typing "a" does not jump to "abc"
    QCOMPARE(g.currentColumn(), 1);

    // A double click is still signalled with its cell but opens no editor.
    QTest::mouseDClick(g.viewport(), Qt::LeftButton, {}, centre(g, 1, 2));
    QCOMPARE(doubleClicks.size(), 1);
    QCOMPARE(doubleClicks.at(0), (QVariantList{1, 2}));
    QVERIFY(!g.isEditing());
    QCOMPARE(g.cellEditor(), nullptr);
    QVERIFY(!g.canEdit(1, 2));

    QCOMPARE(g.text(1, 1), QStringLiteral("120"));
    QCOMPARE(g.text(1, 2), QString());
    QCOMPARE(g.text(2, 2), QStringLiteral("abc"));
    QCOMPARE(edits.size(), 0);
}

void tst_SheetGrid::editors_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("maxLength");
    QTest::addColumn<QString>("mask");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("stored");

    // The kinds go into the table as ints and are cast back in the test.
    const int whole = int(SheetGrid::EditorKind::WholeNumber);
    const int decimal = int(SheetGrid::EditorKind::Decimal);
    const int masked = int(SheetGrid::EditorKind::Masked);
    const int plain = int(SheetGrid::EditorKind::Plain);
    // Whole numbers drop letters and the point: 12a3b. keeps 123.
    QTest::newRow("whole number rejects letters") << whole << 0 << "" << "12a3b." << "123";
    // A minus is only taken as the first character: -4-5 keeps -45.
    QTest::newRow("whole number: minus only in front") << whole << 0 << "" << "-4-5" << "-45";
    // The second point is dropped along with the letter.
    QTest::newRow("decimal: one point") << decimal << 0 << "" << "1.2.5x" << "1.25";
    // With 1 in its second field the mask stores the literal dashes along with the digits.
    QTest::newRow("date mask") << masked << 0 << "9999-99-99;1;_" << "20100701" << "2010-07-01";
    QTest::newRow("date mask rejects letters") << masked << 0 << "9999-99-99;1;_" << "2010a0701" << "2010-07-01";
    // Nothing typed stores the blanks as spaces around the literals, not as _.
    QTest::newRow("untouched date mask") << masked << 0 << "9999-99-99;1;_" << "" << "    -  -  ";
    // Half typed: the missing month digits are stored as spaces too.
    QTest::newRow("year and month, half typed") << masked << 0 << "9999-99;1;_" << "2010" << "2010-  ";
    // With 0 in the second field only the digits are stored, without the dash.
    QTest::newRow("mask without literals") << masked << 0 << "9999-99;0;_" << "201007" << "201007";
    // maxLength 3 stops the typing after abc.
    QTest::newRow("plain text, length limit") << plain << 3 << "" << "abcdef" << "abc";
}

// Editable grids (the value grid, the search grid) open the editor the column asks for.
void tst_SheetGrid::editors()
{
    QFETCH(int, kind);
    QFETCH(int, maxLength);
    QFETCH(QString, mask);
    QFETCH(QString, typed);
    QFETCH(QString, stored);

    SheetGrid g;
    g.setColumnCount(2);
    g.setRowCount(2);
    g.setFixedRows(1);
    g.setFixedColumns(1);
    g.setEditable(true);
    SheetGrid::Editor editor;
    editor.kind = SheetGrid::EditorKind(kind);
    editor.maxLength = maxLength;
    editor.editMask = mask;
    // The column's editor settings decide what kind of line edit opens for cells in column 1.
    g.setColumnEditor(1, editor);
    QVERIFY(shown(g, QSize(300, 150)));
    QSignalSpy edits(&g, &SheetGrid::cellEdited);

    QVERIFY(g.setCurrentCell(1, 1));
    g.edit(g.model()->index(1, 1));
    QLineEdit *line = g.cellLineEdit();
    QVERIFY(line);
    // Typing starts at the first position, so a mask is filled from its start.
    line->setCursorPosition(0);
    QTest::keyClicks(line, typed);
    // Return stores the text, closes the editor and emits cellEdited once with the cell.
    QTest::keyClick(line, Qt::Key_Return);
    QCOMPARE(g.text(1, 1), stored);
    QCOMPARE(g.cellEditor(), nullptr);
    QCOMPARE(edits.size(), 1);
    QCOMPARE(edits.at(0), (QVariantList{1, 1}));
}

// The key hook filters typed keys in the grid and in its editors.
void tst_SheetGrid::keyPressHookDiscardsKeys()
{
    SheetGrid g;
    g.setColumnCount(2);
    g.setRowCount(2);
    g.setFixedColumns(1);
    g.setEditable(true);
    g.setColumnEditor(1, {SheetGrid::EditorKind::Decimal});
    // Returning false discards a key. Keys in column 0 and Backspace always pass; a point passes
    // only once the editor holds text; any other key in column 1 passes only if it is a digit.
    g.setKeyPressHook([&](int, int column, QChar key) {
        if (column != 1 || key == QLatin1Char('\b'))
            return true;
        if (key == QLatin1Char('.')) {
            const QLineEdit *line = g.cellLineEdit();
            return line && !line->text().isEmpty();
        }
        return key.isDigit();
    });
    QVERIFY(shown(g, QSize(300, 150)));
    QVERIFY(g.setCurrentCell(0, 1));
    g.setFocus();

    QTest::keyClick(&g, 'x'); // discarded before it can open the editor
    QVERIFY(!g.isEditing());
    QTest::keyClick(&g, '7'); // opens the editor with the key
    QLineEdit *line = g.cellLineEdit();
    QVERIFY(line);
    QCOMPARE(line->text(), QStringLiteral("7"));
    line->clear();
    // Traced: the point is refused on the empty line, 1 passes, x is refused, the second point
    // passes, 5 passes, giving 1.5.
    QTest::keyClicks(line, QStringLiteral(".1x.5"));
    QCOMPARE(line->text(), QStringLiteral("1.5"));
    // Backspace reaches the editor: the hook also judges keys typed inside it.
    QTest::keyClick(line, Qt::Key_Backspace);
    QCOMPARE(line->text(), QStringLiteral("1."));
}

// The value grid: the editor opens on entering a cell, Enter stores and moves on.
void tst_SheetGrid::enterMovesToNextCellEditor()
{
    SheetGrid g;
    g.setColumnCount(3);
    g.setRowCount(3);
    g.setFixedRows(1);
    g.setFixedColumns(1);
    g.setEditable(true);
    // The editor opens as soon as a cell becomes current, without edit() or a key.
    g.setAlwaysShowEditor(true);
    g.setEnterMovesNext(true);
    // The fixed row and column are never editable; every other cell gets a whole-number editor
    // from the hook.
    g.setCanEditHook([](int row, int column) { return row > 0 && column > 0; });
    g.setEditorHook([](int, int) { return SheetGrid::Editor{SheetGrid::EditorKind::WholeNumber}; });
    QVERIFY(shown(g, QSize(300, 150)));

    QVERIFY(g.setCurrentCell(1, 1));
    QVERIFY(g.cellLineEdit());
    QTest::keyClicks(g.cellLineEdit(), QStringLiteral("5"));
    // Return stores 5, moves right to (1, 2) and opens its editor.
    QTest::keyClick(g.cellLineEdit(), Qt::Key_Return);
    QCOMPARE(g.text(1, 1), QStringLiteral("5"));
    QCOMPARE(g.currentRow(), 1);
    QCOMPARE(g.currentColumn(), 2);
    QVERIFY(g.cellLineEdit());
    QTest::keyClicks(g.cellLineEdit(), QStringLiteral("7"));
    // Enter on the keypad does the same; at the row's last column the move wraps to the next row.
    QTest::keyClick(g.cellLineEdit(), Qt::Key_Enter);
    QCOMPARE(g.text(1, 2), QStringLiteral("7"));
    // The next row starts after the fixed column.
    QCOMPARE(g.currentRow(), 2);
    QCOMPARE(g.currentColumn(), 1);
}

// The search grid's list and picker cells.
void tst_SheetGrid::listAndEllipsisEditors()
{
    SheetGrid g;
    g.setColumnCount(3);
    g.setRowCount(2);
    g.setFixedColumns(1);
    g.setEditable(true);
    // Column 1 picks from two fixed items; column 2 opens a picker whose text cannot be typed.
    SheetGrid::Editor list{SheetGrid::EditorKind::DropDownList};
    list.items = QStringList{QStringLiteral("向上"), QStringLiteral("向下")};
    g.setColumnEditor(1, list);
    SheetGrid::Editor picker{SheetGrid::EditorKind::Ellipsis};
    picker.typeable = false;
    g.setColumnEditor(2, picker);
    QVERIFY(shown(g, QSize(400, 150)));
    QSignalSpy chosen(&g, &SheetGrid::comboChanged);
    QSignalSpy ellipsis(&g, &SheetGrid::ellipsisClicked);

    g.setText(1, 1, QStringLiteral("向上"));
    QVERIFY(g.setCurrentCell(1, 1));
    g.edit(g.model()->index(1, 1));
    auto *combo = qobject_cast<QComboBox *>(g.cellEditor());
    QVERIFY(combo);
    QCOMPARE(combo->count(), 2);
    // The list opens at the item matching the cell's text, index 0.
    QCOMPARE(combo->currentIndex(), 0);
    // A choice is stored at once, signalled once with the cell and the chosen text, and closes the
    // list.
    QTest::keyClick(combo, Qt::Key_Down);
    QCOMPARE(g.text(1, 1), QStringLiteral("向下"));
    QCOMPARE(chosen.size(), 1);
    QCOMPARE(chosen.at(0), (QVariantList{1, 1, 1, QStringLiteral("向下")}));
    QCOMPARE(g.cellEditor(), nullptr);

    QVERIFY(g.setCurrentCell(1, 2));
    g.edit(g.model()->index(1, 2));
    auto *editor = qobject_cast<EllipsisEditor *>(g.cellEditor());
    QVERIFY(editor);
    // typeable false makes the picker's line read-only; its button emits ellipsisClicked with the
    // cell.
    QVERIFY(editor->lineEdit()->isReadOnly());
    QTest::mouseClick(editor->button(), Qt::LeftButton);
    QCOMPARE(ellipsis.size(), 1);
    QCOMPARE(ellipsis.at(0), (QVariantList{1, 2}));
    // What the picker writes shows in the open editor and survives its closing.
    g.setText(1, 2, QStringLiteral("办公室"));
    QCOMPARE(editor->text(), QStringLiteral("办公室"));
    QTest::keyClick(editor->lineEdit(), Qt::Key_Return);
    QCOMPARE(g.cellEditor(), nullptr);
    QCOMPARE(g.text(1, 2), QStringLiteral("办公室"));
}

void tst_SheetGrid::hintForCutOffText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("rows");
    QTest::addColumn<QString>("hint");

    const QString longText = QStringLiteral("手工批量调整以下津补贴项：岗位津贴");
    // A one-line text too wide for 60 pixels has the whole text as its hint.
    QTest::newRow("cut off") << longText << 60 << 1 << longText;
    QTest::newRow("fits") << QStringLiteral("12") << 60 << 1 << QString();
    QTest::newRow("wide column") << longText << 600 << 1 << QString();
    // Two lines in a cell two rows tall fit, so there is no hint.
    QTest::newRow("number and name over a pair") << QStringLiteral("\r\n12") << 60 << 2 << QString();
    // In one row the second line is cut; the hint gives the text with its \r\n turned into \n.
    QTest::newRow("two lines in one row") << QStringLiteral("\r\n12") << 60 << 1 << QStringLiteral("\n12");
    // An empty text gets no hint, however narrow the column.
    QTest::newRow("empty") << QString() << 10 << 1 << QString();
}

void tst_SheetGrid::hintForCutOffText()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(int, rows);
    QFETCH(QString, hint);

    SheetGrid g;
    g.setColumnCount(2);
    g.setRowCount(3);
    g.setColumnWidth(0, width);
    // rows > 1 merges cell (0, 0) with those below it into one cell that many rows tall.
    if (rows > 1)
        QVERIFY(g.sheet().merge(0, 0, rows, 1));
    g.setText(0, 0, text);
    QVERIFY(shown(g, QSize(700, 150)));
    QCOMPARE(g.cellHint(0, 0), hint);
    QCOMPARE(g.cellHint(rows - 1, 0), hint); // any cell of the merge

    const QPoint at = centre(g, 0, 0);
    // Sends the tooltip request straight to the viewport at the cell's centre.
    QHelpEvent event(QEvent::ToolTip, at, g.viewport()->mapToGlobal(at));
    QApplication::sendEvent(g.viewport(), &event);
    if (hint.isEmpty()) {
        // QTRY retries until the condition holds or the wait runs out, since the tooltip can show
        // or hide after the event returns.
        QTRY_VERIFY(!QToolTip::isVisible());
    } else {
        QTRY_VERIFY(QToolTip::isVisible());
        QCOMPARE(QToolTip::text(), hint);
        // With hints switched off the same event must not show the tooltip.
        g.setShowHints(false);
        QApplication::sendEvent(g.viewport(), &event);
        QTRY_VERIFY(!QToolTip::isVisible());
    }
}

// A line wider than its cell keeps its start and ends in "…" (a centred text
// cut at both ends can no longer be read); each line of a text is fitted on
// its own; a text that fits is shown whole.
void tst_SheetGrid::wideTextKeepsItsStart_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("width");
    QTest::addColumn<QStringList>("cutLines"); // per line: "" shown whole, "cut" elided

    QTest::newRow("wage type in 95 pixels") << QStringLiteral("事业单位专业技术人员") << 95 << QStringList{QStringLiteral("cut")};
    QTest::newRow("file number in 80 pixels") << QStringLiteral("黔人社发〔2010〕28号") << 80 << QStringList{QStringLiteral("cut")};
    QTest::newRow("fits") << QStringLiteral("公务员") << 95 << QStringList{QString()};
    // Lines are fitted one by one: the short first line shows whole while the second is cut.
    QTest::newRow("second line too wide") << QStringLiteral("变动\r\n事业单位专业技术人员") << 95
                                          << QStringList{QString(), QStringLiteral("cut")};
}

void tst_SheetGrid::wideTextKeepsItsStart()
{
    QFETCH(QString, text);
    QFETCH(int, width);
    QFETCH(QStringList, cutLines);

    SheetGrid g;
    g.setColumnCount(2);
    g.setRowCount(2);
    // Row 1 gets 60 pixels so the two-line case has height for both lines.
    g.setRowHeight(1, 60);
    g.setColumnWidth(0, width);
    g.setText(1, 0, text);
    QVERIFY(shown(g, QSize(400, 150)));

    // \r\n is turned into \n before splitting, so the lines match those of shownText one for one.
    const QStringList lines = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")).split(QLatin1Char('\n'));
    // This QStringList hides the helper shown() from here on; the helper was called just above.
    const QStringList shown = g.shownText(1, 0).split(QLatin1Char('\n'));
    QCOMPARE(shown.size(), lines.size());
    const QFontMetrics metrics(g.font());
    const QString ellipsis(QChar(0x2026));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (cutLines.at(i).isEmpty()) {
            QCOMPARE(shown.at(i), lines.at(i));
            continue;
        }
        QVERIFY2(shown.at(i).endsWith(ellipsis), qPrintable(shown.at(i)));
        const QString kept = shown.at(i).chopped(1);
        // A cut line keeps at least its first two characters, and what it keeps is the start of
        // the line.
        QVERIFY(kept.size() >= 2);
        QVERIFY(lines.at(i).startsWith(kept));
        // The shown line, ellipsis included, fits the cell's width less the padding on both sides
        // and one more pixel.
        QVERIFY(metrics.horizontalAdvance(shown.at(i)) <= width - 2 * SheetDelegate::textPadding - 1);
    }
    // Whatever is cut shows whole as the cell's hint.
    QCOMPARE(g.cellHint(1, 0).isEmpty(), !cutLines.contains(QStringLiteral("cut")));
}

// The owner sets how long hints stay (the toolkit's own time is 10 s or more).
void tst_SheetGrid::hintStaysForTheHintTime()
{
    SheetGrid g;
    g.setColumnCount(2);
    g.setRowCount(2);
    g.setColumnWidth(0, 40);
    g.setText(0, 0, QStringLiteral("手工批量调整以下津补贴项：岗位津贴"));
    // 300 ms: the tooltip must appear and then vanish well inside the 3000 ms wait below.
    g.setToolTipDuration(300);
    QVERIFY(shown(g, QSize(400, 100)));
    const QPoint at = centre(g, 0, 0);
    QHelpEvent event(QEvent::ToolTip, at, g.viewport()->mapToGlobal(at));
    QApplication::sendEvent(g.viewport(), &event);
    QTRY_VERIFY(QToolTip::isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!QToolTip::isVisible(), 3000);
}

// Fixed rows and columns keep their place and their pixels while the rest scrolls.
void tst_SheetGrid::fixedCellsStayWhileScrolling()
{
    SheetGrid g;
    g.setColumnCount(20);
    g.setRowCount(200);
    g.setFixedRows(1);
    g.setFixedColumns(2);
    for (int r = 0; r < 200; ++r)
        for (int c = 0; c < 20; ++c)
            g.setText(r, c, QStringLiteral("%1,%2").arg(r).arg(c));
    QVERIFY(shown(g, QSize(400, 250)));
    // fw and fh are the fixed area's size: two fixed columns wide and one fixed row tall.
    const int fw = g.cellRect(0, 0).width() + g.cellRect(0, 1).width();
    const int fh = g.cellRect(0, 0).height();
    // The fixed corner is grabbed before scrolling to compare pixel for pixel afterwards.
    const QImage cornerBefore = g.viewport()->grab(QRect(0, 0, fw, fh)).toImage();
    const QRect header10 = g.cellRect(0, 10);
    const QRect fixed50 = g.cellRect(50, 1);

    // Scroll bar values are pixels here, as the translations by -300 and -500 below show.
    g.verticalScrollBar()->setValue(500);
    g.horizontalScrollBar()->setValue(300);
    QCoreApplication::processEvents();

    // The corner does not move; header cells move only sideways, and fixed-column cells only up.
    QCOMPARE(g.cellRect(0, 0), QRect(0, 0, g.columnWidth(0), fh));
    QCOMPARE(g.cellRect(0, 10), header10.translated(-300, 0));
    QCOMPARE(g.cellRect(50, 1), fixed50.translated(0, -500));
    QCOMPARE(g.viewport()->grab(QRect(0, 0, fw, fh)).toImage(), cornerBefore);

    // Hit testing: fixed cells under the point even though the rest scrolled.
    const QModelIndex inFixedColumn = g.indexAt(QPoint(fw - 3, fh + 3));
    QCOMPARE(inFixedColumn.column(), 1);
    // The row under the point is whatever row the scrolled header puts there; after 500 pixels
    // that lies beyond row 20.
    QCOMPARE(inFixedColumn.row(), g.verticalHeader()->logicalIndexAt(fh + 3));
    QVERIFY(inFixedColumn.row() > 20);
    const QModelIndex inHeader = g.indexAt(QPoint(fw + 3, 3));
    QCOMPARE(inHeader.row(), 0);
    // Likewise the header cell right of the fixed columns belongs to a scrolled-in column beyond
    // column 2.
    QCOMPARE(inHeader.column(), g.horizontalHeader()->logicalIndexAt(fw + 3));
    QVERIFY(inHeader.column() > 2);

    // Scrolling to a cell brings it out from under the fixed area.
    g.scrollTo(g.model()->index(3, 3));
    QCoreApplication::processEvents();
    // scrollTo puts (3, 3) right at the inner corner of the fixed area rather than under it.
    QCOMPARE(g.cellRect(3, 3).top(), fh);
    QCOMPARE(g.cellRect(3, 3).left(), fw);
    g.scrollTo(g.model()->index(199, 19));
    // The last cell ends wholly inside the viewport.
    QVERIFY(g.viewport()->rect().contains(g.cellRect(199, 19)));
}

// Width 0 hides a column, height 0 a row; -1 gives a row the default height back.
void tst_SheetGrid::hiddenColumnsAndRows()
{
    SheetGrid g;
    g.setColumnCount(4);
    g.setRowCount(4);
    g.setColumnWidth(2, 0);
    QCOMPARE(g.columnWidth(2), 0);
    // Width 0 hides the column; any positive width shows it again at that width.
    QVERIFY(g.isColumnHidden(2));
    g.setColumnWidth(2, 50);
    QVERIFY(!g.isColumnHidden(2));
    QCOMPARE(g.columnWidth(2), 50);
    QCOMPARE(g.horizontalHeader()->sectionSize(2), 50);

    g.setRowHeight(2, 0);
    QVERIFY(g.isRowHidden(2));
    QCOMPARE(g.rowHeight(2), 0);
    g.setRowHeight(2, -1);
    QVERIFY(!g.isRowHidden(2));
    QCOMPARE(g.rowHeight(2), g.defaultRowHeight());
    g.setRowHeight(1, 40);
    // Changing the default moves only rows without a height of their own: row 1 keeps 40 while row
    // 3 follows to 25.
    g.setDefaultRowHeight(25);
    QCOMPARE(g.verticalHeader()->sectionSize(1), 40);
    QCOMPARE(g.verticalHeader()->sectionSize(3), 25);
    QCOMPARE(g.rowHeight(3), 25);
}

// Columns are sized by dragging their edge in the fixed row.
void tst_SheetGrid::columnResizeByMouse()
{
    SheetGrid g;
    g.setColumnCount(3);
    g.setRowCount(3);
    g.setFixedRows(1);
    for (int c = 0; c < 3; ++c)
        g.setColumnWidth(c, 50);
    QVERIFY(shown(g, QSize(300, 150)));
    const int row = g.currentRow();
    // One pixel past column 0's right edge, at y 5 inside the fixed row.
    const QPoint edge(g.cellRect(0, 0).right() + 1, 5);
    QTest::mousePress(g.viewport(), Qt::LeftButton, {}, edge);
    QTest::mouseMove(g.viewport(), edge + QPoint(30, 0));
    QTest::mouseRelease(g.viewport(), Qt::LeftButton, {}, edge + QPoint(30, 0));
    // Dragging 30 pixels right widens column 0 from 50 to 80; column 1 keeps its width and the
    // press leaves the current row alone.
    QCOMPARE(g.columnWidth(0), 80);
    QCOMPARE(g.columnWidth(1), 50);
    QCOMPARE(g.currentRow(), row);
}

namespace {

// The palette the style cases give the grid, and the grid's find colour.
const QColor textColour(0x10, 0x20, 0x30);
// Distinct from each other and from sheetGrey, so each style check shows where a colour came from.
const QColor highlightColour(0x00, 0x40, 0x80);
const QColor highlightTextColour(0xF0, 0xF0, 0xE0);
// Goes to setSelectionColours in one style case, where it replaces the palette's highlight.
const QColor findGreen(0xD5, 0xF4, 0xAE);

// How a test selects before it asks for a cell's style.
enum class Pick { None, Current, SelectedOnly };

} // namespace

// Lets Pick be a test data column and be read back by QFETCH.
Q_DECLARE_METATYPE(Pick)

// What a cell of a salary sheet in small is drawn with: the sheet's own
// look, the grid's fixed look and defaults, the owner's hooks, the selection
// and the current cell, decided in one place; the cell is painted with the
// fill decided. Expected values are the colours and fonts the sheet and the
// grid were given.
void tst_SheetGrid::cellStyle_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("column");
    QTest::addColumn<Pick>("pick");
    QTest::addColumn<bool>("gridSelectionColours");
    QTest::addColumn<QColor>("background");
    QTest::addColumn<QColor>("gradientTo");
    QTest::addColumn<QColor>("foreground");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<int>("alignment");
    QTest::addColumn<QColor>("lineColour");
    QTest::addColumn<int>("borders");
    QTest::addColumn<bool>("fixed");

    // Rows: 0 header, 1 department, 2/3 张三 变动前/变动后, 4/5 李四 变动前/变动后.
    const QColor white(Qt::white);
    const QColor black(Qt::black);
    const QColor &grey = sheetGrey;
    const QColor &text = textColour;
    const QColor &highlight = highlightColour;
    const QColor &highlightText = highlightTextColour;
    // The line colour expected for non-fixed cells, which do not take the grid's fixed black.
    const QColor gridLine(192, 192, 192);
    const int centre = Qt::AlignHCenter | Qt::AlignVCenter;
    const int left = Qt::AlignLeft | Qt::AlignVCenter;
    const int none = 0;
    const int bottom = Qt::BottomEdge;
    // Row 0 is fixed though column 7 is not: bold, black lines and the white-to-grey fade that
    // build gave it.
    QTest::newRow("header fades to grey") << 0 << 7 << Pick::None << false << white << grey << text << true << centre
                                          << black << none << true;
    // Column 4 is fixed: its fixed white wins over the grey of the 变动前 row.
    QTest::newRow("fixed column of 变动前") << 2 << 4 << Pick::None << false << white << QColor() << text << true
                                          << centre << black << none << true;
    // The colour hook's grey wins over the fixed white in column 0.
    QTest::newRow("mark column, hook's grey") << 2 << 0 << Pick::None << false << grey << QColor() << text << true
                                             << centre << black << none << true;
    // (3, 2) is covered by the pair's merge from row 2, so it reports the anchor's look: fixed,
    // white, bold.
    QTest::newRow("number asked in 变动后, drawn as its 变动前 anchor")
        << 3 << 2 << Pick::None << false << white << QColor() << text << true << centre << black << none << true;
    // (1, 6) lies under the node row's merge over columns 5 to 7; the alignment hook makes node
    // rows left-aligned, and a non-fixed cell that is not current is not bold.
    QTest::newRow("department label, left") << 1 << 6 << Pick::None << false << white << QColor() << text << false
                                            << left << gridLine << none << false;
    // Row 2's grey comes from setRowBackground; row 3 stays white.
    QTest::newRow("value of 变动前, grey row") << 2 << 7 << Pick::None << false << grey << QColor() << text << false
                                           << centre << gridLine << none << false;
    QTest::newRow("value of 变动后, plain") << 3 << 7 << Pick::None << false << white << QColor() << text << false
                                         << centre << gridLine << none << false;
    // Of the 变动后 row only (3, 6) was greyed by build.
    QTest::newRow("changed cell of 变动后") << 3 << 6 << Pick::None << false << grey << QColor() << text << false
                                         << centre << gridLine << none << false;
    // Column 5 is refused by the edit hook but gets no look of its own.
    QTest::newRow("read-only cell looks as its row") << 3 << 5 << Pick::None << false << white << QColor() << text
                                                     << false << centre << gridLine << none << false;
    // The border hook gives the last row a bottom edge from column 5 on.
    QTest::newRow("last row, bottom border") << 5 << 7 << Pick::None << false << white << QColor() << text << false
                                             << centre << gridLine << bottom << false;
    // Current: the palette's highlight and highlighted text, bold through setCurrentCellBold.
    QTest::newRow("current: palette's highlight, bold")
        << 3 << 7 << Pick::Current << false << highlight << QColor() << highlightText << true << centre << gridLine
        << none << false;
    // The highlight replaces the row's grey.
    QTest::newRow("current over a grey cell") << 2 << 7 << Pick::Current << false << highlight << QColor()
                                              << highlightText << true << centre << gridLine << none << false;
    // Selected but not current takes the highlight colours without the bold.
    QTest::newRow("selected, not current: not bold")
        << 4 << 7 << Pick::SelectedOnly << false << highlight << QColor() << highlightText << false << centre
        << gridLine << none << false;
    // setSelectionColours replaces the palette's pair with a green fill and black text.
    QTest::newRow("current in the grid's selection colours")
        << 3 << 6 << Pick::Current << true << findGreen << QColor() << black << true << centre << gridLine << none
        << false;
    // Current inside the node label's merge: highlighted and bold while keeping the label's left
    // alignment.
    QTest::newRow("department label current, as a whole")
        << 1 << 7 << Pick::Current << false << highlight << QColor() << highlightText << true << left << gridLine
        << none << false;
}

void tst_SheetGrid::cellStyle()
{
    QFETCH(int, row);
    QFETCH(int, column);
    QFETCH(Pick, pick);
    QFETCH(bool, gridSelectionColours);

    SheetGrid g;
    QPalette palette = g.palette();
    palette.setColor(QPalette::Text, textColour);
    palette.setColor(QPalette::Highlight, highlightColour);
    palette.setColor(QPalette::HighlightedText, highlightTextColour);
    // Known palette colours make the expected highlight and text colours fixed values.
    g.setPalette(palette);
    SmallSheet::giveMainWindowLook(g);
    if (gridSelectionColours)
        g.setSelectionColours(findGreen, Qt::black);
    SmallSheet s;
    s.build(g, {{QStringLiteral("办公室"), {QStringLiteral("张三"), QStringLiteral("李四")}}});
    QCOMPARE(g.rowCount(), 6);
    // Last row, columns 5 and on, get a bottom edge; rowCount is read at each call, so the hook
    // follows the sheet's size.
    g.setBorderHook([&g](int r, int c, SheetGrid::Borders &b) {
        if (r == g.rowCount() - 1 && c >= 5)
            b.edges = Qt::BottomEdge;
    });
    g.setEditable(true);
    // Column 5 is not editable; the case for (3, 5) checks that this leaves its look alone.
    g.setCanEditHook([](int, int c) { return c != 5; });
    QVERIFY(shown(g, QSize(700, 300)));
    // Showing may have made a cell current; each case picks its own.
    g.selectionModel()->clear();

    if (pick == Pick::Current) {
        QVERIFY(g.setCurrentCell(row, column));
    } else if (pick == Pick::SelectedOnly) {
        // The row above becomes current and this cell is added to the selection, so it is selected
        // without being current.
        QVERIFY(g.setCurrentCell(row - 1, column));
        g.selectionModel()->select(g.model()->index(row, column), QItemSelectionModel::Select);
    }

    const CellStyle style = g.cellStyle(row, column);
    // QTEST compares against the data column of that name.
    QTEST(style.background, "background");
    QTEST(style.gradientTo, "gradientTo");
    QTEST(style.foreground, "foreground");
    QTEST(style.font.bold(), "bold");
    QTEST(int(style.alignment), "alignment");
    QTEST(style.lineColour, "lineColour");
    QTEST(int(style.borders.edges), "borders");
    QTEST(style.fixed, "fixed");
    // current and selected follow from the pick alone.
    QCOMPARE(style.current, pick == Pick::Current);
    QCOMPARE(style.selected, pick != Pick::None);
    // Texts are measured in the font the cell has when it is not current.
    QCOMPARE(g.cellFont(row, column).bold(), style.fixed);

    // The cell is painted with that fill (away from its text and lines).
    if (!style.gradientTo.isValid()) {
        const QImage shot = g.viewport()->grab().toImage();
        // QImage::pixel gives a QRgb, turned into a QColor to compare with the expected fill; the
        // sample 1 pixel inside the top-left corner stays clear of text and lines.
        QTEST(QColor(shot.pixel(g.cellRect(row, column).topLeft() + QPoint(1, 1))), "background");
    }
}

void tst_SheetGrid::screenshot()
{
    SheetGrid g;
    SmallSheet::giveMainWindowLook(g);
    SmallSheet s;
    s.build(g, {{QStringLiteral("办公室"), {QStringLiteral("张三"), QStringLiteral("李四")}},
                {QStringLiteral("财务科"), {QStringLiteral("王五")}},
                {QStringLiteral("后勤保障科"), {QStringLiteral("赵六"), QStringLiteral("钱七")}}});
    // The second department is collapsed, so the picture shows a folded node between two open
    // ones.
    g.sheet().setCollapsed(s.nodeRows[1], true);
    QVERIFY(shown(g, QSize(560, 330)));
    g.setCurrentCell(2, 7);
    const QString path = fixture::saveScreenshot(&g, QStringLiteral("sheetgrid"));
    // saveScreenshot may return an empty path, in which case nothing is checked; otherwise the
    // file must exist.
    QVERIFY(path.isEmpty() || QFileInfo::exists(path));
}

// QTEST_MAIN creates the application object that the widgets need.
QTEST_MAIN(tst_SheetGrid)
#include "tst_sheetgrid.moc"
