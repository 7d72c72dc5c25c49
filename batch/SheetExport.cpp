/*
 * Writes a review sheet and its context to a file: an xlsx workbook through libxlsxwriter, or CSV.
 * Both go through an OutputFile that writes to a temporary path and is committed only once writing
 * finished without an exception. The workbook's detail sheet copies the sheet's rows in order,
 * with a title, a header, department rows and vertical merges for cells spanning rows. Its summary
 * sheet holds per-department and unit sums plus a column chart. Cell formats are made once per
 * column kind and shade, and the workbook holds them until it closes. The CSV holds the detail
 * rows as UTF-8 text, with typed text kept from being read as a formula.
 */
#include "batch/SheetExport.h"

#include "batch/OutputFile.h"
#include "grid/SheetModel.h"

#include <QHash>

#include <xlsxwriter.h>

#include <cerrno>
#include <functional>
#include <memory>
#include <vector>

namespace {

// The fill of header cells, given as 0xRRGGBB like the values rgbOf makes.
constexpr lxw_color_t kHeaderFill = 0xE6E7E7;
// The longest text a spreadsheet cell takes.
constexpr int kMaxCellText = 32767;

lxw_color_t rgbOf(const QColor &c)
{
    // Packs the colour as 0xRRGGBB and drops alpha: red 255, green 0, blue 16 gives 0xFF0010.
    return lxw_color_t((c.red() << 16) | (c.green() << 8) | c.blue());
}

QByteArray utf8(const QString &text)
{
    // Text is cut in UTF-16 units before it is encoded, so the cell limit is counted as
    // QString::left counts.
    return text.left(kMaxCellText).toUtf8();
}

// The workbook with its formats. Closing it writes the file; a workbook
// left without closing is freed by the library's own close, whose file then
// goes with the OutputFile.
class Workbook
{
public:
    explicit Workbook(const QString &path)
    {
        lxw_workbook_options options{};
        // Constant-memory mode writes each row out once a later row begins, which is why the
        // detail rows must be written in ascending order.
        options.constant_memory = LXW_TRUE;
        const QByteArray name = QFile::encodeName(path);
        m_book = workbook_new_opt(name.constData(), &options);
    }
    ~Workbook()
    {
        // Only a workbook not already closed through close(), as when an exception leaves the
        // scope, is closed here.
        if (m_book)
            workbook_close(m_book);
    }
    Workbook(const Workbook &) = delete;
    Workbook &operator=(const Workbook &) = delete;

    lxw_workbook *get() const { return m_book; }
    // The pointer is nulled before closing, so the destructor never closes the workbook a second
    // time.
    lxw_error close() { return workbook_close(std::exchange(m_book, nullptr)); }

    lxw_format *format(const std::function<void(lxw_format *)> &setUp)
    {
        // The format belongs to the workbook; setUp configures it before it is handed out.
        lxw_format *f = workbook_add_format(m_book);
        setUp(f);
        return f;
    }

private:
    lxw_workbook *m_book = nullptr;
};

void cellFrame(lxw_format *f)
{
    format_set_border(f, LXW_BORDER_THIN);
    format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
}

// Formats of the data cells: by column kind and shade, made once each.
class CellFormats
{
public:
    explicit CellFormats(Workbook &book) : m_book(book) {}

