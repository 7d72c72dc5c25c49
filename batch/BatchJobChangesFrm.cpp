/*
 * The module's main window. It puts a row of image buttons over a two-page stacked widget: a
 * picture page for the empty state and a sheet grid for a loaded batch. Every click except 退出 goes
 * through runCommand, which blocks new commands and closing until the current one ends. FormShow
 * runs once, from the first showEvent. It fills in a fallback database context if none was given,
 * skins the window, lays out the columns and creates the grid compiler that later commands read.
 * SetLoadedState moves between the two states: a confirmed selection loads the sheet, and a save
 * or 重置 empties it again.
 */
#include "batch/BatchJobChangesFrm.h"

#include "batch/BatchJournalFrm.h"
#include "batch/BatchRoad.h"
#include "report/OutputFile.h"
#include "report/ReviewSheet.h"
#include "report/SheetExport.h"
#include "report/SheetPrintPreviewFrm.h"

#include "db/Connection.h"
#include "find/uFind.h"
#include "host/GetCodeClass.h"
#include "host/HostServices.h"
#include "ui/uProgressFrm.h"
#include "wizard/uBatchSelectRyFrm.h"
#include "ui/KitCommon.h"
#include "ui/Messages.h"
#include "ui/msgfrm.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QScopeGuard>
#include <QVBoxLayout>

// Starts at 2500 ms. FormShow raises it to 20000 and applies it to the window's and the grid's
// tooltips.
int HintHidePause = 2500;
// A QPointer, so it reads as null once the window it points to has been destroyed.
QPointer<TfrmBatchJobChanges> frmBatchJobChanges;

// Called only from makeFallbackContext, when FormShow finds no connection in the context.
QString fallbackConnectionString()
{
    // The path is resolved against the executable's folder, not the working directory, so the
    // result does not depend on where the program was started.
    const QString file = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/unit.db"));
    // The Jet provider's string as the host writes it, with the file's
    // 19-character database password (a database file here needs none).
    return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;User ID=Admin;Data Source=%1;"
                          "Jet OLEDB:Database Password=JtBatch#2006-GZ0038")
        .arg(file);
}

