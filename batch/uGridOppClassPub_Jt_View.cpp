// The compiler's sheet on the main window's grid: the grid's settings, the
// drawing rules and the recalculation on leaving a cell as its hooks, its
// repaint lock and current cell, and the progress window. Built with the
// windows; the road without windows never comes here.

#include "batch/uGridOppClassPub_Jt.h"

#include "grid/SheetGrid.h"
#include "ui/uProgressFrm.h"

class TGridCompileClass_Jt::GridView : public View
{
public:
    GridView(TGridCompileClass_Jt &compiler, SheetGrid &grid)
        : m_grid(grid)
    {
        // Display-only (no editing, no row selection), range selection, the
        // current cell drawn selected, columns sizeable (fixed ones too, as
        // the grid allows by itself); black lines between fixed cells.
        m_grid.setEditable(false);
        m_grid.setRowSelect(false);
        m_grid.setSelectionMode(QAbstractItemView::ContiguousSelection);
        m_grid.setFixedLineColour(Qt::black);
        m_grid.setAlignmentHook([&compiler](int r, int c, Qt::Alignment &a) { compiler.GridGetAlignment(r, c, a); });
        m_grid.setColourHook([&compiler](int r, int c, QColor &b, QFont &f) { compiler.GridGetCellColor(r, c, b, f); });
        m_grid.setBorderHook([&compiler](int r, int c, SheetGrid::Borders &b) { compiler.GridGetCellBorder(r, c, b); });
        m_grid.setCellChangingHook([&compiler](int oldRow, int oldColumn, int newRow, int newColumn, bool &allow) {
            compiler.CellChanging(oldRow, oldColumn, newRow, newColumn, allow);
        });
    }
    ~GridView() override
    {
        // The grid may outlive the compiler: it must not call back into it.
        m_grid.setAlignmentHook({});
        m_grid.setColourHook({});
        m_grid.setBorderHook({});
        m_grid.setCellChangingHook({});
    }

    void beginUpdate() override { m_grid.beginUpdate(); }
    void endUpdate() override { m_grid.endUpdate(); }
    int currentRow() const override { return m_grid.currentRow(); }
    int currentColumn() const override { return m_grid.currentColumn(); }
    void setCurrentCell(int row, int column) override { m_grid.setCurrentCell(row, column); }
    kit::ProgressDisplay *progress() override { return kit::progressWindow(); }

private:
    SheetGrid &m_grid;
};

TGridCompileClass_Jt::TGridCompileClass_Jt(db::Connection &connection, const QString &unitId, const QString &userId,
                                           SheetGrid *grid, int headerRow, int lastFixedColumn,
                                           const QString &beforeCaption, const QString &afterCaption, int dbKind)
    : TGridCompileClass_Jt(connection, unitId, userId, grid->sheet(), headerRow, lastFixedColumn, beforeCaption,
                           afterCaption, dbKind)
{
    ShowOn(*grid);
}

void TGridCompileClass_Jt::ShowOn(SheetGrid &grid)
{
    Q_ASSERT(&grid.sheet() == &Sheet);
    m_view = std::make_unique<GridView>(*this, grid);
    Grid = &grid;
}

void TGridCompileClass_Jt::GridGetAlignment(int row, int column, Qt::Alignment &alignment) const
{
    if (row < HeaderRow)
        return;
    // Department rows are the rows whose column 0 holds a node.
    alignment = Qt::AlignVCenter | (Sheet.isNode(row) ? Qt::AlignLeft : Qt::AlignHCenter);
}

void TGridCompileClass_Jt::GridGetCellColor(int row, int column, QColor &background, QFont &) const
{
    if (row <= HeaderRow)
        return;
    if (column == 0)
        background = SheetGrey;
    else if (column <= LastFixedColumn)
        background = Qt::white;
}

void TGridCompileClass_Jt::GridGetCellBorder(int row, int column, CellBorders &borders) const
{
    const int last = lastShownColumn();
    const int lastRow = Sheet.rowCount() - 1;
    borders.pen = QPen(Qt::black, 0);
    if (column == last)
        borders.edges = Qt::RightEdge;
    if (row == lastRow && column <= last)
        borders.edges = Qt::BottomEdge;
    if (isDepartmentRow(row))
        borders.edges = Qt::RightEdge;
    if (row == lastRow && column == last)
        borders.edges = Qt::RightEdge | Qt::BottomEdge;
    if (column == 0 && row == LastRowIndex - 1)
        borders.edges = Qt::BottomEdge;
}
