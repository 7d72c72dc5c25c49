/*
 * Keeps the sheet's cells in row slots of a shared block store, with each row carrying its merges,
 * its node span and collapse flag, and its height. Every change reports itself to views in one of
 * two ways. Outside a batch it emits Qt's usual signals at once. Between beginBatch() and
 * endBatch() it only sets flags, and endBatch() sends a single reset or one dataChanged over the
 * whole sheet. A merge is stored on its anchor row, and m_maxRowSpan limits how far above a row
 * any lookup has to search for one that covers it. Inserts, removals and sorts keep merges, nodes,
 * slots and column widths in step with the rows.
 */
#include "grid/SheetModel.h"

#include "grid/NumericOrder.h"

#include <QBrush>
#include <QStringView>

#include <algorithm>
#include <limits>

namespace {

// Gives text() a reference it can return for cells outside the sheet.
const QString emptyText;

} // namespace

SheetModel::SheetModel(QObject *parent)
    : QAbstractTableModel(parent)
{
}

SheetModel::~SheetModel() = default;

int SheetModel::rowCount(const QModelIndex &parent) const
{
    // The table is flat, so a valid parent has no rows and no columns.
    return parent.isValid() ? 0 : static_cast<int>(m_rows.size());
}

int SheetModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_cells.columns();
}

bool SheetModel::contains(int row, int column) const
{
    return row >= 0 && column >= 0 && row < static_cast<int>(m_rows.size()) && column < m_cells.columns();
}

SheetModel::Cell *SheetModel::cell(int row, int column)
{
    // The row's slot locates its run of cells in the block store, and column is the offset within
    // that run. The null result outside the sheet is how every setter below turns into a no-op.
    return contains(row, column) ? m_cells.cells(m_rows[row].slot) + column : nullptr;
}

const SheetModel::Cell *SheetModel::cell(int row, int column) const
{
    return contains(row, column) ? m_cells.cells(m_rows[row].slot) + column : nullptr;
}

// Moves every row's cells into fresh blocks `columns` wide, `inserted` empty
// columns at `at` or `removed` columns dropped from there; slots become row
// numbers, which also gives back the room of removed rows.
void SheetModel::rebuildStorage(int columns, int at, int inserted, int removed)
{
    m_cells.rebuild(
        m_rows.size(), [this](std::size_t i) -> std::uint32_t & { return m_rows[i].slot; }, columns, at, inserted,
        removed);
}

SheetModel::Row SheetModel::makeRow()
{
    Row r;
    // Each new row claims a slot of its own. removeRows() hands it back.
    r.slot = m_cells.take();
    return r;
}

void SheetModel::cellChanged(int row, int column)
{
    // Inside a batch the change is only flagged, and endBatch() covers it with one dataChanged
    // over the whole sheet.
    if (m_batch > 0) {
        m_batchData = true;
        return;
    }
    const QModelIndex i = index(row, column);
    emit dataChanged(i, i);
}

void SheetModel::layoutTouched()
{
    // Every caller reaches this only while a batch is open, because outside a batch each caller
    // emits its own structural signals.
    m_batchLayout = true;
}

QVariant SheetModel::data(const QModelIndex &index, int role) const
{
    const Cell *c = cell(index.row(), index.column());
    if (!c)
        return {};
    switch (role) {
    case Qt::DisplayRole:
    case Qt::EditRole:
        return c->text;
    case Qt::BackgroundRole:
        // An index of 0 means the look is unset. The role then returns no value, so the view falls
        // back to its own default.
        if (c->fill)
            return QBrush(m_looks.fill(c->fill).colour);
        return {};
    case Qt::ForegroundRole:
        if (c->foreground)
            return QBrush(m_looks.colour(c->foreground));
        return {};
    case Qt::FontRole:
        if (c->font)
            return m_looks.font(c->font);
        return {};
    case Qt::TextAlignmentRole:
        if (c->alignment)
            return CellBlocks::unpackAlignment(c->alignment).toInt();
        return {};
    default:
        return {};
    }
}

bool SheetModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!contains(index.row(), index.column()) || (role != Qt::EditRole && role != Qt::DisplayRole))
        return false;
    // Any value is stored as its toString() text, and setText() reports the change.
    setText(index.row(), index.column(), value.toString());
    return true;
}

