/*
 * Shows a SheetModel in a QTableView with fixed (frozen) rows and columns, merged cells,
 * collapsible node rows and caller-supplied hooks. The model owns all sizes, spans and row
 * visibility, and model signals push them into the headers through syncRows and applyColumnWidth.
 * Geometry, hit testing, scrolling and cursor moves ask the model for the merged rectangle and
 * always address a merge by its top-left anchor cell. Painting lets the table view draw every cell
 * at its scrolled place, then redraws the fixed bands on top. Every change of the current cell
 * passes allowMove, and beginUpdate/endUpdate must be paired because they nest a model batch.
 */
#include "grid/SheetGrid.h"

#include "grid/SheetDelegate.h"

#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScopeGuard>
#include <QScrollBar>
#include <QToolTip>

#include <algorithm>

namespace {

constexpr int resizeGrip = 3; // pixels either side of a column edge that start a resize

} // namespace

SheetGrid::SheetGrid(QWidget *parent)
    : QTableView(parent)
    , m_model(new SheetModel(this))
    , m_delegate(new SheetDelegate(this))
{
    // The model must be set before the selection model is used in the lambdas below, since
    // setModel creates it.
    setModel(m_model);
    setItemDelegate(m_delegate);
    // The delegate draws the lines itself, so fixed and scrolling cells look
    // the same and borders can replace them.
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    horizontalHeader()->hide();
    verticalHeader()->hide();
    horizontalHeader()->setMinimumSectionSize(0);
    verticalHeader()->setMinimumSectionSize(0);
    horizontalHeader()->setDefaultSectionSize(64);
    verticalHeader()->setDefaultSectionSize(m_defaultRowHeight);
    setHorizontalScrollMode(ScrollPerPixel);
    setVerticalScrollMode(ScrollPerPixel);
    setSelectionMode(ContiguousSelection);
    setSelectionBehavior(SelectItems);
    // Editing starts switched off; updateEditTriggers sets the triggers from m_editable.
    setEditTriggers(NoEditTriggers);
    setTabKeyNavigation(true);
    // Without tracking, mouseMoveEvent would get no button-less moves, and the resize cursor over
    // column edges could not be shown.
    viewport()->setMouseTracking(true);

    // Merged cells stay with the sheet: every cell draws its piece of the
    // merged cell, and hit testing, geometry and cursor moves ask the sheet.
    // The table view itself knows no spans.
    connect(m_model, &SheetModel::mergeChanged, viewport(), qOverload<>(&QWidget::update));
    connect(m_model, &SheetModel::rowsShownChanged, this, &SheetGrid::syncRows);
    connect(m_model, &SheetModel::nodeToggled, this, &SheetGrid::nodeToggled);
    // Inserted rows may fall inside a collapsed node; removed ones may have
    // been nodes whose rows show again.
    connect(m_model, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex &, int first, int last) { syncRows(first, last); });
    connect(m_model, &QAbstractItemModel::rowsRemoved, this,
            [this](const QModelIndex &, int first, int) { syncRows(first, rowCount() - 1); });
    connect(m_model, &QAbstractItemModel::columnsInserted, this, [this](const QModelIndex &, int first, int last) {
        for (int c = first; c <= last; ++c)
            applyColumnWidth(c);
    });
    connect(m_model, &QAbstractItemModel::layoutChanged, this, &SheetGrid::syncAll);
    // The current index is saved before the reset, because it is invalid once the reset has
    // finished.
    connect(m_model, &QAbstractItemModel::modelAboutToBeReset, this, [this] {
        m_savedRow = currentIndex().row();
        m_savedColumn = currentIndex().column();
    });
    connect(m_model, &QAbstractItemModel::modelReset, this, [this] {
        syncAll();
        // A reset closes every batch; the current cell stays where it was.
        const int row = std::min(m_savedRow, rowCount() - 1);
        if (row >= 0 && m_savedColumn >= 0 && !m_model->isFixed(row, m_savedColumn)
            && m_savedColumn < columnCount()) {
            // m_quietCurrent keeps currentChanged from emitting currentCellChanged and rowChanged
            // for this restore, and NoUpdate leaves the selection as it is.
            m_quietCurrent = true;
            selectionModel()->setCurrentIndex(anchorIndex(row, m_savedColumn), QItemSelectionModel::NoUpdate);
            m_quietCurrent = false;
        }
    });
}

