/*
 * Sets up and reads a value grid with one row per grade and one column per chosen allowance item.
 * Row 0 and column 0 are fixed headers that carry TGridObj key and caption objects. layOut
 * rebuilds the headers from the lists, and commitEditor pushes the open editor's text into its
 * cell. checkWholeNumbers stops at the first value that is not a whole number. adjustValues hands
 * the header keys and cell texts to TPersonSelection::BuildAdjustValues.
 */
#include "wizard/GradeValueGrid.h"

#include "host/GetCodeClass.h"
#include "ui/msgfrm.h"
#include "wizard/BatchParameters.h"
#include "wizard/PersonSelection.h"

#include <QFontMetrics>

#include <algorithm>

GradeValueGrid::GradeValueGrid(QWidget *parent)
    : SheetGrid(parent)
{
    setFrameShape(QFrame::NoFrame);
    setRowCount(2);
    setColumnCount(2);
    setFixedRows(1);
    setFixedColumns(1);
    setDefaultRowHeight(21);
    setEditable(true);
    setAlwaysShowEditor(true);
    setEnterMovesNext(true);
    setShowHints(true);
    // Only value cells, outside the header row and column, can be edited, and they get a
    // whole-number editor.
    setCanEditHook([](int row, int column) { return row > 0 && column > 0; });
    setEditorHook([](int row, int column) {
        return row > 0 && column > 0 ? SheetGrid::Editor(SheetGrid::EditorKind::WholeNumber) : SheetGrid::Editor();
    });
    setColourHook([](int, int, QColor &background, QFont &) { background = Qt::white; });
    setAlignmentHook([](int, int, Qt::Alignment &a) { a = Qt::AlignCenter; });
    setFixedColour(Qt::white);
}

void GradeValueGrid::layOut(SheetGrid *grid, const TNamedList &chosenItems, QStringList &gradeList,
                            const TGetCodeClass &codes)
{
    // gradeList is sorted in place, so the caller's list ends up in grid order; the stable sort
    // keeps grades that differ only in case in their given order.
    std::stable_sort(gradeList.begin(), gradeList.end(),
                     [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    SheetGrid::UpdateLock lock(grid);
    grid->sheet().clear();
    // One extra row and one extra column hold the headers.
    grid->setRowCount(int(gradeList.size()) + 1);
    grid->setColumnCount(chosenItems.count() + 1);
    const QFontMetrics metrics(grid->fixedFont());
    for (int i = 1; i <= chosenItems.count(); ++i) {
        const QString &caption = chosenItems.valueAt(i - 1);
        grid->setText(0, i, caption);
        grid->sheet().setObject(0, i, std::make_unique<TGridObj>(chosenItems.name(i - 1), caption));
        // Each item column is as wide as its caption in the fixed font plus 20 pixels.
        grid->setColumnWidth(i, metrics.horizontalAdvance(caption) + 20);
    }
    for (int j = 1; j <= int(gradeList.size()); ++j) {
        const QString &grade = gradeList.at(j - 1);
        const QString name = codes.GetCodeName(grade);
        grid->setText(j, 0, name);
        grid->sheet().setObject(j, 0, std::make_unique<TGridObj>(grade, name));
    }
    grid->sheet().setRowBackground(0, Qt::white);
    grid->setColumnWidth(0, 100);
    grid->setFixedColour(Qt::white);
}

void GradeValueGrid::commitEditor()
{
    // The editor's text reaches its cell through a commitData slot called by name with the editor
    // widget.
    if (QWidget *editor = cellEditor())
        QMetaObject::invokeMethod(this, "commitData", Q_ARG(QWidget *, editor));
}

bool GradeValueGrid::checkWholeNumbers()
{
    // A value the load cannot read would end the batch after Finish and the
    // operator would have to start again.
    for (int i = 1; i < columnCount(); ++i) {
        // Columns are walked outer and rows inner, so the value reported is the topmost bad one in
        // the leftmost column that has one; empty cells pass.
        for (int j = 1; j < rowCount(); ++j) {
            const QString value = text(j, i).trimmed();
            if (value.isEmpty() || isWholeNumber(value))
                continue;
            const auto *item = sheet().objectAs<TGridObj>(0, i);
            const auto *grade = sheet().objectAs<TGridObj>(j, 0);
            kit::ShowMsgBox(kit::mkInformation,
                            TBatchParameters::NotWholeNumberMessage(grade ? grade->Caption : QString(),
                                                                    item ? item->Caption : QString(), value));
            // The offending cell is made current and focused so the operator can correct it at
            // once.
            setCurrentCell(j, i);
            setFocus();
            return false;
        }
    }
    return true;
}

TNamedList GradeValueGrid::adjustValues() const
{
    // A column per chosen item and a row per grade, in the order of both
    // lists.
    TNamedList items;
    for (int i = 1; i < columnCount(); ++i) {
        const auto *item = sheet().objectAs<TGridObj>(0, i);
        items.append(item ? item->Key : QString(), item ? item->Caption : QString());
    }
    QStringList grades;
    for (int j = 1; j < rowCount(); ++j) {
        const auto *grade = sheet().objectAs<TGridObj>(j, 0);
        grades << (grade ? grade->Key : QString());
    }
    // Zero-based item and grade positions are shifted by one past the headers; a header without an
    // object gives an empty key.
    return TPersonSelection::BuildAdjustValues(items, grades,
                                               [this](int item, int grade) { return text(grade + 1, item + 1); });
}
