#pragma once
// SheetPrint: the review sheet on paper, for the second person who checks
// and signs a batch before it is saved. Pages are A4 or A3 landscape; the
// first page carries the title block, every page the header row and
// "第 n 页 / 共 m 页" at its foot, the last one a line for the signatures
// after the last row. Columns that do not fit the paper's width continue
// on the following pages in order, the fixed columns repeated on each, or,
// with "适应纸宽", the sheet is scaled down to the paper's width. A person's
// two rows never part across pages, and a department row stays with its
// first person. Rows run down the pages, each run of rows shown across its
// pages of columns before the next run begins. A cell's text wider than its
// column is set smaller, down to a legible floor, then on two lines, then
// as its start and "…": paper has no hint to show the rest, so a text is
// never cut at either end. The same pages go to a
// printer, to the print preview (page by page) and to a PDF file (written
// through OutputFile).

#include "report/PrintedPage.h"
#include "report/ReviewSheet.h"

#include <QImage>
#include <QPageLayout>
#include <QString>

#include <functional>
#include <vector>

class QPagedPaintDevice;
class QPainter;

class SheetPrint : public PrintedPage
{
public:
    SheetPrint(const ReviewSheet &sheet, const ReviewSheetContext &context);

    void setPaper(Paper paper) { m_paper = paper; }
    Paper paper() const { return m_paper; }
    void setFitToWidth(bool on) { m_fitToWidth = on; }
    bool fitToWidth() const { return m_fitToWidth; }
    // Told after every page printed: pages done and pages in all.
    using Progress = std::function<void(int done, int total)>;
    void setProgress(Progress progress) { m_progress = std::move(progress); }

    // The paper in landscape with margins of 10 mm.
    QPageLayout pageLayout() const;
    // Pages on pageLayout().
    int pageCount() const;
    // Pages across for each run of rows: 1 when the sheet fits the width.
    int pagesAcross() const;
    // Paints every page on the device with the device's own page layout (a
    // printer the operator set up may hold another paper).
    // OutputFileError when the device cannot be painted on.
    void print(QPagedPaintDevice &device) const;
    // The pages as a PDF file; OutputFileError when it cannot be written.
    void writePdf(const QString &path) const;
    // One page (from 0) of pageLayout() as a picture at the given
    // resolution, margins included: the preview draws only the page it
    // shows, whatever the number of pages.
    QImage pageImage(int page, int dpi = 96) const;


private:
    struct Layout
    {
        double width = 0;  // page, in sheet pixels (1/96 inch) before scaling
        double height = 0;
        double scale = 1;  // of the table
        std::vector<std::vector<int>> bands; // output columns of each page across, fixed ones first
        std::vector<std::pair<int, int>> blocks; // [first, end) into rows
        std::vector<int> rows;                   // the data rows
        bool signatureOwnPage = false;
        int pages() const;
    };
    Layout layOut(const QPageLayout &page, int dpi) const;
    // How a cell's text fits its cell on paper, kept for one print.
    class CellText;
    void paintPage(QPainter &p, const Layout &layout, int page, CellText &cellText) const;
    int rowHeight(int row) const;

    const ReviewSheet &m_sheet;
    ReviewSheetContext m_context;
    Paper m_paper = defaultPaper();
    bool m_fitToWidth = false;
    Progress m_progress;
};
