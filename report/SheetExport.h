#pragma once
// SheetExport: the review sheet as a file for finance and the records, a
// workbook (.xlsx) or a text of comma-separated values (.csv), of one batch
// or of several batches in one file. Both write through OutputFile: the
// chosen name gets a complete file or keeps what it had. Errors are
// OutputFileError with a text for the operator.

#include "report/ReviewSheet.h"

#include <QString>

#include <vector>

class OutputFile;

class SheetExport
{
public:
    SheetExport(const ReviewSheet &sheet, const ReviewSheetContext &context);

    // The .xlsx (libxlsxwriter, constant-memory mode, so that a sheet of
    // tens of thousands of rows costs little memory): sheet "变动明细" with
    // the batch's title line, the header row, each department as a bold
    // merged row, each pair with number and name merged over its two rows,
    // the before row shaded as on screen, numbers as numbers with two
    // decimals, header and fixed columns frozen, the sheet's column widths;
    // sheet "汇总" with persons and the sums of the allowance total before
    // and after and of the increase per department and for the unit, and a
    // bar chart of the totals from zero below them. Each sheet prints as
    // the module's own print does: the preview's paper in landscape with a
    // margin for the binding, the title line and the header row on every
    // page, "第 n 页 / 共 m 页" at the foot; the detail one page wide with
    // the signatures after its last row, the summary with its chart on one
    // page.
    void writeXlsx(const QString &path) const;
    // The .csv: UTF-8 with a byte-order mark (so that spreadsheet programs
    // keep the Chinese), one line per sheet row, department rows included.
    void writeCsv(const QString &path) const;

    // The review sheets of several batches (a batch per unit) in one file:
    // the .xlsx with a sheet per part as 变动明细 is, named after the part,
    // and a 汇总 of the parts' sums; the .csv with the lines of every part
    // one after the other, each led by the part's name in a column 单位.
    struct Part
    {
        const ReviewSheet *sheet = nullptr;
        ReviewSheetContext context;
        QString name;
    };
    // Each part's sheet takes the part's name made valid (characters a
    // sheet name cannot hold become "_", apostrophes at either end go, at
    // most 31 UTF-16 units) and unique, letter case aside, against the
    // others and 汇总 by a suffix "~2", "~3", ...
    static void writeXlsxBook(const QString &path, const std::vector<Part> &parts);
    static void writeCsvBook(const QString &path, const std::vector<Part> &parts);
    // The same into a file opened beforehand, committed when complete.
    static void writeXlsxBook(OutputFile &file, const std::vector<Part> &parts);
    static void writeCsvBook(OutputFile &file, const std::vector<Part> &parts);

    // "{unit}_{reason}_{start date}" with characters a file name cannot
    // hold replaced, followed by the suffix (".xlsx").
    static QString proposedFileName(const ReviewSheetContext &context, const QString &suffix);

    // The sheet names of the workbook.
    static QString detailSheetName() { return QStringLiteral("变动明细"); }
    static QString summarySheetName() { return QStringLiteral("汇总"); }

private:
    void writeCsvTo(OutputFile &file) const;
    static void writeCsvSheet(OutputFile &file, const ReviewSheet &sheet, bool first, const QString *unit);

    const ReviewSheet &m_sheet;
    ReviewSheetContext m_context;
};
