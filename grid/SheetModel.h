#pragma once
// The cells of a sheet grid: per cell a text, one attached object, background
// (solid or a vertical gradient), text colour, font and alignment; per row a
// height, the merged cells anchored in the row and, for node rows, the number
// of rows the node covers and whether it is collapsed.
//
// Storage is a vector of rows whose 40-byte cells lie in blocks of rows.
// Colours and fonts are indexes into small tables shared by all cells; texts
// are implicitly shared QStrings. Merged cells and nodes live in their row,
// so they travel with it when rows are inserted, removed or sorted, and every
// lookup is constant time (a merged cell is searched for in the few rows a
// merge can reach; node rows are also listed in order for the node covering
// a row).
//
// Rows and columns count from 0. Calls with a cell outside the sheet are
// ignored (setters) or answer an empty value (getters), as the string grids
// of the host do.

#include "grid/CellBlocks.h"
#include "grid/CellObject.h"
#include "grid/LookTables.h"
#include "grid/NodeRows.h"

#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QHash>
#include <QRect>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class SheetModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // What a cell looks like of its own; the grid's cellStyle() fills in its
    // defaults, hooks, selection and current cell.
    struct Look
    {
        QColor background;           // invalid: the grid's default
        QColor gradientTo;           // valid: background fades to it from top to bottom
        QColor foreground;           // invalid: the grid's default
        const QFont *font = nullptr; // nullptr: the grid's default
        Qt::Alignment alignment;     // empty: the grid's default
    };

    explicit SheetModel(QObject *parent = nullptr);
    ~SheetModel() override;

    // Item model.
    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;
    bool insertRows(int row, int count, const QModelIndex &parent = {}) override;
    bool removeRows(int row, int count, const QModelIndex &parent = {}) override;
    bool insertColumns(int column, int count, const QModelIndex &parent = {}) override;
    bool removeColumns(int column, int count, const QModelIndex &parent = {}) override;

    // Shape.
    void setRowCount(int rows);
    void setColumnCount(int columns);
    int appendRow();     // index of the new last row
    void clear();        // empties every cell, removes merges and nodes; keeps the shape
    void clearRow(int row); // empties the cells of a row and removes the merges anchored in it

    // Fixed rows and columns: rows 0..fixedRows-1 and columns 0..fixedColumns-1.
    // Their cells are neither selectable nor editable.
    void setFixedRows(int rows);
    void setFixedColumns(int columns);
    int fixedRows() const { return m_fixedRows; }
    int fixedColumns() const { return m_fixedColumns; }
    bool isFixed(int row, int column) const { return row < m_fixedRows || column < m_fixedColumns; }
    bool contains(int row, int column) const;

    // Cell content.
    const QString &text(int row, int column) const;
    void setText(int row, int column, const QString &text);
    void setText(int row, int column, QString &&text);
    CellObject *object(int row, int column) const;
    template<class T> T *objectAs(int row, int column) const { return dynamic_cast<T *>(object(row, column)); }
    void setObject(int row, int column, std::unique_ptr<CellObject> object);
    std::unique_ptr<CellObject> takeObject(int row, int column);
    void clearCell(int row, int column);

    // Cell look.
    Look look(int row, int column) const;
    void setBackground(int row, int column, const QColor &colour, const QColor &gradientTo = {});
    void setRowBackground(int row, const QColor &colour); // every non-fixed cell of the row
    void setForeground(int row, int column, const QColor &colour);
    void setFont(int row, int column, const QFont &font);
    void setAlignment(int row, int column, Qt::Alignment alignment);

    // Merged cells. A merge is anchored at its top left cell, whose text,
    // object and look the merged cell shows. A new merge replaces the merges it
    // overlaps; a 1 x 1 merge removes the merge anchored there.
    bool merge(int row, int column, int rowSpan, int columnSpan);
    void unmerge(int row, int column);
    // The merged cell that covers (row, column): x = column, y = row of its
    // anchor, with its size; a cell of its own for cells that are not merged.
    QRect mergedCell(int row, int column) const;
    bool isMergeAnchor(int row, int column) const;
    template<class F> void forEachMerge(F f) const;

    // Node rows. A node at `row` covers `span` rows, itself included; when it
    // is collapsed the rows below it inside the span are hidden. Nodes do not
    // nest: a node overlapping another one is refused. New nodes are expanded.
    bool setNode(int row, int span);
    void removeNode(int row);
    bool isNode(int row) const;
    int nodeSpan(int row) const;          // 0 for rows that are not nodes
    int nodeCovering(int row) const;      // the node row whose span holds `row`, or -1
    bool isCollapsed(int row) const;
    void setCollapsed(int row, bool collapsed);
    const std::vector<int> &nodeRows() const { return m_nodeRows.rows(); }

    // Row heights travel with their rows: -1 the grid's default, 0 hides the row.
    int rowHeight(int row) const;
    void setRowHeight(int row, int height);
    // Column widths: -1 the grid's default, 0 hides the column.
    int columnWidth(int column) const;
    void setColumnWidth(int column, int width);

    // Shown unless its height is 0 or a collapsed node covers it.
    bool isRowShown(int row) const;

    // Sorts rows first..last by the numbers in the given columns, the first
    // column deciding first; texts that are not numbers count as 0. Stable.
    // Merges and nodes of one row travel with the row; merges and nodes tying
    // several rows together that reach into the range are dissolved, as no
    // order keeps their rows together.
    void sortRows(int column, int first, int last, Qt::SortOrder order = Qt::AscendingOrder);
    void sortRows(const std::vector<int> &columns, int first, int last,
                  Qt::SortOrder order = Qt::AscendingOrder);

    // Batch of changes: nestable. While a batch is open the model sends no
    // signals; closing the outermost one sends one reset when rows, columns,
    // merges, nodes or heights changed, otherwise one dataChanged over the
    // sheet when any cell changed.
    void beginBatch();
    void endBatch();
    bool inBatch() const { return m_batch > 0; }

    // Bytes of the cell storage (cells, rows, tables), not of texts and objects.
    std::size_t storageBytes() const;

