#pragma once
// The grid compiler TGridCompileClass_Jt: turns a sheet into the allowance
// result sheet and owns everything the sheet needs. The sheet: a header row
// of field definitions, five fixed columns, and before/after row pairs (the
// stored record above the one to be saved) under collapsible department
// rows. The compiler loads the pairs, writes the batch's values and
// recalculates formula columns in the after rows, and saves the after rows
// as allowance records.
//
// The compiler works on the sheet itself (SheetModel), with or without a
// window. The main window's grid shows it: the grid's settings, the drawing
// rules, the recalculation when the current cell moves, the repaint lock,
// the current cell and the progress window come with the grid (ShowOn);
// without one those steps do nothing and the long steps report to the
// process's progress display.
//
// Sources: uGridOppClassPub_Jt.cpp (layout, look-up),
// uGridOppClassPub_Jt_Formula.cpp (recalculation), uGridOppClassPub_Jt_Load.cpp
// (loading and computing), uGridOppClassPub_Jt_Save.cpp (saving), and, built
// with the windows, uGridOppClassPub_Jt_View.cpp (the sheet on a grid, the
// drawing rules).

#include "batch/BatchJournal.h"
#include "grid/CellObject.h"
#include "host/NamedList.h"

#include <QColor>
#include <QHash>
#include <QString>
#include <QStringList>

#include <exception>
#include <memory>
#include <optional>
#include <vector>

namespace db {
class Connection;
class Query;
}
class TGetCodeClass;
class TFieldObj;
class QFont;
class SheetGrid;
class SheetModel;
struct CellBorders;
namespace kit {
class ProgressDisplay;
}

// The light grey of colour value 15198182 (red 230, green 231, blue 231).
inline const QColor SheetGrey{230, 231, 231};

// Row kinds of the row information object.
enum TRowKind : quint8 { rkBefore = 0, rkAfter = 1, rkDepartment = 2 };

// Row information, attached to the cell in column 3 of every data row.
class TRyCellInfoObj : public CellObject
{
public:
    QString PersonId;   // after row: SSSS002
    QString PersonName; // after row: GGU002003
    QString WageType;   // after row: GGU002013
    QString Department; // after row: GGU002002; department row: its label
    quint8 RowKind = rkBefore;
    int Span = 0;       // department row: rows the node covers, itself included
    QString SourceGuid; // before row: GUID of the record loaded into the pair
    QString SourceStart; // before row: GZU009004 of that record
    QString Grade;      // after row: the allowance grade GGU004010
    // After row whose save will update the person's record of the batch's
    // start date and reason: that record's increase is measured against
    // its stored predecessor's GZU009014 (empty when it has none), not
    // against the before row, which usually shows the record itself.
    bool UpdatesRecord = false;
    QString PredecessorTotal;
};

// Cell value, attached to every cell of a GZU009 column in before and after
// rows: the stored value (the code of a coded column, whose cell shows the
// code's name; the text the cell had when last filled or recalculated).
class TGridCellObj : public CellObject
{
public:
    TGridCellObj() = default;
    explicit TGridCellObj(QString value) : Value(std::move(value)) {}
    QString Value;
};

// Department entry of a load: first and last sort number of its persons.
class TBmShorInfoObj
{
public:
    int FirstSeq = 0;
    int LastSeq = 0;
};

// A cell's text as a number for a statement or a numeric column: the
// trimmed text when it is a plain decimal number, else TConversionError
// naming the column. Empty stays empty.
QString plainNumberText(const QString &text, const QString &column);

// The text an operator reads of an error: the database's own text, a
// conversion's, or what() of any other.
QString errorText(const std::exception &e);

// The truth of a Yes/No value as stored or shown: a number is true when it
// is not 0 (the file keeps true as -1, servers as 1), "true"/"是" are true
// and "false"/"否" false; empty or any other text has none.
std::optional<bool> yesNoTruth(const QString &value);
// What a Yes/No cell shows for a stored value: "是" or "否", or the value
// itself when it has no truth.
QString yesNoText(const QString &stored);