SheetGrid::~SheetGrid() = default;

// ---- fixed area and sizes ------------------------------------------------

void SheetGrid::setFixedRows(int rows)
{
    m_model->setFixedRows(rows);
    // The page steps depend on the frozen height, so geometries are recomputed after the count
    // changes.
    updateGeometries();
    viewport()->update();
}

void SheetGrid::setFixedColumns(int columns)
{
    m_model->setFixedColumns(columns);
    updateGeometries();
    viewport()->update();
}

void SheetGrid::setColumnWidth(int column, int width)
{
    if (column < 0 || column >= columnCount())
        return;
    // Negative widths are clamped to 0, and a width of 0 hides the column in applyColumnWidth.
    m_model->setColumnWidth(column, std::max(0, width));
    applyColumnWidth(column);
}

void SheetGrid::applyColumnWidth(int column)
{
    // Inside an update lock the view may not know the column yet; the
    // closing reset applies every width.
    if (column >= horizontalHeader()->count())
        return;
    const int width = m_model->columnWidth(column);
    if (width == 0) {
        setColumnHidden(column, true);
        return;
    }
    if (isColumnHidden(column))
        setColumnHidden(column, false);
    // A negative stored width stands for the header's default section size, which is 64 unless it
    // has been changed.
    QTableView::setColumnWidth(column, width < 0 ? horizontalHeader()->defaultSectionSize() : width);
}

// Reads the stored width rather than the header section, so a hidden column reports 0 and a
// default-width column reports the header default.
int SheetGrid::columnWidth(int column) const
{
    if (column < 0 || column >= columnCount())
        return 0;
    const int width = m_model->columnWidth(column);
    return width < 0 ? horizontalHeader()->defaultSectionSize() : width;
}

void SheetGrid::setDefaultRowHeight(int height)
{
    m_defaultRowHeight = std::max(0, height);
    // The header gives every section the new default; rows of their own height get theirs back.
    verticalHeader()->setDefaultSectionSize(m_defaultRowHeight);
    // The header resets sections to the new default, so every row is synced again to restore rows
    // that have their own height.
    syncRows(0, rowCount() - 1);
}

void SheetGrid::setRowHeight(int row, int height)
{
    m_model->setRowHeight(row, height);
}

int SheetGrid::rowHeight(int row) const
{
    // A negative stored height means the grid default.
    const int h = m_model->rowHeight(row);
    return h < 0 ? m_defaultRowHeight : h;
}

int SheetGrid::frozenWidth() const
{
    // QHeaderView reports 0 for hidden sections, so hidden fixed columns add no width.
    const int n = std::min(fixedColumns(), columnCount());
    int w = 0;
    for (int c = 0; c < n; ++c)
        w += horizontalHeader()->sectionSize(c);
    return w;
}

int SheetGrid::frozenHeight() const
{
    const int n = std::min(fixedRows(), rowCount());
    int h = 0;
    for (int r = 0; r < n; ++r)
        h += verticalHeader()->sectionSize(r);
    return h;
}

int SheetGrid::columnX(int column) const
{
    // Fixed columns do not scroll. A hidden column sits where the next shown one starts.
    const QHeaderView *hh = horizontalHeader();
    const int pos = hh->sectionPosition(column);
    // Header positions are content coordinates. For example, column 5 at 300 with a scroll offset
    // of 120 is drawn at x 180, while a fixed column at 64 stays at 64.
    return column < fixedColumns() ? pos : pos - hh->offset();
}

int SheetGrid::rowY(int row) const
{
    const QHeaderView *vh = verticalHeader();
    const int pos = vh->sectionPosition(row);
    return row < fixedRows() ? pos : pos - vh->offset();
}

int SheetGrid::spanWidth(int column, int count) const
{
    int w = 0;
    // The sum stops at the last column, so a span that runs past the sheet's end is cut off.
    for (int c = column; c < column + count && c < columnCount(); ++c)
        w += horizontalHeader()->sectionSize(c);
    return w;
}

