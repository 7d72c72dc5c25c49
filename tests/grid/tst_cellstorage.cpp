// The storage under a sheet: cells kept in blocks of rows with recycled
// slots, the ordered list of node rows, and the numeric order rows sort in.

#include "grid/CellBlocks.h"
#include "grid/NodeRows.h"
#include "grid/NumericOrder.h"

#include <QTest>

#include <vector>

namespace {

// Carries a number so a test can tell which object ended up in which cell after slots are released
// or rows are rebuilt.
class Tagged : public CellObject
{
public:
    explicit Tagged(int tag) : tag(tag) {}
    int tag;
};

// Blocks `columns` wide whose first `rows` slots hold "r{row}c{column}".
CellBlocks filled(int columns, int rows, std::vector<std::uint32_t> &rowSlots)
{
    CellBlocks blocks;
    std::vector<std::uint32_t> none;
    // Rebuilding with no rows and nothing inserted or removed only sets the width to `columns`;
    // the rebuild test below shows that columns() afterwards equals the width passed.
    blocks.rebuild(0, [&](std::size_t i) -> std::uint32_t & { return none[i]; }, columns, 0, 0, 0);
    rowSlots.clear();
    for (int r = 0; r < rows; ++r) {
        // take() hands out slot numbers; they are kept in row order, so rowSlots[r] is the slot
        // holding row r.
        rowSlots.push_back(blocks.take());
        for (int c = 0; c < columns; ++c)
            blocks.cells(rowSlots.back())[c].text = QStringLiteral("r%1c%2").arg(r).arg(c);
    }
    return blocks;
}

} // namespace

// Each slot tests one part of the storage; a slot ending in _data feeds the slot of the same name
// one row at a time.
class tst_CellStorage : public QObject
{
    Q_OBJECT

private slots:
    void releasedSlotsComeBackEmpty();
    void rebuildMovesCellsAround();
    void rebuildMovesCellsAround_data();
    void alignmentSurvivesPacking_data();
    void alignmentSurvivesPacking();
    void nodeRowsFollowInsertAndRemove();
    void numericOrder_data();
    void numericOrder();
};

void tst_CellStorage::releasedSlotsComeBackEmpty()
{
    std::vector<std::uint32_t> rowSlots;
    // One row more than a block holds, so the filled rows reach into a second block.
    CellBlocks blocks = filled(3, CellBlocks::blockRows + 1, rowSlots);
    QCOMPARE(blocks.slotsHandedOut(), std::size_t(CellBlocks::blockRows + 1));
    // An object is attached to the row about to be released, to check that releasing clears it as
    // well as the texts.
    blocks.cells(rowSlots[5])[1].object = std::make_unique<Tagged>(7);

    // Releasing puts the slot on the free list without touching its neighbours in the same block.
    blocks.release(rowSlots[5]);
    QCOMPARE(blocks.freeSlots(), std::size_t(1));
    const std::uint32_t again = blocks.take();
    // take() reuses the freed slot before making a new one, which is why the count of handed-out
    // slots stays at blockRows + 1.
    QCOMPARE(again, rowSlots[5]);
    QCOMPARE(blocks.freeSlots(), std::size_t(0));
    QCOMPARE(blocks.slotsHandedOut(), std::size_t(CellBlocks::blockRows + 1));
    // A recycled slot must not show the old row: every column's text is empty and its object is
    // gone.
    for (int c = 0; c < 3; ++c) {
        QVERIFY(blocks.cells(again)[c].text.isEmpty());
        QVERIFY(!blocks.cells(again)[c].object);
    }
    // The neighbours in the same block kept their cells.
    QCOMPARE(blocks.cells(rowSlots[4])[1].text, QStringLiteral("r4c1"));
    QCOMPARE(blocks.cells(rowSlots[6])[1].text, QStringLiteral("r6c1"));
}