// Builds every widget in code and touches neither Context nor the database. That work waits for
// FormShow, so setPlugContext can still be called after construction.
TfrmBatchJobChanges::TfrmBatchJobChanges(QWidget *parent)
    : TfrmBase(parent)
{
    setObjectName(QStringLiteral("frmBatchJobChanges"));
    setWindowTitle(QStringLiteral("批量职务(岗位)变动"));
    setFormCaption(QStringLiteral("津补贴批量维护"));

    // The toolbar: an image panel with a tiled picture, the buttons packed
    // from its left edge in this order.
    pnlTool = new TxImagePanel(clientArea());
    pnlTool->setObjectName(QStringLiteral("pnlTool"));
    pnlTool->setShowImage(true);
    pnlTool->setImageStyle(kit::ImageStyle::isTiled);
    pnlTool->setShowCaption(false);
    pnlTool->setBevelInner(kit::Bevel::bvNone);
    pnlTool->setBevelOuter(kit::Bevel::bvNone);
    // This matches the 63-pixel buttons. ApplyWindowSkin later resets the height to that of the
    // toolbar's background picture.
    kit::setControlHeight(pnlTool, 63);
    // arrangeToolbar packs the buttons by these widths. With all ten shown the row spans 91 + 9 ×
    // 62 = 649 px; in the empty state 重置 is hidden, so it spans 587 px.
    xImgSelectRy = makeToolButton(QStringLiteral("xImgSelectRy"), QStringLiteral("选择业务人员"), 91);
    xImgCsh = makeToolButton(QStringLiteral("xImgCsh"), QStringLiteral("重置"), 62);
    xImgSave = makeToolButton(QStringLiteral("xImgSave"), QStringLiteral("保存"), 62);
    xImgFind = makeToolButton(QStringLiteral("xImgFind"), QStringLiteral("查找"), 62);
    xImgExport = makeToolButton(QStringLiteral("xImgExport"), QStringLiteral("导出"), 62);
    xImgPrint = makeToolButton(QStringLiteral("xImgPrint"), QStringLiteral("打印"), 62);
    xImgBrowse = makeToolButton(QStringLiteral("xImgBrowse"), QStringLiteral("人员信息"), 62);
    xImgJournal = makeToolButton(QStringLiteral("xImgJournal"), QStringLiteral("批次记录"), 62);
    xImgHelp = makeToolButton(QStringLiteral("xImgHelp"), QStringLiteral("帮助"), 62);
    xImgExit = makeToolButton(QStringLiteral("xImgExit"), QStringLiteral("退出"), 62);
    // A click that arrives while another command is still running, for example while a load lets
    // pending events run, returns false from runCommand and is dropped.
    xImgSelectRy->OnClick = [this](TxImageButton *) { runCommand([this] { xImgSelectRyClick(); }); };
    xImgCsh->OnClick = [this](TxImageButton *) { runCommand([this] { xImgCshClick(); }); };
    xImgSave->OnClick = [this](TxImageButton *) { runCommand([this] { xImgSaveClick(); }); };
    xImgFind->OnClick = [this](TxImageButton *) { runCommand([this] { xImgFindClick(); }); };
    xImgExport->OnClick = [this](TxImageButton *) { runCommand([this] { xImgExportClick(); }); };
    xImgPrint->OnClick = [this](TxImageButton *) { runCommand([this] { xImgPrintClick(); }); };
    xImgBrowse->OnClick = [this](TxImageButton *) { runCommand([this] { xImgBrowseClick(); }); };
    xImgJournal->OnClick = [this](TxImageButton *) { runCommand([this] { xImgJournalClick(); }); };
    xImgHelp->OnClick = [this](TxImageButton *) { runCommand([this] { xImgHelpClick(); }); };
    // 退出 closes the window, which a running command refuses (closeEvent).
    xImgExit->OnClick = [this](TxImageButton *) {
        // 退出 bypasses runCommand and checks m_busy itself, because closing during a command would
        // be refused by closeEvent anyway.
        if (!m_busy)
            xImgExitClick();
    };

    // The page control: tabs hidden, pages changed by code only.
    pgcMain = new QStackedWidget(clientArea());
    pgcMain->setObjectName(QStringLiteral("pgcMain"));
    // Each page gets a white, auto-filled background and a zero-margin vertical layout. Pages are
    // appended in call order, so tabImage comes first and tabGrid second.
    auto whitePage = [this](const QString &name, const QString &caption) {
        auto *page = new QWidget(pgcMain);
        page->setObjectName(name);
        page->setWindowTitle(caption);
        QPalette pal = page->palette();
        pal.setColor(QPalette::Window, Qt::white);
        page->setPalette(pal);
        page->setAutoFillBackground(true);
        auto *layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        pgcMain->addWidget(page);
        return page;
    };
    tabImage = whitePage(QStringLiteral("tabImage"), QStringLiteral("界面图"));
    xImagePanel2 = new TxImagePanel(tabImage);
    xImagePanel2->setObjectName(QStringLiteral("xImagePanel2"));
    xImagePanel2->setShowImage(true);
    xImagePanel2->setImageStyle(kit::ImageStyle::isStretch);
    xImagePanel2->setShowCaption(false);
    xImagePanel2->setBevelInner(kit::Bevel::bvNone);
    xImagePanel2->setBevelOuter(kit::Bevel::bvNone);
    xImagePanel2->setColor(Qt::white);
    tabImage->layout()->addWidget(xImagePanel2);
    // On the picture's foot, the way to the module's manual.
    lblHelpHint = new QLabel(QStringLiteral("初次使用？点击工具栏上的“帮助”，查看本模块的操作说明。"), xImagePanel2);
    lblHelpHint->setObjectName(QStringLiteral("lblHelpHint"));
    lblHelpHint->setAlignment(Qt::AlignCenter);
    lblHelpHint->setFont(kit::songTiFont(15));
    QPalette hintPalette = lblHelpHint->palette();
    hintPalette.setColor(QPalette::WindowText, QColor(0x3E, 0x4C, 0x59));
    lblHelpHint->setPalette(hintPalette);
    // The layout sits on the picture panel itself. The stretch above the label pushes it to the
    // bottom, 36 px above the panel's lower edge.
    auto *onPicture = new QVBoxLayout(xImagePanel2);
    onPicture->setContentsMargins(0, 0, 0, 36);
    onPicture->addStretch(1);
    onPicture->addWidget(lblHelpHint);

    tabGrid = whitePage(QStringLiteral("tabGrid"), QStringLiteral("工资表格"));
    // The sheet that a confirmed selection fills. It is cleared back to the header row and one
    // empty row by SetLoadedState(false).
    advBatchJt = new SheetGrid(tabGrid);
    advBatchJt->setObjectName(QStringLiteral("advBatchJt"));
    advBatchJt->setFrameShape(QFrame::NoFrame);
    advBatchJt->setDefaultRowHeight(21);
    advBatchJt->setFont(kit::tahomaFont(11)); // Tahoma 8 pt
    QFont bold = kit::tahomaFont(11);
    bold.setBold(true);
    advBatchJt->setFixedFont(bold);
    advBatchJt->setCurrentCellBold(true);
    advBatchJt->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    advBatchJt->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    advBatchJt->setShowHints(true);
    // Enter moves to the next cell instead of ending the edit in place.
    advBatchJt->setEnterMovesNext(true);
    tabGrid->layout()->addWidget(advBatchJt);

    auto *layout = new QVBoxLayout(clientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pnlTool);
    layout->addWidget(pgcMain, 1);

    // Design client size 837 x 569 inside the frame.
    resize(837 + 4, 569 + 29 + 2);
    // Places the buttons once now; ApplyWindowSkin and SetLoadedState repeat this whenever the
    // panel height or the set of visible buttons changes.
    arrangeToolbar();
}

