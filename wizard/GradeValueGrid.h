#pragma once
// GradeValueGrid: the value grid of the selection wizard's last page. It
// holds a column per chosen allowance item and a row per allowance grade of
// the selected persons, and the operator types each grade's new value of
// each item there, whole numbers only. It lays itself out from the chosen
// items and the grades, reads back the adjustment values the batch takes,
// and refuses, before Finish goes on, a value the load could not read.

#include "grid/CellObject.h"
#include "grid/SheetGrid.h"
#include "host/NamedList.h"

#include <QString>
#include <QStringList>

class TGetCodeClass;

// Header cell of the value grid: the item's field name or the grade code.
class TGridObj : public CellObject
{
public:
    TGridObj(QString key, QString caption) : Key(std::move(key)), Caption(std::move(caption)) {}
    QString Key;
    QString Caption;
};

class GradeValueGrid : public SheetGrid
{
    Q_OBJECT
public:
    explicit GradeValueGrid(QWidget *parent = nullptr);

    // Lays `grid` out for these items and grades: the grades sorted first,
    // without regard to letter case (equal ones kept in turn), each named
    // from the code dictionary; every value cell empty.
    static void layOut(SheetGrid *grid, const TNamedList &chosenItems, QStringList &gradeList,
                       const TGetCodeClass &codes);

    // A value still in the cell editor counts as typed.
    void commitEditor();
    // False, with the operator told and the cell made current, for the first
    // value (column by column) that is not a whole number.
    bool checkWholeNumbers();
    // "{GradeCode}.{FieldName}={Value}" for every value typed, items in
    // column order and, within one, grades in row order.
    TNamedList adjustValues() const;
};