int SheetGrid::spanHeight(int row, int count) const
{
    int h = 0;
    for (int r = row; r < row + count && r < rowCount(); ++r)
        h += verticalHeader()->sectionSize(r);
    return h;
}

QRect SheetGrid::cellRect(int row, int column) const
{
    // Every cell of a merge yields the same rectangle, starting at the anchor's position and
    // covering all spanned sections; an invalid merge, such as one out of range, gives an empty
    // rectangle.
    const QRect m = m_model->mergedCell(row, column);
    if (!m.isValid())
        return {};
    return QRect(columnX(m.x()), rowY(m.y()), spanWidth(m.x(), m.width()), spanHeight(m.y(), m.height()));
}

QRect SheetGrid::nodeMarkRect(int row) const
{
    if (!m_model->isNode(row) || columnCount() == 0)
        return {};
    return SheetDelegate::markRect(cellRect(row, 0));
}

// ---- view geometry -------------------------------------------------------

QRect SheetGrid::visualRect(const QModelIndex &index) const
{
    if (!index.isValid())
        return {};
    return cellRect(index.row(), index.column());
}

QModelIndex SheetGrid::anchorIndex(int row, int column) const
{
    // Maps any cell to the top-left cell of its merge, so the view only ever holds anchor indexes
    // as current.
    const QRect m = m_model->mergedCell(row, column);
    return m.isValid() ? m_model->index(m.y(), m.x()) : QModelIndex();
}

QModelIndex SheetGrid::indexAt(const QPoint &point) const
{
    const QHeaderView *hh = horizontalHeader();
    const QHeaderView *vh = verticalHeader();
    // Fixed columns and rows do not scroll: look them up as if unscrolled.
    const int column = point.x() < frozenWidth() ? hh->logicalIndexAt(point.x() - hh->offset())
                                                 : hh->logicalIndexAt(point.x());
    const int row = point.y() < frozenHeight() ? vh->logicalIndexAt(point.y() - vh->offset())
                                               : vh->logicalIndexAt(point.y());
    if (row < 0 || column < 0)
        return {};
    return anchorIndex(row, column);
}

void SheetGrid::scrollTo(const QModelIndex &index, ScrollHint hint)
{
    if (!index.isValid())
        return;
    const QRect m = m_model->mergedCell(index.row(), index.column());
    if (!m.isValid())
        return;
    // Sets one scroll bar so the span [start, start+size) shows below the frozen band of size
    // frozen; QScrollBar clamps the value to its range.
    auto place = [hint](QScrollBar *bar, int start, int size, int frozen, int viewSize) {
        const int visible = viewSize - frozen;
        int v = bar->value();
        switch (hint) {
        case PositionAtTop:
            v = start - frozen;
            break;
        case PositionAtBottom:
            v = start + size - viewSize;
            break;
        case PositionAtCenter:
            v = start + size / 2 - frozen - visible / 2;
            break;
        default:
            // Ensure-visible case. Example: frozen 20, viewSize 200, v 100, cell at 500 with size
            // 20; 500 is not above 120, but 520 is past 300, so v becomes 320 and the cell's
            // bottom meets the viewport's bottom. A cell taller than the visible part is aligned
            // to its top.
            if (start < v + frozen || size > visible)
                v = start - frozen;
            else if (start + size > v + viewSize)
                v = start + size - viewSize;
        }
        bar->setValue(v);
    };
    const QHeaderView *vh = verticalHeader();
    const QHeaderView *hh = horizontalHeader();
    // Fixed anchors never scroll, and hidden ones have no place to scroll to, so neither moves its
    // bar.
    if (m.y() >= fixedRows() && !vh->isSectionHidden(m.y()))
        place(verticalScrollBar(), vh->sectionPosition(m.y()), spanHeight(m.y(), m.height()), frozenHeight(),
              viewport()->height());
    if (m.x() >= fixedColumns() && !hh->isSectionHidden(m.x()))
        place(horizontalScrollBar(), hh->sectionPosition(m.x()), spanWidth(m.x(), m.width()), frozenWidth(),
              viewport()->width());
}