TfrmBatchJobChanges::~TfrmBatchJobChanges()
{
    // The compiler's hooks go before the grid does.
    GridCompiler.reset();
}

// Buttons are children of pnlTool and take the panel's initial height. Their positions are left to
// arrangeToolbar.
TxImageButton *TfrmBatchJobChanges::makeToolButton(const QString &name, const QString &caption, int width)
{
    auto *b = new TxImageButton(pnlTool);
    b->setObjectName(name);
    b->setCaption(caption);
    b->setCursor(Qt::PointingHandCursor);
    b->resize(width, 63);
    return b;
}

// The order of this list is the left-to-right order used by arrangeToolbar.
QList<TxImageButton *> TfrmBatchJobChanges::toolbarButtons() const
{
    return {xImgSelectRy, xImgCsh,    xImgSave,    xImgFind, xImgExport,
            xImgPrint,    xImgBrowse, xImgJournal, xImgHelp, xImgExit};
}

// The buttons are aligned to the panel's left edge: the shown ones packed
// without gaps in toolbar order, as high as the panel.
void TfrmBatchJobChanges::arrangeToolbar()
{
    int left = 0;
    for (TxImageButton *b : toolbarButtons()) {
        // Hidden buttons take no space, so swapping 选择业务人员 for 重置 in SetLoadedState leaves no gap.
        if (b->isHidden())
            continue;
        // Each button takes the panel's current height. After the skin changes the panel height,
        // the buttons follow it.
        b->setGeometry(left, 0, b->width(), pnlTool->height());
        left += b->width();
    }
}

// ---- showing -----------------------------------------------------------------

int TfrmBatchJobChanges::ShowModal()
{
    // Clears any error left over from an earlier display, so only a failure of this display is
    // rethrown.
    m_showError = nullptr;
    const int result = exec();
    if (m_showError)
        std::rethrow_exception(std::exchange(m_showError, nullptr));
    return result;
}

void TfrmBatchJobChanges::showEvent(QShowEvent *event)
{
    TfrmBase::showEvent(event);
    // m_shown makes FormShow run only on the first show. Later show events, such as a restore from
    // minimized, skip it.
    if (m_shown)
        return;
    m_shown = true;
    try {
        FormShow();
    } catch (...) {
        // The error ends the modal display and reaches the caller of ShowModal.
        m_showError = std::current_exception();
        // Queued so that done runs once exec's event loop is running. The dialog then ends with
        // Rejected, and ShowModal rethrows the stored error.
        QMetaObject::invokeMethod(this, [this] { done(QDialog::Rejected); }, Qt::QueuedConnection);
    }
}

void TfrmBatchJobChanges::changeEvent(QEvent *event)
{
    TfrmBase::changeEvent(event);
    // Every activation, not just the first, calls FormActivate and so maximizes the window again.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
}