class TGridCompileClass_Jt
{
public:
    // The sheet must already have its columns. Loads the code
    // types of the coded columns and opens the criterion queries; their
    // errors go to the creator.
    TGridCompileClass_Jt(db::Connection &connection, const QString &unitId, const QString &userId, SheetModel &sheet,
                         int headerRow, int lastFixedColumn, const QString &beforeCaption,
                         const QString &afterCaption, int dbKind);
    // The same on the sheet of a grid, shown on it (ShowOn).
    TGridCompileClass_Jt(db::Connection &connection, const QString &unitId, const QString &userId, SheetGrid *grid,
                         int headerRow, int lastFixedColumn, const QString &beforeCaption,
                         const QString &afterCaption, int dbKind);
    ~TGridCompileClass_Jt();

    // Shows the sheet on `grid`, whose sheet it must be: display-only, the
    // drawing rules and the recalculation on leaving a cell as the grid's
    // hooks (taken off again when the compiler goes), repaints held over a
    // load, the first cell current after it, progress in the progress
    // window. Once, before the first load.
    void ShowOn(SheetGrid &grid);

    TGridCompileClass_Jt(const TGridCompileClass_Jt &) = delete;
    TGridCompileClass_Jt &operator=(const TGridCompileClass_Jt &) = delete;

    // Index of "{Table}={Field}" among ColumnKeys (letter case ignored), or
    // -1; the window's own columns have an empty Table. Constant time.
    int ColumnIndex(const QString &table, const QString &field) const;
    // Columns shown: width not 0 (-1, the grid's default width, shows).
    int VisibleColumnCount() const;
    // The person of the row pair at the grid's current row: the after row's
    // PersonId for a before or after row, empty for a department row, a row
    // without row information, or a sheet on no grid.
    QString SelectedPersonId() const;

    // The definition in the header cell of a column, or nullptr.
    TFieldObj *ColumnDefinition(int column) const;
    // The row information of a row, or nullptr.
    TRyCellInfoObj *RowInfo(int row) const;
    // The stored value object of a cell, or nullptr.
    TGridCellObj *CellValue(int row, int column) const;

    // The drawing rules (installed as the grid's hooks by ShowOn).
    void GridGetAlignment(int row, int column, Qt::Alignment &alignment) const;
    void GridGetCellColor(int row, int column, QColor &background, QFont &font) const;
    void GridGetCellBorder(int row, int column, CellBorders &borders) const;

    // Recalculation. When the current cell leaves a numeric cell of an after
    // row whose text differs from its stored value, the row's formula columns
    // and then the increase column GZU009013 are recalculated. The database's
    // own arithmetic decides each formula ("Select {E} as AA"); an operand
    // that is not a plain number ends the recalculation with TConversionError.
    void CellChanging(int oldRow, int oldColumn, int newRow, int newColumn, bool &allow);
    void RecalculateRow(int row);
    // The same for many rows at once, each row's increase after its
    // formulas: the formula statements of one column go out together where
    // the connection can send reads ahead. The error raised is the one the
    // rows met first, taken one after another.
    void RecalculateRows(const std::vector<int> &rows, bool withIncrease);
    // The new text of an after row's cell of the allowance table that the
    // operator leaves, when it differs from the value stored for it; the
    // cell's definition in definition.
    bool ChangedCell(int row, int column, QString &newValue, const TFieldObj *&definition);
    // The formula's arithmetic with every operand replaced by its cell's text
    // ("0" for an empty cell or an operand naming no column).
    QString SubstituteOperands(const QString &formula, int row) const;
    // GZU009013 := GZU009014 of the row minus that of the before row above
    // (of the stored predecessor for a row that updates a record), rounded
    // half away from zero, when the before value is not 0 and the
    // difference is positive; empty otherwise.
    void ApplyIncreaseRule(int row);

    // Loading: one before/after pair per person of SelectedPersons
    // ("{PersonId}={Department}" with a tObj) from the person's latest
    // allowance record at startDate, under a department row per run of
    // persons of one department. The sheet must be in its empty state.
    void LoadPersons(const TNamedList &selectedPersons, const QString &startDate);
    // For every after row, whether the save will update a record of the
    // batch's start date and reason, and that record's predecessor amount.
    // Only persons whose record in force is of the start date can have one.
    void FindUpdatedRecords();
    // Writes the batch's values into every after row: the adjustment value
    // of the person's grade for each chosen item, the change fields, and the
    // recalculated formula and increase columns. count: the progress total.
    void ComputeAdjustments(int count);