void SheetGrid::scrollContentsBy(int dx, int dy)
{
    QTableView::scrollContentsBy(dx, dy);
    // The scroll moved the fixed cells' pixels too; draw them again in place.
    if (fixedRows() > 0 || fixedColumns() > 0)
        viewport()->update();
}

void SheetGrid::updateGeometries()
{
    QTableView::updateGeometries();
    // One wheel step scrolls one default row. A page is only the scrolling part of the viewport,
    // so paging does not skip rows that were hidden under the frozen band.
    verticalScrollBar()->setSingleStep(std::max(1, m_defaultRowHeight));
    verticalScrollBar()->setPageStep(std::max(1, viewport()->height() - frozenHeight()));
    horizontalScrollBar()->setPageStep(std::max(1, viewport()->width() - frozenWidth()));
}

// ---- painting ------------------------------------------------------------

void SheetGrid::paintEvent(QPaintEvent *event)
{
    QTableView::paintEvent(event);
    // The table view draws fixed cells where they would sit scrolled; paintFrozen draws them again
    // at their fixed places, over whatever scrolled under the bands.
    if ((fixedRows() > 0 || fixedColumns() > 0) && rowCount() > 0 && columnCount() > 0) {
        QPainter painter(viewport());
        paintFrozen(painter, event->region());
    }
}

// Redraws three bands: fixed columns beside the visible scrolled rows, fixed rows above the
// visible scrolled columns, and the corner where both meet. Each band is clipped to its own
// rectangle within the damaged region.
void SheetGrid::paintFrozen(QPainter &painter, const QRegion &region)
{
    const QHeaderView *hh = horizontalHeader();
    const QHeaderView *vh = verticalHeader();
    const int fw = frozenWidth();
    const int fh = frozenHeight();
    const QRect view = viewport()->rect();

    QStyleOptionViewItem option;
    initViewItemOption(&option);

    struct Range
    {
        int first;
        int last;
    };
    const int lastRow = rowCount() - 1;
    const int lastColumn = columnCount() - 1;
    auto scrolledRows = [&]() -> Range {
        // The first scrolled row is the one under the frozen band's lower edge, and never a fixed
        // row. If nothing lies at that y the range is empty, and if the viewport runs past the
        // last row the range ends at the last row.
        int first = vh->logicalIndexAt(fh);
        int last = vh->logicalIndexAt(view.height() - 1);
        if (first < 0)
            return {0, -1};
        return {std::max(first, fixedRows()), last < 0 ? lastRow : last};
    };
    auto scrolledColumns = [&]() -> Range {
        int first = hh->logicalIndexAt(fw);
        int last = hh->logicalIndexAt(view.width() - 1);
        if (first < 0)
            return {0, -1};
        return {std::max(first, fixedColumns()), last < 0 ? lastColumn : last};
    };

    auto paintArea = [&](const QRect &area, Range rows, Range columns) {
        const QRegion clip = region.intersected(area);
        if (clip.isEmpty() || rows.last < rows.first || columns.last < columns.first)
            return;
        painter.setClipRegion(clip);
        // Fixed cells are drawn without the selected or focus look.
        option.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        for (int r = rows.first; r <= rows.last; ++r) {
            if (vh->isSectionHidden(r))
                continue;
            for (int c = columns.first; c <= columns.last; ++c) {
                if (hh->isSectionHidden(c))
                    continue;
                // Each cell gets its own section rectangle, not the merged one; the delegate draws
                // that cell's piece of any merge.
                option.rect = QRect(columnX(c), rowY(r), hh->sectionSize(c), vh->sectionSize(r));
                m_delegate->paint(&painter, option, m_model->index(r, c));
            }
        }
    };

    // Without fixed rows this range is {0, -1}, and paintArea skips any band that uses it.
    const Range frozenRows{0, std::min(fixedRows(), rowCount()) - 1};
    const Range frozenColumns{0, std::min(fixedColumns(), columnCount()) - 1};
    paintArea(QRect(0, fh, fw, view.height() - fh), scrolledRows(), frozenColumns);
    paintArea(QRect(fw, 0, view.width() - fw, fh), frozenRows, scrolledColumns());
    paintArea(QRect(0, 0, fw, fh), frozenRows, frozenColumns);
}

