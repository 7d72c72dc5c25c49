// The review sheet out of the window: a loaded and computed selection of
// 10,000 persons (20,000 data rows, every column of the main window's sheet)
// exported to .xlsx, against libxlsxwriter writing the same cell values
// directly in the same run (the same numbers and texts of the detail sheet,
// already in the library's form, one cell format, no merges and no summary
// sheet): what reading the sheet, formatting, merging and the summary add.
// Beside it the peak growth of the resident size while the export runs,
// the .csv export, and the sheet printed to PDF (A4 across several pages,
// and fitted to the paper's width): time and pages.
//
//   bench_export [persons]   (default 10000)
//
// Run with QT_QPA_PLATFORM=offscreen. Times are of this thread's CPU (the
// library's file writing included), best of 2 runs; figures and ratios, no
// verdicts.

#include "bench/batch/BatchBench.h"
#include "bench/ThreadClock.h"

#include "batch/BatchJobChangesFrm.h"
#include "batch/BatchRoad.h"
#include "db/Connection.h"
#include "host/NamedList.h"
#include "host/PlugContext.h"
#include "report/ReviewSheet.h"
#include "report/SheetExport.h"
#include "report/SheetPrint.h"
#include "report/SheetPrintPreviewFrm.h"
#include "tests/fixture/TestFixture.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <xlsxwriter.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace batchbench;

namespace {

// Resident size now and its peak since the last reset, in MiB, from the
// kernel's own accounting.
double statusMiB(const char *key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith(key))
            return line.mid(int(std::strlen(key))).trimmed().split(' ').value(0).toDouble() / 1024.0;
    return 0;
}

// Resets the peak resident size to the current one; false where the
// kernel does not offer it.
bool resetPeak()
{
    QFile f(QStringLiteral("/proc/self/clear_refs"));
    return f.open(QIODevice::WriteOnly) && f.write("5") == 1;
}

struct Cell
{
    bool number = false;
    double value = 0;
    std::string text;
};

// The detail sheet's values as the library takes them.
std::vector<std::vector<Cell>> valuesOf(const ReviewSheet &sheet)
{
    std::vector<std::vector<Cell>> rows;
    for (int r : sheet.dataRows()) {
        std::vector<Cell> row;
        if (sheet.rowKind(r) == ReviewSheet::RowKind::Department) {
            row.push_back({false, 0, sheet.departmentLabel(r).toStdString()});
        } else {
            for (int c = 0; c < int(sheet.columns().size()); ++c) {
                if (const std::optional<double> n = sheet.number(r, c))
                    row.push_back({true, *n, {}});
                else
                    row.push_back({false, 0, sheet.text(r, c).toStdString()});
            }
        }
        rows.push_back(std::move(row));
    }
    return rows;
}

void writeDirectly(const QString &path, const std::vector<std::string> &headers,
                   const std::vector<std::vector<Cell>> &rows)
{
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook *book = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    lxw_worksheet *ws = workbook_add_worksheet(book, "变动明细");
    lxw_format *f = workbook_add_format(book);
    format_set_border(f, LXW_BORDER_THIN);
    lxw_row_t x = 0;
    for (std::size_t c = 0; c < headers.size(); ++c)
        worksheet_write_string(ws, x, lxw_col_t(c), headers[c].c_str(), f);
    for (const auto &row : rows) {
        ++x;
        for (std::size_t c = 0; c < row.size(); ++c) {
            const Cell &cell = row[c];
            if (cell.number)
                worksheet_write_number(ws, x, lxw_col_t(c), cell.value, f);
            else if (cell.text.empty())
                worksheet_write_blank(ws, x, lxw_col_t(c), f);
            else
                worksheet_write_string(ws, x, lxw_col_t(c), cell.text.c_str(), f);
        }
    }
    if (workbook_close(book) != LXW_NO_ERROR)
        std::fprintf(stderr, "the direct workbook failed\n");
}

double fileMiB(const QString &path)
{
    return double(QFileInfo(path).size()) / (1024.0 * 1024.0);
}

} // namespace