void TfrmBatchJobChanges::closeEvent(QCloseEvent *event)
{
    // While a command runs, a close request from the title bar or from xImgExitClick is ignored
    // and the window stays open.
    if (m_busy) {
        event->ignore();
        return;
    }
    TfrmBase::closeEvent(event);
}

void TfrmBatchJobChanges::reject()
{
    // Escape reaches the dialog through reject, so it is blocked the same way while a command
    // runs.
    if (m_busy)
        return;
    TfrmBase::reject();
}

void TfrmBatchJobChanges::makeFallbackContext()
{
    // The window owns this connection through m_ownConnection. Context.Connection only points into
    // it, and stays valid for the window's lifetime.
    m_ownConnection = std::make_unique<db::Connection>(fallbackConnectionString());
    Context.Connection = m_ownConnection.get();
    Context.DbKind = DbKindJet;
    Context.UnitId = QStringLiteral("520000000000000");
    Context.SystemCode = QStringLiteral("GZ");
    Context.UserId = QStringLiteral("system");
}

void TfrmBatchJobChanges::FormShow()
{
    // Module-wide hint time; without a connection, the development fallback.
    HintHidePause = 20000;
    setToolTipDuration(HintHidePause);
    advBatchJt->setToolTipDuration(HintHidePause);
    // A context given through setPlugContext is kept as it is; only a missing connection brings in
    // the whole fallback context.
    if (!Context.Connection)
        makeFallbackContext();
    ApplyWindowSkin();
    // The page control shows no tabs of its own.
    SetLoadedState(false);
    xImgMax->setUsingPictureGroup2(true);
    // The columns are laid out before the compiler is created, so CreateCompiler receives a sheet
    // that already has them.
    ConfigureColumns();
    // Every later command dereferences GridCompiler, so it must exist before any toolbar click
    // reaches a handler that uses it.
    GridCompiler = TBatchRoad::CreateCompiler(*Context.Connection, Context.UnitId, Context.UserId,
                                              advBatchJt->sheet(), Context.DbKind);
    GridCompiler->ShowOn(*advBatchJt);
}

void TfrmBatchJobChanges::FormActivate()
{
    // Repaints are held while the state changes, so the intermediate window size is not drawn.
    setUpdatesEnabled(false);
    setWindowState(windowState() | Qt::WindowMaximized);
    setUpdatesEnabled(true);
}

void TfrmBatchJobChanges::ApplyWindowSkin()
{
    try {
        const QString folder = kit::SkinFolder();
        // The first picture that fails to load ends the try. Any picture after it is not loaded,
        // and its panel keeps what it had.
        xImagePanel2->setImage(kit::loadSkinPicture(folder, QStringLiteral("RuzaRiRedAzudaZozede.jpg")));
        const kit::TPicture background = kit::loadSkinPicture(folder, QStringLiteral("Menu_background.BMP"));
        pnlTool->setImage(background);
        // The toolbar takes the background picture's height. For example, an 80-pixel picture
        // makes the panel 80 px high, and arrangeToolbar then stretches the buttons to 80.
        kit::setControlHeight(pnlTool, background.height());
    } catch (const kit::KitError &) {
        // A skin without these pictures leaves the panels plain.
    }
    // The toolbar skin may change the buttons, so they are repacked after it.
    kit::SkinToolbar(QStringLiteral("batchOpp"), pnlTool);
    arrangeToolbar();
}

void TfrmBatchJobChanges::SetLoadedState(bool loaded)
{
    // m_loaded is the value isLoaded reports.
    m_loaded = loaded;
    xImgSave->setEnabled(loaded);
    xImgFind->setEnabled(loaded);
    xImgExport->setEnabled(loaded);
    xImgPrint->setEnabled(loaded);
    xImgBrowse->setEnabled(loaded);
    // An undo changes the records a loaded sheet shows: the journal opens
    // from the empty state.
    xImgJournal->setEnabled(!loaded);
    // Exactly one of 选择业务人员 and 重置 is visible: selection in the empty state, reset in the loaded
    // one.
    xImgSelectRy->setVisible(!loaded);
    xImgCsh->setVisible(loaded);
    arrangeToolbar();
    pgcMain->setCurrentWidget(loaded ? tabGrid : tabImage);
    if (!loaded) {
        // The header row and one empty row stay.
        SheetModel &sheet = advBatchJt->sheet();
        advBatchJt->beginUpdate();
        // A loaded sheet of, say, 50 rows is cut to two. Row 1's node and contents are then
        // removed, so nothing from the last batch remains.
        if (advBatchJt->rowCount() > 2)
            advBatchJt->setRowCount(2);
        if (advBatchJt->rowCount() > 1) {
            sheet.removeNode(1);
            sheet.clearRow(1);
            advBatchJt->setRowHeight(1, -1);
        }
        advBatchJt->endUpdate();
    }
}

