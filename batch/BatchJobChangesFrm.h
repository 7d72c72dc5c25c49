#pragma once
// TfrmBatchJobChanges: the module's main window. A toolbar of
// ten image buttons over a page control with two pages: the picture page
// (empty state, with a line pointing to 帮助) and the result sheet advBatchJt
// (loaded state). It holds
// the PlugContext, lays out the sheet's columns from the field definitions
// of GZU009 and owns the grid compiler.

#include "batch/uGridOppClassPub_Jt.h"
#include "grid/SheetGrid.h"
#include "host/PlugContext.h"
#include "ui/uBaseFrm.h"

#include <QPointer>
#include <QStackedWidget>

#include <exception>
#include <functional>
#include <memory>

class QLabel;
class TFieldList;

namespace db {
class Connection;
}

// The module-wide hint time, set by the main window's FormShow (the
// platform default is 2500 ms).
extern int HintHidePause;

class TfrmBatchJobChanges : public TfrmBase
{
    Q_OBJECT
public:
    explicit TfrmBatchJobChanges(QWidget *parent = nullptr);
    ~TfrmBatchJobChanges() override;

    // Components.
    TxImagePanel *pnlTool = nullptr;
    TxImageButton *xImgSelectRy = nullptr;
    TxImageButton *xImgCsh = nullptr;
    TxImageButton *xImgSave = nullptr;
    TxImageButton *xImgFind = nullptr;
    TxImageButton *xImgExport = nullptr;
    TxImageButton *xImgPrint = nullptr;
    TxImageButton *xImgBrowse = nullptr;
    TxImageButton *xImgJournal = nullptr;
    TxImageButton *xImgHelp = nullptr;
    TxImageButton *xImgExit = nullptr;
    QStackedWidget *pgcMain = nullptr;
    QWidget *tabImage = nullptr;
    TxImagePanel *xImagePanel2 = nullptr;
    QLabel *lblHelpHint = nullptr; // under the picture: the way to 帮助
    QWidget *tabGrid = nullptr;
    SheetGrid *advBatchJt = nullptr;

    // Window data.
    PlugContext Context;
    std::unique_ptr<TGridCompileClass_Jt> GridCompiler;
    int SelectedCount = 0;
    // The persons of the last selection the wizard confirmed, for the load.
    TNamedList SelectedPersons;

    // Gives the window its PlugContext (Execute, step 4).
    void setPlugContext(const PlugContext &context) { Context = context; }

    // Shows the window modally. An error that ended FormShow closes the
    // window and is raised again here, so that it reaches Execute.
    int ShowModal();

    // Event handlers.
    void FormShow();
    void FormActivate();
    void xImgSelectRyClick();
    void xImgCshClick();
    void xImgSaveClick();
    void xImgFindClick();
    // 导出: the sheet as an .xlsx or .csv file; 打印: its print preview.
    void xImgExportClick();
    void xImgPrintClick();
    void xImgBrowseClick();
    // 批次记录: the unit's saved batches, and the undo of one.
    void xImgJournalClick();
    void xImgHelpClick();
    void xImgExitClick();
    void advBatchJtRowChanging(int oldRow, int oldColumn, int newRow, int newColumn, bool &allow);

    // Own steps.
    void ConfigureColumns();
    void SetLoadedState(bool loaded);
    void ApplyWindowSkin();
    bool isLoaded() const { return m_loaded; }

    // Toolbar buttons in their order.
    QList<TxImageButton *> toolbarButtons() const;

    // Runs one toolbar command. While it runs (a long command lets pending
    // events run once per person) no other command starts and the window
    // does not close: a second click is dropped and this returns false.
    // An error ending the command is shown in the standard error box.
    bool runCommand(const std::function<void()> &command);
    bool isBusy() const { return m_busy; }

protected:
    void showEvent(QShowEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

public slots:
    void reject() override;

private:
    TxImageButton *makeToolButton(const QString &name, const QString &caption, int width);
    void arrangeToolbar();
    void makeFallbackContext();

    std::unique_ptr<db::Connection> m_ownConnection; // the development fallback's
    std::exception_ptr m_showError;
    bool m_shown = false;
    bool m_loaded = false;
    bool m_busy = false;
};

// The main window created by the current Execute.
extern QPointer<TfrmBatchJobChanges> frmBatchJobChanges;

// The demo database of the development fallback: data/unit.db next to the
// running executable, opened as a Jet-style database file.
QString fallbackConnectionString();
