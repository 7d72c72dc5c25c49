#pragma once
// TFrm_Find: the find dialog of the salary sheet. The operator picks one of
// the sheet's shown columns (查找指标), enters a value in an editor suited to
// the column's kind (查找内容), chooses exact or substring matching (模糊查找)
// and a direction, and presses 查找 to move the sheet's current cell from
// match to match. The first search after any change of field, value or
// matching starts at the top and runs downwards; later ones continue from
// the current row in the chosen direction and wrap around the sheet. Every
// row is searched, rows of collapsed groups too; the groups a search passes
// open. ShowFindDialog runs the dialog modally.

#include "grid/SheetGrid.h"
#include "ui/uBaseFrm.h"

#include <QList>
#include <QPixmap>
#include <QString>

#include <memory>
#include <vector>

class QCheckBox;
class QGroupBox;
class QLabel;
class QRadioButton;
class TFieldObj;
class tCodeTree;

namespace db {
class Connection;
}

class TFrm_Find : public TfrmBase
{
    Q_OBJECT
public:
    // Search-grid cells, as (row, column): the labels in column 0, the field
    // selector and the value in column 1.
    static constexpr int FieldRow = 0;
    static constexpr int ValueRow = 1;
    static constexpr int InputColumn = 1;

    TFrm_Find(db::Connection &connection, SheetGrid *grid, const QString &unitId, int headerRow,
              QWidget *parent = nullptr);
    ~TFrm_Find() override;

    // Components.
    QWidget *RzPanel5 = nullptr;
    kit::TImage *imgIco = nullptr;
    kit::TImage *imgTitle = nullptr;
    QLabel *lbl3 = nullptr;
    QLabel *lbl9 = nullptr;
    SheetGrid *advsg_Find = nullptr;
    kit::TxImagePanel *xImagePanel3 = nullptr;
    QCheckBox *chk_MHFind = nullptr;
    QGroupBox *rg_Way = nullptr;
    QRadioButton *rbUp = nullptr;   // "向上"
    QRadioButton *rbDown = nullptr; // "向下"
    kit::TxImageButton *xImgOk = nullptr;
    kit::TxImageButton *xImgNo = nullptr;
    // The node pictures of the code picker; 12 to 15 are drawn here.
    QList<QPixmap> ImageList1;

    // Dialog state.
    SheetGrid *SearchedGrid = nullptr;
    int HeaderRow = 0;
    QString UnitId;
    bool RestartSearch = true;
    bool Found = false;
    QString RememberedText;
    tCodeTree *Tree() const { return m_tree.get(); }

    // The field chosen in the selector, or nullptr.
    const TFieldObj *ChosenField() const;

    // Handlers.
    void FormShow();
    void FormDestroy();
    void xImgOkClick();
    void xImgNoClick();
    void chk_MHFindClick();
    SheetGrid::Editor advsg_FindGetEditorType(int row, int column);
    void advsg_FindComboChange(int row, int column, int index);
    void advsg_FindEllipsClick(int row, int column);
    bool advsg_FindCanEditCell(int row, int column) const;
    void advsg_FindGetAlignment(int row, int column, Qt::Alignment &alignment) const;
    void advsg_FindDblClickCell(int row, int column);
    QString advsg_FindGetEditMask(int row, int column) const;
    void advsg_FindCellChanging(int oldRow, int oldColumn, int newRow, int newColumn, bool &allow);
    bool advsg_FindKeyPress(int row, int column, QChar key);

    // Own steps.
    void SetupGrid();
    void FillFieldCombo(QStringList &items);
    void FillS034List(QStringList &items);
    void FillGZS022List(QStringList &items);
    void FillDepartments(QStringList &items);
    void PickCode();
    void DoFind();

protected:
    void showEvent(QShowEvent *e) override;

private:
    void setDirectionGroup();
    // Cells whose editor is a drop-down list (read without asking the database).
    bool isListCell(int row, int column) const;
    // The open editor's text goes into its cell; with `close` the editor ends.
    void commitEditor(bool close);
    int searchedColumn(const QString &fieldCode) const;
    bool scan(int from, int to, int column, const QString &text, bool partial);

    db::Connection &m_connection;
    std::unique_ptr<tCodeTree> m_tree;
    // The field selector's entries: the definitions of the searched grid's
    // header, in list order.
    std::vector<const TFieldObj *> m_fieldChoices;
    bool m_shown = false;
};

// Creates the find dialog on the searched grid, shows it modally and
// destroys it.
void ShowFindDialog(db::Connection &connection, SheetGrid *grid, const QString &unitId, int headerRow);