void tst_CellStorage::rebuildMovesCellsAround_data()
{
    QTest::addColumn<int>("at");
    QTest::addColumn<int>("inserted");
    QTest::addColumn<int>("removed");
    QTest::addColumn<QStringList>("row2"); // row 2 after the rebuild

    QTest::newRow("same width") << 4 << 0 << 0 << QStringList{"r2c0", "r2c1", "r2c2", "r2c3"};
    // Worked: at 1 with two inserted gives width 4 + 2 = 6; old column 0 stays, new blank columns
    // sit at 1 and 2, and old columns 1 to 3 move to 3 to 5.
    QTest::newRow("two inserted inside") << 1 << 2 << 0 << QStringList{"r2c0", "", "", "r2c1", "r2c2", "r2c3"};
    QTest::newRow("one inserted at the end") << 4 << 1 << 0 << QStringList{"r2c0", "r2c1", "r2c2", "r2c3", ""};
    QTest::newRow("first removed") << 0 << 0 << 1 << QStringList{"r2c1", "r2c2", "r2c3"};
    // Worked: at 1 with two removed gives width 2; old columns 1 and 2 go and old column 3 lands
    // at 1.
    QTest::newRow("middle two removed") << 1 << 0 << 2 << QStringList{"r2c0", "r2c3"};
}

void tst_CellStorage::rebuildMovesCellsAround()
{
    QFETCH(int, at);
    QFETCH(int, inserted);
    QFETCH(int, removed);
    QFETCH(QStringList, row2);

    std::vector<std::uint32_t> rowSlots;
    CellBlocks blocks = filled(4, 70, rowSlots);
    // Rows as a sheet holds them after removals and sorts: rowSlots out of order,
    // some released.
    blocks.release(rowSlots[10]);
    blocks.release(rowSlots[11]);
    // Only these three rows survive the rebuild, in this order: row 2, row 69, row 0.
    std::vector<std::uint32_t> rows{rowSlots[2], rowSlots[69], rowSlots[0]};
    blocks.cells(rowSlots[2])[3].object = std::make_unique<Tagged>(23);

    // rebuild copies each listed row into a fresh slot in list order and writes the new slot back
    // through the accessor; every other slot, taken or free, is dropped, as the counts below
    // check.
    blocks.rebuild(rows.size(), [&](std::size_t i) -> std::uint32_t & { return rows[i]; }, 4 + inserted - removed,
                   at, inserted, removed);

    QCOMPARE(rows, (std::vector<std::uint32_t>{0, 1, 2}));
    QCOMPARE(blocks.columns(), row2.size());
    QCOMPARE(blocks.slotsHandedOut(), std::size_t(3));
    QCOMPARE(blocks.freeSlots(), std::size_t(0));
    for (int c = 0; c < blocks.columns(); ++c)
        QCOMPARE(blocks.cells(0)[c].text, row2[c]);
    // Column 0 of the new layout holds old column 1 only when the removal starts at column 0.
    const QString firstKept = removed && at == 0 ? QStringLiteral("c1") : QStringLiteral("c0");
    QCOMPARE(blocks.cells(1)[0].text, QStringLiteral("r69") + firstKept);
    QCOMPARE(blocks.cells(2)[0].text, QStringLiteral("r0") + firstKept);
    // The object of column 3 travels with its cell unless its column went.
    const int objectColumn = 3 < at ? 3 : (3 < at + removed ? -1 : 3 - removed + inserted);
    for (int c = 0; c < blocks.columns(); ++c) {
        auto *tagged = dynamic_cast<Tagged *>(blocks.cells(0)[c].object.get());
        QCOMPARE(tagged != nullptr, c == objectColumn);
        if (tagged)
            QCOMPARE(tagged->tag, 23);
    }
    // New rows go on after the rebuilt ones.
    QCOMPARE(blocks.take(), std::uint32_t(3));
}

