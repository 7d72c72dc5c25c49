// Speed and size of the allowance result sheet for a unit of 20,000 persons,
// laid out and drawn by the grid compiler: 40 columns from field definitions
// (SetUpGridColumns), 40,000 person rows in before/after pairs and 200
// department rows, filled the way the load fills them (texts, SheetGrey
// colours, row information and cell value objects, merged pairs, department
// merges and nodes, the sort by the hidden sort column), against the same
// texts written into a bare vector model. Then page scrolling with the
// compiler's alignment, colour and border rules, and memory per cell.
// Run with QT_QPA_PLATFORM=offscreen. Prints figures and ratios, no verdicts;
// times are the CPU time of the measuring thread, best of several runs.

#include "batch/uGridOppClassPub_Jt.h"
#include "db/Connection.h"
#include "grid/SheetGrid.h"
#include "host/FieldDefinitions.h"
#include "tests/fixture/TestFixture.h"
#include "tools/hostdb/HostDb.h"

#include "bench/OffscreenApplication.h"
#include "bench/PageRepaint.h"
#include "bench/ThreadClock.h"
#include "bench/UnitSheet.h"

#include <QApplication>
#include <QTemporaryDir>

#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <numeric>
#include <vector>

namespace {

using namespace bench;

// Times filling the result sheet through the grid compiler against writing the same texts into a
// plain vector of rows, then measures heap per cell, page repaint and column lookup. main builds a
// database file with the host dictionary, and makeSheet lays out the columns from sheetColumns and
// attaches a fresh compiler to a grid. layoutOf reads the column kinds and the sort and id
// positions once, and both fillBaseline and fillSheet use them, so each writes the same texts into
// the same columns. rows counts one header row, a before and an after row per person, and one row
// per department.
constexpr int rows = 1 + 2 * persons + departments;

// Persons take these names in turn by p % 6: person 7 gets 李红.
const QStringList names{QStringLiteral("张晓明"), QStringLiteral("李红"), QStringLiteral("王建国"),
                        QStringLiteral("赵丽"), QStringLiteral("钱志强"), QStringLiteral("孙燕")};

// The sheet's column definitions as the main window lays them out: five
// fixed columns, 警衔, 32 GZU009 columns (coded, dates, amounts, a formula)
// and the hidden sort and person id columns.
TFieldList sheetColumns()
{
    TFieldList list;
    // Builds one definition and appends it under the key "table=field"; the window's own columns
    // have an empty table, so FLAG's key is "=FLAG".
    auto add = [&](const QString &table, const QString &field, const QString &caption, quint8 kind, bool visible,
                   int width, const QString &codeType = {}) {
        auto d = std::make_unique<TFieldObj>();
        d->TableCode = table;
        d->FieldCode = field;
        d->Caption = caption;
        d->DataKind = kind;
        d->Visible = visible;
        d->Width = width;
        d->CodeType = codeType;
        d->Plain = true;
        list.append(table + QLatin1Char('=') + field, std::move(d));
    };
    const QString t = QStringLiteral("GZU009");
    add({}, QStringLiteral("FLAG"), {}, dkText, true, 25);
    add({}, QStringLiteral("BMNAME"), QStringLiteral("部门名称"), dkText, true, 60);
    add({}, QStringLiteral("ORDER"), QStringLiteral("序号"), dkText, true, 35);
    add({}, QStringLiteral("NAME"), QStringLiteral("姓名"), dkText, true, 100);
    add({}, QStringLiteral("RECORDFLAG"), QStringLiteral("记录标志"), dkText, true, 60);
    add({}, QStringLiteral("JINGXIAN"), QStringLiteral("警衔"), dkCode, true, 80, QStringLiteral("GGSSYS039"));
    add(t, QStringLiteral("GZU009005"), QStringLiteral("变动原因"), dkCode, true, 100, QStringLiteral("GGSSYS008"));
    add(t, QStringLiteral("GZU009004"), QStringLiteral("起薪时间"), dkDate, true, 80);
    add(t, QStringLiteral("GZU009001"), QStringLiteral("津贴享受职级"), dkCode, true, 110, QStringLiteral("GGSSYS009"));
    add(t, QStringLiteral("GZU009002"), QStringLiteral("工资类型"), dkCode, true, 0, QStringLiteral("GGSSYS004"));
    add(t, QStringLiteral("GZU009003"), QStringLiteral("职务级别"), dkCode, true, 110, QStringLiteral("GGSSYS019"));
    add(t, QStringLiteral("GZU009006"), QStringLiteral("变动依据"), dkText, true, 0);
    // arg(i) adds two digits to "GZU0090", giving the 21 amount columns GZU009021 to GZU009041;
    // together with the other 19 definitions that makes 40 columns.
    for (int i = 21; i <= 41; ++i)
        add(t, QStringLiteral("GZU0090%1").arg(i), QStringLiteral("津贴项目%1").arg(i), dkDecimal, true, 0);
    add(t, QStringLiteral("GZU009014"), QStringLiteral("津补贴合计"), dkFormula, true, 0);
    add(t, QStringLiteral("GZU009013"), QStringLiteral("增资额"), dkInteger, true, 0);
    add(t, QStringLiteral("SSSS022"), QStringLiteral("备注"), dkMemo, true, 150);
    add(t, QStringLiteral("SSSS009"), QStringLiteral("审核状态"), dkCode, false, 0, QStringLiteral("GGSSYS002"));
    add(t, QStringLiteral("SSSS020"), QStringLiteral("数据来源"), dkCode, false, 0, QStringLiteral("GGSSYS005"));
    add({}, QStringLiteral("SHORT"), QStringLiteral("排序列"), dkText, false, 0);
    add({}, QStringLiteral("RYID"), QStringLiteral("人员ID"), dkText, false, 500);
    return list;
}

QString personId(int person)
{
    // The number is zero-padded to six digits: person 42 gives "P000042".
    return QStringLiteral("P%1").arg(person, 6, 10, QLatin1Char('0'));
}

// The text of a value cell, made the way the load makes it from a record.
QString valueText(int person, int column, quint8 kind)
{
    switch (kind) {
    case dkCode: return QStringLiteral("工资调标");
    case dkDate: return QStringLiteral("2010-10-01");
    case dkText:
    case dkMemo: return {};
    // Decimal, integer and formula columns get a number from 100 to 999 that varies by person and
    // column: person 1 in column 12 gives 100 + (7 + 156) % 900 = 263.
    default: return QString::number(100 + (person * 7 + column * 13) % 900);
    }
}

struct Layout
{
    std::vector<quint8> kinds;   // per column, -1 for the window's own columns
    std::vector<bool> table;     // a GZU009 column
    // order, name and flag are fixed column positions; layoutOf sets sortColumn and idColumn by
    // looking them up.
    int order = 2, name = 3, flag = 4, sortColumn = 0, idColumn = 0;
    std::vector<int> afterGrey;  // GZU009004, 005, 013, 014
};

// Only the GZU009 columns receive value texts in both fills; the other columns keep what the fills
// write there explicitly.
Layout layoutOf(const TGridCompileClass_Jt &compiler)
{
    Layout l;
    for (int c = 0; c < compiler.Grid->columnCount(); ++c) {
        const TFieldObj *d = compiler.ColumnDefinition(c);
        l.kinds.push_back(d->DataKind);
        l.table.push_back(d->TableCode == QLatin1String("GZU009"));
    }
    l.sortColumn = compiler.ColumnIndex({}, QStringLiteral("SHORT"));
    l.idColumn = compiler.ColumnIndex({}, QStringLiteral("RYID"));
    for (const char *f : {"GZU009004", "GZU009005", "GZU009013", "GZU009014"})
        l.afterGrey.push_back(compiler.ColumnIndex(QStringLiteral("GZU009"), QLatin1String(f)));
    return l;
}

using Baseline = std::vector<std::vector<QString>>;

// The baseline: the same texts in a bare vector of rows.
Baseline fillBaseline(const Layout &l)
{
    // Row 0 is an empty header row so the data starts at row 1, as on the sheet; reserving all
    // rows keeps reallocation out of the timing.
    std::vector<std::vector<QString>> cells(1, std::vector<QString>(columns));
    cells.reserve(rows);
    for (int p = 0; p < persons; ++p) {
        for (bool after : {false, true}) {
            std::vector<QString> row(columns);
            row[l.order] = QStringLiteral("\r\n") + QString::number(p + 1);
            row[l.name] = QStringLiteral("\r\n") + names.at(p % names.size());
            row[l.flag] = after ? QStringLiteral("变动后") : QStringLiteral("变动前");
            // Person p's before row gets key 2p+1 and the after row 2p+2, so each pair sorts
            // together and in that order.
            row[l.sortColumn] = QString::number(2 * p + 1 + (after ? 1 : 0));
            row[l.idColumn] = personId(p);
            for (int c = 0; c < columns; ++c)
                if (l.table[c])
                    row[c] = valueText(p, c, l.kinds[c]);
            cells.push_back(std::move(row));
        }
    }
    for (int d = 0; d < departments; ++d) {
        std::vector<QString> row(columns);
        row[1] = departmentText(d);
        // The .5 places department d just before its first person: with d = 1 the key
        // 2·perDepartment + 0.5 falls below the key 2·perDepartment + 1 of person perDepartment's
        // before row.
        row[l.sortColumn] = QString::number(d * 2 * perDepartment + 0.5);
        cells.push_back(std::move(row));
    }
    return cells;
}

// The baseline's rows sorted by the sort column, for comparison.
void sortBaseline(Baseline &cells, const Layout &l)
{
    // keys[0] is left unused, because the header row takes no part in the sort.
    std::vector<double> keys(cells.size());
    for (std::size_t r = 1; r < cells.size(); ++r)
        keys[r] = cells[r][l.sortColumn].toDouble();
    std::vector<std::size_t> order(cells.size() - 1);
    std::iota(order.begin(), order.end(), std::size_t(1));
    // stable_sort keeps rows with equal keys in their insertion order.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    Baseline sorted;
    sorted.reserve(cells.size());
    // The header goes first, then the other rows in key order; swap hands the sorted rows back to
    // the caller.
    sorted.push_back(std::move(cells[0]));
    for (std::size_t r : order)
        sorted.push_back(std::move(cells[r]));
    cells.swap(sorted);
}

// The load's steps on the sheet through the compiler's cell model.
void fillSheet(TGridCompileClass_Jt &compiler, const Layout &l)
{
    SheetGrid &g = *compiler.Grid;
    SheetModel &m = g.sheet();
    // What the load takes from the wizard's list: the person's id, name and
    // department, texts that exist already.
    std::vector<QString> departmentNames;
    for (int d = 0; d < departments; ++d)
        departmentNames.push_back(QStringLiteral("部门%1").arg(d));
    g.beginUpdate();
    for (int p = 0; p < persons; ++p) {
        const QString id = personId(p);
        const QString &name = names.at(p % names.size());
        // For the first person, the existing row 1 becomes the before row when the grid holds
        // exactly HeaderRow + 2 rows; otherwise each before row is appended.
        const int b = g.rowCount() == compiler.HeaderRow + 2 && p == 0 ? 1 : m.appendRow();
        const int a = m.appendRow();
        // The before row is grey as a whole; the after row is grey only in the four afterGrey
        // columns.
        m.setRowBackground(b, SheetGrey);
        const QString number = QStringLiteral("\r\n") + QString::number(p + 1);
        const QString shownName = QStringLiteral("\r\n") + name;
        for (int r : {b, a}) {
            m.setText(r, l.order, number);
            m.setText(r, l.name, shownName);
        }
        m.setText(b, l.sortColumn, QString::number(2 * p + 1));
        m.setText(a, l.sortColumn, QString::number(2 * p + 2));
        m.setObject(b, 3, std::make_unique<TRyCellInfoObj>());
        auto info = std::make_unique<TRyCellInfoObj>();
        // Only the after row's object carries the person's id, name and department; perDepartment
        // persons share each department name.
        info->RowKind = rkAfter;
        info->PersonId = id;
        info->PersonName = name;
        info->Department = departmentNames[std::size_t(p / perDepartment)];
        m.setObject(a, 3, std::move(info));
        m.setText(b, l.flag, compiler.BeforeCaption);
        m.setText(a, l.flag, compiler.AfterCaption);
        m.setText(b, l.idColumn, id);
        m.setText(a, l.idColumn, id);
        for (int c : l.afterGrey)
            m.setBackground(a, c, SheetGrey);
        for (int c = 0; c < columns; ++c) {
            if (!l.table[c])
                continue;
            const QString v = valueText(p, c, l.kinds[c]);
            // Both rows show the same text, but only the after row's cell object holds the value.
            m.setObject(b, c, std::make_unique<TGridCellObj>());
            m.setObject(a, c, std::make_unique<TGridCellObj>(v));
            m.setText(b, c, v);
            m.setText(a, c, v);
        }
    }
    // The departments are counted in ahead of time: once the department rows below are appended,
    // this value is the index of the last row.
    compiler.LastRowIndex = departments + g.rowCount() - 1;
    // The department row's second merge starts at column 5 and spans shown - 5 columns, which
    // reaches the last visible column.
    const int shown = compiler.VisibleColumnCount();
    for (int d = 0; d < departments; ++d) {
        const int r = m.appendRow();
        auto info = std::make_unique<TRyCellInfoObj>();
        info->RowKind = rkDepartment;
        info->Department = departmentNames[std::size_t(d)];
        // The node spans the department row plus two rows for each of its persons.
        info->Span = 2 * perDepartment + 1;
        m.setObject(r, 3, std::move(info));
        m.merge(r, 1, 1, 4);
        m.merge(r, 5, 1, shown - 5);
        m.setText(r, 1, departmentText(d));
        m.setText(r, l.sortColumn, QString::number(d * 2 * perDepartment + 0.5));
    }
    // Merges and nodes are set only after this sort, because they depend on where each row ends
    // up.
    m.sortRows(l.sortColumn, compiler.HeaderRow + 1, m.rowCount() - 1);
    for (int r = compiler.HeaderRow + 1; r < m.rowCount(); ++r) {
        const TRyCellInfoObj *info = compiler.RowInfo(r);
        if (info->RowKind == rkBefore) {
            for (int c = 0; c < 4; ++c)
                m.merge(r, c, 2, 1);
        } else if (info->RowKind == rkDepartment) {
            // NodeRows records each department row's number as text.
            compiler.NodeRows << QString::number(r);
            m.setNode(r, info->Span);
        }
    }
    g.endUpdate();
}

} // namespace