Qt::ItemFlags SheetModel::flags(const QModelIndex &index) const
{
    if (!contains(index.row(), index.column()))
        return Qt::NoItemFlags;
    // Fixed cells are neither current, selected nor edited: the grid draws
    // them and reacts to clicks on them (node marks) itself.
    if (isFixed(index.row(), index.column()))
        return Qt::ItemNeverHasChildren;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemNeverHasChildren;
}

// ---- shape ---------------------------------------------------------------

bool SheetModel::insertRows(int row, int count, const QModelIndex &parent)
{
    // Passing row == rowCount() appends.
    if (parent.isValid() || count <= 0 || row < 0 || row > static_cast<int>(m_rows.size()))
        return false;
    // Outside a batch the usual begin/end pair brackets the insert. Inside one, the insert only
    // marks the layout as touched.
    if (m_batch == 0)
        beginInsertRows({}, row, row + count - 1);
    else
        layoutTouched();
    if (count == 1) {
        m_rows.insert(m_rows.begin() + row, makeRow()); // the load appends row by row
    } else {
        std::vector<Row> fresh;
        fresh.reserve(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i)
            fresh.push_back(makeRow());
        m_rows.insert(m_rows.begin() + row, std::make_move_iterator(fresh.begin()),
                      std::make_move_iterator(fresh.end()));
    }
    // Runs after the rows exist, while the rows above the insertion point are still the same rows.
    shiftRowsInserted(row, count);
    if (m_batch == 0)
        endInsertRows();
    return true;
}

void SheetModel::shiftRowsInserted(int row, int count)
{
    // Merges reaching from above over the insertion point grow with it.
    for (int r = std::max(0, row - m_maxRowSpan + 1); r < row; ++r)
        for (Merge &m : m_rows[r].merges)
            if (r + m.rowSpan > row) {
                // Example: with m_maxRowSpan 2, inserting 3 rows at row 5 checks only row 4. A
                // merge at row 4 with rowSpan 2 reaches row 5 (4+2>5), so it becomes rowSpan 5 and
                // still covers the same cells.
                m.rowSpan += count;
                m_maxRowSpan = std::max(m_maxRowSpan, m.rowSpan);
            }
    // The node covering the insertion point grows; the ones below move down.
    const int covering = row > 0 ? nodeCovering(row - 1) : -1;
    // The node must reach past the insertion point, not just end there. Example: a node at row 3
    // with span 4 covers rows 3–6. Inserting at 5 gives 3+4>5, so it grows. Inserting at 7 leaves
    // it alone. Inserting at 3 looks up from row 2, so the node is moved down by the index
    // instead.
    if (covering >= 0 && covering + m_rows[covering].nodeSpan > row)
        m_rows[covering].nodeSpan += count;
    m_nodeRows.rowsInserted(row, count);
}

int SheetModel::appendRow()
{
    const int row = static_cast<int>(m_rows.size());
    // This cannot fail, because the row equals the current count and the count is 1.
    insertRows(row, 1);
    return row;
}

bool SheetModel::removeRows(int row, int count, const QModelIndex &parent)
{
    const int size = static_cast<int>(m_rows.size());
    if (parent.isValid() || count <= 0 || row < 0 || row + count > size)
        return false;
    if (m_batch == 0)
        beginRemoveRows({}, row, row + count - 1);
    else
        layoutTouched();
    // This has to run before the erase. It reads the rows above, and nodeCovering() still needs
    // the removed rows and their index entries.
    shiftRowsRemoved(row, count);
    for (int r = row; r < row + count; ++r)
        m_cells.release(m_rows[r].slot);
    // Merges and nodes anchored in the removed rows disappear with them. The check below compacts
    // only when more than four blocks' worth of slots have been handed out and fewer than a
    // quarter are still used by rows. Example: 10000 handed out with 2000 rows left gives 8000 <
    // 10000, so it rebuilds with the same columns.
    m_rows.erase(m_rows.begin() + row, m_rows.begin() + row + count);
    // A sheet emptied after a big load gives its room back.
    if (m_cells.slotsHandedOut() > 4 * CellBlocks::blockRows && m_rows.size() * 4 < m_cells.slotsHandedOut())
        rebuildStorage(m_cells.columns(), m_cells.columns(), 0, 0);
    if (m_batch == 0)
        endRemoveRows();
    return true;
}