void tst_CellStorage::alignmentSurvivesPacking_data()
{
    QTest::addColumn<int>("alignment");
    QTest::newRow("none") << 0;
    QTest::newRow("left, top") << int(Qt::AlignLeft | Qt::AlignTop);
    QTest::newRow("centre") << int(Qt::AlignCenter);
    QTest::newRow("right, bottom") << int(Qt::AlignRight | Qt::AlignBottom);
    QTest::newRow("justify, vcentre") << int(Qt::AlignJustify | Qt::AlignVCenter);
    QTest::newRow("hcentre, top") << int(Qt::AlignHCenter | Qt::AlignTop);
}

void tst_CellStorage::alignmentSurvivesPacking()
{
    QFETCH(int, alignment);
    const auto a = Qt::Alignment::fromInt(alignment);
    // Each row pairs a horizontal with a vertical flag (AlignCenter holds both); the round trip
    // through the packed form must give back exactly the flags put in, no flags included.
    QCOMPARE(CellBlocks::unpackAlignment(CellBlocks::packAlignment(a)), a);
}

void tst_CellStorage::nodeRowsFollowInsertAndRemove()
{
    NodeRows nodes;
    // Added out of order; the queries below show they are kept sorted.
    for (int r : {12, 3, 7})
        nodes.add(r);
    // atOrAbove gives the nearest node at or before a row, below the nearest node strictly after
    // it, and -1 when there is none.
    QCOMPARE(nodes.atOrAbove(2), -1);
    QCOMPARE(nodes.atOrAbove(3), 3);
    QCOMPARE(nodes.atOrAbove(11), 7);
    QCOMPARE(nodes.below(3), 7);
    QCOMPARE(nodes.below(12), -1);

    // A node on the insert row itself moves down too, so 7 becomes 9 along with 12 becoming 14.
    nodes.rowsInserted(7, 2); // 3, 9, 14
    QCOMPARE(nodes.atOrAbove(8), 3);
    QCOMPARE(nodes.atOrAbove(9), 9);
    QCOMPARE(nodes.below(9), 14);

    nodes.rowsRemoved(8, 3); // rows 8..10 go with node 9: 3, 11
    QCOMPARE(nodes.below(3), 11);
    QCOMPARE(nodes.atOrAbove(10), 3);
    nodes.remove(3);
    nodes.remove(4); // not a node: nothing happens
    QCOMPARE(nodes.atOrAbove(10), -1);
    QCOMPARE(nodes.atOrAbove(11), 11);
}

void tst_CellStorage::numericOrder_data()
{
    QTest::addColumn<QStringList>("texts");
    QTest::addColumn<bool>("descending");
    QTest::addColumn<QList<int>>("order");

    // Texts that are not plain numbers count as 0; equal keys keep their order.
    QTest::newRow("numbers, not letters") << QStringList{"10", "9", "+2", " 3 "} << false << QList<int>{2, 3, 1, 0};
    QTest::newRow("others count 0, stable")
        << QStringList{"1", "abc", "", "-1", "０", "1e0"} << false << QList<int>{3, 1, 2, 4, 0, 5};
    // 2.5 and 2.50 are equal keys and keep their order even when descending, so descending is not
    // the ascending order reversed; x counts 0 and comes last.
    QTest::newRow("descending, stable") << QStringList{"2.5", "7", "2.50", "x"} << true << QList<int>{1, 0, 2, 3};
    // Compared as numbers whatever the count of fraction digits: -0.5, then 0.09, then 0.10.
    QTest::newRow("decimals") << QStringList{"0.10", "0.09", "-0.5"} << false << QList<int>{2, 1, 0};
}

void tst_CellStorage::numericOrder()
{
    QFETCH(QStringList, texts);
    QFETCH(bool, descending);
    QFETCH(QList<int>, order);

    std::vector<double> keys;
    for (const QString &t : texts)
        keys.push_back(numericSortKey(t));
    // The global scope is needed: inside this member the unqualified name would find the test slot
    // numericOrder instead of the free function.
    const std::vector<int> got = ::numericOrder(keys, 1, descending);
    QCOMPARE(QList<int>(got.begin(), got.end()), order);
}

// Runs without a QApplication; these tests create no widgets.
QTEST_APPLESS_MAIN(tst_CellStorage)
#include "tst_cellstorage.moc"
