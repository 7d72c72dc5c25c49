#include "report/SheetPrint.h"

#include "grid/SheetModel.h"
#include "report/OutputFile.h"
#include "ui/KitCommon.h"
#include "ui/Messages.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPageSize>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTextLayout>

#include <algorithm>
#include <cerrno>

namespace {

// Sizes in sheet pixels (1/96 inch), as the sheet's widths and heights.
constexpr double kFooter = 26;    // page number at the foot
constexpr double kTitle = 70;     // heading and title line of the first pages
constexpr double kHeader = 26;    // header row
constexpr double kSignature = 56; // gap and signature line after the last row
constexpr int kDefaultRow = 21;
constexpr int kPdfResolution = 600;

const QColor kHeaderFill(230, 231, 231);
const QColor kLine(64, 64, 64);

// Paper gets a CJK font that keeps the ideographs apart from the radicals
// of the same shape: a PDF's text layer names each glyph by the first
// character the font maps to it, and with a font that shares glyphs
// "页" would come back as the radical "⻚" when the file is searched or
// copied from. The screen's fonts follow where it is missing.
QFont printFont(int pixelSize, bool bold = false)
{
    QFont f = kit::songTiFont(pixelSize, bold);
    f.setFamilies({QStringLiteral("WenQuanYi Micro Hei"), f.family()});
    return f;
}

constexpr int kCellPixels = 11;
// The smallest type a cell's text shrinks to: 6 points on paper that is not
// scaled down to its width.
constexpr int kFloorPixels = 8;

QFont cellFont(bool bold)
{
    return printFont(kCellPixels, bold);
}

} // namespace

// A cell's text as it goes on paper, where no hint shows what a cell cuts
// off: on one line in the cell's font, or in a smaller one down to the
// floor; else on two lines at the floor when the row is high enough; else
// its start and "…", as the screen shows it. Never cut at either end. A
// text that does not fit is worked out once per print for its cell's size:
// the same wage types and bases recur on every page.
class SheetPrint::CellText
{
public:
    CellText()
    {
        for (int px = kCellPixels; px >= kFloorPixels; --px) {
            const QFont font = printFont(px, false);
            m_sizes.push_back({font, QFontMetricsF(font)});
        }
    }

    void draw(QPainter &p, const QRectF &room, const QString &cellText)
    {
        if (cellText.isEmpty())
            return;
        // A text of several lines (a memo) is set as one run and fitted as
        // any other.
        QString text = cellText;
        if (text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'))) {
            static const QRegularExpression breaks(QStringLiteral("[\\r\\n]+"));
            text = text.replace(breaks, QStringLiteral(" ")).trimmed();
        }
        // A hair of room kept: the device's own font may set a text a
        // fraction wider than the screen's measures it.
        const double width = room.width() - 0.5;
        const Size &cell = m_sizes.front();
        if (const double advance = cell.metrics.horizontalAdvance(text); advance <= width) {
            drawLine(p, room, cell, text, advance, 0, 1);
            return;
        }
        const QString key = QString::number(room.width()) + QLatin1Char('x') + QString::number(room.height())
                            + QLatin1Char('|') + text;
        auto it = m_fitted.constFind(key);
        if (it == m_fitted.cend())
            it = m_fitted.insert(key, fit(text, width, room.height()));
        const Size &size = m_sizes[std::size_t(it->size)];
        for (int i = 0; i < it->lines.size(); ++i)
            drawLine(p, room, size, it->lines[i], size.metrics.horizontalAdvance(it->lines[i]), i, it->lines.size());
    }

private:
    struct Size
    {
        QFont font;
        QFontMetricsF metrics;
    };
    struct Fitted
    {
        int size = 0; // into m_sizes
        QStringList lines;
    };

