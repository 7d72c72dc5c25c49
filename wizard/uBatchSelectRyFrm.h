#pragma once
// TfrmBatchSelectRy: the participant selection wizard. Page 1 takes the
// change reason, the start-of-pay date, the change basis and the allowance
// items; page 2 is the person mover (wizard/PersonMover.h), which takes the
// unit's in-service persons loaded when page 1 is left into the selected
// list unless final-approved allowance records block them; page 3 is the
// value grid (wizard/GradeValueGrid.h), the new value of each item per
// allowance grade. Finish hands six outputs to the caller. The window runs
// one step at a time: a page change, a move or Finish clicked while another
// runs is refused.

#include "grid/CellObject.h"
#include "grid/SheetGrid.h"
#include "host/GetCodeClass.h"
#include "host/NamedList.h"
#include "ui/uBaseFrm.h"
#include "wizard/AdmissionCheck.h"
#include "wizard/BatchParameters.h"
#include "wizard/GradeValueGrid.h"
#include "wizard/PersonMover.h"
#include "wizard/PersonSelection.h"
#include "wizard/SelectionStatements.h"
#include "wizard/tObj.h"

#include <QStringList>

#include <functional>

#include <memory>

class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QTreeWidget;
struct PlugContext;

namespace db {
class Connection;
}

class TfrmBatchSelectRy : public TfrmBase
{
    Q_OBJECT
public:
    // Columns of the person grids.
    using PersonColumn = PersonMover::PersonColumn;
    using enum PersonMover::PersonColumn;
    static inline const QString kAllowanceTable = QStringLiteral("GZU009");

    explicit TfrmBatchSelectRy(QWidget *parent = nullptr);
    ~TfrmBatchSelectRy() override;

    void Prepare(db::Connection &connection, const QString &unitId, int dbKind);
    void Prepare(const PlugContext &context);
    int ShowModal() { return exec(); }

    // Outputs, complete after the window returned mrOk.
    const QString &StartDate() const { return m_startDate; }
    const QString &ReasonCode() const { return m_reasonCode; }
    const QString &ChangeBasis() const { return m_changeBasis; }
    const TNamedList &ChosenItems() const { return m_chosenItems; }
    const TNamedList &AdjustValues() const { return m_adjustValues; }
    const TNamedList &SelectedPersons() const { return m_selectedPersons; }
    const QStringList &GradeList() const { return m_gradeList; }
    // Hands the outputs over; the window keeps empty lists.
    TBatchSelection takeOutputs();

    // Set-up and page 1.
    void FormShow();
    void FillReasons();
    void FillItemTree();
    void CollectChosenItems();
    void wz_GuidPageNextChanging(int curPageIndex, bool &allowChange);
    void wz_GuidPageChanged();
    void wz_GuidFinishClick();
    void wz_GuidCancelClick();

    // Page 2: the candidates are loaded here; the rest is the person
    // mover's, reached through these.
    void LoadCandidates();
    void SetupPersonGrid(SheetGrid *grid) { PersonMover::setupGrid(grid); }
    void FilterByName(SheetGrid *grid, const QString &text) { m_mover->filterByName(grid, text); }
    void btnBxFindClick() { m_mover->findCandidates(); }
    void btnYxFindClick() { m_mover->findSelected(); }
    void btn_ToRightClick() { m_mover->moveRight(); }
    void btn_ToLeftClick() { m_mover->moveLeft(); }
    void btn_ToRightALLClick() { m_mover->moveAllRight(); }
    void btn_ToLeftALLClick() { m_mover->moveAllLeft(); }
    bool FindSameReasonRecord(const QString &personId, const QString &startDate, const QString &table, QString &seqNo,
                              bool &approved)
    {
        return m_mover->admission().FindSameReasonRecord(personId, startDate, table, seqNo, approved);
    }
    bool HasLaterApprovedRecord(const QString &personId, const QString &startDate, const QString &seqNo,
                                const QString &table)
    {
        return m_mover->admission().HasLaterApprovedRecord(personId, startDate, seqNo, table);
    }
    void MoveToSelected(int row, bool sort) { m_mover->moveToSelected(row, sort); }
    void MoveToCandidates(int row, bool sort) { m_mover->moveToCandidates(row, sort); }
    void SortPersons(SheetGrid *grid) { PersonMover::sortPersons(grid); }
    void SetRowHeights(SheetGrid *grid, int row, bool allRows, int height)
    {
        PersonMover::setRowHeights(grid, row, allRows, height);
    }

    // Page 3: the grades of the selected persons are collected here; the rest
    // is the value grid's, reached through these.
    void CollectGrades();
    void LayoutValueGrid(SheetGrid *grid, const TNamedList &chosenItems, QStringList &gradeList)
    {
        GradeValueGrid::layOut(grid, chosenItems, gradeList, *m_codes);
    }
    void BuildAdjustValues() { m_adjustValues = advRzGrid->adjustValues(); }
    void BuildSelectedPersons()
    {
        m_selectedPersons = TPersonSelection::BuildSelectedPersons(m_mover->selectedPersons());
    }

    // Components.
    QWidget *pnlHeader = nullptr;
    kit::TImage *img1 = nullptr;
    kit::TImage *img3 = nullptr;
    QLabel *lbl3 = nullptr;
    QLabel *lbl9 = nullptr;
    TWizard *wz_Guid = nullptr;
    TWizardPage *WizardPage1 = nullptr;
    TWizardPage *WizardPage2 = nullptr;
    TWizardPage *WizardPage3 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QComboBox *cbBdyy = nullptr;
    QLineEdit *medtGzDate = nullptr;
    QLineEdit *edtBdYj = nullptr;
    QTreeWidget *chkFieldTv = nullptr;
    QLineEdit *edtBxFind = nullptr;
    QLineEdit *edtYxFind = nullptr;
    TxImageButton *btnBxFind = nullptr;
    TxImageButton *btnYxFind = nullptr;
    QGroupBox *RzGroupBox1 = nullptr;
    QGroupBox *RzGroupBox2 = nullptr;
    SheetGrid *advBxGrid = nullptr;
    SheetGrid *advYxGrid = nullptr;
    TxImageButton *btn_ToRight = nullptr;
    TxImageButton *btn_ToLeft = nullptr;
    TxImageButton *btn_ToRightALL = nullptr;
    TxImageButton *btn_ToLeftALL = nullptr;
    GradeValueGrid *advRzGrid = nullptr;

    // The masked date edit's text as the operator sees it, blanks for the
    // places not typed ("    -  -  " when empty).
    QString gzDateText() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void reject() override;
    void showEvent(QShowEvent *e) override;

private:
    void buildPage1();
    void buildPage2();
    void buildPage3();
    void focusDate();
    // Runs one step of the wizard (a page change, a move, Finish); false,
    // without running it, while another step runs.
    bool runStep(const std::function<void()> &step);

    PersonMover *m_mover = nullptr;
    db::Connection *m_connection = nullptr;
    QString m_unitId;
    int m_dbKind = 0;
    std::unique_ptr<TGetCodeClass> m_codes;
    bool m_shown = false;
    bool m_busy = false;

    QString m_startDate;
    QString m_reasonCode;
    QString m_changeBasis;
    TNamedList m_chosenItems;
    TNamedList m_adjustValues;
    TNamedList m_selectedPersons;
    QStringList m_gradeList;
};
