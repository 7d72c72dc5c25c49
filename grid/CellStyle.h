#pragma once

// What one cell of a sheet grid is drawn with: its fill, text colour, font,
// alignment, grid lines and borders, and the state they follow from. One
// function decides it, SheetGrid::cellStyle() (grid/CellStyle.cpp), from the
// sheet's own look of the cell, the grid's defaults, the owner's hooks and
// whether the cell is fixed, current or selected; the delegate paints with
// what it answers and the grid measures the texts it shows with its font.
// Printing and the exported files do not ask it: paper and files show only
// the sheet's own fill of a cell, in fonts of their own.

#include <QColor>
#include <QFont>
#include <QPen>

// Lines drawn over a cell's grid lines, as the border hook asks for them.
struct CellBorders
{
    Qt::Edges edges;
    QPen pen = QPen(Qt::black, 0);
};

struct CellStyle
{
    QColor background;       // invalid: the cell is not filled
    QColor gradientTo;       // valid: the fill fades from background at the top to this at the bottom
    QColor foreground;       // the text
    QFont font;
    Qt::Alignment alignment;
    QColor lineColour;       // the grid lines on the right and bottom edges
    CellBorders borders;     // drawn over the grid lines
    bool fixed = false;      // in the fixed rows or columns: never current nor selected
    bool current = false;
    bool selected = false;
};