int main(int argc, char **argv)
{
    bench::OffscreenApplication app(argc, argv);

    // A database file with the host's dictionary: the compiler loads the
    // codes of the coded columns and opens its criterion queries there.
    QTemporaryDir dir;
    const std::unique_ptr<db::Connection> connection = fixture::openDatabaseFile(dir.filePath(QStringLiteral("unit.db")));
    hostdb::createSchema(*connection);
    hostdb::fillDictionary(*connection);
    const TFieldList definitions = sheetColumns();

    // Each call sets up the columns on the given grid and returns a new compiler for it, so each
    // timed run starts from an empty sheet.
    auto makeSheet = [&](SheetGrid &grid) {
        grid.resize(1200, 800);
        SetUpGridColumns(grid, definitions, 5, 0, true, false);
        return std::make_unique<TGridCompileClass_Jt>(*connection, hostdb::kUnitId, QStringLiteral("system"), &grid, 0,
                                                      4, QStringLiteral("变动前"), QStringLiteral("变动后"), 2);
    };

    const int runs = 5;
    const long long cells = static_cast<long long>(rows) * columns;
    std::printf("result sheet: %d rows x %d columns = %lld cells (%d persons, %d departments)\n", rows, columns, cells,
                persons, departments);

    // The layout is read from a grid and compiler that go away at the end of the block; the column
    // positions still apply because every sheet uses the same definitions.
    Layout layout;
    {
        SheetGrid grid;
        layout = layoutOf(*makeSheet(grid));
    }
    std::size_t baselineHeap = 0;
    double baselineSortMs = 0;
    // The heap growth is taken while the rows are still alive, and the sort is timed apart from
    // the fill; bestMs compares only the fill time.
    const double baselineMs = bestMs(runs, [&] {
        const std::size_t before = heapInUse();
        const auto t0 = bench::ThreadClock::now();
        Baseline cells = fillBaseline(layout);
        const double ms = msSince(t0);
        baselineHeap = heapInUse() - before;
        const auto t1 = bench::ThreadClock::now();
        sortBaseline(cells, layout);
        baselineSortMs = msSince(t1);
        return ms;
    });
    std::size_t sheetHeap = 0;
    std::size_t sheetStorage = 0;
    const double sheetMs = bestMs(runs, [&] {
        SheetGrid grid;
        auto compiler = makeSheet(grid);
        const std::size_t before = heapInUse();
        const auto t0 = bench::ThreadClock::now();
        fillSheet(*compiler, layout);
        const double ms = msSince(t0);
        // The sheet's heap growth is recorded from the first run only, before that run's grid is
        // destroyed.
        if (sheetHeap == 0)
            sheetHeap = heapInUse() - before;
        sheetStorage = grid.sheet().storageBytes();
        return ms;
    });
    std::printf("\nfill and sort, best of %d\n", runs);
    std::printf("  baseline: the texts into a bare std::vector         %8.1f ms\n", baselineMs);
    std::printf("    (its sort by the sort column, not counted         %8.1f ms)\n", baselineSortMs);
    std::printf("  result sheet through the compiler's cell model:\n");
    std::printf("    texts, colours, objects, merges, nodes and sort   %8.1f ms\n", sheetMs);
    std::printf("  ratio sheet / baseline                              %8.2f   (goal <= 2)\n", sheetMs / baselineMs);

    std::printf("\nmemory\n");
    std::printf("  cell storage of the sheet                 %8.1f bytes/cell\n", double(sheetStorage) / cells);
    std::printf("  sheet heap with texts and objects          %8.1f bytes/cell\n", double(sheetHeap) / cells);
    std::printf("  baseline heap, texts only                  %8.1f bytes/cell\n", double(baselineHeap) / cells);
    std::printf("  objects: TRyCellInfoObj %zu bytes, TGridCellObj %zu bytes, TFieldObj %zu bytes\n",
                sizeof(TRyCellInfoObj), sizeof(TGridCellObj), sizeof(TFieldObj));

    // Scrolling a full page with the compiler's drawing rules installed.
    SheetGrid grid;
    auto compiler = makeSheet(grid);
    fillSheet(*compiler, layout);
    // The grid is shown and pending events are processed before the timing, so the viewport has
    // its size when the pages are measured.
    grid.show();
    QCoreApplication::processEvents();
    const int pages = 200;
    const double pageMs = pageRepaintMs(grid, pages);
    std::printf("\nscrolling, %d pages of %d x %d pixels with alignment, colour and border rules\n", pages,
                grid.viewport()->width(), grid.viewport()->height());
    std::printf("  repaint after one page down               %8.2f ms/page\n", pageMs);

    // The lookups every later step makes per cell.
    const auto t1 = bench::ThreadClock::now();
    long long found = 0;
    // The sum of the returned indices is printed divided by the count, so the result of the loop
    // is used; ms × 10^6 / count gives nanoseconds per lookup.
    for (int i = 0; i < 1'000'000; ++i)
        found += compiler->ColumnIndex(QStringLiteral("GZU009"), QStringLiteral("GZU009014"));
    std::printf("\nColumnIndex: %.1f ns per lookup (%lld)\n", msSince(t1) * 1e6 / 1'000'000, found / 1'000'000);
    return 0;
}