void SheetModel::shiftRowsRemoved(int row, int count)
{
    const int end = row + count;
    // Merges reaching from above into the removed rows lose those rows.
    for (int r = std::max(0, row - m_maxRowSpan + 1); r < row; ++r) {
        auto &merges = m_rows[r].merges;
        for (auto it = merges.begin(); it != merges.end();) {
            const int mergeEnd = r + it->rowSpan;
            // Example: a merge at row 3 with rowSpan 4 covers rows 3–6. Removing 3 rows from row 5
            // gives end 8 and mergeEnd 7, so it loses min(7,8)−5 = 2 rows and keeps rowSpan 2.
            if (mergeEnd > row)
                it->rowSpan -= std::min(mergeEnd, end) - row;
            // A merge reduced to one cell merges nothing, so it is dropped.
            if (it->rowSpan == 1 && it->columnSpan == 1)
                it = merges.erase(it);
            else
                ++it;
        }
    }
    // A node reaching into the removed rows shrinks; removed nodes go, and
    // the rows they covered become plain rows again.
    const int covering = row > 0 ? nodeCovering(row - 1) : -1;
    if (covering >= 0) {
        Row &n = m_rows[covering];
        const int nodeEnd = covering + n.nodeSpan;
        // The covering node starts above row, so its span never drops below 1. Example: a node at
        // row 2 with span 5 covers rows 2–6. Removing rows 4–8 takes min(7,9)−4 = 3, leaving span
        // 2.
        if (nodeEnd > row)
            n.nodeSpan -= std::min(nodeEnd, end) - row;
    }
    m_nodeRows.rowsRemoved(row, count);
}

bool SheetModel::insertColumns(int column, int count, const QModelIndex &parent)
{
    // Passing column == columnCount() appends.
    if (parent.isValid() || count <= 0 || column < 0 || column > m_cells.columns())
        return false;
    if (m_batch == 0)
        beginInsertColumns({}, column, column + count - 1);
    else
        layoutTouched();
    rebuildStorage(m_cells.columns() + count, column, count, 0);
    for (Row &r : m_rows) {
        // Example: a merge at column 1 with columnSpan 3 covers columns 1–3. Inserting 2 columns
        // at column 2 widens it to 5. Inserting at 4 leaves it alone (1+3 is not > 4), and
        // inserting at 0 or 1 shifts it right.
        for (Merge &m : r.merges) {
            if (m.column >= column)
                m.column += count;
            else if (m.column + m.columnSpan > column)
                m.columnSpan += count;
        }
    }
    // The new columns start at width -1, the default.
    m_columnWidths.insert(m_columnWidths.begin() + column, static_cast<std::size_t>(count), -1);
    if (m_batch == 0)
        endInsertColumns();
    return true;
}

bool SheetModel::removeColumns(int column, int count, const QModelIndex &parent)
{
    if (parent.isValid() || count <= 0 || column < 0 || column + count > m_cells.columns())
        return false;
    if (m_batch == 0)
        beginRemoveColumns({}, column, column + count - 1);
    else
        layoutTouched();
    const int end = column + count;
    rebuildStorage(m_cells.columns() - count, column, 0, count);
    for (Row &r : m_rows) {
        for (auto it = r.merges.begin(); it != r.merges.end();) {
            Merge &m = *it;
            const int mergeEnd = m.column + m.columnSpan;
            // A merge whose anchor column is removed is dropped whole, even when it also reaches
            // columns that remain.
            if (m.column >= column && m.column < end) {
                it = r.merges.erase(it); // its anchor cell is gone
                continue;
            }
            // Example: a merge at column 1 with columnSpan 4 covers columns 1–4. Removing columns
            // 3–5 gives end 6 and mergeEnd 5, so it loses min(5,6)−3 = 2 and keeps columnSpan 2. A
            // merge right of the removed columns only moves left.
            if (m.column >= end)
                m.column -= count;
            else if (mergeEnd > column)
                m.columnSpan -= std::min(mergeEnd, end) - column;
            if (m.rowSpan == 1 && m.columnSpan == 1)
                it = r.merges.erase(it);
            else
                ++it;
        }
    }
    // Keeps the width list the same length as the columns.
    m_columnWidths.erase(m_columnWidths.begin() + column, m_columnWidths.begin() + end);
    if (m_batch == 0)
        endRemoveColumns();
    return true;
}

