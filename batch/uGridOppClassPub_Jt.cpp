/*
 * Builds the compiler's layout and look-ups. The constructor shades the header row, takes a key
 * from each column's header definition, loads the codes of coded columns, indexes keys case-folded
 * for ColumnIndex, resolves formula columns and opens the three criterion queries. The other
 * methods read the objects attached to the sheet: a definition in the header row, row information
 * in column 3 and a stored value per cell. They use the grid view when m_view is set and the bare
 * sheet otherwise.
 */
#include "batch/uGridOppClassPub_Jt.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/Quoting.h"
#include "grid/SheetModel.h"
#include "host/FieldDefinitions.h"
#include "host/GetCodeClass.h"
#include "ui/Messages.h"
#include "ui/ProgressDisplay.h"

TGridCompileClass_Jt::TGridCompileClass_Jt(db::Connection &connection, const QString &unitId, const QString &userId,
                                           SheetModel &sheet, int headerRow, int lastFixedColumn,
                                           const QString &beforeCaption, const QString &afterCaption, int dbKind)
    : Connection(connection)
    , DbKind(dbKind)
    , Sheet(sheet)
    , HeaderRow(headerRow)
    , LastFixedColumn(lastFixedColumn)
    , BeforeCaption(beforeCaption)
    , AfterCaption(afterCaption)
    , UnitId(unitId)
    , UserId(userId)
{
    // Header cells white fading to SheetGrey.
    for (int c = 0; c < Sheet.columnCount(); ++c)
        Sheet.setBackground(HeaderRow, c, Qt::white, SheetGrey);

    // Codes on the connection.
    Codes = std::make_unique<TGetCodeClass>(Connection);

    // ColumnKeys, FormulaKeys and the code types of coded columns.
    for (int c = 0; c < Sheet.columnCount(); ++c) {
        const TFieldObj *d = ColumnDefinition(c);
        // A column without a definition still gets the key "=", so ColumnKeys stays index-aligned
        // with the sheet's columns.
        const QString key = d ? d->ColumnKey() : QStringLiteral("=");
        if (d && d->DataKind == dkFormula)
            FormulaKeys << key;
        if (d && d->DataKind == dkCode)
            Codes->LoadCodes(d->CodeType);
        ColumnKeys << key;
    }
    // The first of equal keys is the one found.
    for (int c = int(ColumnKeys.size()) - 1; c >= 0; --c)
        m_columnLookup.insert(ColumnKeys.at(c).toCaseFolded(), c);
    for (const QString &key : std::as_const(FormulaKeys)) {
        // The key is split at its first '=' into table and field; a formula key that finds no
        // column is left out of m_formulaColumns.
        const qsizetype eq = key.indexOf(QLatin1Char('='));
        if (const int c = ColumnIndex(key.left(eq), key.mid(eq + 1)); c >= 0)
            m_formulaColumns.push_back(c);
    }

    // The criterion queries, open until the compiler goes.
    for (const char *sql : {"Select GZS018001,GZS018002,GZS018003,GZS018004 from GZS018",
                            "Select * from GZS017 order by GZS017004 desc ,GZS017001 desc ",
                            "Select * from GZS016 "})
        CriterionTables.push_back(std::make_unique<db::Query>(Connection, QString::fromLatin1(sql)));
}

// The grid, when there is one, takes the compiler's hooks off as its view goes.
TGridCompileClass_Jt::~TGridCompileClass_Jt() = default;

TGridCompileClass_Jt::UpdateLock::UpdateLock(TGridCompileClass_Jt &compiler)
    : m_compiler(compiler)
{
    // The destructor tests m_view again to choose the matching end call, so the view must not
    // change while a lock lives.
    if (m_compiler.m_view)
        m_compiler.m_view->beginUpdate();
    else
        m_compiler.Sheet.beginBatch();
}

TGridCompileClass_Jt::UpdateLock::~UpdateLock()
{
    if (m_compiler.m_view)
        m_compiler.m_view->endUpdate();
    else
        m_compiler.Sheet.endBatch();
}

kit::ProgressDisplay *TGridCompileClass_Jt::progressDisplay() const
{
    return m_view ? m_view->progress() : kit::progressDisplay();
}

int TGridCompileClass_Jt::ColumnIndex(const QString &table, const QString &field) const
{
    // The lookup builds the same case-folded key the constructor stored, e.g. ("gzu009",
    // "GZU009014") looks up "gzu009=gzu009014"; a miss gives -1.
    return m_columnLookup.value((table + QLatin1Char('=') + field).toCaseFolded(), -1);
}

int TGridCompileClass_Jt::VisibleColumnCount() const
{
    // A width of -1 is the grid's default width: shown.
    int n = 0;
    for (int c = 0; c < Sheet.columnCount(); ++c)
        if (Sheet.columnWidth(c) != 0)
            ++n;
    return n;
}

TFieldObj *TGridCompileClass_Jt::ColumnDefinition(int column) const
{
    return Sheet.objectAs<TFieldObj>(HeaderRow, column);
}

TRyCellInfoObj *TGridCompileClass_Jt::RowInfo(int row) const
{
    return Sheet.objectAs<TRyCellInfoObj>(row, 3);
}

TGridCellObj *TGridCompileClass_Jt::CellValue(int row, int column) const
{
    return Sheet.objectAs<TGridCellObj>(row, column);
}

QString TGridCompileClass_Jt::SelectedPersonId() const
{
    // Without a view there is no current row, so the result is empty.
    const int row = m_view ? m_view->currentRow() : -1;
    const TRyCellInfoObj *info = row < 0 ? nullptr : RowInfo(row);
    if (!info)
        return {};
    switch (info->RowKind) {
    case rkBefore: {
        // A before row sits directly above its after row, and that after row carries the pair's
        // PersonId.
        const TRyCellInfoObj *after = RowInfo(row + 1);
        return after ? after->PersonId : QString();
    }
    case rkAfter: return info->PersonId;
    default: return {};
    }
}

bool TGridCompileClass_Jt::isDepartmentRow(int row) const
{
    if (Sheet.isNode(row))
        return true;
    const TRyCellInfoObj *info = RowInfo(row);
    return info && info->RowKind == rkDepartment;
}

int TGridCompileClass_Jt::lastShownColumn() const
{
    // Column 0 is never tested: when every later column is hidden, 0 is returned.
    for (int c = Sheet.columnCount() - 1; c > 0; --c)
        if (Sheet.columnWidth(c) != 0)
            return c;
    return 0;
}

void TGridCompileClass_Jt::setStoredText(int row, int column, const QString &text, const QString &value)
{
    // A column of -1, such as a ColumnIndex miss, is ignored so callers need not check it first.
    if (column < 0)
        return;
    Sheet.setText(row, column, text);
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
    // Empty text is returned as it is, not rejected.
    if (!t.isEmpty() && !db::isPlainNumber(t))
        throw TConversionError(msg::text(msg::Id::NotANumber).arg(column, t));
    return t;
}

QString errorText(const std::exception &e)
{
    // The known error types are tried first so that their own texts are used instead of what().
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
    // The words are checked before the number test; a value such as "-1" or "1" reaches
    // isPlainNumber and is true, "0" is false.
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
    // A value without a truth, such as empty or "maybe", is shown unchanged.
    if (!truth)
        return stored;
    return *truth ? QStringLiteral("是") : QStringLiteral("否");
}