// ---- current cell --------------------------------------------------------

int SheetGrid::currentRow() const
{
    return currentIndex().row();
}

int SheetGrid::currentColumn() const
{
    return currentIndex().column();
}

bool SheetGrid::allowMove(const QModelIndex &from, const QModelIndex &to) const
{
    // Without a hook every move is allowed. For an invalid from-index the hook gets -1 for its row
    // and column.
    if (!m_cellChangingHook)
        return true;
    bool allow = true;
    m_cellChangingHook(from.row(), from.column(), to.row(), to.column(), allow);
    return allow;
}

// Returns false for an out-of-range or fixed cell, or when the hook vetoes the move. Returns true
// if the cell's anchor is already current, without asking the hook.
bool SheetGrid::setCurrentCell(int row, int column)
{
    if (!m_model->contains(row, column) || m_model->isFixed(row, column))
        return false;
    const QModelIndex target = anchorIndex(row, column);
    if (target == currentIndex())
        return true;
    if (!allowMove(currentIndex(), target))
        return false;
    QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::ClearAndSelect;
    if (m_rowSelect)
        flags |= QItemSelectionModel::Rows;
    selectionModel()->setCurrentIndex(target, flags);
    scrollTo(target);
    return true;
}

void SheetGrid::setRowSelect(bool on)
{
    m_rowSelect = on;
    setSelectionBehavior(on ? SelectRows : SelectItems);
    // In row mode the selection is always a single whole row.
    setSelectionMode(on ? SingleSelection : ContiguousSelection);
}

void SheetGrid::currentChanged(const QModelIndex &current, const QModelIndex &previous)
{
    QTableView::currentChanged(current, previous);
    if (m_quietCurrent)
        return;
    // rowChanged follows currentCellChanged and fires only when the row differs, not for moves
    // inside a row.
    emit currentCellChanged(current.row(), current.column(), previous.row(), previous.column());
    if (current.row() != previous.row())
        emit rowChanged(current.row(), previous.row());
}

void SheetGrid::selectionChanged(const QItemSelection &selected, const QItemSelection &deselected)
{
    QTableView::selectionChanged(selected, deselected);
    // The table view repaints the selected cells only, not the rest of their merged cells.
    viewport()->update();
}