void SheetModel::setRowCount(int rows)
{
    const int size = static_cast<int>(m_rows.size());
    // Negative counts clamp to 0. Going through insertRows()/removeRows() keeps signals, merges
    // and nodes consistent.
    rows = std::max(0, rows);
    if (rows > size)
        insertRows(size, rows - size);
    else if (rows < size)
        removeRows(rows, size - rows);
}

void SheetModel::setColumnCount(int columns)
{
    columns = std::max(0, columns);
    if (columns > m_cells.columns())
        insertColumns(m_cells.columns(), columns - m_cells.columns());
    else if (columns < m_cells.columns())
        removeColumns(columns, m_cells.columns() - columns);
}

void SheetModel::clearRowsInternal()
{
    // The row and column counts, row heights and column widths stay as they are. Only the content,
    // merges and nodes go.
    for (Row &r : m_rows) {
        Cell *cells = m_cells.cells(r.slot);
        for (int c = 0; c < m_cells.columns(); ++c)
            cells[c] = Cell{};
        r.merges.clear();
        r.nodeSpan = 0;
        r.collapsed = false;
    }
    m_nodeRows.clear();
    // No merges remain, so lookups need to search only the row itself again.
    m_maxRowSpan = 1;
}

void SheetModel::clear()
{
    // Inside a batch the reset is left to endBatch().
    if (m_batch > 0) {
        clearRowsInternal();
        layoutTouched();
        return;
    }
    beginResetModel();
    clearRowsInternal();
    endResetModel();
}

void SheetModel::clearRow(int row)
{
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return;
    Row &r = m_rows[row];
    Cell *cells = m_cells.cells(r.slot);
    for (int c = 0; c < m_cells.columns(); ++c)
        cells[c] = Cell{};
    // The row's merges are swapped out so it has none left. The old list is kept to report each
    // former anchor. Merges anchored above this row that cover it are not touched here.
    std::vector<Merge> merges;
    merges.swap(r.merges);
    if (m_batch > 0) {
        m_batchData = true;
        // The layout is marked only when merges went away. Otherwise a data change is enough.
        if (!merges.empty())
            layoutTouched();
        return;
    }
    for (const Merge &m : merges)
        emit mergeChanged(row, m.column);
    // A sheet without columns has no valid index to report.
    if (m_cells.columns() > 0)
        emit dataChanged(index(row, 0), index(row, m_cells.columns() - 1));
}

void SheetModel::setFixedRows(int rows)
{
    // The counts are only stored, and no signal is sent. flags() reads them to decide which cells
    // are fixed.
    m_fixedRows = std::max(0, rows);
}

void SheetModel::setFixedColumns(int columns)
{
    m_fixedColumns = std::max(0, columns);
}

// ---- content -------------------------------------------------------------

const QString &SheetModel::text(int row, int column) const
{
    const Cell *c = cell(row, column);
    return c ? c->text : emptyText;
}

void SheetModel::setText(int row, int column, const QString &text)
{
    Cell *c = cell(row, column);
    if (!c)
        return;
    c->text = text;
    cellChanged(row, column);
}

// This overload moves the string in rather than copying it.
void SheetModel::setText(int row, int column, QString &&text)
{
    Cell *c = cell(row, column);
    if (!c)
        return;
    c->text = std::move(text);
    cellChanged(row, column);
}

CellObject *SheetModel::object(int row, int column) const
{
    const Cell *c = cell(row, column);
    return c ? c->object.get() : nullptr;
}

void SheetModel::setObject(int row, int column, std::unique_ptr<CellObject> object)
{
    // The cell takes ownership, and resetting the cell (clearCell, clearRow, clear) destroys the
    // object. No signal is sent.
    if (Cell *c = cell(row, column))
        c->object = std::move(object);
    // Outside the sheet the object dies here, as it would have with its cell.
}

std::unique_ptr<CellObject> SheetModel::takeObject(int row, int column)
{
    Cell *c = cell(row, column);
    // Hands ownership back to the caller and leaves the cell without an object. No signal is sent.
    return c ? std::move(c->object) : nullptr;
}