    Fitted fit(const QString &text, double width, double height) const
    {
        for (std::size_t i = 1; i < m_sizes.size(); ++i)
            if (m_sizes[i].metrics.horizontalAdvance(text) <= width)
                return {int(i), {text}};
        const int floorIndex = int(m_sizes.size()) - 1;
        const Size &floor = m_sizes.back();
        if (2 * floor.metrics.height() > height)
            return {floorIndex, {floor.metrics.elidedText(text, Qt::ElideRight, width)}};
        // Two lines broken where the text allows (between ideographs, at
        // blanks), about half of it on each when the rest fits; else the
        // first line full and the second ending in "…".
        const double half = floor.metrics.horizontalAdvance(text) / 2 + 0.01;
        QString first, rest;
        for (const double lineWidth : {std::min(half, width), width}) {
            QTextLayout layout(text, floor.font);
            QTextOption option;
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout.setTextOption(option);
            layout.beginLayout();
            QTextLine line = layout.createLine();
            line.setLineWidth(lineWidth);
            const int firstEnd = line.textStart() + line.textLength();
            layout.endLayout();
            first = text.left(firstEnd).trimmed();
            rest = text.mid(firstEnd).trimmed();
            if (floor.metrics.horizontalAdvance(rest) <= width)
                break;
        }
        return {floorIndex, {first, floor.metrics.elidedText(rest, Qt::ElideRight, width)}};
    }

    // Line `index` of `count`, centred in the room both ways.
    static void drawLine(QPainter &p, const QRectF &room, const Size &size, const QString &line, double advance,
                         int index, int count)
    {
        const double lineHeight = size.metrics.height();
        const double top = room.center().y() - lineHeight * count / 2 + lineHeight * index;
        p.setFont(size.font);
        p.drawText(QPointF(room.center().x() - advance / 2, top + size.metrics.ascent()), line);
    }

    std::vector<Size> m_sizes;
    QHash<QString, Fitted> m_fitted;
};

SheetPrint::SheetPrint(const ReviewSheet &sheet, const ReviewSheetContext &context)
    : m_sheet(sheet)
    , m_context(context)
{
}

