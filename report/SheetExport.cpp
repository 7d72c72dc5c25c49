#include "report/SheetExport.h"

#include "grid/SheetModel.h"
#include "report/OutputFile.h"
#include "report/PrintedPage.h"

#include <QDir>
#include <QHash>

#include <xlsxwriter.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace {

constexpr lxw_color_t kHeaderFill = 0xE6E7E7;
// The longest text a spreadsheet cell takes.
constexpr int kMaxCellText = 32767;

// The printed page, in millimetres: a wider left margin for the binding of
// the records' folder, room at the foot for the page numbers.
constexpr double kBindingMargin = 25;
constexpr double kMargin = 10;
constexpr double kTopMargin = 15;
constexpr double kBottomMargin = 20;
constexpr double kFooterMargin = 8;

// A row as the library sizes one it is not told about (15 points).
constexpr double kDefaultRowPixels = 20;
// The summary's chart: about as wide as the table above it, its own height.
constexpr double kChartHeight = 320;
// The library's chart before scaling.
constexpr double kChartBaseWidth = 480;
constexpr double kChartBaseHeight = 288;

lxw_color_t rgbOf(const QColor &c)
{
    return lxw_color_t((c.red() << 16) | (c.green() << 8) | c.blue());
}

QByteArray utf8(const QString &text)
{
    return text.left(kMaxCellText).toUtf8();
}

// A call the library refused. The workbook's writer turns it into the
// file's error, where the file's name is known.
struct BookFailure
{
    lxw_error error;
};

void must(lxw_error e)
{
    if (e != LXW_NO_ERROR)
        throw BookFailure{e};
}

// The library answers an object it could not make with no object.
template<class T>
T *must(T *made, lxw_error cause = LXW_ERROR_MEMORY_MALLOC_FAILED)
{
    if (!made)
        throw BookFailure{cause};
    return made;
}

