#include "batch/uGridOppClassPub_Jt.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "host/FieldDefinitions.h"
#include "db/Quoting.h"
#include "host/GetCodeClass.h"
#include "ui/Messages.h"

TGridCompileClass_Jt::TGridCompileClass_Jt(db::Connection &connection, const QString &unitId, const QString &userId,
                                           SheetGrid *grid, int headerRow, int lastFixedColumn,
                                           const QString &beforeCaption, const QString &afterCaption, int dbKind)
    : Connection(connection)
    , DbKind(dbKind)
    , Grid(grid)
    , HeaderRow(headerRow)
    , LastFixedColumn(lastFixedColumn)
    , BeforeCaption(beforeCaption)
    , AfterCaption(afterCaption)
    , UnitId(unitId)
    , UserId(userId)
{
    // The grid: display-only (no editing, no row selection), range
    // selection, the current cell drawn selected, columns sizeable (fixed
    // ones too, as the grid allows by itself); black lines between fixed
    // cells; header cells white fading to SheetGrey.
    Grid->setEditable(false);
    Grid->setRowSelect(false);
    Grid->setSelectionMode(QAbstractItemView::ContiguousSelection);
    Grid->setFixedLineColour(Qt::black);
    for (int c = 0; c < Grid->columnCount(); ++c)
        Grid->sheet().setBackground(HeaderRow, c, Qt::white, SheetGrey);

    // Codes on the connection.
    Codes = std::make_unique<TGetCodeClass>(Connection);

    // ColumnKeys, FormulaKeys and the code types of coded columns.
    for (int c = 0; c < Grid->columnCount(); ++c) {
        const TFieldObj *d = ColumnDefinition(c);
        const QString key = d ? d->ColumnKey() : QStringLiteral("=");
        if (d && d->DataKind == dkFormula)
            FormulaKeys << key;
        if (d && d->DataKind == dkCode)
            Codes->LoadCodes(d->CodeType);
        ColumnKeys << key;
    }
    // The first of equal keys is the one found.
    for (int c = int(ColumnKeys.size()) - 1; c >= 0; --c)
        columnLookup_.insert(ColumnKeys.at(c).toCaseFolded(), c);
    for (const QString &key : std::as_const(FormulaKeys)) {
        const qsizetype eq = key.indexOf(QLatin1Char('='));
        if (const int c = ColumnIndex(key.left(eq), key.mid(eq + 1)); c >= 0)
            formulaColumns_.push_back(c);
    }

    // The criterion queries, open until the compiler goes.
    for (const char *sql : {"Select GZS018001,GZS018002,GZS018003,GZS018004 from GZS018",
                            "Select * from GZS017 order by GZS017004 desc ,GZS017001 desc ",
                            "Select * from GZS016 "})
        CriterionTables.push_back(std::make_unique<db::Query>(Connection, QString::fromLatin1(sql)));

    // The handlers go in last: a compiler whose creation failed leaves no
    // hook behind that would call into it.
    Grid->setAlignmentHook([this](int r, int c, Qt::Alignment &a) { GridGetAlignment(r, c, a); });
    Grid->setColourHook([this](int r, int c, QColor &b, QFont &f) { GridGetCellColor(r, c, b, f); });
    Grid->setBorderHook([this](int r, int c, SheetGrid::Borders &b) { GridGetCellBorder(r, c, b); });
    Grid->setCellChangingHook(
        [this](int oldRow, int oldColumn, int newRow, int newColumn, bool &allow) {
            CellChanging(oldRow, oldColumn, newRow, newColumn, allow);
        });
}

TGridCompileClass_Jt::~TGridCompileClass_Jt()
{
    // The grid may outlive the compiler: it must not call back into it.
    if (Grid) {
        Grid->setAlignmentHook({});
        Grid->setColourHook({});
        Grid->setBorderHook({});
        Grid->setCellChangingHook({});
    }
}

int TGridCompileClass_Jt::ColumnIndex(const QString &table, const QString &field) const
{
    return columnLookup_.value((table + QLatin1Char('=') + field).toCaseFolded(), -1);
}

