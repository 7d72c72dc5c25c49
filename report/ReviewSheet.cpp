/*
 * Turns the grid model of the review sheet into what a printout or export needs. The constructor
 * picks the printable columns from the header row's field objects, and the row kinds passed with
 * it decide which rows hold people. Text, numbers, shading and merge spans are read from the grid
 * cell behind each printable column. The total and increase columns found at construction feed the
 * per-department and per-unit sums.
 */
#include "report/ReviewSheet.h"

#include "grid/SheetModel.h"
#include "host/FieldDefinitions.h"

#include <QHash>

namespace {

// A column the sheet shows with the grid's default width.
constexpr int kDefaultWidth = 64;

} // namespace

QString ReviewSheetContext::titleLine() const
{
    return QStringLiteral("单位：%1　变动原因：%2　起薪时间：%3　变动依据：%4　经办人：%5　导出时间：%6")
        .arg(Unit, Reason, StartDate, Basis, Operator, ExportTime);
}

ReviewSheet::ReviewSheet(const SheetModel &sheet, std::vector<Row> rows, int headerRow)
    : m_sheet(sheet)
    , m_rows(std::move(rows))
    , m_headerRow(headerRow)
{
    // The total and increase columns are found before hidden columns are skipped, so the sums use
    // them even when they are not printed.
    for (int c = 0; c < sheet.columnCount(); ++c) {
        const auto *d = sheet.objectAs<TFieldObj>(headerRow, c);
        if (!d)
            continue;
        if (d->TableCode == QLatin1String("GZU009") && d->FieldCode == QLatin1String("GZU009014"))
            m_totalColumn = c;
        if (d->TableCode == QLatin1String("GZU009") && d->FieldCode == QLatin1String("GZU009013"))
            m_increaseColumn = c;
        // Hidden columns stay on screen only; the column of collapse marks
        // holds nothing that belongs on paper.
        if (sheet.columnWidth(c) == 0 || (d->TableCode.isEmpty() && d->FieldCode == QLatin1String("FLAG")))
            continue;
        Column col;
        col.sheetColumn = c;
        col.caption = sheet.text(headerRow, c);
        col.field = d->FieldCode;
        // A negative width stands for the grid's default and prints as 64; a width of 0 has
        // already been skipped as hidden.
        col.width = sheet.columnWidth(c) < 0 ? kDefaultWidth : sheet.columnWidth(c);
        switch (d->DataKind) {
        case dkInteger:
        case dkDecimal:
        case dkFormula:
        case dkNumeric: col.kind = ColumnKind::Number; break;
        default:
            col.kind = d->TableCode.isEmpty() && d->FieldCode == QLatin1String("ORDER") ? ColumnKind::Order
                                                                                          : ColumnKind::Text;
        }
        // Counts only the printed columns that lie among the grid's fixed ones.
        if (c < sheet.fixedColumns())
            ++m_fixedCount;
        m_columns.push_back(col);
    }
}

