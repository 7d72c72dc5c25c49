#pragma once
// ReviewSheet: the loaded salary sheet as the files and pages made from it see
// it. It reads the sheet's header definitions and cell texts in place, without
// copying the sheet, takes the kind of each row and the department of each
// person from the sheet's owner as plain values, and answers what every output
// needs alike: the columns that go out (the shown ones, without the column of
// collapse marks), the kind of each row, a cell's text and number, the merged
// name and number of a pair, and the per-department sums of the allowance
// total. The files (SheetExport) and the pages (SheetPrint) take it together
// with the batch's identification, so that a run without windows can hand them
// a sheet of its own.

#include <QColor>
#include <QString>

#include <optional>
#include <vector>

class SheetModel;

// What identifies a batch on paper and in a file: the unit, the change
// reason (its name), the start-of-pay date, the basis, the operator and the
// time the sheet went out.
struct ReviewSheetContext
{
    QString Unit;
    QString Reason;
    QString StartDate;
    QString Basis;
    QString Operator;
    QString ExportTime;

    // "单位：… 变动原因：… 起薪时间：… 变动依据：… 经办人：… 导出时间：…"
    QString titleLine() const;
};

class ReviewSheet
{
public:
    enum class RowKind { None, Department, Before, After };
    enum class ColumnKind {
        Text,   // texts, codes shown as their names, dates
        Number, // whole numbers, decimals, formulas: two decimals
        Order,  // the person's number, a whole number
    };
    struct Column
    {
        int sheetColumn = 0;
        QString caption; // the header as the sheet shows it
        QString field;   // FieldCode of its definition
        int width = 0;   // pixels on screen
        ColumnKind kind = ColumnKind::Text;
    };
    // Persons and sums of the allowance total GZU009014 before and after, and
    // of the increase column GZU009013 in the after rows.
    struct Sums
    {
        QString department;
        int persons = 0;
        double before = 0;
        double after = 0;
        double increase = 0;
    };

    // What the sheet's owner tells of one of its rows: the kind, and for a
    // person's before and after rows the person's department.
    struct Row
    {
        RowKind kind = RowKind::None;
        QString department;
    };

    // rows: one per row of the sheet, by row number; a row beyond them, or
    // not below the header, is of no kind. headerRow: the row of the column
    // definitions; the sheet's fixed columns tell which output columns stay
    // in place.
    ReviewSheet(const SheetModel &sheet, std::vector<Row> rows, int headerRow = 0);

    const SheetModel &sheet() const { return m_sheet; }
    const std::vector<Column> &columns() const { return m_columns; }
    // How many of the first output columns are fixed on screen.
    int fixedColumnCount() const { return m_fixedCount; }
    // The output column of a FieldCode (the window's own ones have no
    // table), or -1.
    int columnOf(const QString &field) const;

    // Data rows are the rows below the header that have a kind.
    int firstDataRow() const { return m_headerRow + 1; }
    int rowCount() const;
    RowKind rowKind(int row) const;
    // Rows of the sheet that go out, top to bottom.
    std::vector<int> dataRows() const;
    int personCount() const;

    // The cell's text as it goes out: the sheet's text without the line
    // break that centres number and name in their pair; numbers with two
    // decimals.
    QString text(int row, int column) const;
    // The number of a Number or Order column; nothing for an empty cell or
    // a text that is no number.
    std::optional<double> number(int row, int column) const;
    // The department row's label as shown ("{department}     共[n]人").
    QString departmentLabel(int row) const;
    // The department of the person of a before or after row.
    QString personDepartment(int row) const;
    // The background the sheet gave the cell (invalid: plain).
    QColor shade(int row, int column) const;
    // Rows the cell's merge covers from row on (2 for the number and name of
    // a pair in its before row, 0 in its after row, 1 otherwise).
    int rowSpan(int row, int column) const;

    // Per department in order of first appearance (a department shown in
    // two runs is summed once), and for the whole unit.
    std::vector<Sums> departmentSums() const;
    Sums unitSums() const;

private:
    const SheetModel &m_sheet;
    std::vector<Row> m_rows;
    int m_headerRow = 0;
    int m_fixedCount = 0;
    int m_totalColumn = -1;    // sheet column of GZU009014
    int m_increaseColumn = -1; // sheet column of GZU009013
    std::vector<Column> m_columns;
};
