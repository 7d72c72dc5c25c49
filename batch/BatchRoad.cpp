/*
 * Holds the static steps that a batch takes alike in the window and without one. ConfigureColumns
 * builds a field list from the GZU009 definitions, puts the window's own columns in front, adjusts
 * some definitions, appends hidden helper columns, sends every hidden entry to the end and lays
 * out the sheet from the list. LoadSelection must run before Save, because Save writes what the
 * compiler loaded and computed. Save takes the table's write lock, has the compiler save its rows
 * and then writes the journal entry from compiler.SavedRecords in the same transaction, so both
 * commit or both roll back. JournalEntry, ReviewContext and ReviewSheetOf only read the compiler's
 * state.
 */
#include "batch/BatchRoad.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Quoting.h"
#include "db/Transaction.h"
#include "grid/SheetModel.h"
#include "host/FieldDefinitions.h"
#include "host/GetCodeClass.h"
#include "host/HostServices.h"
#include "wizard/PersonSelection.h"

#include <QDateTime>

#include <algorithm>
#include <optional>

namespace {

// This is the same table name that Table() returns.
const QString kBatchTable = QStringLiteral("GZU009");

} // namespace

void TBatchRoad::ConfigureColumns(db::Connection &connection, SheetModel &sheet, int dbKind,
                                  const CaptionWidth &captionWidth)
{
    // The definitions of GZU009 for the salary subsystem.
    std::unique_ptr<TFieldList> list;
    // The definitions are keyed as "GZU009=<field>", which is the form adjust looks up below.
    LoadFieldDefinitions(connection, {kBatchTable + QStringLiteral("=GZ")}, dbKind, false, list);

    // The window's own columns, each moved to its place.
    struct Own
    {
        const char *field;
        const char *caption;
        quint8 kind;
        int width;
        const char *codeType;
    };
    // The array order is the order at the front of the list. Only JINGXIAN has a code type.
    const Own own[] = {
        {"FLAG", "", dkText, 25, ""},       {"BMNAME", "部门名称", dkText, 60, ""},
        {"ORDER", "序号", dkText, 35, ""},  {"NAME", "姓名", dkText, 100, ""},
        {"RECORDFLAG", "记录标志", dkText, 60, ""}, {"JINGXIAN", "警衔", dkCode, 80, "GGSSYS039"},
    };
    for (int i = 0; i < int(std::size(own)); ++i) {
        // A column of the window's own: an empty table part.
        auto d = MakeFieldObj({.field = QString::fromLatin1(own[i].field),
                               .caption = QString::fromUtf8(own[i].caption),
                               .dataKind = own[i].kind,
                               .width = own[i].width,
                               .codeType = QString::fromLatin1(own[i].codeType)});
        // Own columns use ColumnKey rather than the "table=field" form, so adjust never finds
        // them.
        const QString key = d->ColumnKey();
        list->append(key, std::move(d));
        // Processing in array order puts FLAG at position 1 and JINGXIAN at position 6, each one
        // right after the previous.
        MoveListEntry(key, i + 1, *list);
    }

    // Adjusted definitions, each only where it exists.
    auto adjust = [&](const QString &field, std::optional<bool> visible, int width, int position) {
        const QString key = kBatchTable + QLatin1Char('=') + field;
        TFieldObj *d = list->find(key);
        if (!d)
            return;
        if (visible)
            d->Visible = *visible;
        d->Width = width;
        if (position > 0)
            MoveListEntry(key, position, *list);
    };
    // Hidden entries get width 0. The entries moved land after the own columns, at positions 6, 8
    // and 9.
    adjust(QStringLiteral("SSSS020"), false, 0, 6);
    adjust(QStringLiteral("GZU009005"), true, 100, 8);
    adjust(QStringLiteral("GZU009004"), std::nullopt, 80, 9);
    // These three stay where they are. Two are hidden and SSSS022 is shown at a width of 150.
    adjust(QStringLiteral("SSSS009"), false, 0, 0);
    adjust(QStringLiteral("SSSS021"), false, 0, 0);
    adjust(QStringLiteral("SSSS022"), true, 150, 0);

    // Sort column and person id, hidden.
    list->append(MakeFieldObj(
        {.field = QStringLiteral("SHORT"), .caption = QStringLiteral("排序列"), .visible = false, .plain = false}));
    // The person id column is appended after the sort column; both are hidden and not plain.
    list->append(MakeFieldObj({.field = QStringLiteral("RYID"),
                               .caption = QStringLiteral("人员ID"),
                               .visible = false,
                               .width = 500,
                               .plain = false}));

    // Hidden entries behind all visible ones.
    for (int i = list->count() - 1; i >= 0; --i)
        if (!list->object(i)->Visible)
            MoveListEntry(list->key(i), list->count(), *list);

    // The sheet's columns.
    SetUpGridColumns(sheet, *list, 5, 0, true, false, captionWidth);
}

std::unique_ptr<TGridCompileClass_Jt> TBatchRoad::CreateCompiler(db::Connection &connection, const QString &unitId,
                                                                 const QString &userId, SheetModel &sheet, int dbKind)
{
    return std::make_unique<TGridCompileClass_Jt>(connection, unitId, userId, sheet, 0, 4, QStringLiteral("变动前"),
                                                  QStringLiteral("变动后"), dbKind);
}

