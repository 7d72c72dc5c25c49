/*
 * Shows the review sheet's print pages one at a time and sends them to a printer or a PDF file.
 * The toolbar's paper and fit choices go into SheetPrint and the QPrinter together through
 * applyOptions, which recounts the pages and redraws the page shown. Paging runs through the spin
 * box alone: the buttons only change its value, and its valueChanged signal draws the page.
 * Printing and PDF export both go through output, which freezes the window and shows progress
 * while SheetPrint paints.
 */
#include "report/SheetPrintPreviewFrm.h"

#include "report/OutputFile.h"
#include "report/SheetExport.h"
#include "ui/Messages.h"
#include "ui/ProgressSteps.h"
#include "ui/msgfrm.h"
#include "ui/uProgressFrm.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScopeGuard>
#include <QScrollArea>
#include <QSpinBox>
#include <QVBoxLayout>

// The printer is kept for the window's whole life, so the paper and settings chosen in one print
// dialog are still there at the next.
TfrmSheetPrintPreview::TfrmSheetPrintPreview(const ReviewSheet &sheet, const ReviewSheetContext &context,
                                             QWidget *parent)
    : TfrmBase(parent)
    , m_context(context)
    , m_print(sheet, context)
    , m_printer(std::make_unique<QPrinter>(QPrinter::HighResolution))
{
    setObjectName(QStringLiteral("frmSheetPrintPreview"));
    setWindowTitle(QStringLiteral("打印预览"));
    setFormCaption(QStringLiteral("打印预览"));

    auto *bar = new QWidget(clientArea());
    bar->setObjectName(QStringLiteral("pnlPreviewTool"));
    auto *barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(8, 6, 8, 6);
    barLayout->setSpacing(8);
    auto *paperLabel = new QLabel(QStringLiteral("纸张："), bar);
    cbPaper = new QComboBox(bar);
    cbPaper->setObjectName(QStringLiteral("cbPaper"));
    cbPaper->addItems({QStringLiteral("A4 横向"), QStringLiteral("A3 横向")});
    cbPaper->setCurrentIndex(SheetPrint::defaultPaper() == SheetPrint::Paper::A3 ? 1 : 0);
    chkFitWidth = new QCheckBox(QStringLiteral("适应纸宽"), bar);
    chkFitWidth->setObjectName(QStringLiteral("chkFitWidth"));
    btnPrior = new QPushButton(QStringLiteral("上一页"), bar);
    btnPrior->setObjectName(QStringLiteral("btnPrior"));
    sePage = new QSpinBox(bar);
    sePage->setObjectName(QStringLiteral("sePage"));
    sePage->setPrefix(QStringLiteral("第 "));
    sePage->setSuffix(QStringLiteral(" 页"));
    lbPages = new QLabel(bar);
    lbPages->setObjectName(QStringLiteral("lbPages"));
    btnNext = new QPushButton(QStringLiteral("下一页"), bar);
    btnNext->setObjectName(QStringLiteral("btnNext"));
    btnPrint = new QPushButton(QStringLiteral("打印…"), bar);
    btnPrint->setObjectName(QStringLiteral("btnPrint"));
    btnPdf = new QPushButton(QStringLiteral("导出PDF…"), bar);
    btnPdf->setObjectName(QStringLiteral("btnPdf"));
    btnClose = new QPushButton(QStringLiteral("关闭"), bar);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    for (QWidget *w : std::initializer_list<QWidget *>{paperLabel, cbPaper, chkFitWidth, btnPrior, sePage, lbPages, btnNext})
        barLayout->addWidget(w);
    barLayout->addStretch(1);
    for (QWidget *w : std::initializer_list<QWidget *>{btnPrint, btnPdf, btnClose})
        barLayout->addWidget(w);

    sbPage = new QScrollArea(clientArea());
    sbPage->setObjectName(QStringLiteral("sbPage"));
    sbPage->setAlignment(Qt::AlignCenter);
    sbPage->setBackgroundRole(QPalette::Dark);
    imgPage = new QLabel;
    imgPage->setObjectName(QStringLiteral("imgPage"));
    imgPage->setFrameShape(QFrame::Box);
    sbPage->setWidget(imgPage);

    auto *layout = new QVBoxLayout(clientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(bar);
    layout->addWidget(sbPage, 1);

    connect(cbPaper, &QComboBox::currentIndexChanged, this, [this] { applyOptions(); });
    connect(chkFitWidth, &QCheckBox::toggled, this, [this] { applyOptions(); });
    connect(sePage, &QSpinBox::valueChanged, this, [this](int page) { showPage(page - 1); });
    connect(btnPrior, &QPushButton::clicked, this, [this] { sePage->setValue(sePage->value() - 1); });
    connect(btnNext, &QPushButton::clicked, this, [this] { sePage->setValue(sePage->value() + 1); });
    connect(btnPrint, &QPushButton::clicked, this, [this] { btnPrintClick(); });
    connect(btnPdf, &QPushButton::clicked, this, [this] { btnPdfClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { reject(); });

    resize(1000, 700);
    // Sets the spin box range and draws the first page.
    applyOptions();
}

TfrmSheetPrintPreview::~TfrmSheetPrintPreview() = default;

void TfrmSheetPrintPreview::applyOptions()
{
    m_print.setPaper(cbPaper->currentIndex() == 1 ? SheetPrint::Paper::A3 : SheetPrint::Paper::A4);
    m_print.setFitToWidth(chkFitWidth->isChecked());
    // Gives the printer the preview's paper, so the print dialog opens on the paper that was
    // shown.
    m_printer->setPageLayout(m_print.pageLayout());
    const int pages = m_print.pageCount();
    lbPages->setText(QStringLiteral("共 %1 页").arg(pages));
    {
        // setRange clamps the value, and that clamp would emit valueChanged with a page number
        // from the old range. The signal is blocked here and the clamped page is drawn once below.
        // For example, if page 5 of 8 is shown and A3 leaves 3 pages, the value becomes 3 and page
        // index 2 is drawn.
        const QSignalBlocker quiet(sePage);
        sePage->setRange(1, pages);
    }
    showPage(sePage->value() - 1);
}

void TfrmSheetPrintPreview::showPage(int page)
{
    // Only this page is rendered, at 96 dpi, so memory stays at one page whatever the count.
    imgPage->setPixmap(QPixmap::fromImage(m_print.pageImage(page)));
    imgPage->adjustSize();
    btnPrior->setEnabled(page > 0);
    // The spin box maximum is the page count, so Next is disabled on the last page.
    btnNext->setEnabled(page + 1 < sePage->maximum());
}

void TfrmSheetPrintPreview::btnPrintClick()
{
    QPrintDialog dialog(m_printer.get(), this);
    dialog.setWindowTitle(QStringLiteral("打印"));
    if (dialog.exec() != QDialog::Accepted)
        return;
    try {
        // A PDF chosen in the print dialog is written as every file of the
        // module is: complete or not at all.
        output([this] {
            // Any other output goes through print, which uses the printer's own page layout. That
            // layout may differ from the preview if the operator changed it in the dialog.
            if (m_printer->outputFormat() == QPrinter::PdfFormat && !m_printer->outputFileName().isEmpty())
                m_print.writePdf(m_printer->outputFileName());
            else
                m_print.print(*m_printer);
        });
    } catch (const OutputFileError &e) {
        ShowMsgBox(kit::mkInformation, e.message(), 0);
    }
}

void TfrmSheetPrintPreview::output(const std::function<void()> &step)
{
    clientArea()->setEnabled(false);
    xImgClose->setEnabled(false);
    std::unique_ptr<ProgressSteps> progress;
    // The guard runs on return and on a thrown error alike. It is declared after progress, so it
    // runs before progress is destroyed. Clearing the callback also keeps SheetPrint from holding
    // a lambda that refers to this call's local variables.
    const auto done = qScopeGuard([&] {
        m_print.setProgress({});
        if (kit::frmProgress)
            kit::frmProgress->hide();
        clientArea()->setEnabled(true);
        xImgClose->setEnabled(true);
    });
    // The progress window is created at the first page, because only then is the total page count
    // known.
    m_print.setProgress([&](int page, int pages) {
        if (!progress)
            progress = std::make_unique<ProgressSteps>(kit::progressWindow(), pages,
                                                       QStringLiteral("正在输出打印页:共 %1 页 ").arg(pages));
        progress->step([pages](int n) { return QStringLiteral("正在输出打印页:共 %1 页,已输出 %2 页").arg(pages).arg(n); });
    });
    step();
}

void TfrmSheetPrintPreview::btnPdfClick()
{
    // The proposed name goes in the home directory and uses the same naming rule as the sheet's
    // other exports.
    const QString proposed =
        QDir(QDir::homePath()).filePath(SheetExport::proposedFileName(m_context, QStringLiteral(".pdf")));
    const ChosenFile chosen =
        chooseOutputFile(this, QStringLiteral("导出PDF"), proposed, QStringLiteral("PDF 文件 (*.pdf)"));
    // An empty path means the operator cancelled the file dialog.
    if (chosen.path.isEmpty())
        return;
    try {
        output([&] { m_print.writePdf(chosen.path); });
    } catch (const OutputFileError &e) {
        ShowMsgBox(kit::mkInformation, e.message(), 0);
        return;
    }
    // This success message is reached only when writePdf returned without throwing.
    ShowMsgBox(kit::mkInformation, msg::text(msg::Id::ExportSucceeded), 0);
}