void TfrmBatchJobChanges::ConfigureColumns()
{
    // The grid holds its repaints while its sheet is laid out; captions
    // take their width in its font.
    SheetGrid::UpdateLock lock(advBatchJt);
    TBatchRoad::ConfigureColumns(*Context.Connection, advBatchJt->sheet(), Context.DbKind,
                                 GridCaptionWidth(*advBatchJt));
}

// ---- toolbar commands ------------------------------------------------------------

bool TfrmBatchJobChanges::runCommand(const std::function<void()> &command)
{
    // Returns false only for a click dropped while another command is running.
    if (m_busy)
        return false;
    m_busy = true;
    // The guard clears m_busy on every exit, including an exception that is not a std::exception
    // and therefore leaves this method uncaught.
    const auto idle = qScopeGuard([this] { m_busy = false; });
    try {
        command();
    } catch (const std::exception &e) {
        kit::showStandardError(errorText(e));
    }
    return true;
}

void TfrmBatchJobChanges::xImgSelectRyClick()
{
    auto wizard = std::make_unique<TfrmBatchSelectRy>();
    wizard->Prepare(*Context.Connection, Context.UnitId, Context.DbKind);
    // A cancelled wizard leaves the window in whatever state it was in, including a loaded sheet.
    if (wizard->ShowModal() != kit::mrOk)
        return;
    // The outputs outlive the wizard: the compiler keeps the item and value
    // lists until the next selection, the window the persons for the load.
    TBatchSelection selection = wizard->takeOutputs();
    // The wizard is destroyed before the load starts; only the outputs taken from it remain.
    wizard.reset();
    SelectedPersons = std::move(selection.SelectedPersons);
    // SelectedCount is taken at selection time and later passed to Save.
    SelectedCount = SelectedPersons.count();
    try {
        // The rethrown error reaches runCommand, which shows it in the standard error box.
        TBatchRoad::LoadSelection(*GridCompiler, selection, SelectedPersons);
    } catch (...) {
        // The window stays in its empty state, ready for another selection:
        // the half-filled sheet goes, and so does the progress window.
        if (kit::frmProgress)
            kit::frmProgress->hide();
        SetLoadedState(false);
        throw;
    }
    SetLoadedState(true);
}

void TfrmBatchJobChanges::xImgCshClick()
{
    SetLoadedState(false);
}

void TfrmBatchJobChanges::xImgSaveClick()
{
    const TBatchRoad::SaveOutcome outcome = TBatchRoad::Save(*Context.Connection, *GridCompiler, SelectedCount);
    const bool saved = outcome.saved;
    const QString &cause = outcome.cause;
    if (!saved) {
        // The sheet stays as it is, for another attempt; the cause on a
        // line of its own, since a save refused for a value or a key fails
        // the same way at every retry.
        QString text = msg::text(msg::Id::SaveFailed);
        if (!cause.isEmpty())
            text += QLatin1Char('\n') + cause;
        // The third argument is passed as 0 to every ShowMsgBox call in this window.
        ShowMsgBox(kit::mkInformation, text, 0);
        return;
    }
    ShowMsgBox(kit::mkInformation, msg::text(msg::Id::SaveSucceeded), 0);
    // A successful save empties the sheet, so the next batch starts from a new selection.
    SetLoadedState(false);
}

void TfrmBatchJobChanges::xImgJournalClick()
{
    // Without a compiler the lookup has no code table, and every code name comes back empty.
    TGetCodeClass *codes = GridCompiler ? GridCompiler->Codes.get() : nullptr;
    TfrmBatchJournal journal(*Context.Connection, Context.DbKind, Context.UnitId, Context.UserId,
                             [codes](const QString &code) { return codes ? codes->GetCodeName(code) : QString(); },
                             this);
    // The journal runs modally, so the compiler that codes points into stays alive for its whole
    // life.
    journal.exec();
}