QPageLayout SheetPrint::pageLayout() const
{
    return QPageLayout(QPageSize(m_paper == Paper::A3 ? QPageSize::A3 : QPageSize::A4), QPageLayout::Landscape,
                       QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
}

int SheetPrint::Layout::pages() const
{
    return int(blocks.size() * bands.size()) + (signatureOwnPage ? 1 : 0);
}

int SheetPrint::pageCount() const
{
    return layOut(pageLayout(), kPdfResolution).pages();
}

int SheetPrint::pagesAcross() const
{
    return int(layOut(pageLayout(), kPdfResolution).bands.size());
}

int SheetPrint::rowHeight(int row) const
{
    const int h = m_sheet.sheet().rowHeight(row);
    return h > 0 ? h : kDefaultRow;
}

SheetPrint::Layout SheetPrint::layOut(const QPageLayout &page, int dpi) const
{
    Layout l;
    const QRect paint = page.paintRectPixels(dpi);
    l.width = paint.width() * 96.0 / dpi;
    l.height = paint.height() * 96.0 / dpi;

    const auto &columns = m_sheet.columns();
    const int fixed = m_sheet.fixedColumnCount();
    double fixedWidth = 0, allWidth = 0;
    for (int c = 0; c < int(columns.size()); ++c) {
        allWidth += columns[std::size_t(c)].width;
        if (c < fixed)
            fixedWidth += columns[std::size_t(c)].width;
    }
    if (m_fitToWidth && allWidth > l.width)
        l.scale = l.width / allWidth;

    // Pages across: the fixed columns, then as many of the others as fit.
    const double across = l.width / l.scale;
    std::vector<int> band;
    double used = fixedWidth;
    auto startBand = [&] {
        band.clear();
        for (int c = 0; c < fixed; ++c)
            band.push_back(c);
        used = fixedWidth;
    };
    startBand();
    for (int c = fixed; c < int(columns.size()); ++c) {
        const double w = columns[std::size_t(c)].width;
        if (used + w > across + 0.5 && int(band.size()) > fixed) {
            l.bands.push_back(band);
            startBand();
        }
        band.push_back(c);
        used += w;
    }
    l.bands.push_back(band);

    // Runs of rows: a pair stays together, a department row stays with the
    // pair below it.
    l.rows = m_sheet.dataRows();
    const int n = int(l.rows.size());
    auto unitEnd = [&](int i) {
        using K = ReviewSheet::RowKind;
        int end = i + 1;
        if (m_sheet.rowKind(l.rows[std::size_t(i)]) == K::Department && end < n
            && m_sheet.rowKind(l.rows[std::size_t(end)]) == K::Before)
            ++end;
        if (end - 1 < n && m_sheet.rowKind(l.rows[std::size_t(end - 1)]) == K::Before && end < n
            && m_sheet.rowKind(l.rows[std::size_t(end)]) == K::After)
            ++end;
        return end;
    };
    auto capacity = [&](bool first) {
        return (l.height - kFooter - (first ? kTitle : 0)) / l.scale - kHeader;
    };
    int i = 0;
    double room = capacity(true);
    int blockStart = 0;
    double height = 0;
    while (i < n) {
        const int end = unitEnd(i);
        double h = 0;
        for (int k = i; k < end; ++k)
            h += rowHeight(l.rows[std::size_t(k)]);
        if (height + h > room && i > blockStart) {
            l.blocks.emplace_back(blockStart, i);
            blockStart = i;
            height = 0;
            room = capacity(false);
        }
        height += h;
        i = end;
    }
    l.blocks.emplace_back(blockStart, n);
    // The signatures follow the last row, on a page of their own when the
    // last page has no room left.
    l.signatureOwnPage = height + kSignature / l.scale > room;
    return l;
}

void SheetPrint::print(QPagedPaintDevice &device) const
{
    const int dpi = device.logicalDpiX();
    const Layout layout = layOut(device.pageLayout(), dpi);
    QPainter p;
    if (!p.begin(&device))
        throw OutputFileError(msg::text(msg::Id::PrintCannotStart));
    const int pages = layout.pages();
    CellText cellText;
    for (int page = 0; page < pages; ++page) {
        if (page > 0 && !device.newPage())
            throw OutputFileError(msg::text(msg::Id::PrintCannotAddPage));
        p.save();
        p.scale(dpi / 96.0, dpi / 96.0);
        paintPage(p, layout, page, cellText);
        p.restore();
        if (m_progress)
            m_progress(page + 1, pages);
    }
    p.end();
}

void SheetPrint::writePdf(const QString &path) const
{
    OutputFile file(path);
    {
        QPdfWriter writer(&file.device());
        writer.setResolution(kPdfResolution);
        writer.setPageLayout(pageLayout());
        writer.setTitle(heading());
        writer.setCreator(QStringLiteral("津补贴批量维护"));
        try {
            print(writer);
        } catch (const OutputFileError &) {
            // A page the file did not take: the disk's cause, not the painter's.
            const int cause = errno;
            if (file.device().error() != QFileDevice::NoError)
                file.fail(cause);
            throw;
        }
    }
    if (file.device().error() != QFileDevice::NoError)
        file.fail(errno);
    file.commit();
}

QImage SheetPrint::pageImage(int page, int dpi) const
{
    const QPageLayout layout = pageLayout();
    const Layout l = layOut(layout, dpi);
    QImage image(layout.fullRectPixels(dpi).size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    if (page < 0 || page >= l.pages())
        return image;
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing, true);
    p.translate(layout.paintRectPixels(dpi).topLeft());
    p.scale(dpi / 96.0, dpi / 96.0);
    CellText cellText;
    paintPage(p, l, page, cellText);
    return image;
}

void SheetPrint::paintPage(QPainter &p, const Layout &l, int page, CellText &cellText) const
{
    const int pages = l.pages();
    const bool signatureOnly = l.signatureOwnPage && page == pages - 1;
    const int across = int(l.bands.size());
    const int blockIndex = signatureOnly ? int(l.blocks.size()) : page / across;
    const std::vector<int> &band = l.bands[std::size_t(signatureOnly ? 0 : page % across)];
    const auto &columns = m_sheet.columns();
    p.setRenderHint(QPainter::TextAntialiasing, true);

    double top = 0;
    if (blockIndex == 0) {
        p.setPen(Qt::black);
        p.setFont(printFont(22, true));
        p.drawText(QRectF(0, 0, l.width, 36), Qt::AlignCenter, heading());
        p.setFont(printFont(12));
        p.drawText(QRectF(0, 40, l.width, 22), Qt::AlignLeft | Qt::AlignVCenter, m_context.titleLine());
        top = kTitle;
    }

    double tableBottom = top;
    if (!signatureOnly) {
        const auto [first, end] = l.blocks[std::size_t(blockIndex)];
        std::vector<double> xs{0};
        for (int c : band)
            xs.push_back(xs.back() + columns[std::size_t(c)].width);
        const double bandWidth = xs.back();

        p.save();
        p.translate(0, top);
        p.scale(l.scale, l.scale);
        p.setPen(QPen(kLine, 0));
        // Header row.
        p.setFont(cellFont(true));
        for (std::size_t i = 0; i < band.size(); ++i) {
            const QRectF cell(xs[i], 0, xs[i + 1] - xs[i], kHeader);
            p.fillRect(cell, kHeaderFill);
            p.drawRect(cell);
            p.drawText(cell.adjusted(2, 0, -2, 0), Qt::AlignCenter | Qt::TextWordWrap,
                       columns[std::size_t(band[i])].caption);
        }
        // Rows.
        double y = kHeader;
        std::vector<double> rowTop(std::size_t(end - first) + 1, 0);
        for (int k = first; k < end; ++k) {
            rowTop[std::size_t(k - first)] = y;
            y += rowHeight(l.rows[std::size_t(k)]);
        }
        rowTop.back() = y;
        for (int k = first; k < end; ++k) {
            const int r = l.rows[std::size_t(k)];
            const double y0 = rowTop[std::size_t(k - first)];
            const double h = rowHeight(r);
            if (m_sheet.rowKind(r) == ReviewSheet::RowKind::Department) {
                const QRectF cell(0, y0, bandWidth, h);
                p.drawRect(cell);
                p.setFont(cellFont(true));
                p.drawText(cell.adjusted(4, 0, -4, 0), Qt::AlignLeft | Qt::AlignVCenter, m_sheet.departmentLabel(r));
                continue;
            }
            for (std::size_t i = 0; i < band.size(); ++i) {
                const int c = band[i];
                int span = m_sheet.rowSpan(r, c);
                if (span == 0 && k > first)
                    continue; // drawn with the row above
                span = std::clamp(span, 1, end - k);
                const QRectF cell(xs[i], y0, xs[i + 1] - xs[i], rowTop[std::size_t(k - first + span)] - y0);
                if (const QColor shade = m_sheet.shade(r, c); shade.isValid())
                    p.fillRect(cell, shade);
                p.drawRect(cell);
                cellText.draw(p, cell.adjusted(2, 0, -2, 0), m_sheet.text(r, c));
            }
        }
        p.restore();
        tableBottom = top + y * l.scale;
    }

    const bool lastPage = page == pages - 1;
    if (lastPage) {
        p.setPen(Qt::black);
        p.setFont(printFont(14));
        p.drawText(QRectF(0, tableBottom + 24, l.width, 26), Qt::AlignLeft | Qt::AlignVCenter, signatureLine());
    }
    p.setPen(Qt::black);
    p.setFont(printFont(12));
    p.drawText(QRectF(0, l.height - kFooter + 4, l.width, kFooter - 4), Qt::AlignCenter, pageText(page + 1, pages));
}