    lxw_format *get(ReviewSheet::ColumnKind kind, const QColor &shade)
    {
        // The kind sits in the high 32 bits and the colour in the low 24, with bit 31 set for a
        // valid shade, so black and no shade differ. A black Number cell keys to
        // (Number<<32)|0x80000000, while an unshaded one keys to Number<<32.
        const quint64 key = (quint64(kind) << 32) | (shade.isValid() ? (quint64(rgbOf(shade)) | (1ull << 31)) : 0);
        if (lxw_format *f = m_formats.value(key))
            return f;
        lxw_format *f = m_book.format([&](lxw_format *f) {
            cellFrame(f);
            format_set_align(f, LXW_ALIGN_CENTER);
            // Number columns show two decimals and Order columns whole numbers; other kinds keep
            // the general format.
            if (kind == ReviewSheet::ColumnKind::Number)
                format_set_num_format(f, "0.00");
            else if (kind == ReviewSheet::ColumnKind::Order)
                format_set_num_format(f, "0");
            if (shade.isValid())
                format_set_bg_color(f, rgbOf(shade));
        });
        m_formats.insert(key, f);
        return f;
    }

private:
    Workbook &m_book;
    QHash<quint64, lxw_format *> m_formats;
};

// A cell of the sheet: a number where the column holds numbers, text
// otherwise, a formatted blank for an empty cell (a shaded or framed cell
// must still be written).
void writeCell(lxw_worksheet *ws, lxw_row_t row, lxw_col_t col, const ReviewSheet &sheet, int sheetRow, int column,
               lxw_format *format)
{
    // A cell that the sheet reads as a number is written as a number, so the column's numeric
    // format applies to it.
    if (const std::optional<double> n = sheet.number(sheetRow, column)) {
        worksheet_write_number(ws, row, col, *n, format);
        return;
    }
    const QString text = sheet.text(sheetRow, column);
    if (text.isEmpty())
        worksheet_write_blank(ws, row, col, format);
    else
        worksheet_write_string(ws, row, col, utf8(text).constData(), format);
}

// A text that a spreadsheet program would take for a formula is kept a
// text: the sheet shows persons' names, remarks and bases typed by people.
QString csvSafe(const QString &text)
{
    if (!text.isEmpty()) {
        const QChar first = text.front();
        // Tab and carriage return are guarded too. The leading quote leaves the typed text itself
        // unchanged after it.
        if (first == QLatin1Char('=') || first == QLatin1Char('+') || first == QLatin1Char('-')
            || first == QLatin1Char('@') || first == QLatin1Char('\t') || first == QLatin1Char('\r'))
            return QLatin1Char('\'') + text;
    }
    return text;
}

QString csvField(const QString &text)
{
    // A field without comma, quote or line break goes out as it is. Any other field is quoted with
    // its inner quotes doubled, so a"b,c becomes "a""b,c".
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

} // namespace

SheetExport::SheetExport(const ReviewSheet &sheet, const ReviewSheetContext &context)
    : m_sheet(sheet)
    , m_context(context)
{
}

QString SheetExport::proposedFileName(const ReviewSheetContext &context, const QString &suffix)
{
    QStringList parts;
    // Blank parts are left out: a context with only a unit and a start date gives Unit_StartDate
    // followed by the suffix as given.
    for (const QString &part : {context.Unit, context.Reason, context.StartDate})
        if (!part.trimmed().isEmpty())
            parts << fileNameSafe(part);
    // This fixed name is used only when all three parts are blank.
    if (parts.isEmpty())
        parts << QStringLiteral("津补贴变动");
    return parts.join(QLatin1Char('_')) + suffix;
}

void SheetExport::writeXlsx(const QString &path) const
{
    OutputFile file(path);
    // The library opens the temporary path by name, so the OutputFile's own device is released
    // first.
    file.releaseDevice();
    {
        // The inner block destroys the Workbook before commit runs.
        Workbook book(file.temporaryPath());
        // A null workbook means the library could not start the file; errno carries the cause to
        // the OutputFile.
        if (!book.get())
            file.fail(errno);
        lxw_worksheet *detail = workbook_add_worksheet(book.get(), detailSheetName().toUtf8().constData());
        // The detail sheet is added before the summary sheet, which sets the order of the tabs.
        lxw_worksheet *summary = workbook_add_worksheet(book.get(), summarySheetName().toUtf8().constData());

        lxw_format *title = book.format([](lxw_format *f) {
            format_set_bold(f);
            format_set_align(f, LXW_ALIGN_LEFT);
            format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
        });
        lxw_format *header = book.format([](lxw_format *f) {
            cellFrame(f);
            format_set_bold(f);
            format_set_align(f, LXW_ALIGN_CENTER);
            format_set_text_wrap(f);
            format_set_bg_color(f, kHeaderFill);
        });
        lxw_format *department = book.format([](lxw_format *f) {
            cellFrame(f);
            format_set_bold(f);
            format_set_align(f, LXW_ALIGN_LEFT);
        });
        lxw_format *total = book.format([](lxw_format *f) {
            cellFrame(f);
            format_set_bold(f);
            format_set_align(f, LXW_ALIGN_CENTER);
            format_set_num_format(f, "0.00");
        });
        lxw_format *totalCount = book.format([](lxw_format *f) {
            cellFrame(f);
            format_set_bold(f);
            format_set_align(f, LXW_ALIGN_CENTER);
        });
        CellFormats cells(book);

        // ---- 变动明细 ----
        const auto &columns = m_sheet.columns();
        // With no columns, last is 0 rather than wrapping around. In that case no merge is made,
        // because a one-cell range is written as a plain string instead.
        const lxw_col_t last = lxw_col_t(std::max<std::size_t>(columns.size(), 1) - 1);
        for (std::size_t c = 0; c < columns.size(); ++c)
            worksheet_set_column_pixels(detail, lxw_col_t(c), lxw_col_t(c), columns[c].width, nullptr);
        // The title and header rows stay in view, along with the sheet's fixed columns.
        worksheet_freeze_panes(detail, 2, lxw_col_t(m_sheet.fixedColumnCount()));
        worksheet_set_landscape(detail);
        worksheet_set_paper(detail, 9); // A4
        // The header row is printed again at the top of every page.
        worksheet_repeat_rows(detail, 1, 1);

        // Rows go out strictly in order: the merge of a pair's number and
        // name is recorded once its second row is written, its blank cells
        // written by hand with the anchor's format.
        worksheet_set_row(detail, 0, 24, nullptr);
        const QByteArray titleText = utf8(m_context.titleLine());
        if (last > 0)
            worksheet_merge_range(detail, 0, 0, 0, last, titleText.constData(), title);
        else
            worksheet_write_string(detail, 0, 0, titleText.constData(), title);
        for (std::size_t c = 0; c < columns.size(); ++c)
            worksheet_write_string(detail, 1, lxw_col_t(c), utf8(columns[c].caption).constData(), header);

        struct PendingMerge
        {
            lxw_row_t first;
            lxw_row_t last;
            lxw_col_t column;
            QByteArray text;
            lxw_format *format;
        };
        std::vector<PendingMerge> pending;
        // x is the workbook row and r the sheet row. Rows of kind None use no workbook row, so x
        // can fall behind r.
        lxw_row_t x = 2;
        for (int r = m_sheet.firstDataRow(); r < m_sheet.rowCount(); ++r) {
            const ReviewSheet::RowKind kind = m_sheet.rowKind(r);
            if (kind == ReviewSheet::RowKind::None)
                continue;
            if (kind == ReviewSheet::RowKind::Department) {
                const QByteArray label = utf8(m_sheet.departmentLabel(r));
                if (last > 0)
                    worksheet_merge_range(detail, x, 0, x, last, label.constData(), department);
                else
                    worksheet_write_string(detail, x, 0, label.constData(), department);
            } else {
                for (std::size_t c = 0; c < columns.size(); ++c) {
                    lxw_format *f = cells.get(columns[c].kind, m_sheet.shade(r, int(c)));
                    // Span 0 marks a cell covered by a merge that started above; it still gets a
                    // blank cell so its frame and shade show. A span of 3 at workbook row 5
                    // records a merge of rows 5 to 7 in that column.
                    const int span = m_sheet.rowSpan(r, int(c));
                    if (span == 0) {
                        worksheet_write_blank(detail, x, lxw_col_t(c), f);
                        continue;
                    }
                    writeCell(detail, x, lxw_col_t(c), m_sheet, r, int(c), f);
                    // The text is copied now because the merge call, made at the span's last row,
                    // has to give the first cell's text again.
                    if (span > 1)
                        pending.push_back({x, x + lxw_row_t(span) - 1, lxw_col_t(c), utf8(m_sheet.text(r, int(c))), f});
                }
            }
            // Merges whose last row this was: their first cell is written
            // already and stays as it is.
            for (auto it = pending.begin(); it != pending.end();) {
                if (it->last != x) {
                    ++it;
                    continue;
                }
                // This call waits until the span's last row is the current one, so no row it
                // reaches is left unwritten. Erasing the entry keeps the range from being merged
                // twice.
                worksheet_merge_range(detail, it->first, it->column, it->last, it->column, it->text.constData(),
                                      it->format);
                it = pending.erase(it);
            }
            ++x;
        }

        // ---- 汇总 ----
        const std::vector<ReviewSheet::Sums> sums = m_sheet.departmentSums();
        const ReviewSheet::Sums unit = m_sheet.unitSums();
        static const char *const captions[] = {"部门", "人数", "变动前津补贴合计", "变动后津补贴合计", "增资额合计"};
        // These are pixel widths, one for each of the five summary captions.
        const int widths[] = {160, 60, 130, 130, 110};
        for (int c = 0; c < 5; ++c)
            worksheet_set_column_pixels(summary, lxw_col_t(c), lxw_col_t(c), widths[c], nullptr);
        worksheet_set_row(summary, 0, 24, nullptr);
        worksheet_merge_range(summary, 0, 0, 0, 4, titleText.constData(), title);
        for (int c = 0; c < 5; ++c)
            worksheet_write_string(summary, 1, lxw_col_t(c), captions[c], header);
        // The summary body uses the unshaded cell formats: text for departments, whole numbers for
        // counts and two decimals for amounts.
        lxw_format *text = cells.get(ReviewSheet::ColumnKind::Text, {});
        lxw_format *count = cells.get(ReviewSheet::ColumnKind::Order, {});
        lxw_format *number = cells.get(ReviewSheet::ColumnKind::Number, {});
        lxw_row_t row = 2;
        for (const ReviewSheet::Sums &s : sums) {
            worksheet_write_string(summary, row, 0, utf8(s.department).constData(), text);
            worksheet_write_number(summary, row, 1, s.persons, count);
            worksheet_write_number(summary, row, 2, s.before, number);
            worksheet_write_number(summary, row, 3, s.after, number);
            worksheet_write_number(summary, row, 4, s.increase, number);
            ++row;
        }
        // The total row follows the last department row. Its count has no number format, while its
        // amounts show two decimals.
        worksheet_write_string(summary, row, 0, "合计", totalCount);
        worksheet_write_number(summary, row, 1, unit.persons, totalCount);
        worksheet_write_number(summary, row, 2, unit.before, total);
        worksheet_write_number(summary, row, 3, unit.after, total);
        worksheet_write_number(summary, row, 4, unit.increase, total);

        // The chart is made only when there are department rows; otherwise its ranges would be
        // empty.
        if (!sums.empty()) {
            lxw_chart *chart = workbook_add_chart(book.get(), LXW_CHART_COLUMN);
            const QByteArray sheetName = summarySheetName().toUtf8();
            // The ranges cover department rows only and leave out the total row: with three
            // departments they are rows 2 to 4, and the total is on row 5.
            const lxw_row_t firstRow = 2, lastRow = lxw_row_t(1 + sums.size());
            const struct
            {
                const char *name;
                lxw_col_t column;
            } series[] = {{"变动前", 2}, {"变动后", 3}};
            for (const auto &s : series) {
                lxw_chart_series *cs = chart_add_series(chart, nullptr, nullptr);
                chart_series_set_categories(cs, sheetName.constData(), firstRow, 0, lastRow, 0);
                chart_series_set_values(cs, sheetName.constData(), firstRow, s.column, lastRow, s.column);
                chart_series_set_name(cs, s.name);
            }
            chart_title_set_name(chart, "各部门津补贴合计（变动前后）");
            chart_axis_set_name(chart->y_axis, "金额");
            chart_legend_set_position(chart, LXW_CHART_LEGEND_BOTTOM);
            lxw_chart_options placement{};
            placement.x_scale = 1.6;
            placement.y_scale = 1.4;
            // The chart is anchored at row 1, column 6, to the right of the five summary columns,
            // and scaled up from the library's default size.
            worksheet_insert_chart_opt(summary, 1, 6, chart, &placement);
        }

        // errno is cleared so that a value left by earlier calls is not taken as the cause of a
        // failed close.
        errno = 0;
        if (const lxw_error e = book.close(); e != LXW_NO_ERROR) {
            const int cause = errno;
            // When the close failed without setting errno, no cause is passed on, but the error is
            // still thrown with the library's text.
            if (cause)
                file.fail(cause);
            throw OutputFileError(QStringLiteral("写入文件“%1”失败：%2")
                                      .arg(file.target(), QString::fromUtf8(lxw_strerror(e))));
        }
    }
    // The file is committed only when the block above ended without an exception.
    file.commit();
}

void SheetExport::writeCsv(const QString &path) const
{
    OutputFile file(path);
    writeCsvTo(file);
    file.commit();
}

void SheetExport::writeCsvTo(OutputFile &file) const
{
    QFile &out = file.device();
    const auto &columns = m_sheet.columns();
    const int departmentColumn = m_sheet.columnOf(QStringLiteral("BMNAME"));
    QString line;
    // Each line is ended with CRLF, written as UTF-8 and then cleared for the next one; a short
    // write hands errno to the OutputFile.
    auto flush = [&] {
        line += QStringLiteral("\r\n");
        const QByteArray bytes = line.toUtf8();
        errno = 0;
        if (out.write(bytes) != bytes.size())
            file.fail(errno);
        line.clear();
    };
    errno = 0;
    // A UTF-8 byte order mark opens the file so that spreadsheet programs read the text as UTF-8.
    if (out.write("\xEF\xBB\xBF", 3) != 3)
        file.fail(errno);
    for (std::size_t c = 0; c < columns.size(); ++c) {
        if (c)
            line += QLatin1Char(',');
        // Captions are guarded and quoted like text cells.
        line += csvField(csvSafe(columns[c].caption));
    }
    flush();
    for (int r = m_sheet.firstDataRow(); r < m_sheet.rowCount(); ++r) {
        const ReviewSheet::RowKind kind = m_sheet.rowKind(r);
        if (kind == ReviewSheet::RowKind::None)
            continue;
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (c)
                line += QLatin1Char(',');
            QString value;
            if (kind == ReviewSheet::RowKind::Department)
                value = int(c) == std::max(departmentColumn, 0) ? m_sheet.departmentLabel(r) : QString();
            else if (int(c) == departmentColumn)
                // A line stands alone: it names the person's department,
                // which the screen shows only in the department row.
                value = m_sheet.personDepartment(r);
            else
                value = m_sheet.text(r, int(c));
            // Only Text columns are guarded, so a negative amount in a number column keeps its
            // minus sign with no prefix.
            if (columns[c].kind == ReviewSheet::ColumnKind::Text)
                value = csvSafe(value);
            line += csvField(value);
        }
        flush();
    }
}
