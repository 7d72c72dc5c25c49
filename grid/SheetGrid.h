#pragma once
// The string grid of the salary sheet, the person grids, the value grid and
// the search grid: a table view over its own SheetModel.
//
// - Fixed rows and columns stay in place while the rest scrolls; their cells
//   are drawn in the fixed colour and font and never become current.
// - Column width 0 hides a column, row height 0 hides a row.
// - Node rows (see SheetModel) show an expand/collapse mark in column 0; a
//   click on the mark collapses or expands the node.
// - The grid is display-only unless setEditable(true): typing and double
//   clicks then change nothing. Editable grids open the editor the column or
//   the editor hook asks for.
// - Hooks let the owner decide, cell by cell, alignment, colours, borders,
//   editability, the editor, typed keys and whether the current cell may move.
// - beginUpdate()/endUpdate() nest; while the outermost pair is open nothing
//   repaints and the model collects its changes into one notification.

#include "grid/CellStyle.h"
#include "grid/SheetModel.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QStringList>
#include <QTableView>

#include <functional>
#include <optional>

class QLineEdit;
class SheetDelegate;

class SheetGrid : public QTableView
{
    Q_OBJECT

public:
    enum class EditorKind {
        Plain,        // free text
        WholeNumber,  // digits, an optional leading minus
        Decimal,      // digits with one decimal point, an optional leading minus
        Masked,       // text shaped by an edit mask
        DropDownList, // one of the listed texts
        Ellipsis,     // text with a "..." button that raises ellipsisClicked
    };
    struct Editor
    {
        Editor(EditorKind kind = EditorKind::Plain) : kind(kind) {}

        EditorKind kind;
        int maxLength = 0; // 0: no limit
        // Masked: "{mask};{keep literals 0/1};{blank}" where 0 is a required
        // digit, 9 an optional one, e.g. "9999-99-99;1;_".
        QString editMask;
        QStringList items;    // DropDownList
        bool typeable = true; // Ellipsis: false leaves the text to the button's owner
    };
    using Borders = CellBorders;

    using AlignmentHook = std::function<void(int row, int column, Qt::Alignment &alignment)>;
    using ColourHook = std::function<void(int row, int column, QColor &background, QFont &font)>;
    using BorderHook = std::function<void(int row, int column, Borders &borders)>;
    using CellChangingHook =
        std::function<void(int oldRow, int oldColumn, int newRow, int newColumn, bool &allow)>;
    using CanEditHook = std::function<bool(int row, int column)>;
    using EditorHook = std::function<Editor(int row, int column)>;
    // Called for every typed character (backspace included) in the grid and
    // in its editors; false discards the key.
    using KeyPressHook = std::function<bool(int row, int column, QChar key)>;

    explicit SheetGrid(QWidget *parent = nullptr);
    ~SheetGrid() override;

    SheetModel &sheet() { return *m_model; }
    const SheetModel &sheet() const { return *m_model; }

    // Shortcuts to the sheet.
    int rowCount() const { return m_model->rowCount(); }
    int columnCount() const { return m_model->columnCount(); }
    void setRowCount(int rows) { m_model->setRowCount(rows); }
    void setColumnCount(int columns) { m_model->setColumnCount(columns); }
    const QString &text(int row, int column) const { return m_model->text(row, column); }
    void setText(int row, int column, const QString &text) { m_model->setText(row, column, text); }

    // Fixed rows and columns.
    void setFixedRows(int rows);
    void setFixedColumns(int columns);
    int fixedRows() const { return m_model->fixedRows(); }
    int fixedColumns() const { return m_model->fixedColumns(); }

    // Sizes. Width 0 hides a column; height 0 hides a row, -1 gives it the default.
    void setColumnWidth(int column, int width);
    int columnWidth(int column) const;
    void setDefaultRowHeight(int height);
    int defaultRowHeight() const { return m_defaultRowHeight; }
    void setRowHeight(int row, int height);
    int rowHeight(int row) const;
    // Pixels of count columns from column on, and of count rows from row on,
    // as the view lays them out (hidden ones count 0).
    int spanWidth(int column, int count) const;
    int spanHeight(int row, int count) const;

