#pragma once
// TfrmSheetPrintPreview: the print preview of the review sheet. The
// operator leafs through the pages as they will come out, chooses A4 or A3
// landscape and "适应纸宽", and sends them to a printer (打印…) or to a PDF
// file (导出PDF…). Only the page shown is drawn, so that a sheet of
// thousands of pages opens at once and costs the memory of one page. It
// only shows and drives SheetPrint; every page is SheetPrint's.

#include "report/SheetPrint.h"
#include "ui/uBaseFrm.h"

#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QPrinter;
class QPushButton;
class QScrollArea;
class QSpinBox;

class TfrmSheetPrintPreview : public TfrmBase
{
    Q_OBJECT
public:
    // The sheet must outlive the window.
    TfrmSheetPrintPreview(const ReviewSheet &sheet, const ReviewSheetContext &context, QWidget *parent = nullptr);
    ~TfrmSheetPrintPreview() override;

    QComboBox *cbPaper = nullptr;     // "A4 横向", "A3 横向"
    QCheckBox *chkFitWidth = nullptr; // "适应纸宽"
    QPushButton *btnPrior = nullptr;  // "上一页"
    QSpinBox *sePage = nullptr;       // the page shown, from 1
    QLabel *lbPages = nullptr;        // "共 m 页"
    QPushButton *btnNext = nullptr;   // "下一页"
    QPushButton *btnPrint = nullptr;
    QPushButton *btnPdf = nullptr;
    QPushButton *btnClose = nullptr;
    QScrollArea *sbPage = nullptr;
    QLabel *imgPage = nullptr;        // the page shown

    const SheetPrint &sheetPrint() const { return m_print; }
    QPrinter &printer() const { return *m_printer; }

    void btnPrintClick();
    void btnPdfClick();

private:
    void applyOptions();
    void showPage(int page);
    // Prints or writes with the progress window up and the window's own
    // controls still, so that nothing changes the pages meanwhile.
    void output(const std::function<void()> &step);

    ReviewSheetContext m_context;
    SheetPrint m_print;
    std::unique_ptr<QPrinter> m_printer;
};