signals:
    // The merge anchored at (row, column) was set or removed.
    void mergeChanged(int row, int column);
    // Rows first..last may have been shown, hidden or resized.
    void rowsShownChanged(int first, int last);
    // A node was collapsed or expanded.
    void nodeToggled(int row, bool collapsed);

private:
    using Cell = CellBlocks::Cell;
    struct Merge
    {
        int column;
        int rowSpan;
        int columnSpan;
    };
    struct Row
    {
        std::vector<Merge> merges; // anchored in this row; usually empty
        std::uint32_t slot = 0;    // where the row's cells are kept
        int nodeSpan = 0;          // > 0: node row
        std::int16_t height = -1;
        bool collapsed = false;
    };
    Cell *cell(int row, int column);
    const Cell *cell(int row, int column) const;
    Row makeRow();
    void rebuildStorage(int columns, int at, int inserted, int removed);
    void cellChanged(int row, int column);
    void layoutTouched();
    void removeMergesOverlapping(int row, int column, int rowSpan, int columnSpan);
    void dissolveRowBlocks(int first, int last);
    void rebuildNodeIndex();
    void shiftRowsInserted(int row, int count);
    void shiftRowsRemoved(int row, int count);
    void clearRowsInternal();

    std::vector<Row> m_rows;
    CellBlocks m_cells; // the rows' cells, one slot per row
    LookTables m_looks;
    std::vector<int> m_columnWidths; // one per column
    int m_fixedRows = 0;
    int m_fixedColumns = 0;
    int m_maxRowSpan = 1; // tallest merge ever made; bounds the search for covering merges
    NodeRows m_nodeRows;
    int m_batch = 0;
    bool m_batchData = false;
    bool m_batchLayout = false;
};

template<class F> void SheetModel::forEachMerge(F f) const
{
    for (int r = 0; r < static_cast<int>(m_rows.size()); ++r)
        for (const Merge &m : m_rows[r].merges)
            f(QRect(m.column, r, m.columnSpan, m.rowSpan));
}
