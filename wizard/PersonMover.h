#pragma once
// PersonMover: the persons' page of the selection wizard as a widget of its
// own. Two person grids, the unit's candidates and the persons selected for
// the batch, each under a name search strip, and the four buttons between
// them that move the current person or every shown person across. A person
// enters the selected list only when the admission checks of the batch's
// start date and reason let him; moving all gathers the refused ones into
// one notice. The window feeds it the batch's parameters and the candidate
// rows, hands it the progress bar its long moves step, and decides when a
// click may run: the mover asks through actionRequested, so that no move
// starts while another step of the wizard is running.

#include "wizard/PersonSelection.h"

#include <QString>
#include <QStringList>
#include <QWidget>

#include <memory>
#include <vector>

class QGroupBox;
class QLineEdit;
class QProgressBar;
class SheetGrid;
class TAdmissionCheck;

namespace db {
class Connection;
}
namespace kit {
class TxImageButton;
}

class PersonMover : public QWidget
{
    Q_OBJECT
public:
    // Columns of both person grids.
    enum PersonColumn {
        colOrder = 0, colDepartment, colName, colPersonId, colWageTypeName, colDepartmentOrder, colWageType, colGrade,
        personColumnCount
    };
    // What a click or an Enter in a search asks for.
    enum class Action { FindCandidates, FindSelected, MoveRight, MoveLeft, MoveAllRight, MoveAllLeft };
    Q_ENUM(Action)

    explicit PersonMover(QWidget *parent = nullptr);
    ~PersonMover() override;

    // The bar the moves of all persons step; the window's, shown beside the
    // wizard. Must be set before such a move.
    void setProgressBar(QProgressBar *bar);
    // The batch the admission checks are of; any checks read for an earlier
    // batch are dropped.
    void setParameters(db::Connection &connection, const QString &startDate, const QString &reasonCode,
                       const QString &table);
    // The checks of the batch, read when first needed.
    TAdmissionCheck &admission();

    // Both lists emptied (one blank row each), both searches and the count
    // of the selected persons cleared.
    void clear();
    // The candidate list becomes these rows, in their order.
    void setCandidates(const std::vector<TCandidate> &candidates);
    // The selected persons in list order, all columns, rows without a person
    // left out (hidden rows included: a search does not deselect).
    std::vector<TCandidate> selectedPersons() const;

    // Painting of the whole mover suspended and both grids locked for a
    // batch of changes; the progress bar outside keeps repainting.
    class UpdateScope
    {
    public:
        explicit UpdateScope(PersonMover &mover);
        ~UpdateScope();
        UpdateScope(const UpdateScope &) = delete;
        UpdateScope &operator=(const UpdateScope &) = delete;

    private:
        PersonMover &m_mover;
    };

    // What the buttons and searches do once the window lets them run.
    void run(Action action);
    void findCandidates();
    void findSelected();
    void moveRight();
    void moveLeft();
    void moveAllRight();
    void moveAllLeft();

    // The steps these are made of.
    static void setupGrid(SheetGrid *grid);
    // Shows only the rows whose name holds one of the comma-delimited terms
    // (all rows for an empty text); tells the operator when none does.
    void filterByName(SheetGrid *grid, const QString &text);
    void moveToSelected(int row, bool sort);
    void moveToCandidates(int row, bool sort);
    static void sortPersons(SheetGrid *grid);
    static void setRowHeights(SheetGrid *grid, int row, bool allRows, int height);

    SheetGrid *candidateGrid() const { return m_candidateGrid; }
    SheetGrid *selectedGrid() const { return m_selectedGrid; }
    QLineEdit *candidateSearch() const { return m_candidateSearch; }
    QLineEdit *selectedSearch() const { return m_selectedSearch; }
    kit::TxImageButton *candidateFindButton() const { return m_candidateFind; }
    kit::TxImageButton *selectedFindButton() const { return m_selectedFind; }
    QGroupBox *candidateBox() const { return m_candidateBox; }
    QGroupBox *selectedBox() const { return m_selectedBox; }
    kit::TxImageButton *moveRightButton() const { return m_moveRight; }
    kit::TxImageButton *moveLeftButton() const { return m_moveLeft; }
    kit::TxImageButton *moveAllRightButton() const { return m_moveAllRight; }
    kit::TxImageButton *moveAllLeftButton() const { return m_moveAllLeft; }

signals:
    void actionRequested(PersonMover::Action action);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QWidget *side(QLineEdit *&search, kit::TxImageButton *&find, const QString &searchName, const QString &findName,
                  QGroupBox *&box, const QString &boxName, const QString &title, SheetGrid *&grid,
                  const QString &gridName);
    void copyPersonRow(SheetGrid *from, int row, SheetGrid *to);

    SheetGrid *m_candidateGrid = nullptr;
    SheetGrid *m_selectedGrid = nullptr;
    QLineEdit *m_candidateSearch = nullptr;
    QLineEdit *m_selectedSearch = nullptr;
    kit::TxImageButton *m_candidateFind = nullptr;
    kit::TxImageButton *m_selectedFind = nullptr;
    QGroupBox *m_candidateBox = nullptr;
    QGroupBox *m_selectedBox = nullptr;
    kit::TxImageButton *m_moveRight = nullptr;
    kit::TxImageButton *m_moveLeft = nullptr;
    kit::TxImageButton *m_moveAllRight = nullptr;
    kit::TxImageButton *m_moveAllLeft = nullptr;
    QProgressBar *m_progress = nullptr;

    db::Connection *m_connection = nullptr;
    QString m_startDate;
    QString m_reasonCode;
    QString m_table;
    std::unique_ptr<TAdmissionCheck> m_admission;
};