// Returns an index into the printed columns, not a grid column; -1 when no printed column has that
// field.
int ReviewSheet::columnOf(const QString &field) const
{
    for (int i = 0; i < int(m_columns.size()); ++i)
        if (m_columns[std::size_t(i)].field.compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int ReviewSheet::rowCount() const
{
    return m_sheet.rowCount();
}

ReviewSheet::RowKind ReviewSheet::rowKind(int row) const
{
    // Rows up to and including the header, and grid rows beyond the given row kinds, count as
    // None.
    if (row <= m_headerRow || row >= int(m_rows.size()))
        return RowKind::None;
    return m_rows[std::size_t(row)].kind;
}

std::vector<int> ReviewSheet::dataRows() const
{
    std::vector<int> rows;
    for (int r = firstDataRow(); r < rowCount(); ++r)
        if (rowKind(r) != RowKind::None)
            rows.push_back(r);
    return rows;
}

int ReviewSheet::personCount() const
{
    int n = 0;
    // Only After rows are counted; Before rows add nobody.
    for (int r = firstDataRow(); r < rowCount(); ++r)
        if (rowKind(r) == RowKind::After)
            ++n;
    return n;
}

QString ReviewSheet::text(int row, int column) const
{
    const Column &col = m_columns[std::size_t(column)];
    const QString raw = m_sheet.text(row, col.sheetColumn).trimmed();
    // A number that parses gets two decimals, so "1234.5" becomes "1234.50"; text that does not
    // parse is returned trimmed as it stands.
    if (col.kind == ColumnKind::Number && !raw.isEmpty()) {
        if (const std::optional<double> n = number(row, column))
            return QString::number(*n, 'f', 2);
    }
    return raw;
}

std::optional<double> ReviewSheet::number(int row, int column) const
{
    const Column &col = m_columns[std::size_t(column)];
    // Order columns are parsed as well; only text columns never give a number.
    if (col.kind == ColumnKind::Text)
        return std::nullopt;
    const QString raw = m_sheet.text(row, col.sheetColumn).trimmed();
    if (raw.isEmpty())
        return std::nullopt;
    bool ok = false;
    const double n = raw.toDouble(&ok);
    return ok ? std::optional<double>(n) : std::nullopt;
}

QString ReviewSheet::departmentLabel(int row) const
{
    // The label stands in the department-name column, merged over the
    // fixed columns.
    return m_sheet.text(row, 1).trimmed();
}

QString ReviewSheet::personDepartment(int row) const
{
    const RowKind kind = rowKind(row);
    return kind == RowKind::Before || kind == RowKind::After ? m_rows[std::size_t(row)].department : QString();
}

QColor ReviewSheet::shade(int row, int column) const
{
    return m_sheet.look(row, m_columns[std::size_t(column)].sheetColumn).background;
}

int ReviewSheet::rowSpan(int row, int column) const
{
    const int c = m_columns[std::size_t(column)].sheetColumn;
    const QRect merged = m_sheet.mergedCell(row, c);
    // A cell inside a merge that starts on an earlier row gets span 0, so it prints nothing of its
    // own; the row that starts the merge gets the merge's height.
    if (merged.y() != row)
        return 0;
    return merged.height();
}

std::vector<ReviewSheet::Sums> ReviewSheet::departmentSums() const
{
    std::vector<Sums> out;
    QHash<QString, std::size_t> index;
    // A missing column (-1) or a cell that does not parse counts as 0, so an After row with an
    // unreadable total still counts as a person.
    auto cellNumber = [this](int row, int column) {
        if (column < 0)
            return 0.0;
        bool ok = false;
        const double n = m_sheet.text(row, column).trimmed().toDouble(&ok);
        return ok ? n : 0.0;
    };
    for (int r = firstDataRow(); r < rowCount(); ++r) {
        const RowKind kind = rowKind(r);
        if (kind != RowKind::Before && kind != RowKind::After)
            continue;
        const QString department = personDepartment(r);
        auto it = index.find(department);
        // Departments keep the order of their first row; the hash maps each name to its position
        // in out.
        if (it == index.end()) {
            it = index.insert(department, out.size());
            out.push_back(Sums{department});
        }
        Sums &s = out[*it];
        // A Before row with total 100, plus an After row with total 120 and increase 20, give
        // persons 1, before 100, after 120 and increase 20.
        if (kind == RowKind::Before) {
            s.before += cellNumber(r, m_totalColumn);
        } else {
            ++s.persons;
            s.after += cellNumber(r, m_totalColumn);
            s.increase += cellNumber(r, m_increaseColumn);
        }
    }
    return out;
}

ReviewSheet::Sums ReviewSheet::unitSums() const
{
    Sums unit;
    for (const Sums &s : departmentSums()) {
        unit.persons += s.persons;
        unit.before += s.before;
        unit.after += s.after;
        unit.increase += s.increase;
    }
    return unit;
}