void TfrmBatchJobChanges::xImgFindClick()
{
    // A match becomes the sheet's current cell, scrolled into view.
    ShowFindDialog(*Context.Connection, advBatchJt, Context.UnitId, 0);
}

// What identifies the loaded batch on paper and in files.
static ReviewSheetContext reviewContext(const TfrmBatchJobChanges &w)
{
    return TBatchRoad::ReviewContext(*w.Context.Connection, *w.GridCompiler, w.Context.UnitId, w.Context.UserId,
                                     w.Context.DbKind);
}

void TfrmBatchJobChanges::xImgExportClick()
{
    const ReviewSheet sheet = TBatchRoad::ReviewSheetOf(*GridCompiler);
    const ReviewSheetContext context = reviewContext(*this);
    const QString xlsxFilter = QStringLiteral("Excel 工作簿 (*.xlsx)");
    const QString csvFilter = QStringLiteral("CSV 文件 UTF-8 (*.csv)");
    const ChosenFile chosen = chooseOutputFile(
        this, QStringLiteral("导出"),
        QDir(QDir::homePath()).filePath(SheetExport::proposedFileName(context, QStringLiteral(".xlsx"))),
        xlsxFilter + QStringLiteral(";;") + csvFilter);
    if (chosen.path.isEmpty())
        return;
    const QString suffix = QFileInfo(chosen.path).suffix().toLower();
    // The typed suffix wins over the chosen filter. For example, "a.csv" gives CSV and "a.xlsx"
    // gives XLSX whatever the filter. "a.txt" gives CSV only if the CSV filter was chosen, and
    // XLSX otherwise.
    const bool csv = suffix == QLatin1String("csv") || (suffix != QLatin1String("xlsx") && chosen.filter == csvFilter);
    try {
        const SheetExport file(sheet, context);
        if (csv)
            file.writeCsv(chosen.path);
        else
            file.writeXlsx(chosen.path);
    } catch (const OutputFileError &e) {
        ShowMsgBox(kit::mkInformation, e.message(), 0);
        return;
    }
    ShowMsgBox(kit::mkInformation, msg::text(msg::Id::ExportSucceeded), 0);
}

void TfrmBatchJobChanges::xImgPrintClick()
{
    const ReviewSheet sheet = TBatchRoad::ReviewSheetOf(*GridCompiler);
    // The preview is modal and builds its pages from this copy of the sheet.
    TfrmSheetPrintPreview preview(sheet, reviewContext(*this), this);
    preview.exec();
}

void TfrmBatchJobChanges::xImgBrowseClick()
{
    // Nothing happens when no compiler exists or no person is selected in the sheet.
    const QString personId = GridCompiler ? GridCompiler->SelectedPersonId() : QString();
    if (personId.isEmpty())
        return;
    // The host service receives the window handle and the connection string, not this window's
    // connection object.
    ShowPersonInfo(quintptr(winId()), Context.Connection->connectionString(), Context.DbKind, Context.UserId,
                   Context.SystemCode, Context.UnitId, personId);
}

void TfrmBatchJobChanges::xImgHelpClick()
{
    // The services open what they can; an operator who clicked 帮助 always
    // learns why nothing opened.
    const HelpOutcome outcome = ShowModuleHelp(Context.ModuleCode);
    // Help from the host or the module page needs no message. The two failure cases name the page
    // path in native separators.
    switch (outcome.shown) {
    case HelpOutcome::Shown::HostHelp:
    case HelpOutcome::Shown::ModulePage:
        return;
    case HelpOutcome::Shown::PageMissing:
        ShowMsgBox(kit::mkInformation, msg::text(msg::Id::HelpPageMissing).arg(QDir::toNativeSeparators(outcome.page)), 0);
        return;
    case HelpOutcome::Shown::PageRefused:
        ShowMsgBox(kit::mkInformation, msg::text(msg::Id::HelpPageRefused).arg(QDir::toNativeSeparators(outcome.page)), 0);
        return;
    }
}

void TfrmBatchJobChanges::xImgExitClick()
{
    // Goes through closeEvent, which refuses while a command is running.
    close();
}

void TfrmBatchJobChanges::advBatchJtRowChanging(int, int, int, int, bool &)
{
}
