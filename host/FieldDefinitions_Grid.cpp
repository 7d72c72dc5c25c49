// The column layout of field definitions on a grid that shows its sheet:
// the grid holds its repaints while the sheet is laid out, and captions take
// their width in the grid's font.

#include "host/FieldDefinitions.h"

#include "grid/SheetGrid.h"

#include <QFontMetrics>

CaptionWidth GridCaptionWidth(const SheetGrid &grid)
{
    return [metrics = QFontMetrics(grid.font())](const QString &caption) { return metrics.horizontalAdvance(caption); };
}

void SetUpGridColumns(SheetGrid &grid, const TFieldList &list, int fixedColumns, int headerRow, bool markNotPlain,
                      bool markInRed)
{
    SheetGrid::UpdateLock lock(&grid);
    SetUpGridColumns(grid.sheet(), list, fixedColumns, headerRow, markNotPlain, markInRed, GridCaptionWidth(grid));
}
