#pragma once
// TBatchRoad: the road of one batch through the salary sheet, apart from any
// window: the sheet's columns from the field definitions of GZU009, the
// grid compiler on that sheet, the load and computation of a selection, the
// save inside its own transaction, and the sheet and what identifies the
// batch as they go on paper and into files. The main window and the batch
// without windows walk it alike, so that both leave the same records; the
// window shows the sheet on its grid (TGridCompileClass_Jt::ShowOn).

#include "batch/uGridOppClassPub_Jt.h"
#include "host/FieldDefinitions.h"
#include "report/ReviewSheet.h"

#include <QString>

#include <memory>

class SheetModel;
struct TBatchSelection;
namespace db {
class Connection;
}

class TBatchRoad
{
public:
    // The allowance table a batch writes.
    static QString Table() { return QStringLiteral("GZU009"); }

    // Lays out the sheet's columns: the window's own columns, the definitions
    // of GZU009 for the salary subsystem with their adjustments, the hidden
    // sort column and person id; captions take the width captionWidth
    // gives them.
    static void ConfigureColumns(db::Connection &connection, SheetModel &sheet, int dbKind,
                                 const CaptionWidth &captionWidth);

    // The grid compiler on a sheet laid out by ConfigureColumns, with the
    // captions of the before and after rows.
    static std::unique_ptr<TGridCompileClass_Jt> CreateCompiler(db::Connection &connection, const QString &unitId,
                                                                const QString &userId, SheetModel &sheet, int dbKind);

    // Gives the compiler the selection's parameters and lists (it keeps the
    // item and value lists until the next selection), then loads the
    // selected persons and computes their after rows.
    static void LoadSelection(TGridCompileClass_Jt &compiler, TBatchSelection &selection,
                              const TNamedList &selectedPersons);

    // The save of the loaded sheet in a transaction of its own: the write
    // lock on the table, every after row saved, the batch's journal entry,
    // then the end of the
    // transaction, a commit when `keep` and a rollback otherwise (a preview
    // that writes nothing). Saved is false after any error, with its cause
    // for the operator; nothing of such a save stays.
    // A kept save leaves its entry in the batch journal, written in the
    // same transaction (journalId; 0 when nothing was kept).
    struct SaveOutcome
    {
        bool saved = false;
        QString cause;
        qint64 journalId = 0;
    };
    static SaveOutcome Save(db::Connection &connection, TGridCompileClass_Jt &compiler, int count, bool keep = true);

    // The journal entry of the batch the compiler has just saved: what it
    // was, its counts and its sums.
    static BatchJournal::Entry JournalEntry(db::Connection &connection, const TGridCompileClass_Jt &compiler);

    // What identifies the loaded batch on paper and in files; the time is the
    // server's, or this machine's when the server gives none.
    static ReviewSheetContext ReviewContext(db::Connection &connection, const TGridCompileClass_Jt &compiler,
                                            const QString &unitId, const QString &userId, int dbKind);
    // The loaded sheet as the review outputs read it: the kind of every row
    // and each person's department, taken from the row information. The
    // compiler's sheet must outlive it and stay unchanged while it is read.
    static ReviewSheet ReviewSheetOf(const TGridCompileClass_Jt &compiler);
};