    // Saving, inside a transaction the caller holds (it never commits or
    // rolls back): every after row becomes an allowance record of `table`,
    // an update of the person's record of the same start date and reason or
    // a new record, told to the change propagation engine before it is
    // posted; then the unit's current-record flags are recomputed. False
    // after any error, also one the engine or the flag update only reported,
    // so that the caller rolls back rather than commit a partly applied
    // save. count: the progress total.
    bool SaveRecords(int count, const QString &table);
    // Why the last SaveRecords returned false, for the operator: the person
    // (name and id) and the column or record key at fault, or the step that
    // failed; empty after a save that succeeded.
    QString SaveFailure;
    // The records the last SaveRecords wrote, in order, for the batch
    // journal: each updated one with its row as stored before.
    std::vector<BatchJournal::Record> SavedRecords;
    // The person's next SSSS003: one more than the highest in the table and
    // in its archive "{table}_", 1 when there is none.
    int NextSequence(const QString &table, const QString &personId);
    // SSSS007 of the unit: 1 on each person's latest record (GZU009004, then
    // SSSS003), 0 on the others. False when a command failed.
    bool UpdateCurrentFlags();
    // The same for any unit on a connection; an undo recomputes them too.
    static bool UpdateCurrentFlags(db::Connection &connection, const QString &unitId);

    // Members.
    db::Connection &Connection;
    int DbKind = 0;
    SheetModel &Sheet;
    SheetGrid *Grid = nullptr; // the grid showing the sheet, nullptr without windows
    int HeaderRow = 0;
    int LastFixedColumn = 4;
    std::unique_ptr<TGetCodeClass> Codes;
    QStringList ColumnKeys;
    QStringList FormulaKeys;
    QStringList NodeRows;
    QString BeforeCaption;
    QString AfterCaption;
    QString UnitId;
    QString UserId;
    int LastRowIndex = 0;
    // The wizard's outputs, set by the main window before each load.
    QString StartDate;
    QString ReasonCode;
    QString ChangeBasis;
    // The lists themselves, kept until the next selection.
    TNamedList ChosenItems;  // "{FieldName}={Caption}"
    TNamedList AdjustValues; // "{GradeCode}.{FieldName}={Value}"
    // GZS018, GZS017 and GZS016, open from creation to destruction.
    std::vector<std::unique_ptr<db::Query>> CriterionTables;

private:
    // What the road asks of the grid that shows the sheet; ShowOn makes it.
    class View
    {
    public:
        virtual ~View() = default;
        virtual void beginUpdate() = 0;
        virtual void endUpdate() = 0;
        virtual int currentRow() const = 0;
        virtual int currentColumn() const = 0;
        virtual void setCurrentCell(int row, int column) = 0;
        virtual kit::ProgressDisplay *progress() = 0;
    };
    class GridView; // the grid's own, in uGridOppClassPub_Jt_View.cpp
    // Holds the sheet's notifications, and the grid's repaints when it is
    // shown, over a long change, however it ends.
    class UpdateLock
    {
    public:
        explicit UpdateLock(TGridCompileClass_Jt &compiler);
        ~UpdateLock();
        UpdateLock(const UpdateLock &) = delete;
        UpdateLock &operator=(const UpdateLock &) = delete;

    private:
        TGridCompileClass_Jt &m_compiler;
    };
    // Where the long steps report: the progress window of the grid, or the
    // process's display without one.
    kit::ProgressDisplay *progressDisplay() const;

    bool isDepartmentRow(int row) const;
    // Sets a cell's text and its stored value (the text itself unless given);
    // a column of -1 is passed over.
    void setStoredText(int row, int column, const QString &text) { setStoredText(row, column, text, text); }
    void setStoredText(int row, int column, const QString &text, const QString &value);
    // The stored value of a cell, empty without a value object.
    QString storedValue(int row, int column) const;
    int lastShownColumn() const;

    QHash<QString, int> m_columnLookup; // case-folded ColumnKey -> first column
    std::vector<int> m_formulaColumns;  // the columns of FormulaKeys that exist, in order

    // A formula taken apart once: operator characters and the columns its
    // operands name (-1: no column, the value 0).
    struct FormulaPiece
    {
        QChar op;        // an operator, or null for an operand
        int column = -1;
        QString operand; // as written, for messages
    };
    const std::vector<FormulaPiece> &parsedFormula(const QString &formula) const;
    mutable QHash<QString, std::vector<FormulaPiece>> m_parsedFormulas;
    std::unique_ptr<View> m_view; // nullptr without windows
};