// Where a cursor key leads: over whole merged cells, past hidden rows and
// columns, never into the fixed rows and columns.
QModelIndex SheetGrid::nextCell(CursorAction action, Qt::KeyboardModifiers modifiers) const
{
    const int rows = rowCount();
    const int columns = columnCount();
    const int firstRow = fixedRows();
    const int firstColumn = fixedColumns();
    // Walks from 'from' in the step direction to the first shown row, stopping at the fixed band
    // or the sheet's edge; gives -1 if there is none.
    auto shownRow = [&](int from, int step) {
        for (int r = from; r >= firstRow && r < rows; r += step)
            if (!isRowHidden(r))
                return r;
        return -1;
    };
    auto shownColumn = [&](int from, int step) {
        for (int c = from; c >= firstColumn && c < columns; c += step)
            if (!isColumnHidden(c))
                return c;
        return -1;
    };

    const QModelIndex current = currentIndex();
    if (!current.isValid()) {
        const int r = shownRow(firstRow, 1);
        const int c = shownColumn(firstColumn, 1);
        // With no current cell, any key leads to the first shown cell past the fixed area.
        return r < 0 || c < 0 ? QModelIndex() : anchorIndex(r, c);
    }
    const QRect m = m_model->mergedCell(current.row(), current.column());
    const bool control = modifiers & Qt::ControlModifier;
    int r = current.row();
    int c = current.column();
    switch (action) {
    case MoveUp:
        // Steps start from the merge's edges, so a merge over rows 4 to 6 is left downward at row
        // 7 and upward at row 3 with one key press.
        r = shownRow(m.top() - 1, -1);
        break;
    case MoveDown:
        r = shownRow(m.bottom() + 1, 1);
        break;
    case MoveLeft:
        c = shownColumn(m.left() - 1, -1);
        break;
    case MoveRight:
        c = shownColumn(m.right() + 1, 1);
        break;
    case MoveHome:
        c = shownColumn(firstColumn, 1);
        if (control)
            r = shownRow(firstRow, 1);
        break;
    case MoveEnd:
        c = shownColumn(columns - 1, -1);
        if (control)
            r = shownRow(rows - 1, -1);
        break;
    case MovePageUp:
    case MovePageDown: {
        const QHeaderView *vh = verticalHeader();
        const int page = std::max(1, viewport()->height() - frozenHeight());
        // Moves one scrolled page in content coordinates from the merge's top, then converts back
        // to a viewport position for logicalIndexAt.
        const int y = vh->sectionPosition(m.top()) + (action == MovePageDown ? page : -page);
        const int at = vh->logicalIndexAt(y - vh->offset());
        if (at >= firstRow)
            r = shownRow(at, action == MovePageDown ? 1 : -1);
        else
            r = action == MovePageDown ? shownRow(rows - 1, -1) : shownRow(firstRow, 1);
        break;
    }
    case MoveNext:
        c = shownColumn(m.right() + 1, 1);
        // Tab past the last shown column wraps to the first shown column of the next row. On the
        // last row r becomes -1, and the cursor stays put.
        if (c < 0) {
            r = shownRow(m.bottom() + 1, 1);
            c = shownColumn(firstColumn, 1);
        }
        break;
    case MovePrevious:
        c = shownColumn(m.left() - 1, -1);
        if (c < 0) {
            r = shownRow(m.top() - 1, -1);
            c = shownColumn(columns - 1, -1);
        }
        break;
    }
    // When there is nowhere to go, the current cell is kept rather than returning an invalid
    // index.
    if (r < 0 || c < 0)
        return current;
    return anchorIndex(r, c);
}

QModelIndex SheetGrid::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers)
{
    const QModelIndex current = currentIndex();
    const QModelIndex next = nextCell(action, modifiers);
    if (!next.isValid())
        return current;
    // A vetoed move returns the current index, so the table view leaves the cursor and selection
    // where they are.
    if (next != current && !allowMove(current, next))
        return current;
    return next;
}

// ---- editing -------------------------------------------------------------

void SheetGrid::updateEditTriggers()
{
    if (!m_editable) {
        setEditTriggers(NoEditTriggers);
        return;
    }
    EditTriggers triggers = DoubleClicked | EditKeyPressed | AnyKeyPressed | SelectedClicked;
    if (m_alwaysShowEditor)
        triggers |= CurrentChanged;
    setEditTriggers(triggers);
}

void SheetGrid::setColumnEditor(int column, const Editor &editor)
{
    m_columnEditors.insert(column, editor);
}

SheetGrid::Editor SheetGrid::editorFor(int row, int column) const
{
    // When set, the hook wins over per-column editors; a column with neither gets a default
    // Editor.
    if (m_editorHook)
        return m_editorHook(row, column);
    return m_columnEditors.value(column, Editor{});
}

bool SheetGrid::canEdit(int row, int column) const
{
    if (!m_editable || !m_model->contains(row, column) || m_model->isFixed(row, column))
        return false;
    // Fixed cells and out-of-range cells are never editable, whatever the hook says.
    return !m_canEditHook || m_canEditHook(row, column);
}

QWidget *SheetGrid::cellEditor() const
{
    // Outside EditingState this returns nullptr, whatever the delegate still holds.
    return state() == EditingState ? m_delegate->openEditor() : nullptr;
}

QLineEdit *SheetGrid::cellLineEdit() const
{
    return state() == EditingState ? m_delegate->openLineEdit() : nullptr;
}

bool SheetGrid::edit(const QModelIndex &index, EditTrigger trigger, QEvent *event)
{
    // Every trigger path reaches this override, so canEdit gates key, click and CurrentChanged
    // edits alike.
    if (!index.isValid() || !canEdit(index.row(), index.column()))
        return false;
    return QTableView::edit(index, trigger, event);
}

// ---- hints ---------------------------------------------------------------