    // Where a cell (its whole merged cell) and a node's mark lie in the viewport.
    QRect cellRect(int row, int column) const;
    QRect nodeMarkRect(int row) const;

    // Current cell; a move asks the cell-changing hook first.
    int currentRow() const;
    int currentColumn() const;
    bool setCurrentCell(int row, int column);
    void setRowSelect(bool on); // whole rows are selected, as in person lists
    bool rowSelect() const { return m_rowSelect; }

    // Editing.
    void setEditable(bool on) { m_editable = on; updateEditTriggers(); }
    bool isEditable() const { return m_editable; }
    // The editor opens as soon as a cell becomes current.
    void setAlwaysShowEditor(bool on) { m_alwaysShowEditor = on; updateEditTriggers(); }
    void setEnterMovesNext(bool on) { m_enterMovesNext = on; }
    bool enterMovesNext() const { return m_enterMovesNext; }
    void setColumnEditor(int column, const Editor &editor);
    Editor editorFor(int row, int column) const;
    bool canEdit(int row, int column) const;
    using QTableView::edit;            // edit(index) opens the cell's editor
    bool isEditing() const { return state() == EditingState; }
    QWidget *cellEditor() const;       // the open editor, or nullptr
    QLineEdit *cellLineEdit() const;   // the text line of the open editor, or nullptr

    // Look.
    void setFixedFont(const QFont &font) { m_fixedFont = font; viewport()->update(); }
    QFont fixedFont() const { return m_fixedFont.value_or(font()); }
    void setCurrentCellBold(bool on) { m_currentBold = on; viewport()->update(); }
    void setFixedColour(const QColor &colour) { m_fixedColour = colour; viewport()->update(); }
    QColor fixedColour() const { return m_fixedColour; }
    void setCellColour(const QColor &colour) { m_cellColour = colour; viewport()->update(); }
    QColor cellColour() const { return m_cellColour; }
    void setSelectionColours(const QColor &background, const QColor &text)
    {
        m_selectionColour = background;
        m_selectionTextColour = text;
        viewport()->update();
    }
    void setGridLineColour(const QColor &colour) { m_gridLineColour = colour; viewport()->update(); }
    void setFixedLineColour(const QColor &colour) { m_fixedLineColour = colour; viewport()->update(); }
    void setDefaultAlignment(Qt::Alignment alignment) { m_defaultAlignment = alignment; viewport()->update(); }

    // Hints: the full text of a cell whose text the cell cuts off, shown for
    // toolTipDuration() milliseconds (the toolkit's own time when -1).
    void setShowHints(bool on) { m_showHints = on; }
    QString cellHint(int row, int column) const;
    // The text as the cell draws it: a line wider than the cell keeps its
    // start and ends in "…" where it is cut, so that what shows can be read.
    QString shownText(int row, int column) const;
    // The font a cell is drawn with when it is not current (its own look,
    // the grid's, the colour hook's).
    QFont cellFont(int row, int column) const;

    // How the cell at (row, column) is drawn now (of a merged cell: how the
    // whole of it is): the sheet's look of the cell, the grid's defaults for
    // what it leaves open, the hooks, then the selection and the current
    // cell. Colours left to the palette come from `palette` (the one the
    // cell is painted with) or from the grid's own.
    CellStyle cellStyle(int row, int column) const;
    CellStyle cellStyle(int row, int column, const QPalette &palette) const;
    // Whether the key-press hook lets a typed character (backspace
    // included) into the cell; true without a hook.
    bool acceptsKey(int row, int column, QChar key) const;

    // Hooks; an empty function restores the default.
    void setAlignmentHook(AlignmentHook hook) { m_alignmentHook = std::move(hook); }
    void setColourHook(ColourHook hook) { m_colourHook = std::move(hook); }
    void setBorderHook(BorderHook hook) { m_borderHook = std::move(hook); }
    void setCellChangingHook(CellChangingHook hook) { m_cellChangingHook = std::move(hook); }
    void setCanEditHook(CanEditHook hook) { m_canEditHook = std::move(hook); }
    void setEditorHook(EditorHook hook) { m_editorHook = std::move(hook); }
    void setKeyPressHook(KeyPressHook hook) { m_keyPressHook = std::move(hook); }