void TBatchRoad::LoadSelection(TGridCompileClass_Jt &compiler, TBatchSelection &selection,
                               const TNamedList &selectedPersons)
{
    // The parameters are set before LoadPersons, which gets StartDate. The two lists are moved
    // out, which leaves the selection's own copies empty.
    compiler.StartDate = selection.StartDate;
    compiler.ReasonCode = selection.ReasonCode;
    compiler.ChangeBasis = selection.ChangeBasis;
    compiler.ChosenItems = std::move(selection.ChosenItems);
    compiler.AdjustValues = std::move(selection.AdjustValues);
    compiler.LoadPersons(selectedPersons, compiler.StartDate);
    // The adjustments need the persons loaded first and are given the selected count.
    compiler.ComputeAdjustments(selectedPersons.count());
}

TBatchRoad::SaveOutcome TBatchRoad::Save(db::Connection &connection, TGridCompileClass_Jt &compiler, int count,
                                         bool keep)
{
    SaveOutcome outcome;
    try {
        // Rolls back unless the commit is reached.
        db::Transaction transaction(connection);
        // Two operators saving at once take turns: numbering, the engine's
        // look-ups and the current flags see the other's committed records.
        connection.lockForWriting(Table());
        // On false, saved stays false with the compiler's cause, and the transaction rolls back as
        // it goes out of scope.
        if (compiler.SaveRecords(count, Table())) {
            // The journal is written before the transaction ends. With keep false the entry is
            // rolled back along with the records.
            const qint64 id = BatchJournal::Write(connection, JournalEntry(connection, compiler), compiler.SavedRecords);
            if (keep)
                transaction.commit();
            else
                transaction.rollback();
            outcome.saved = true;
            // A preview has no id to report, since its entry was rolled back.
            outcome.journalId = keep ? id : 0;
        } else {
            outcome.cause = compiler.SaveFailure;
        }
    } catch (const db::DbError &e) {
        // Beginning, locking or ending the transaction failed: nothing was saved.
        outcome.saved = false;
        outcome.cause = e.text();
    }
    return outcome;
}

BatchJournal::Entry TBatchRoad::JournalEntry(db::Connection &connection, const TGridCompileClass_Jt &compiler)
{
    BatchJournal::Entry entry;
    entry.Unit = compiler.UnitId;
    entry.Operator = compiler.UserId;
    entry.Time = GetServerDateTime(connection, compiler.DbKind);
    if (entry.Time.isEmpty())
        entry.Time = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    entry.Reason = compiler.ReasonCode;
    entry.StartDate = compiler.StartDate;
    entry.Basis = compiler.ChangeBasis;
    for (int i = 0; i < compiler.ChosenItems.count(); ++i)
        entry.Items << compiler.ChosenItems.name(i);
    // Each saved record counts once, as new or as updated: for example 3 new and 5 updated records
    // give NewCount 3 and UpdatedCount 5.
    for (const BatchJournal::Record &r : compiler.SavedRecords)
        ++(r.IsNew ? entry.NewCount : entry.UpdatedCount);
    // The sums are the unit totals of the review sheet, kept as plain decimal text.
    const ReviewSheet::Sums sums = ReviewSheetOf(compiler).unitSums();
    entry.SumBefore = db::numberText(sums.before);
    entry.SumAfter = db::numberText(sums.after);
    return entry;
}

ReviewSheetContext TBatchRoad::ReviewContext(db::Connection &connection, const TGridCompileClass_Jt &compiler,
                                             const QString &unitId, const QString &userId, int dbKind)
{
    ReviewSheetContext context;
    context.Unit = unitId;
    // Captions come from the compiler's code table, and the raw code stands in when no caption
    // exists.
    const QString reason = compiler.Codes->GetCodeName(compiler.ReasonCode);
    context.Reason = reason.isEmpty() ? compiler.ReasonCode : reason;
    context.StartDate = compiler.StartDate;
    const QString basis = compiler.Codes->GetCodeName(compiler.ChangeBasis);
    context.Basis = basis.isEmpty() ? compiler.ChangeBasis : basis;
    context.Operator = userId;
    context.ExportTime = GetServerDateTime(connection, dbKind);
    if (context.ExportTime.isEmpty())
        context.ExportTime = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    return context;
}

ReviewSheet TBatchRoad::ReviewSheetOf(const TGridCompileClass_Jt &compiler)
{
    const SheetModel &sheet = compiler.Sheet;
    const int rowCount = sheet.rowCount();
    // One entry per sheet row, indexed by row number. Rows up to HeaderRow, rows without info and
    // rows of other kinds keep their defaults.
    std::vector<ReviewSheet::Row> rows(std::size_t(std::max(rowCount, 0)));
    for (int r = compiler.HeaderRow + 1; r < rowCount; ++r) {
        const TRyCellInfoObj *info = compiler.RowInfo(r);
        if (!info)
            continue;
        ReviewSheet::Row &row = rows[std::size_t(r)];
        switch (info->RowKind) {
        case rkBefore: row.kind = ReviewSheet::RowKind::Before; break;
        case rkAfter: row.kind = ReviewSheet::RowKind::After; break;
        case rkDepartment: row.kind = ReviewSheet::RowKind::Department; break;
        default: continue;
        }
        // A pair keeps its person's department in the after row.
        const TRyCellInfoObj *after = info->RowKind == rkBefore ? (r + 1 < rowCount ? compiler.RowInfo(r + 1) : nullptr)
                                      : info->RowKind == rkAfter ? info
                                                                 : nullptr;
        if (after && after->RowKind == rkAfter)
            row.department = after->Department.trimmed();
    }
    return ReviewSheet(sheet, std::move(rows), compiler.HeaderRow);
}