bool SheetGrid::viewportEvent(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto *help = static_cast<QHelpEvent *>(event);
        const QModelIndex index = indexAt(help->pos());
        // Hints come from the anchor cell of a merge and only when m_showHints is set.
        const QString hint = m_showHints && index.isValid() ? cellHint(index.row(), index.column()) : QString();
        if (hint.isEmpty())
            QToolTip::hideText();
        else
            // Shown for the grid's hint time; -1 leaves it to the toolkit.
            QToolTip::showText(help->globalPos(), hint, viewport(), cellRect(index.row(), index.column()),
                               toolTipDuration());
        // The tooltip event is always consumed, so the table view never shows a tip of its own.
        return true;
    }
    return QTableView::viewportEvent(event);
}

// ---- mouse and keys ------------------------------------------------------

int SheetGrid::resizeHandleAt(const QPoint &pos) const
{
    // Column edges can only be grabbed inside the fixed rows; with no fixed rows frozenHeight is 0
    // and nothing is grabbed.
    if (pos.y() >= frozenHeight())
        return -1;
    for (int c = 0; c < columnCount(); ++c) {
        if (isColumnHidden(c))
            continue;
        const int right = columnX(c) + columnWidth(c);
        // With resizeGrip 3, a column whose right edge is at x 100 takes presses from x 97 to x
        // 103. The first column found wins.
        if (std::abs(pos.x() - right) <= resizeGrip)
            return c;
    }
    return -1;
}

void SheetGrid::toggleNodeAt(int row)
{
    m_model->setCollapsed(row, !m_model->isCollapsed(row));
}

void SheetGrid::mousePressEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (event->button() == Qt::LeftButton) {
        // Order matters: a resize grip comes before the node mark, then fixed cells, then the move
        // veto, and only then the table view's own handling.
        const int column = resizeHandleAt(pos);
        if (column >= 0) {
            m_resizeColumn = column;
            m_resizeOrigin = pos.x();
            m_resizeStartWidth = columnWidth(column);
            event->accept();
            return;
        }
    }
    const QModelIndex index = indexAt(pos);
    if (index.isValid()) {
        const int row = index.row();
        const int column = index.column();
        if (event->button() == Qt::LeftButton && column == 0 && m_model->isNode(row)
            && nodeMarkRect(row).adjusted(-2, -2, 2, 2).contains(pos)) {
            toggleNodeAt(row);
            emit cellClicked(row, column);
            event->accept();
            return;
        }
        // Clicks on fixed cells are reported but never make the cell current or select it.
        if (m_model->isFixed(row, column)) {
            emit cellClicked(row, column);
            event->accept();
            return;
        }
        if (index != currentIndex() && !allowMove(currentIndex(), index)) {
            event->accept();
            return;
        }
    }
    QTableView::mousePressEvent(event);
    if (index.isValid())
        emit cellClicked(index.row(), index.column());
}

void SheetGrid::mouseMoveEvent(QMouseEvent *event)
{
    const QPoint pos = event->position().toPoint();
    if (m_resizeColumn >= 0) {
        // The new width is the start width plus the drag distance, at least 1 so dragging cannot
        // hide the column. For example, start 80, origin 300, now at 270 gives 50.
        setColumnWidth(m_resizeColumn, std::max(1, m_resizeStartWidth + pos.x() - m_resizeOrigin));
        event->accept();
        return;
    }
    if (event->buttons() == Qt::NoButton) {
        if (resizeHandleAt(pos) >= 0)
            viewport()->setCursor(Qt::SplitHCursor);
        else
            viewport()->unsetCursor();
    } else {
        const QModelIndex index = indexAt(pos);
        // A drag-selection that would make a vetoed cell current is stopped here.
        if (index.isValid() && !m_model->isFixed(index.row(), index.column()) && index != currentIndex()
            && !allowMove(currentIndex(), index)) {
            event->accept();
            return;
        }
    }
    QTableView::mouseMoveEvent(event);
}

void SheetGrid::mouseReleaseEvent(QMouseEvent *event)
{
    if (m_resizeColumn >= 0) {
        // Ending a resize drag swallows the release, so it does not reach the table view as a
        // click.
        m_resizeColumn = -1;
        event->accept();
        return;
    }
    QTableView::mouseReleaseEvent(event);
}