// The library writes a sheet name of letters and digits alone unquoted in
// the print titles and the print area, and "520000000000000!$1:$2" (a unit
// code) is no reference to a spreadsheet program, which then drops them:
// every name is quoted, an apostrophe inside doubled. The library frees the
// text it holds with free().
void quoteSheetName(lxw_worksheet *ws, const QString &name)
{
    const QByteArray quoted = "'" + name.toUtf8().replace("'", "''") + "'";
    char *text = static_cast<char *>(std::malloc(std::size_t(quoted.size()) + 1));
    if (!text)
        throw BookFailure{LXW_ERROR_MEMORY_MALLOC_FAILED};
    std::memcpy(text, quoted.constData(), std::size_t(quoted.size()) + 1);
    std::free(ws->quoted_name);
    ws->quoted_name = text;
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
        options.constant_memory = LXW_TRUE;
        const QByteArray name = QFile::encodeName(path);
        m_book = workbook_new_opt(name.constData(), &options);
    }
    ~Workbook()
    {
        if (m_book)
            workbook_close(m_book);
    }
    Workbook(const Workbook &) = delete;
    Workbook &operator=(const Workbook &) = delete;

    lxw_workbook *get() const { return m_book; }
    lxw_error close() { return workbook_close(std::exchange(m_book, nullptr)); }

    lxw_format *format(const std::function<void(lxw_format *)> &setUp)
    {
        lxw_format *f = must(workbook_add_format(m_book));
        setUp(f);
        return f;
    }

    // The name is asked first so that a refusal says why.
    lxw_worksheet *addSheet(const QString &name)
    {
        const QByteArray text = name.toUtf8();
        must(workbook_validate_sheet_name(m_book, text.constData()));
        lxw_worksheet *ws = must(workbook_add_worksheet(m_book, text.constData()));
        quoteSheetName(ws, name);
        return ws;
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
        const quint64 key = (quint64(kind) << 32) | (shade.isValid() ? (quint64(rgbOf(shade)) | (1ull << 31)) : 0);
        if (lxw_format *f = m_formats.value(key))
            return f;
        lxw_format *f = m_book.format([&](lxw_format *f) {
            cellFrame(f);
            format_set_align(f, LXW_ALIGN_CENTER);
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
    if (const std::optional<double> n = sheet.number(sheetRow, column)) {
        must(worksheet_write_number(ws, row, col, *n, format));
        return;
    }
    const QString text = sheet.text(sheetRow, column);
    if (text.isEmpty())
        must(worksheet_write_blank(ws, row, col, format));
    else
        must(worksheet_write_string(ws, row, col, utf8(text).constData(), format));
}

double inches(double mm)
{
    return mm / 25.4;
}

// The format's codes of the papers.
uint8_t paperCode(PrintedPage::Paper paper)
{
    return paper == PrintedPage::Paper::A3 ? 8 : 9;
}

// Every page as the module's own print has it: the preview's paper in
// landscape, the title line and the header row on each page, "第 n 页 /
// 共 m 页" at its foot; the sheet scaled to one page wide and `pagesHigh`
// pages high (0: as many as the rows need).
void setUpPages(lxw_worksheet *ws, uint16_t pagesHigh)
{
    worksheet_set_landscape(ws);
    worksheet_set_paper(ws, paperCode(PrintedPage::defaultPaper()));
    worksheet_set_margins(ws, inches(kBindingMargin), inches(kMargin), inches(kTopMargin), inches(kBottomMargin));
    lxw_header_footer_options footer{};
    footer.margin = inches(kFooterMargin);
    const QByteArray text = (QStringLiteral("&C") + PrintedPage::pageText(QStringLiteral("&P"), QStringLiteral("&N"))).toUtf8();
    must(worksheet_set_footer_opt(ws, text.constData(), &footer));
    worksheet_fit_to_pages(ws, 1, pagesHigh);
    must(worksheet_repeat_rows(ws, 0, 1));
}

// The height in points of a row holding the title line wrapped in a merged
// cell `width` pixels wide: an ideograph takes about two of the Latin
// letters' seven and a half pixels, and a line short of room would hide
// the end of the title on paper.
double titleRowHeight(const QString &text, double width)
{
    double pixels = 0;
    for (const QChar c : text)
        pixels += c.unicode() >= 0x2E80 ? 15 : 7.5;
    const int lines = std::max(1, int(std::ceil(pixels / std::max(width - 8, 1.0))));
    return lines == 1 ? 24 : 15.0 * lines + 9;
}

// A text that a spreadsheet program would take for a formula is kept a
// text: the sheet shows persons' names, remarks and bases typed by people.
QString csvSafe(const QString &text)
{
    if (!text.isEmpty()) {
        const QChar first = text.front();
        if (first == QLatin1Char('=') || first == QLatin1Char('+') || first == QLatin1Char('-')
            || first == QLatin1Char('@') || first == QLatin1Char('\t') || first == QLatin1Char('\r'))
            return QLatin1Char('\'') + text;
    }
    return text;
}

QString csvField(const QString &text)
{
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
    for (const QString &part : {context.Unit, context.Reason, context.StartDate})
        if (!part.trimmed().isEmpty())
            parts << fileNameSafe(part);
    if (parts.isEmpty())
        parts << QStringLiteral("津补贴变动");
    return parts.join(QLatin1Char('_')) + suffix;
}

namespace {

// The formats every sheet of a workbook shares, made once per workbook.
struct BookFormats
{
    explicit BookFormats(Workbook &book)
        : cells(book)
    {
        title = book.format([](lxw_format *f) {
            format_set_bold(f);
            format_set_align(f, LXW_ALIGN_LEFT);
            format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
            format_set_text_wrap(f);
        });
        signature = book.format([](lxw_format *f) {
            format_set_align(f, LXW_ALIGN_LEFT);
            format_set_align(f, LXW_ALIGN_VERTICAL_CENTER);
        });
        header = book.format([](lxw_format *f) {
            cellFrame(f);
            format_set_bold(f);
            format_set_align(f, LXW_ALIGN_CENTER);
            format_set_text_wrap(f);
            format_set_bg_color(f, kHeaderFill);
        });
        department = book.format([](lxw_format *f) {
            cellFrame(f);
            format_set_bold(f);
            format_set_align(f, LXW_ALIGN_LEFT);
        });
        total = book.format([](lxw_format *f) {
            cellFrame(f);
            format_set_bold(f);
            format_set_align(f, LXW_ALIGN_CENTER);
            format_set_num_format(f, "0.00");
        });
        totalCount = book.format([](lxw_format *f) {
            cellFrame(f);
            format_set_bold(f);
            format_set_align(f, LXW_ALIGN_CENTER);
        });
    }
    lxw_format *title = nullptr;
    lxw_format *signature = nullptr;
    lxw_format *header = nullptr;
    lxw_format *department = nullptr;
    lxw_format *total = nullptr;
    lxw_format *totalCount = nullptr;
    CellFormats cells;
};

// The sheet row by row as on screen, under the batch's title line, and
// after a blank row the line for the signatures, as on the module's own
// print.
void writeDetail(lxw_worksheet *detail, const ReviewSheet &sheet, const QString &title, BookFormats &formats)
{
    const auto &columns = sheet.columns();
    const lxw_col_t last = lxw_col_t(std::max<std::size_t>(columns.size(), 1) - 1);
    double width = 0;
    for (std::size_t c = 0; c < columns.size(); ++c) {
        must(worksheet_set_column_pixels(detail, lxw_col_t(c), lxw_col_t(c), columns[c].width, nullptr));
        width += columns[c].width;
    }
    worksheet_freeze_panes(detail, 2, lxw_col_t(sheet.fixedColumnCount()));
    setUpPages(detail, 0);

    // Rows go out strictly in order: the merge of a pair's number and
    // name is recorded once its second row is written, its blank cells
    // written by hand with the anchor's format.
    const QByteArray titleText = utf8(title);
    must(worksheet_set_row(detail, 0, titleRowHeight(title, width), nullptr));
    if (last > 0)
        must(worksheet_merge_range(detail, 0, 0, 0, last, titleText.constData(), formats.title));
    else
        must(worksheet_write_string(detail, 0, 0, titleText.constData(), formats.title));
    for (std::size_t c = 0; c < columns.size(); ++c)
        must(worksheet_write_string(detail, 1, lxw_col_t(c), utf8(columns[c].caption).constData(), formats.header));

    struct PendingMerge
    {
        lxw_row_t first;
        lxw_row_t last;
        lxw_col_t column;
        QByteArray text;
        lxw_format *format;
    };
    std::vector<PendingMerge> pending;
    lxw_row_t x = 2;
    for (int r = sheet.firstDataRow(); r < sheet.rowCount(); ++r) {
        const ReviewSheet::RowKind kind = sheet.rowKind(r);
        if (kind == ReviewSheet::RowKind::None)
            continue;
        if (kind == ReviewSheet::RowKind::Department) {
            const QByteArray label = utf8(sheet.departmentLabel(r));
            if (last > 0)
                must(worksheet_merge_range(detail, x, 0, x, last, label.constData(), formats.department));
            else
                must(worksheet_write_string(detail, x, 0, label.constData(), formats.department));
        } else {
            for (std::size_t c = 0; c < columns.size(); ++c) {
                lxw_format *f = formats.cells.get(columns[c].kind, sheet.shade(r, int(c)));
                const int span = sheet.rowSpan(r, int(c));
                if (span == 0) {
                    must(worksheet_write_blank(detail, x, lxw_col_t(c), f));
                    continue;
                }
                writeCell(detail, x, lxw_col_t(c), sheet, r, int(c), f);
                if (span > 1)
                    pending.push_back({x, x + lxw_row_t(span) - 1, lxw_col_t(c), utf8(sheet.text(r, int(c))), f});
            }
        }
        // Merges whose last row this was: their first cell is written
        // already and stays as it is.
        for (auto it = pending.begin(); it != pending.end();) {
            if (it->last != x) {
                ++it;
                continue;
            }
            must(worksheet_merge_range(detail, it->first, it->column, it->last, it->column, it->text.constData(),
                                       it->format));
            it = pending.erase(it);
        }
        ++x;
    }

    const QByteArray signature = PrintedPage::signatureLine().toUtf8();
    ++x;
    must(worksheet_set_row(detail, x, 24, nullptr));
    if (last > 0)
        must(worksheet_merge_range(detail, x, 0, x, last, signature.constData(), formats.signature));
    else
        must(worksheet_write_string(detail, x, 0, signature.constData(), formats.signature));
}

// Persons and sums per row (departments of a unit, or units of a batch) and
// for all of them, with a bar chart of the totals. `sheetName` is the name
// of the worksheet, which the chart's series refer to.
void writeSummary(lxw_workbook *workbook, lxw_worksheet *summary, const QByteArray &sheetName,
                  const std::vector<ReviewSheet::Sums> &sums, const ReviewSheet::Sums &unit,
                  const QString &title, const char *firstCaption, const char *chartTitle, BookFormats &f)
{
    const char *const captions[] = {firstCaption, "人数", "变动前津补贴合计", "变动后津补贴合计", "增资额合计"};
    const int widths[] = {160, 60, 130, 130, 110};
    double width = 0;
    for (int c = 0; c < 5; ++c) {
        must(worksheet_set_column_pixels(summary, lxw_col_t(c), lxw_col_t(c), widths[c], nullptr));
        width += widths[c];
    }
    const QByteArray titleText = utf8(title);
    must(worksheet_set_row(summary, 0, titleRowHeight(title, width), nullptr));
    must(worksheet_merge_range(summary, 0, 0, 0, 4, titleText.constData(), f.title));
    for (int c = 0; c < 5; ++c)
        must(worksheet_write_string(summary, 1, lxw_col_t(c), captions[c], f.header));
    lxw_format *text = f.cells.get(ReviewSheet::ColumnKind::Text, {});
    lxw_format *count = f.cells.get(ReviewSheet::ColumnKind::Order, {});
    lxw_format *number = f.cells.get(ReviewSheet::ColumnKind::Number, {});
    lxw_row_t row = 2;
    for (const ReviewSheet::Sums &s : sums) {
        must(worksheet_write_string(summary, row, 0, utf8(s.department).constData(), text));
        must(worksheet_write_number(summary, row, 1, s.persons, count));
        must(worksheet_write_number(summary, row, 2, s.before, number));
        must(worksheet_write_number(summary, row, 3, s.after, number));
        must(worksheet_write_number(summary, row, 4, s.increase, number));
        ++row;
    }
    must(worksheet_write_string(summary, row, 0, "合计", f.totalCount));
    must(worksheet_write_number(summary, row, 1, unit.persons, f.totalCount));
    must(worksheet_write_number(summary, row, 2, unit.before, f.total));
    must(worksheet_write_number(summary, row, 3, unit.after, f.total));
    must(worksheet_write_number(summary, row, 4, unit.increase, f.total));

    // The table and the chart below it on one page.
    setUpPages(summary, 1);
    lxw_row_t printed = row;
    if (!sums.empty()) {
        lxw_chart *chart = must(workbook_add_chart(workbook, LXW_CHART_COLUMN));
        const lxw_row_t firstRow = 2, lastRow = lxw_row_t(1 + sums.size());
        const struct
        {
            const char *name;
            lxw_col_t column;
        } series[] = {{"变动前", 2}, {"变动后", 3}};
        for (const auto &s : series) {
            lxw_chart_series *cs = must(chart_add_series(chart, nullptr, nullptr));
            chart_series_set_categories(cs, sheetName.constData(), firstRow, 0, lastRow, 0);
            chart_series_set_values(cs, sheetName.constData(), firstRow, s.column, lastRow, s.column);
            chart_series_set_name(cs, s.name);
        }
        chart_title_set_name(chart, chartTitle);
        chart_axis_set_name(chart->y_axis, "金额");
        // From zero: a program left to choose starts the axis near the
        // smallest total, and a raise of a tenth then stands several
        // times as tall as the total before it.
        chart_axis_set_min(chart->y_axis, 0);
        chart_axis_set_num_format(chart->y_axis, "#,##0");
        chart_legend_set_position(chart, LXW_CHART_LEGEND_BOTTOM);
        // Below the table, a little narrower, inside the printed area: the
        // area ends a row past the chart's last, so that rounding in a
        // spreadsheet program cuts off no frame.
        const lxw_row_t top = row + 2;
        lxw_chart_options placement{};
        placement.x_scale = (width - 4) / kChartBaseWidth;
        placement.y_scale = kChartHeight / kChartBaseHeight;
        must(worksheet_insert_chart_opt(summary, top, 0, chart, &placement));
        printed = top + lxw_row_t(std::ceil(kChartHeight / kDefaultRowPixels)) + 1;
    }
    must(worksheet_print_area(summary, 0, 0, printed, 4));
}

// Closes the workbook into the output file's temporary file.
void closeBook(Workbook &book, OutputFile &file)
{
    errno = 0;
    if (const lxw_error e = book.close(); e != LXW_NO_ERROR) {
        const int cause = errno;
        if (cause)
            file.fail(cause);
        throw OutputFileError(
            QStringLiteral("写入文件“%1”失败：%2").arg(file.target(), QString::fromUtf8(lxw_strerror(e))));
    }
}

// Makes a workbook in the output file's temporary file, fills it and closes
// it; whatever the library refuses ends as an error naming the file. The
// file stays uncommitted.
void writeBook(OutputFile &file, const std::function<void(Workbook &, BookFormats &)> &fill)
{
    file.releaseDevice();
    errno = 0;
    Workbook book(file.temporaryPath());
    if (!book.get())
        file.fail(errno);
    try {
        BookFormats formats(book);
        fill(book, formats);
    } catch (const BookFailure &f) {
        throw OutputFileError(QStringLiteral("写入文件“%1”失败：%2")
                                  .arg(QDir::toNativeSeparators(file.target()), QString::fromUtf8(lxw_strerror(f.error))));
    }
    closeBook(book, file);
}

// Excel counts a sheet name in UTF-16 units (a character beyond the basic
// plane counts twice); the library counts characters, so the stricter count
// satisfies both.
constexpr qsizetype kMaxSheetName = 31;

// The first `units` UTF-16 units of the text, a surrogate pair never parted.
QString cutTo(const QString &text, qsizetype units)
{
    if (text.size() <= units)
        return text;
    QString out = text.left(units);
    if (out.back().isHighSurrogate())
        out.chop(1);
    return out;
}

// Blanks and apostrophes off both ends: a sheet name may not begin or end
// with an apostrophe, and blanks there only hide one.
QString trimmedName(QString name)
{
    for (QString before; before != name;) {
        before = name;
        name = name.trimmed();
        while (name.startsWith(QLatin1Char('\'')))
            name.remove(0, 1);
        while (name.endsWith(QLatin1Char('\'')))
            name.chop(1);
    }
    return name;
}

// A worksheet name the format takes: none of []:*?/\ nor control
// characters, no apostrophe at either end, at most 31 UTF-16 units.
QString worksheetName(const QString &name, int index)
{
    QString out;
    for (const QChar c : name)
        out += QStringLiteral("[]:*?/\\").contains(c) || c.unicode() < 0x20 ? QLatin1Char('_') : c;
    out = trimmedName(cutTo(trimmedName(out), kMaxSheetName));
    return out.isEmpty() ? QStringLiteral("单位%1").arg(index + 1) : out;
}

// The sheet names of the parts: each valid, none equal to another or to a
// name taken already, letter case aside as Excel compares them. A name met
// before gets "~2", "~3", ... within the 31 units.
QStringList worksheetNames(const std::vector<SheetExport::Part> &parts, QStringList taken)
{
    QStringList names;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const QString base = worksheetName(parts[i].name, int(i));
        QString name = base;
        for (int k = 2; taken.contains(name, Qt::CaseInsensitive); ++k) {
            const QString suffix = QStringLiteral("~%1").arg(k);
            name = trimmedName(cutTo(base, kMaxSheetName - suffix.size())) + suffix;
        }
        taken << name;
        names << name;
    }
    return names;
}

} // namespace

void SheetExport::writeXlsx(const QString &path) const
{
    OutputFile file(path);
    writeBook(file, [this](Workbook &book, BookFormats &formats) {
        lxw_worksheet *detail = book.addSheet(detailSheetName());
        lxw_worksheet *summary = book.addSheet(summarySheetName());
        const QString title = m_context.titleLine();
        writeDetail(detail, m_sheet, title, formats);
        writeSummary(book.get(), summary, summarySheetName().toUtf8(), m_sheet.departmentSums(), m_sheet.unitSums(),
                     title, "部门", "各部门津补贴合计（变动前后）", formats);
    });
    file.commit();
}

void SheetExport::writeXlsxBook(const QString &path, const std::vector<Part> &parts)
{
    OutputFile file(path);
    writeXlsxBook(file, parts);
}

void SheetExport::writeXlsxBook(OutputFile &file, const std::vector<Part> &parts)
{
    writeBook(file, [&parts](Workbook &book, BookFormats &formats) {
        // English Excel keeps "History" for itself.
        const QStringList names = worksheetNames(parts, {summarySheetName(), QStringLiteral("History")});
        std::vector<ReviewSheet::Sums> sums;
        ReviewSheet::Sums all;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            lxw_worksheet *detail = book.addSheet(names.at(qsizetype(i)));
            writeDetail(detail, *parts[i].sheet, parts[i].context.titleLine(), formats);
            ReviewSheet::Sums s = parts[i].sheet->unitSums();
            s.department = parts[i].name;
            all.persons += s.persons;
            all.before += s.before;
            all.after += s.after;
            all.increase += s.increase;
            sums.push_back(s);
        }
        lxw_worksheet *summary = book.addSheet(summarySheetName());
        const QString title = parts.empty() ? QString() : parts.front().context.titleLine();
        writeSummary(book.get(), summary, summarySheetName().toUtf8(), sums, all, title, "单位",
                     "各单位津补贴合计（变动前后）", formats);
    });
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
    writeCsvSheet(file, m_sheet, true, nullptr);
}