void SheetModel::clearCell(int row, int column)
{
    // Resets text, object, look and alignment together.
    Cell *c = cell(row, column);
    if (!c)
        return;
    *c = Cell{};
    cellChanged(row, column);
}

// ---- look ----------------------------------------------------------------

SheetModel::Look SheetModel::look(int row, int column) const
{
    Look l;
    const Cell *c = cell(row, column);
    if (!c)
        return l;
    // Only the parts the cell has set fill the Look. The rest keep the Look's defaults.
    if (c->fill) {
        const LookTables::Fill &f = m_looks.fill(c->fill);
        l.background = f.colour;
        l.gradientTo = f.gradientTo;
    }
    if (c->foreground)
        l.foreground = m_looks.colour(c->foreground);
    if (c->font)
        l.font = &m_looks.font(c->font);
    l.alignment = CellBlocks::unpackAlignment(c->alignment);
    return l;
}

void SheetModel::setBackground(int row, int column, const QColor &colour, const QColor &gradientTo)
{
    Cell *c = cell(row, column);
    if (!c)
        return;
    // The cell stores a small index into the look tables, not the colours themselves.
    // setForeground and setFont below work the same way.
    c->fill = m_looks.fillIndex(colour, gradientTo);
    cellChanged(row, column);
}

void SheetModel::setRowBackground(int row, const QColor &colour)
{
    // Fixed columns keep their own look. The call does nothing when every column is fixed. A
    // single fill index is shared by the whole row, and one dataChanged covers it.
    if (row < 0 || row >= static_cast<int>(m_rows.size()) || m_fixedColumns >= m_cells.columns())
        return;
    const std::uint16_t fill = m_looks.fillIndex(colour, {});
    Cell *cells = m_cells.cells(m_rows[row].slot);
    for (int col = m_fixedColumns; col < m_cells.columns(); ++col)
        cells[col].fill = fill;
    if (m_batch > 0)
        m_batchData = true;
    else
        emit dataChanged(index(row, m_fixedColumns), index(row, m_cells.columns() - 1));
}

void SheetModel::setForeground(int row, int column, const QColor &colour)
{
    Cell *c = cell(row, column);
    if (!c)
        return;
    c->foreground = m_looks.colourIndex(colour);
    cellChanged(row, column);
}

void SheetModel::setFont(int row, int column, const QFont &font)
{
    Cell *c = cell(row, column);
    if (!c)
        return;
    c->font = m_looks.fontIndex(font);
    cellChanged(row, column);
}

void SheetModel::setAlignment(int row, int column, Qt::Alignment alignment)
{
    Cell *c = cell(row, column);
    if (!c)
        return;
    // Alignment is packed into the cell's compact field and unpacked again by data() and look().
    c->alignment = CellBlocks::packAlignment(alignment);
    cellChanged(row, column);
}

// ---- merged cells --------------------------------------------------------

void SheetModel::removeMergesOverlapping(int row, int column, int rowSpan, int columnSpan)
{
    // QRect takes x, then y, so column comes before row here and in mergedCell().
    const QRect area(column, row, columnSpan, rowSpan);
    const int last = std::min(static_cast<int>(m_rows.size()) - 1, row + rowSpan - 1);
    // Starts m_maxRowSpan−1 rows above the area, because merges anchored there may reach down into
    // it. The end is clipped to the last row.
    for (int r = std::max(0, row - m_maxRowSpan + 1); r <= last; ++r) {
        auto &merges = m_rows[r].merges;
        for (auto it = merges.begin(); it != merges.end();) {
            if (QRect(it->column, r, it->columnSpan, it->rowSpan).intersects(area)) {
                const int anchorColumn = it->column;
                // Each removed merge is reported by its anchor cell, outside a batch.
                it = merges.erase(it);
                if (m_batch > 0)
                    layoutTouched();
                else
                    emit mergeChanged(r, anchorColumn);
            } else {
                ++it;
            }
        }
    }
}

