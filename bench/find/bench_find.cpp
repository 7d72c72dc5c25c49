// Speed of 查找 on the sheet of a unit of 20,000 persons: 40,000 person rows
// under 200 department rows, 40 columns, every department collapsed, as the
// find dialog searches it for the main window.
//
//   one search   the only match is the last row: the scan passes every row
//                and opens every department on its way;
//   50 searches  from match to match down the sheet (the first one from the
//                top, the others continuing from the current row).
//
// Each against a plain loop over the same cell texts in the same run (the
// trimmed text of the column compared row by row, nothing else). The search
// is timed twice: the dialog's handler alone, and with the layout work the
// opened departments leave to the event loop, which the operator waits for
// as well. Run with QT_QPA_PLATFORM=offscreen. Prints figures and ratios, no
// verdicts; times are the CPU time of this thread, best of several runs.

#include "bench/OffscreenApplication.h"
#include "bench/ThreadClock.h"
#include "bench/UnitSheet.h"

#include "db/Connection.h"
#include "find/uFind.h"
#include "grid/SheetGrid.h"
#include "host/FieldDefinitions.h"
#include "tests/fixture/TestFixture.h"
#include "ui/KitCommon.h"
#include "ui/msgfrm.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <cstdio>
#include <vector>

namespace {

using namespace bench;

constexpr int remarkColumn = 30; // the searched column, empty but for the marked rows
constexpr int marked = 50;       // persons whose remark reads "核对", evenly spread

// The text of a person's cell, the searched remark column included.
QString cellText(int person, int column, bool after)
{
    if (column != remarkColumn)
        return bench::personText(person, column, after);
    if (person == persons - 1 && after)
        return QStringLiteral("末行");
    if (!after && person % (persons / marked) == persons / marked / 2)
        return QStringLiteral("核对");
    return {};
}

// The sheet as the load leaves it: header definitions, department node rows
// each above its persons' before/after pairs, merged numbers and names.
void fillSheet(SheetGrid &g)
{
    TFieldList list;
    for (int c = 0; c < columns; ++c) {
        auto d = std::make_unique<TFieldObj>();
        d->TableCode = c < fixedColumns ? QString() : QStringLiteral("GZU009");
        d->FieldCode = c == remarkColumn ? QStringLiteral("SSSS022") : QStringLiteral("F%1").arg(c);
        d->Caption = c == remarkColumn ? QStringLiteral("备注") : QStringLiteral("列%1").arg(c);
        d->DataKind = c == remarkColumn ? dkText : dkDecimal;
        d->Visible = true;
        d->Width = 60;
        list.append(std::move(d));
    }
    SetUpGridColumns(g, list, fixedColumns, 0, false, false);
    SheetModel &m = g.sheet();
    g.beginUpdate();
    g.setRowCount(1);
    for (int d = 0; d < departments; ++d) {
        const int node = m.appendRow();
        m.merge(node, 1, 1, 4);
        m.merge(node, 5, 1, columns - 5);
        m.setText(node, 1, departmentText(d));
        for (int i = 0; i < perDepartment; ++i) {
            const int p = d * perDepartment + i;
            for (bool after : {false, true}) {
                const int r = m.appendRow();
                for (int c = 0; c < columns; ++c)
                    m.setText(r, c, cellText(p, c, after));
                if (!after)
                    for (int c = 0; c < 4; ++c)
                        m.merge(r, c, 2, 1);
            }
        }
        m.setNode(node, 2 * perDepartment + 1);
    }
    g.endUpdate();
}

void collapseAll(SheetGrid &g)
{
    g.beginUpdate();
    for (int n : g.sheet().nodeRows())
        g.sheet().setCollapsed(n, true);
    g.endUpdate();
    g.setCurrentCell(2, fixedColumns);
    g.scrollToTop();
    QCoreApplication::processEvents();
}

// The plain loop: the first row from `from` whose trimmed text is `value`.
int plainScan(const SheetModel &m, int from, int column, const QString &value)
{
    const int rows = m.rowCount();
    for (int r = from; r < rows; ++r)
        if (QStringView(m.text(r, column)).trimmed() == value)
            return r;
    return -1;
}

struct Timing
{
    double handler = 0; // the dialog's search alone
    double settled = 0; // with the pending layout work
};

} // namespace