void SheetExport::writeCsvBook(const QString &path, const std::vector<Part> &parts)
{
    OutputFile file(path);
    writeCsvBook(file, parts);
}

void SheetExport::writeCsvBook(OutputFile &file, const std::vector<Part> &parts)
{
    for (std::size_t i = 0; i < parts.size(); ++i)
        writeCsvSheet(file, *parts[i].sheet, i == 0, &parts[i].name);
    if (parts.empty()) {
        errno = 0;
        if (file.device().write("\xEF\xBB\xBF", 3) != 3)
            file.fail(errno);
    }
    file.commit();
}

void SheetExport::writeCsvSheet(OutputFile &file, const ReviewSheet &sheet, bool first, const QString *unit)
{
    QFile &out = file.device();
    const auto &columns = sheet.columns();
    const int departmentColumn = sheet.columnOf(QStringLiteral("BMNAME"));
    // A file of several units names each line's unit in a first column.
    const QString unitField = unit ? csvField(csvSafe(*unit)) + QLatin1Char(',') : QString();
    QString line;
    auto flush = [&] {
        line += QStringLiteral("\r\n");
        const QByteArray bytes = line.toUtf8();
        errno = 0;
        if (out.write(bytes) != bytes.size())
            file.fail(errno);
        line.clear();
    };
    if (first) {
        errno = 0;
        if (out.write("\xEF\xBB\xBF", 3) != 3)
            file.fail(errno);
        if (unit)
            line += QStringLiteral("单位,");
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (c)
                line += QLatin1Char(',');
            line += csvField(csvSafe(columns[c].caption));
        }
        flush();
    }
    for (int r = sheet.firstDataRow(); r < sheet.rowCount(); ++r) {
        const ReviewSheet::RowKind kind = sheet.rowKind(r);
        if (kind == ReviewSheet::RowKind::None)
            continue;
        line += unitField;
        for (std::size_t c = 0; c < columns.size(); ++c) {
            if (c)
                line += QLatin1Char(',');
            QString value;
            if (kind == ReviewSheet::RowKind::Department)
                value = int(c) == std::max(departmentColumn, 0) ? sheet.departmentLabel(r) : QString();
            else if (int(c) == departmentColumn)
                // A line stands alone: it names the person's department,
                // which the screen shows only in the department row.
                value = sheet.personDepartment(r);
            else
                value = sheet.text(r, int(c));
            if (columns[c].kind == ReviewSheet::ColumnKind::Text)
                value = csvSafe(value);
            line += csvField(value);
        }
        flush();
    }
}