bool SheetModel::merge(int row, int column, int rowSpan, int columnSpan)
{
    if (!contains(row, column) || rowSpan < 1 || columnSpan < 1)
        return false;
    // Spans are clipped to the sheet edge. Example: with 10 rows, merge(8, 0, 5, 1) becomes
    // rowSpan 2.
    rowSpan = std::min(rowSpan, static_cast<int>(m_rows.size()) - row);
    columnSpan = std::min(columnSpan, m_cells.columns() - column);
    // Dropping every intersecting merge first means a new merge never overlaps an older one.
    removeMergesOverlapping(row, column, rowSpan, columnSpan);
    // A 1×1 request only clears merges from that cell and still reports success.
    if (rowSpan == 1 && columnSpan == 1)
        return true;
    auto &merges = m_rows[row].merges;
    if (merges.empty())
        merges.reserve(4); // a person's first row merges four cells with the row below
    merges.push_back({column, rowSpan, columnSpan});
    // Keeps m_maxRowSpan an upper bound on every stored rowSpan, which the upward searches rely
    // on.
    m_maxRowSpan = std::max(m_maxRowSpan, rowSpan);
    if (m_batch > 0)
        layoutTouched();
    else
        emit mergeChanged(row, column);
    return true;
}

void SheetModel::unmerge(int row, int column)
{
    const QRect m = mergedCell(row, column);
    // A 1×1 area at the anchor intersects only the merge that covers it, because merges never
    // overlap.
    if (m.width() > 1 || m.height() > 1)
        removeMergesOverlapping(m.y(), m.x(), 1, 1);
}

QRect SheetModel::mergedCell(int row, int column) const
{
    if (!contains(row, column))
        return {};
    // Searches upward at most m_maxRowSpan rows. Example: a merge at row 4, column 2 with rowSpan
    // 3 and columnSpan 2 is found for cell (6, 3) at r = 4, since 4+3>6 and 2≤3<4. The result is
    // QRect(2, 4, 2, 3).
    for (int r = row; r >= 0 && r > row - m_maxRowSpan; --r)
        for (const Merge &m : m_rows[r].merges)
            if (r + m.rowSpan > row && m.column <= column && column < m.column + m.columnSpan)
                return QRect(m.column, r, m.columnSpan, m.rowSpan);
    // A cell outside any merge gets its own 1×1 rect. Cells outside the sheet get a null rect.
    return QRect(column, row, 1, 1);
}

bool SheetModel::isMergeAnchor(int row, int column) const
{
    if (!contains(row, column))
        return false;
    const auto &merges = m_rows[row].merges;
    // A cell is an anchor when a merge stored on its row starts at its column.
    return std::any_of(merges.begin(), merges.end(), [column](const Merge &m) { return m.column == column; });
}

// ---- nodes ---------------------------------------------------------------

bool SheetModel::isNode(int row) const
{
    return nodeSpan(row) > 0;
}

int SheetModel::nodeSpan(int row) const
{
    // Rows outside the sheet count as span 0, meaning they are not nodes.
    return row >= 0 && row < static_cast<int>(m_rows.size()) ? m_rows[row].nodeSpan : 0;
}

int SheetModel::nodeCovering(int row) const
{
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return -1;
    const int n = m_nodeRows.atOrAbove(row);
    // setNode() keeps nodes from overlapping, so only the nearest node at or above the row can
    // cover it. The span check confirms that it does.
    return n >= 0 && n + m_rows[n].nodeSpan > row ? n : -1;
}

bool SheetModel::isCollapsed(int row) const
{
    return isNode(row) && m_rows[row].collapsed;
}

bool SheetModel::setNode(int row, int span)
{
    const int size = static_cast<int>(m_rows.size());
    if (row < 0 || row >= size || span < 1)
        return false;
    // Example: a node already at row 10 with span 3. setNode(8, 4) is refused because the next
    // node starts at 10 < 12, while setNode(8, 2) is allowed. A row inside another node is refused
    // as well.
    span = std::min(span, size - row);
    const int covering = nodeCovering(row);
    if (covering >= 0 && covering != row)
        return false;
    const int next = m_nodeRows.below(row);
    if (next >= 0 && next < row + span)
        return false;
    Row &r = m_rows[row];
    const int oldSpan = r.nodeSpan;
    r.nodeSpan = span;
    // The index gains an entry only when the row becomes a node for the first time.
    if (oldSpan == 0)
        m_nodeRows.add(row);
    if (m_batch > 0) {
        layoutTouched();
        return true;
    }
    // On a collapsed node a new span changes which rows are hidden. The range reported covers the
    // longer of the two spans.
    if (r.collapsed && oldSpan != span)
        emit rowsShownChanged(row, row + std::max(oldSpan, span) - 1);
    // The mark is drawn in column 0, so that cell is refreshed.
    const QModelIndex mark = index(row, 0);
    emit dataChanged(mark, mark);
    return true;
}