int main(int argc, char **argv)
{
    bench::OffscreenApplication app(argc, argv);
    kit::setMsgBoxHandler([](quint8, const QString &text, qint32) {
        std::fprintf(stderr, "message: %s\n", qPrintable(text));
        return qint32(1);
    });
    const int runs = 5;

    // The dialog reads lists only for coded columns; it needs a connection all the same.
    QTemporaryDir dir;
    const std::unique_ptr<db::Connection> connection = fixture::openDatabaseFile(dir.filePath(QStringLiteral("empty.db")));

    QWidget window;
    window.resize(1200, 800);
    auto *layout = new QVBoxLayout(&window);
    auto *grid = new SheetGrid(&window);
    layout->addWidget(grid);
    grid->setDefaultRowHeight(21);
    fillSheet(*grid);
    window.show();
    QCoreApplication::processEvents();
    const SheetModel &sheet = grid->sheet();
    const int lastRow = sheet.rowCount() - 1;
    std::printf("sheet: %d rows x %d columns (%d persons, %d departments, all collapsed)\n", sheet.rowCount(),
                columns, persons, departments);

    TFrm_Find dialog(*connection, grid, QStringLiteral("520000000000000"), 0);
    dialog.show();
    QCoreApplication::processEvents();
    dialog.advsg_Find->sheet().setObject(TFrm_Find::FieldRow, TFrm_Find::InputColumn,
                                         std::make_unique<TFieldObj>(*sheet.objectAs<TFieldObj>(0, remarkColumn)));

    auto search = [&](const QString &value, int searches, std::vector<int> &found) {
        dialog.advsg_Find->setText(TFrm_Find::ValueRow, TFrm_Find::InputColumn, value);
        dialog.RestartSearch = true;
        found.clear();
        Timing t;
        for (int i = 0; i < searches; ++i) {
            const auto t0 = bench::ThreadClock::now();
            dialog.xImgOkClick();
            t.handler += msSince(t0);
            QCoreApplication::processEvents();
            t.settled += msSince(t0);
            found.push_back(dialog.Found ? grid->currentRow() : -1);
        }
        return t;
    };
    auto measure = [&](const QString &value, int searches, std::vector<int> &found, bool collapsed = true) {
        Timing best{1e300, 1e300};
        for (int i = 0; i < runs; ++i) {
            if (collapsed) {
                collapseAll(*grid);
            } else {
                grid->setCurrentCell(2, fixedColumns);
                grid->scrollToTop();
                QCoreApplication::processEvents();
            }
            const Timing t = search(value, searches, found);
            best.handler = std::min(best.handler, t.handler);
            best.settled = std::min(best.settled, t.settled);
        }
        return best;
    };
    auto plain = [&](const QString &value, int searches, std::vector<int> &found) {
        return bestMs(runs, [&] {
            found.clear();
            const auto t0 = bench::ThreadClock::now();
            int from = 1;
            for (int i = 0; i < searches; ++i) {
                const int r = plainScan(sheet, from, remarkColumn, value);
                found.push_back(r);
                from = r + 1;
            }
            return msSince(t0);
        });
    };

    std::vector<int> searched, looped;
    const Timing last = measure(QStringLiteral("末行"), 1, searched);
    const double lastPlain = plain(QStringLiteral("末行"), 1, looped);
    std::vector<int> again;
    const Timing open = measure(QStringLiteral("末行"), 1, again, false); // the groups stay open from the last run
    const bool lastOk = searched == std::vector<int>{lastRow} && looped == searched && again == searched;
    const Timing run = measure(QStringLiteral("核对"), marked, searched);
    const double runPlain = plain(QStringLiteral("核对"), marked, looped);
    std::vector<int> runAgain;
    const Timing runOpen = measure(QStringLiteral("核对"), marked, runAgain, false);
    const bool runOk = searched == looped && runAgain == looped && searched.size() == std::size_t(marked)
                       && searched.back() > 0;

    std::printf("\none search, the only match the last row%s\n", lastOk ? "" : "  (WRONG ROW)");
    std::printf("  find dialog, handler              %8.2f ms\n", last.handler);
    std::printf("  find dialog, with pending layout  %8.2f ms\n", last.settled);
    std::printf("  plain loop over the texts         %8.2f ms\n", lastPlain);
    std::printf("  ratio handler / plain             %8.1f\n", last.handler / lastPlain);
    std::printf("  ratio with layout / plain         %8.1f\n", last.settled / lastPlain);
    std::printf("  the same with every group open:\n");
    std::printf("  find dialog, handler              %8.2f ms\n", open.handler);
    std::printf("  ratio handler / plain             %8.1f\n", open.handler / lastPlain);
    std::printf("\n%d successive searches, match to match%s\n", marked, runOk ? "" : "  (WRONG ROWS)");
    std::printf("  find dialog, handler              %8.2f ms (%.2f ms each)\n", run.handler, run.handler / marked);
    std::printf("  find dialog, with pending layout  %8.2f ms (%.2f ms each)\n", run.settled, run.settled / marked);
    std::printf("  plain loop over the texts         %8.2f ms\n", runPlain);
    std::printf("  ratio handler / plain             %8.1f\n", run.handler / runPlain);
    std::printf("  ratio with layout / plain         %8.1f\n", run.settled / runPlain);
    std::printf("  the same with every group open:\n");
    std::printf("  find dialog, handler              %8.2f ms (%.2f ms each)\n", runOpen.handler, runOpen.handler / marked);
    std::printf("  ratio handler / plain             %8.1f\n", runOpen.handler / runPlain);
    return lastOk && runOk ? 0 : 1;
}