    // Repaint lock.
    void beginUpdate();
    void endUpdate();
    bool isUpdating() const { return m_updateLock > 0; }
    // Holds the repaint lock for a scope, so that an error cannot leave the
    // grid frozen.
    class UpdateLock
    {
    public:
        explicit UpdateLock(SheetGrid *grid) : m_grid(grid) { m_grid->beginUpdate(); }
        ~UpdateLock() { m_grid->endUpdate(); }
        UpdateLock(const UpdateLock &) = delete;
        UpdateLock &operator=(const UpdateLock &) = delete;

    private:
        SheetGrid *m_grid;
    };

    // Merged cells belong to the sheet (sheet().merge()); the view keeps none.
    void setSpan(int row, int column, int rowSpan, int columnSpan) = delete;

    // Item view.
    QRect visualRect(const QModelIndex &index) const override;
    QModelIndex indexAt(const QPoint &point) const override;
    void scrollTo(const QModelIndex &index, ScrollHint hint = EnsureVisible) override;
    void keyboardSearch(const QString &) override {}

signals:
    void currentCellChanged(int row, int column, int previousRow, int previousColumn);
    void rowChanged(int row, int previousRow);
    void cellClicked(int row, int column);
    void cellDoubleClicked(int row, int column);
    void nodeToggled(int row, bool collapsed);
    void ellipsisClicked(int row, int column);
    void comboChanged(int row, int column, int index, const QString &text);
    void cellEdited(int row, int column);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool viewportEvent(QEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;
    void updateGeometries() override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    bool edit(const QModelIndex &index, EditTrigger trigger, QEvent *event) override;
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void selectionChanged(const QItemSelection &selected, const QItemSelection &deselected) override;

private:
    int frozenWidth() const;
    int frozenHeight() const;
    int columnX(int column) const;
    int rowY(int row) const;
    bool allowMove(const QModelIndex &from, const QModelIndex &to) const;
    int resizeHandleAt(const QPoint &pos) const;
    void paintFrozen(QPainter &painter, const QRegion &region);
    void updateEditTriggers();
    void syncRows(int first, int last);
    QModelIndex nextCell(CursorAction action, Qt::KeyboardModifiers modifiers) const;
    QModelIndex anchorIndex(int row, int column) const;
    void syncAll();
    void applyColumnWidth(int column);
    void toggleNodeAt(int row);
    // The decision behind cellStyle() and cellFont(): the cell itself (no
    // merge looked up) in the state given.
    CellStyle styleAt(int row, int column, const QPalette &palette, bool current, bool selected) const;

    SheetModel *m_model = nullptr;
    SheetDelegate *m_delegate = nullptr;
    int m_defaultRowHeight = 21;
    int m_updateLock = 0;
    bool m_editable = false;
    bool m_alwaysShowEditor = false;
    bool m_enterMovesNext = false;
    bool m_rowSelect = false;
    bool m_showHints = true;
    bool m_currentBold = false;
    bool m_quietCurrent = false;
    int m_savedRow = -1;
    int m_savedColumn = -1;
    int m_resizeColumn = -1;
    int m_resizeOrigin = 0;
    int m_resizeStartWidth = 0;
    std::optional<QFont> m_fixedFont;
    QColor m_fixedColour = QColor(240, 240, 240);
    QColor m_cellColour = Qt::white;
    QColor m_selectionColour;
    QColor m_selectionTextColour;
    QColor m_gridLineColour = QColor(192, 192, 192);
    QColor m_fixedLineColour = QColor(128, 128, 128);
    Qt::Alignment m_defaultAlignment = Qt::AlignLeft | Qt::AlignVCenter;
    QHash<int, Editor> m_columnEditors;
    AlignmentHook m_alignmentHook;
    ColourHook m_colourHook;
    BorderHook m_borderHook;
    CellChangingHook m_cellChangingHook;
    CanEditHook m_canEditHook;
    EditorHook m_editorHook;
    KeyPressHook m_keyPressHook;
};