void SheetModel::removeNode(int row)
{
    if (!isNode(row))
        return;
    Row &r = m_rows[row];
    const int span = r.nodeSpan;
    const bool wasCollapsed = r.collapsed;
    r.nodeSpan = 0;
    r.collapsed = false;
    m_nodeRows.remove(row);
    if (m_batch > 0) {
        layoutTouched();
        return;
    }
    // The rows a collapsed node hid become visible again.
    if (wasCollapsed)
        emit rowsShownChanged(row, row + span - 1);
    const QModelIndex mark = index(row, 0);
    emit dataChanged(mark, mark);
}

void SheetModel::setCollapsed(int row, bool collapsed)
{
    // Unchanged states return early, so nodeToggled fires only on a real change.
    if (!isNode(row) || m_rows[row].collapsed == collapsed)
        return;
    Row &r = m_rows[row];
    r.collapsed = collapsed;
    if (m_batch > 0) {
        layoutTouched();
        return;
    }
    // The node's own row stays shown. A node with span 1 hides nothing.
    if (r.nodeSpan > 1)
        emit rowsShownChanged(row + 1, row + r.nodeSpan - 1);
    const QModelIndex mark = index(row, 0);
    emit dataChanged(mark, mark);
    emit nodeToggled(row, collapsed);
}

void SheetModel::rebuildNodeIndex()
{
    // Needed after rows change order, because the node row numbers stored in the index are no
    // longer valid.
    m_nodeRows.clear();
    for (int r = 0; r < static_cast<int>(m_rows.size()); ++r)
        if (m_rows[r].nodeSpan > 0)
            m_nodeRows.add(r);
}

// ---- rows ----------------------------------------------------------------

int SheetModel::rowHeight(int row) const
{
    // Out of range gives -1, the same value used for the default height.
    return row >= 0 && row < static_cast<int>(m_rows.size()) ? m_rows[row].height : -1;
}

void SheetModel::setRowHeight(int row, int height)
{
    if (row < 0 || row >= static_cast<int>(m_rows.size()))
        return;
    // Heights fit int16 storage, with -1 for the default and 0 for hidden. Example: 40000 becomes
    // 32767 and -5 becomes -1.
    height = std::clamp(height, -1, int(std::numeric_limits<std::int16_t>::max()));
    if (m_rows[row].height == height)
        return;
    m_rows[row].height = static_cast<std::int16_t>(height);
    if (m_batch > 0)
        layoutTouched();
    else
        emit rowsShownChanged(row, row);
}

int SheetModel::columnWidth(int column) const
{
    return column >= 0 && column < m_cells.columns() ? m_columnWidths[column] : -1;
}

void SheetModel::setColumnWidth(int column, int width)
{
    // Widths below -1 become -1, columns out of range are ignored, and no signal is sent.
    if (column >= 0 && column < m_cells.columns())
        m_columnWidths[column] = std::max(-1, width);
}

bool SheetModel::isRowShown(int row) const
{
    // A row is shown when it has a height and is not hidden by a collapsed node. The node's own
    // row always stays visible.
    if (row < 0 || row >= static_cast<int>(m_rows.size()) || m_rows[row].height == 0)
        return false;
    const int n = nodeCovering(row);
    return n < 0 || n == row || !m_rows[n].collapsed;
}

void SheetModel::dissolveRowBlocks(int first, int last)
{
    // Rows in the range are about to move. Merges spanning several rows that reach into the range
    // are dropped, along with any multi-row nodes covering it. Single-row merges and span-1 nodes
    // move along with their rows.
    for (int r = std::max(0, first - m_maxRowSpan + 1); r <= last; ++r) {
        auto &merges = m_rows[r].merges;
        merges.erase(std::remove_if(merges.begin(), merges.end(),
                                    [&](const Merge &m) { return m.rowSpan > 1 && r + m.rowSpan > first; }),
                     merges.end());
    }
    const int covering = nodeCovering(first);
    if (covering >= 0 && covering < first) {
        m_rows[covering].nodeSpan = 0;
        m_rows[covering].collapsed = false;
    }
    for (int r = first; r <= last; ++r)
        if (m_rows[r].nodeSpan > 1) {
            m_rows[r].nodeSpan = 0;
            m_rows[r].collapsed = false;
        }
}