int main(int argc, char **argv)
{
    Application app(argc, argv);
    const int persons = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;

    QTemporaryDir dir;
    const std::unique_ptr<db::Connection> connection = fixture::openDatabaseFile(dir.filePath(QStringLiteral("unit.db")));
    std::printf("setting up %d persons...\n", persons);
    makeUnit(*connection, persons * 8 / 7 + 100, false);
    const std::vector<Candidate> all = candidates(*connection);
    const int n = std::min<int>(persons, int(all.size()));
    auto window = openMainWindow(*connection, DbKindJet);
    TGridCompileClass_Jt &compiler = *window->GridCompiler;
    const QStringList grades = gradesOf(all, n);
    setBatch(compiler, grades, batchValues(grades));
    window->SelectedPersons = selectionOf(all, n);
    window->SelectedCount = n;
    compiler.LoadPersons(window->SelectedPersons, kStart);
    compiler.ComputeAdjustments(n);
    window->SetLoadedState(true);

    const ReviewSheet sheet = TBatchRoad::ReviewSheetOf(compiler);
    ReviewSheetContext context;
    context.Unit = hostdb::kUnitId;
    context.Reason = QStringLiteral("工资调标");
    context.StartDate = kStart;
    context.Basis = compiler.ChangeBasis;
    context.Operator = QStringLiteral("system");
    context.ExportTime = QStringLiteral("2010-10-08 09:30:00");
    const std::size_t dataRows = sheet.dataRows().size();
    std::printf("sheet: %d persons, %zu data rows (departments included), %zu columns out\n", sheet.personCount(),
                dataRows, sheet.columns().size());

    const SheetExport exporter(sheet, context);
    const QString ours = dir.filePath(QStringLiteral("sheet.xlsx"));
    const QString direct = dir.filePath(QStringLiteral("direct.xlsx"));

    // Ours, the first run also for the peak resident size.
    const double residentBefore = statusMiB("VmRSS:");
    const bool peakReset = resetPeak();
    bool first = true;
    double peakGrowth = 0;
    const double oursMs = bench::bestMs(2, [&] {
        const auto t0 = bench::ThreadClock::now();
        exporter.writeXlsx(ours);
        const double ms = bench::msSince(t0);
        if (first) {
            peakGrowth = statusMiB("VmHWM:") - residentBefore;
            first = false;
        }
        return ms;
    });

    // The library alone, on the same values.
    std::vector<std::string> headers;
    for (const ReviewSheet::Column &c : sheet.columns())
        headers.push_back(c.caption.toStdString());
    const std::vector<std::vector<Cell>> values = valuesOf(sheet);
    const double directMs = bench::bestMs(2, [&] {
        const auto t0 = bench::ThreadClock::now();
        writeDirectly(direct, headers, values);
        return bench::msSince(t0);
    });

    std::printf("\n.xlsx of %d persons\n", sheet.personCount());
    std::printf("  export (SheetExport)           %9.1f ms   %6.2f MiB file\n", oursMs, fileMiB(ours));
    std::printf("  libxlsxwriter directly         %9.1f ms   %6.2f MiB file\n", directMs, fileMiB(direct));
    std::printf("  ratio                          %9.2fx   (goal: within 1.5x)\n", oursMs / directMs);
    if (peakReset)
        std::printf("  peak resident growth           %9.1f MiB (goal: under 150 MiB)\n", peakGrowth);
    else
        std::printf("  peak resident growth           not measured (the kernel offers no reset of the peak)\n");

    const QString csv = dir.filePath(QStringLiteral("sheet.csv"));
    const double csvMs = bench::bestMs(2, [&] {
        const auto t0 = bench::ThreadClock::now();
        exporter.writeCsv(csv);
        return bench::msSince(t0);
    });
    std::printf("\n.csv                             %9.1f ms   %6.2f MiB file\n", csvMs, fileMiB(csv));

    SheetPrint print(sheet, context);
    for (bool fit : {false, true}) {
        print.setFitToWidth(fit);
        const QString pdf = dir.filePath(fit ? QStringLiteral("fit.pdf") : QStringLiteral("sheet.pdf"));
        const auto t0 = bench::ThreadClock::now();
        print.writePdf(pdf);
        const double ms = bench::msSince(t0);
        std::printf("PDF, A4 landscape%s %9.1f ms   %6.2f MiB file, %d pages (%d across)\n",
                    fit ? ", 适应纸宽" : "          ", ms, fileMiB(pdf), print.pageCount(), print.pagesAcross());
    }

    // The print preview draws every page when it opens.
    {
        const double before = statusMiB("VmRSS:");
        resetPeak();
        const auto t0 = bench::ThreadClock::now();
        TfrmSheetPrintPreview preview(sheet, context);
        preview.show();
        QCoreApplication::processEvents();
        const double ms = bench::msSince(t0);
        std::printf("print preview, A4 landscape      %9.1f ms   peak resident growth %.1f MiB, %d pages\n", ms,
                    statusMiB("VmHWM:") - before, preview.sheetPrint().pageCount());
    }
    return 0;
}
