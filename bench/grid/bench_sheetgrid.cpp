// Speed and size of the sheet grid with the sheet of a unit of 20,000 persons:
// 40,000 person rows and 200 department rows of 40 columns, filled as the
// load fills them (texts, colours, objects, merged pairs, department nodes,
// the sort by the hidden sort column), against the same texts written into
// a bare vector model; then page scrolling and memory per cell.
// Run with QT_QPA_PLATFORM=offscreen. Prints figures and ratios, no verdicts;
// times are the CPU time of the measuring thread, best of several runs.

#include "grid/SheetGrid.h"

#include <QAbstractTableModel>
#include "bench/OffscreenApplication.h"
#include "bench/PageRepaint.h"
#include "bench/ThreadClock.h"
#include "bench/UnitSheet.h"

#include <QApplication>
#include <QHeaderView>
#include <QTableView>

#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace bench;

constexpr int sortColumn = 38;
constexpr int idColumn = 39;
constexpr int rows = 1 + 2 * persons + departments;
const QColor sheetGrey(230, 231, 231);

// The text of a person's cell, the hidden sort and id columns included.
QString cellText(int person, int column, bool after)
{
    switch (column) {
    case sortColumn:
        return QString::number(2 * person + 1 + (after ? 1 : 0));
    case idColumn:
        return QStringLiteral("P%1").arg(person, 6, 10, QLatin1Char('0'));
    default:
        return bench::personText(person, column, after);
    }
}

struct StoredValue : CellObject
{
    explicit StoredValue(QString v) : value(std::move(v)) {}
    QString value;
};

struct RowInfo : CellObject
{
    QString personId, personName, department;
    int rowKind = 0;
    int span = 0;
};

// The baseline: the same texts in a bare vector behind a table model.
class VectorModel : public QAbstractTableModel
{
public:
    std::vector<std::vector<QString>> cells;
    int rowCount(const QModelIndex & = {}) const override { return int(cells.size()); }
    int columnCount(const QModelIndex & = {}) const override { return columns; }
    QVariant data(const QModelIndex &i, int role) const override
    {
        return role == Qt::DisplayRole ? QVariant(cells[i.row()][i.column()]) : QVariant();
    }
    void fill()
    {
        beginResetModel();
        cells.assign(rows, std::vector<QString>(columns));
        for (int c = 0; c < columns; ++c)
            cells[0][c] = QStringLiteral("列%1").arg(c);
        int r = 1;
        for (int p = 0; p < persons; ++p)
            for (bool after : {false, true}) {
                for (int c = 0; c < columns; ++c)
                    cells[r][c] = cellText(p, c, after);
                ++r;
            }
        for (int d = 0; d < departments; ++d)
            cells[r++][1] = departmentText(d);
        endResetModel();
    }
};

// The load's steps on the sheet: rows, texts, colours and objects per person,
// department rows at the end, sort, then merged pairs and nodes.
void fillSheet(SheetGrid &g, bool withObjects = true)
{
    SheetModel &m = g.sheet();
    g.beginUpdate();
    m.clear();
    g.setColumnCount(columns);
    g.setRowCount(1);
    for (int c = 0; c < columns; ++c)
        g.setText(0, c, QStringLiteral("列%1").arg(c));
    for (int p = 0; p < persons; ++p) {
        const int before = m.appendRow();
        const int after = m.appendRow();
        m.setRowBackground(before, sheetGrey);
        for (bool isAfter : {false, true}) {
            const int r = isAfter ? after : before;
            for (int c = 0; c < columns; ++c) {
                QString t = cellText(p, c, isAfter);
                if (withObjects && c >= fixedColumns && c < sortColumn)
                    m.setObject(r, c, std::make_unique<StoredValue>(isAfter ? t : QString()));
                m.setText(r, c, std::move(t));
            }
            auto info = std::make_unique<RowInfo>(); // the sort and merge steps read it
            info->rowKind = isAfter ? 1 : 0;
            if (isAfter) {
                info->personId = cellText(p, idColumn, true);
                info->personName = personName(p);
            }
            m.setObject(r, 3, std::move(info));
        }
        for (int c : {6, 7, 8, 9})
            m.setBackground(after, c, sheetGrey);
    }
    for (int d = 0; d < departments; ++d) {
        const int r = m.appendRow();
        auto info = std::make_unique<RowInfo>();
        info->rowKind = 2;
        info->span = 2 * perDepartment + 1;
        m.setObject(r, 3, std::move(info));
        m.merge(r, 1, 1, 4);
        m.merge(r, 5, 1, sortColumn - 5);
        m.setText(r, 1, departmentText(d));
        m.setText(r, sortColumn, QString::number(d * 2 * perDepartment + 0.5));
    }
    m.sortRows(sortColumn, 1, m.rowCount() - 1);
    for (int r = 1; r < m.rowCount(); ++r) {
        const auto *info = m.objectAs<RowInfo>(r, 3);
        if (info->rowKind == 0) {
            for (int c = 0; c < 4; ++c)
                m.merge(r, c, 2, 1);
        } else if (info->rowKind == 2) {
            m.setNode(r, info->span);
        }
    }
    g.endUpdate();
}

} // namespace