void SheetGrid::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QModelIndex index = indexAt(event->position().toPoint());
    if (index.isValid())
        emit cellDoubleClicked(index.row(), index.column());
    if (index.isValid() && m_model->isFixed(index.row(), index.column())) {
        event->accept();
        return;
    }
    QTableView::mouseDoubleClickEvent(event);
}

bool SheetGrid::acceptsKey(int row, int column, QChar key) const
{
    return !m_keyPressHook || m_keyPressHook(row, column, key);
}

void SheetGrid::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex current = currentIndex();
    const QString typed = event->text();
    // Only the first character of the typed text is checked; backspace counts as typing so the
    // hook can refuse deletion too.
    const QChar key = typed.isEmpty() ? QChar() : typed.at(0);
    const bool character = key.isPrint() || key == QLatin1Char('\b');
    if (character && current.isValid() && !acceptsKey(current.row(), current.column(), key)) {
        event->accept();
        return;
    }
    // Enter moves like Tab only while no editor is open, and it uses moveCursor so the hook can
    // still veto the move.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && m_enterMovesNext
        && state() != EditingState) {
        const QModelIndex next = moveCursor(MoveNext, Qt::NoModifier);
        if (next.isValid() && next != current) {
            QItemSelectionModel::SelectionFlags flags = QItemSelectionModel::ClearAndSelect;
            if (m_rowSelect)
                flags |= QItemSelectionModel::Rows;
            selectionModel()->setCurrentIndex(next, flags);
            scrollTo(next);
        }
        event->accept();
        return;
    }
    // Backspace is left out here, so it still reaches the table view in a display-only grid.
    if (character && key.isPrint() && !m_editable) {
        event->accept(); // a display-only grid ignores typing
        return;
    }
    QTableView::keyPressEvent(event);
}

// ---- repaint lock --------------------------------------------------------

void SheetGrid::beginUpdate()
{
    // Only the outermost begin turns repainting off, but every call opens a model batch, so each
    // call needs its own endUpdate.
    if (m_updateLock++ == 0)
        setUpdatesEnabled(false);
    m_model->beginBatch();
}

void SheetGrid::endUpdate()
{
    // An endUpdate without a matching begin is ignored, so the lock count never goes below zero.
    if (m_updateLock == 0)
        return;
    m_model->endBatch();
    if (--m_updateLock == 0)
        setUpdatesEnabled(true);
}

// ---- keeping the table view in step with the sheet -----------------------

void SheetGrid::syncRows(int first, int last)
{
    // During a batch the model's signals are not applied; syncAll brings the headers back in step
    // when the layout changes or the model resets.
    if (m_model->inBatch())
        return;
    QHeaderView *vh = verticalHeader();
    first = std::max(0, first);
    last = std::min(last, rowCount() - 1);
    // With its updates on, the header works out a repaint area for every
    // section it resizes, which walks all rows; the table view repaints after
    // the sections changed anyway.
    const bool headerUpdates = vh->updatesEnabled();
    vh->setUpdatesEnabled(false);
    const auto restore = qScopeGuard([vh, headerUpdates] { vh->setUpdatesEnabled(headerUpdates); });
    for (int r = first; r <= last; ++r) {
        const bool shown = m_model->isRowShown(r);
        // Each section is compared before it is changed, so rows already in step cost no header
        // work.
        if (vh->isSectionHidden(r) == shown)
            vh->setSectionHidden(r, !shown);
        if (shown) {
            const int h = m_model->rowHeight(r);
            // A stored height of 0 or below gives the default height; hidden rows keep their old
            // section size.
            const int wanted = h > 0 ? h : m_defaultRowHeight;
            if (vh->sectionSize(r) != wanted)
                vh->resizeSection(r, wanted);
        }
    }
}

void SheetGrid::syncAll()
{
    // Applies every stored width and every row's visibility and height, as after a reset or layout
    // change.
    for (int c = 0; c < columnCount(); ++c)
        applyColumnWidth(c);
    syncRows(0, rowCount() - 1);
}