int TGridCompileClass_Jt::VisibleColumnCount() const
{
    int n = 0;
    for (int c = 0; c < Grid->columnCount(); ++c)
        if (Grid->columnWidth(c) > 0)
            ++n;
    return n;
}

TFieldObj *TGridCompileClass_Jt::ColumnDefinition(int column) const
{
    return Grid->sheet().objectAs<TFieldObj>(HeaderRow, column);
}

TRyCellInfoObj *TGridCompileClass_Jt::RowInfo(int row) const
{
    return Grid->sheet().objectAs<TRyCellInfoObj>(row, 3);
}

TGridCellObj *TGridCompileClass_Jt::CellValue(int row, int column) const
{
    return Grid->sheet().objectAs<TGridCellObj>(row, column);
}

QString TGridCompileClass_Jt::SelectedPersonId() const
{
    const int row = Grid->currentRow();
    const TRyCellInfoObj *info = row < 0 ? nullptr : RowInfo(row);
    if (!info)
        return {};
    switch (info->RowKind) {
    case rkBefore: {
        const TRyCellInfoObj *after = RowInfo(row + 1);
        return after ? after->PersonId : QString();
    }
    case rkAfter: return info->PersonId;
    default: return {};
    }
}

bool TGridCompileClass_Jt::isDepartmentRow(int row) const
{
    if (Grid->sheet().isNode(row))
        return true;
    const TRyCellInfoObj *info = RowInfo(row);
    return info && info->RowKind == rkDepartment;
}

int TGridCompileClass_Jt::lastShownColumn() const
{
    for (int c = Grid->columnCount() - 1; c > 0; --c)
        if (Grid->columnWidth(c) > 0)
            return c;
    return 0;
}

void TGridCompileClass_Jt::GridGetAlignment(int row, int column, Qt::Alignment &alignment) const
{
    if (row < HeaderRow)
        return;
    // Department rows are the rows whose column 0 holds a node.
    alignment = Qt::AlignVCenter | (Grid->sheet().isNode(row) ? Qt::AlignLeft : Qt::AlignHCenter);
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

void TGridCompileClass_Jt::GridGetCellBorder(int row, int column, SheetGrid::Borders &borders) const
{
    const int last = lastShownColumn();
    const int lastRow = Grid->rowCount() - 1;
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

void TGridCompileClass_Jt::setStoredText(int row, int column, const QString &text, const QString &value)
{
    if (column < 0)
        return;
    Grid->setText(row, column, text);
    if (auto *stored = CellValue(row, column))
        stored->Value = value;
}

QString TGridCompileClass_Jt::storedValue(int row, int column) const
{
    const TGridCellObj *value = CellValue(row, column);
    return value ? value->Value : QString();
}

QString plainNumberText(const QString &text, const QString &column)
{
    const QString t = text.trimmed();
    if (!t.isEmpty() && !db::isPlainNumber(t))
        throw TConversionError(msg::text(msg::Id::NotANumber).arg(column, t));
    return t;
}

QString errorText(const std::exception &e)
{
    if (const auto *dbError = dynamic_cast<const db::DbError *>(&e))
        return dbError->text();
    if (const auto *conversion = dynamic_cast<const TConversionError *>(&e))
        return conversion->text();
    return QString::fromUtf8(e.what());
}

std::optional<bool> yesNoTruth(const QString &value)
{
    const QString t = value.trimmed();
    if (t.isEmpty())
        return std::nullopt;
    if (t == QStringLiteral("是") || t.compare(QLatin1StringView("true"), Qt::CaseInsensitive) == 0)
        return true;
    if (t == QStringLiteral("否") || t.compare(QLatin1StringView("false"), Qt::CaseInsensitive) == 0)
        return false;
    if (!db::isPlainNumber(t))
        return std::nullopt;
    return t.toDouble() != 0;
}

QString yesNoText(const QString &stored)
{
    const std::optional<bool> truth = yesNoTruth(stored);
    if (!truth)
        return stored;
    return *truth ? QStringLiteral("是") : QStringLiteral("否");
}