int main(int argc, char **argv)
{
    bench::OffscreenApplication app(argc, argv);
    const int runs = 5;
    const long long cells = static_cast<long long>(rows) * columns;
    std::printf("sheet: %d rows x %d columns = %lld cells (%d persons, %d departments)\n", rows, columns, cells,
                persons, departments);

    // Fill: baseline and sheet, best of three each.
    std::size_t baselineHeap = 0;
    const double baselineMs = bestMs(runs, [&] {
        const std::size_t before = heapInUse();
        VectorModel model;
        const auto t0 = bench::ThreadClock::now();
        model.fill();
        const double ms = msSince(t0);
        baselineHeap = heapInUse() - before;
        return ms;
    });
    // Heap of the first run: later runs take their objects from blocks the
    // first one left in the cell object pool.
    std::size_t sheetHeap = 0;
    std::size_t sheetStorage = 0;
    double sortMs = 0;
    const double sheetMs = bestMs(runs, [&] {
        const std::size_t before = heapInUse();
        const auto t0 = bench::ThreadClock::now();
        SheetGrid grid;
        grid.resize(1200, 800);
        fillSheet(grid);
        const double ms = msSince(t0);
        if (sheetHeap == 0)
            sheetHeap = heapInUse() - before;
        sheetStorage = grid.sheet().storageBytes();
        // The sort alone, on the filled sheet: re-sorted by a value column.
        const auto t1 = bench::ThreadClock::now();
        grid.beginUpdate();
        grid.sheet().sortRows(7, 1, grid.rowCount() - 1);
        grid.endUpdate();
        sortMs = msSince(t1);
        return ms;
    });
    const double bareMs = bestMs(runs, [&] {
        const auto t0 = bench::ThreadClock::now();
        SheetGrid grid;
        grid.resize(1200, 800);
        fillSheet(grid, false);
        return msSince(t0);
    });
    std::printf("\nfill, best of %d\n", runs);
    std::printf("  baseline vector model, texts only       %8.1f ms\n", baselineMs);
    std::printf("  sheet grid, texts+colours+objects+merges+nodes+sort, view synced  %8.1f ms\n", sheetMs);
    std::printf("  ratio sheet / baseline                  %8.2f   (goal <= 2)\n", sheetMs / baselineMs);
    std::printf("  sheet grid without the 1.3 million value objects %6.1f ms, ratio %.2f\n", bareMs,
                bareMs / baselineMs);
    std::printf("  re-sort of the filled sheet by one column %6.1f ms\n", sortMs);

    std::printf("\nmemory\n");
    std::printf("  cell struct + row overhead (storage)    %8.1f bytes/cell\n", double(sheetStorage) / cells);
    std::printf("  sheet heap incl. texts and objects       %8.1f bytes/cell\n", double(sheetHeap) / cells);
    std::printf("  baseline heap, texts only                %8.1f bytes/cell\n", double(baselineHeap) / cells);

    // Scrolling: one page down and an immediate repaint.
    SheetGrid grid;
    grid.resize(1200, 800);
    grid.setFixedRows(1);
    grid.setFixedColumns(fixedColumns);
    fillSheet(grid);
    for (int c = 0; c < columns; ++c)
        grid.setColumnWidth(c, c == sortColumn || c == idColumn ? 0 : 60);
    grid.show();
    QCoreApplication::processEvents();
    const int pages = 200;
    const double sheetPage = pageRepaintMs(grid, pages);

    VectorModel baseModel;
    baseModel.fill();
    QTableView plain;
    plain.setModel(&baseModel);
    plain.resize(1200, 800);
    plain.verticalHeader()->setDefaultSectionSize(21);
    plain.horizontalHeader()->setDefaultSectionSize(60);
    plain.setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    plain.show();
    QCoreApplication::processEvents();
    const double plainPage = pageRepaintMs(plain, pages);

    // Collapsing and expanding every department.
    const auto t0 = bench::ThreadClock::now();
    grid.beginUpdate();
    for (int n : grid.sheet().nodeRows())
        grid.sheet().setCollapsed(n, true);
    grid.endUpdate();
    const double collapseMs = msSince(t0);
    const auto t1 = bench::ThreadClock::now();
    for (int n : grid.sheet().nodeRows())
        grid.sheet().setCollapsed(n, false);
    const double expandMs = msSince(t1);

    std::printf("\nscrolling, %d pages of %d x %d pixels\n", pages, grid.viewport()->width(), grid.viewport()->height());
    std::printf("  sheet grid (fixed row and columns, merges) %6.2f ms/page\n", sheetPage);
    std::printf("  plain table view over the vector model   %6.2f ms/page\n", plainPage);
    std::printf("  ratio                                    %6.2f\n", sheetPage / plainPage);
    std::printf("\nnodes\n");
    std::printf("  collapse all %d departments in one lock  %6.1f ms\n", departments, collapseMs);
    std::printf("  expand them one by one                   %6.1f ms\n", expandMs);
    return 0;
}