void SheetModel::sortRows(int column, int first, int last, Qt::SortOrder order)
{
    // A sort on a single column key.
    sortRows(std::vector<int>{column}, first, last, order);
}

void SheetModel::sortRows(const std::vector<int> &columns, int first, int last, Qt::SortOrder order)
{
    const int size = static_cast<int>(m_rows.size());
    // The range is clipped to the sheet. Fewer than two rows, or any column outside the sheet,
    // leaves everything unchanged.
    first = std::max(0, first);
    last = std::min(size - 1, last);
    if (last <= first || columns.empty())
        return;
    for (int c : columns)
        if (c < 0 || c >= m_cells.columns())
            return;

    const int n = last - first + 1;
    const std::size_t keyCount = columns.size();
    // Keys are stored flat, row by row. Example: with 2 key columns, row i's keys sit at keys[i*2]
    // and keys[i*2+1].
    std::vector<double> keys(static_cast<std::size_t>(n) * keyCount);
    for (int i = 0; i < n; ++i)
        for (std::size_t k = 0; k < keyCount; ++k)
            keys[i * keyCount + k] = numericSortKey(m_cells.cells(m_rows[first + i].slot)[columns[k]].text);
    // byKey[i] is the offset within the range of the row that ends up at position first+i.
    const std::vector<int> byKey = numericOrder(keys, keyCount, order == Qt::DescendingOrder);

    QModelIndexList before, after;
    if (m_batch == 0) {
        emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
        // Persistent indexes are captured before any row moves, so the current cell and selection
        // can follow the sort.
        before = persistentIndexList();
    } else {
        layoutTouched();
    }

    dissolveRowBlocks(first, last);
    std::vector<Row> sorted;
    sorted.reserve(static_cast<std::size_t>(n));
    // Rows are moved out in sorted order, then moved back over the range.
    for (int i : byKey)
        sorted.push_back(std::move(m_rows[first + i]));
    std::move(sorted.begin(), sorted.end(), m_rows.begin() + first);
    rebuildNodeIndex();

    if (m_batch == 0) {
        std::vector<int> newRow(static_cast<std::size_t>(n));
        // Inverts byKey. Example: first 10 and byKey {2,0,1} give newRow {11,12,10}, so old row 12
        // goes to 10, row 10 to 11 and row 11 to 12.
        for (int i = 0; i < n; ++i)
            newRow[byKey[i]] = first + i;
        after.reserve(before.size());
        for (const QModelIndex &i : before) {
            const int r = i.row();
            // Indexes outside the sorted range keep their row.
            after.append(r >= first && r <= last ? index(newRow[r - first], i.column()) : index(r, i.column()));
        }
        changePersistentIndexList(before, after);
        emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    }
}

// ---- batches -------------------------------------------------------------

void SheetModel::beginBatch()
{
    // Batches nest. The flags are cleared only when the outermost batch opens.
    if (m_batch++ == 0) {
        m_batchData = false;
        m_batchLayout = false;
    }
}

void SheetModel::endBatch()
{
    // An extra endBatch() is ignored, and only the outermost close reports anything.
    if (m_batch == 0 || --m_batch > 0)
        return;
    // A layout change takes priority, because the reset also covers any data changes.
    if (m_batchLayout) {
        // The changes are made; the reset tells the views to read everything again.
        beginResetModel();
        endResetModel();
    } else if (m_batchData && !m_rows.empty() && m_cells.columns() > 0) {
        emit dataChanged(index(0, 0), index(static_cast<int>(m_rows.size()) - 1, m_cells.columns() - 1));
    }
    m_batchData = false;
    m_batchLayout = false;
}

std::size_t SheetModel::storageBytes() const
{
    // Counts reserved capacity rather than used size, so room held but unused is included. Each
    // row's merge list is added on top.
    std::size_t bytes = sizeof(*this) + m_rows.capacity() * sizeof(Row) + m_cells.bytes() + m_looks.bytes();
    for (const Row &r : m_rows)
        bytes += r.merges.capacity() * sizeof(Merge);
    return bytes + m_columnWidths.capacity() * sizeof(int) + m_nodeRows.bytes();
}
