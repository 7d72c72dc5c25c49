#pragma once
// The change propagation engine. A client that saves records of a host table
// tells the engine about each record before posting it: CheckChange
// classifies the change, ApplyChange carries it into the dependent host data
// (archive tables, successor links and salary differences, the person
// master's on-post status, the person's basis row in GZU012, the department
// code of the unit's persons) inside the client's transaction.
//
// Change lists are entries "{Table}.{Field}={Value}", looked up by name
// without regard to letter case (the first entry of a name counts):
//   OldValues      the record as stored now; empty for a new record
//   NewValues      the record as it will be posted; empty for a delete
//   ChangedFields  names "{Table}.{Field}" whose difference counts as a change
//
// What a caller must do with the results. The engine never opens, commits or
// rolls back a transaction; everything it writes belongs to the caller's.
//   - ApplyChange false: a family's own guarded write (the person master, the
//     basis row, the department code, an entry on-post row) failed. The
//     change is incomplete: writes made before the failing one stay in the
//     transaction and archiving, relinking and the on-post tail were skipped.
//     The caller must not post the record nor commit; it rolls back.
//   - An exception from CheckChange or ApplyChange (db::DbError for database
//     and conversion errors, std::out_of_range for a short OldValues): the
//     change stopped midway. The caller rolls back as well.
// Only the steps after the family handler swallow their own failure: the
// archive copy of a deleted row, the relinking of its followers and the
// on-post tail's archive copies report false, and ApplyChange goes on and
// still returns true. Such a failure leaves the transaction usable but counts
// in db::Connection::guardedFailures(), which a careful caller compares.

#include "db/KeyedRead.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

namespace db {
class Connection;
class Query;
}

class TAbnormityClass
{
public:
    // Arguments of RelinkSuccessors as gathered from a change.
    struct TRelinkArgs {
        QString PersonId;
        QString Guid;
        QString Match;  // followers whose SSSS008 is this ...
        QString Link;   // ... are made to follow this
        bool HasStateColumn = false;
        QString Amount;  // raw text: the amount the followers' differences are taken against
    };

    TAbnormityClass(db::Connection &connection, int dbKind, QString userId, QString unitId);
    virtual ~TAbnormityClass();

    TAbnormityClass(const TAbnormityClass &) = delete;
    TAbnormityClass &operator=(const TAbnormityClass &) = delete;

    // 0 nothing, 1 insert, 2 modify, 3 delete, from which lists are empty.
    static int ChangeState(const QStringList &oldValues, const QStringList &newValues);

    // The ChangeCode of one change and, where the user should confirm it, the
    // question in prompt. Writes nothing. A modification whose OldValues is
    // shorter than NewValues at a counted field throws std::out_of_range.
    int CheckChange(const QString &table, const QStringList &oldValues, const QStringList &newValues,
                    const QStringList &changedFields, QString &prompt);

    // Applies the dependent updates of one change, before the client posts
    // the record itself. False only when the table's own handler fails; the
    // later steps are then skipped.
    bool ApplyChange(const QString &table, const QStringList &oldValues, const QStringList &newValues,
                     int changeCode);

    // The reads ApplyChange sends for the deletes of these rows of `table`
    // (each row's old values), so that a caller deleting many rows can read
    // them ahead: Reads, in the order the deletes send them, and the read of
    // each row's predecessor as one read for them all (no statement when the
    // table reads none). None of them reads what such a delete writes.
    struct TDeleteReads {
        QStringList Reads;
        db::KeyedRead Predecessors;
    };
    TDeleteReads DeleteReads(const QString &table, const std::vector<QStringList> &oldValues) const;

    // Shared helpers.
    static QString GetListValue(const QStringList &list, const QString &table, const QString &field);
    static bool HasListEntry(const QStringList &list, const QString &table, const QString &field);
    QString GetServerNow();
    QString GetFieldByGuid(const QString &guid, const QString &table, const QString &field);
    static QString FieldByGuidStatement(const QString &guid, const QString &table, const QString &field);
    QString GetColumnList(const QString &table);
    static QString ColumnListStatement(const QString &table);
    // From now on each table's column list is read once and kept, for a
    // caller that changes many rows under its write lock, while nothing
    // changes the definition table; DeleteReads then leaves out a list
    // already kept. By default the list is read anew for every change.
    void KeepColumnLists() { m_keepColumnLists = true; }
    // From now on what the engine stamps takes this time instead of the
    // server's read anew for every change: for a caller whose whole work
    // is one moment and stamps its own rows with it. DeleteReads then
    // leaves out the time.
    void KeepServerTime(const QString &now) { m_keptNow = now; }
    bool ArchiveRecord(const QString &table, const QString &guid);
    bool ArchivePersonRecords(const QString &table, const QString &personId);
    bool MarkCurrentRecord(const QString &table, const QString &personId, const QString &orderField,
                           QString &currentGuid);

    // Successor links and salary differences.
    TRelinkArgs RelinkArguments(const QString &table, int state, const QStringList &oldValues,
                                const QStringList &newValues);
    bool RelinkSuccessors(const QString &table, const QString &personId, const QString &guid, const QString &match,
                          const QString &link, bool hasStateColumn, const QString &amount);

    // On-post status (GGU003). The person master follows the person's latest
    // on-post row: its status, date and library code.
    bool UpdatePersonOnPostStatus(const QString &personId, const QString &date, const QString &status);
    // True when the person has an on-post record of a class-002 status.
    bool HasClass002OnPost(const QString &personId);
    // The library class of a status code: the first three of its last six
    // characters ("00000_GGSSYS003_002001" -> "002").
    static QString LibraryClass(const QString &status);
    // The person master's library code (SSSS011) of a status; empty for a
    // class outside 1 to 5. Throws db::DbError when the class is no number.
    static QString LibraryCode(const QString &status);

    // The person's basis row in GZU012, the one place every family writes it.
    // OpenBasisRow reads the row (no row: an empty query); WriteBasisRow
    // creates it (GUID = the person, the unit given, version 0) or edits it
    // with the version raised, stamps it, lets setColumns set the writer's
    // own columns, recomputes the total when asked and posts under an error
    // guard: false when the post fails.
    db::Query OpenBasisRow(const QString &personId, bool leadingBlank = true);
    bool WriteBasisRow(db::Query &basis, const QString &personId, const QString &unitId, bool recomputeTotal,
                       const std::function<void(db::Query &)> &setColumns);
    // GZU012001 = GZU012002 + GZU012003 + GZU012004 - GZU012023 (the last as
    // a whole number), from the values of the row being written.
    static void SetBasisTotal(db::Query &basis);

    // Periods (GGU019). CountGGU019Months: months of the person's stored
    // periods without a marker, up to July 2006 (no cut-off; counting stops at
    // the first period that reaches July 2006) or from the cut-off month on.
    // CountListedGGU019Months: the same for the period in newValues. Years of
    // a number of months: six months and more round up.
    int CountGGU019Months(const QString &personId, const QString &cutoff, const QString &excludeGuid);
    int CountGGU019Years(const QString &personId, const QString &cutoff, const QString &excludeGuid);
    static int CountListedGGU019Months(const QStringList &newValues, const QString &cutoff);
    static int YearsOfMonths(int months);

    // Rank (GGU004): the on-post entry a rank row of the entry kind implies,
    // and the two rank slots of the basis row (the two latest qualifying rank
    // rows before July 2006).
    bool HasOnPostRecord(const QString &personId);
    bool HasEntryOnPostBefore(const QString &personId, const QString &month);
    bool HasLaterOnPost(const QString &personId, const QString &month, int sequence);
    bool InsertEntryOnPost(const QString &unitId, const QString &personId, const QString &month,
                           const QString &status, const QString &reason);
    bool UpdatePersonFromEntry(const QString &personId, const QString &month, const QString &status);
    bool UpdateRankSlots(const QStringList &values, const QStringList &oldValues, int state);

    db::Connection &Connection() const noexcept { return m_connection; }
    int DbKind() const noexcept { return m_dbKind; }
    const QString &UserId() const noexcept { return m_userId; }
    const QString &UnitId() const noexcept { return m_unitId; }

protected:
    // Family classifiers and handlers: the places where the on-post status,
    // person master, department code, rank, GGU006 and period families hook
    // into the classification and the apply steps. Virtual so that a test can
    // see the dispatch reach them.
    virtual int ClassifyOnPostInsert(const QStringList &newValues, QString &prompt);
    virtual int ClassifyOnPostModify(const QStringList &oldValues, const QStringList &newValues, QString &prompt);
    virtual int ClassifyOnPostDelete(const QStringList &oldValues, QString &prompt);
    virtual int ClassifyDepartmentCodeModify(const QStringList &oldValues, const QStringList &newValues);

    virtual bool ApplyDepartmentCodeChange(const QStringList &oldValues, const QStringList &newValues);
    virtual bool ApplyPersonChange(const QStringList &oldValues, const QStringList &newValues, int state);
    virtual bool ApplyOnPostChange(const QStringList &oldValues, const QStringList &newValues, int changeCode);
    virtual bool ApplyGGU004Change(const QStringList &oldValues, const QStringList &newValues, int state);
    virtual bool ApplyGGU019Change(const QStringList &oldValues, const QStringList &newValues, int state);
    virtual bool ApplyGGU006Change(const QStringList &oldValues, const QStringList &newValues, int state);

private:
    int ClassifyInsert(const QString &table, const QStringList &newValues, QString &prompt);
    int ClassifyModify(const QString &table, const QStringList &oldValues, const QStringList &newValues,
                       QString &prompt);
    int ClassifyDelete(const QString &table, const QStringList &oldValues, QString &prompt);
    bool ApplyTableHandler(const QString &table, const QStringList &oldValues, const QStringList &newValues,
                           int state, int changeCode);
    void MoveOutSalaryRows(const QString &personId);

    // A row the engine writes carries who changed it and when: not yet
    // reported (SSSS005 0), changed (SSSS013), the operator and the time.
    void StampChange(db::Query &row, const QString &now);
    // Puts a row read for editing into edit mode, one version further.
    static void EditNextVersion(db::Query &row);

    // The shared query of the on-post look-ups: each statement replaces the
    // rows of the one before.
    db::Query &OpenShared(const QString &statement);

    // Conversions of list and column texts; each throws db::DbError, as a
    // failed conversion must propagate to the caller.
    static int TextToInteger(const QString &text);
    static bool TextToBoolean(const QString &text);
    static double TextToNumber(const QString &text);
    // A sequence number as it enters statement text: an integer, quoted.
    static QString SequenceLiteral(const QString &text);

    // Periods: the months of a month text "yyyy-mm" counted from year 0
    // (a conversion error when it does not form a date with "-01").
    static int MonthNumber(const QString &month);
    bool UpdatePeriodYears(const QString &personId, int years);
    int PeriodSum(const QString &personId, const QString &excludeGuid);
    int PeriodYearCount(const QString &personId, const QString &month, const QStringList *listed,
                        const QString &excludeGuid);
    bool UpdatePeriodBasis(const QString &personId, const QString &unitId, int periodYears,
                           const QStringList *listed, const QString &excludeGuid, bool insert);

    // GGU006: the basis row's value column and its sum of years.
    QString GreatestGGU006Value(const QString &statement);
    double GGU006Years(const QString &statement);
    bool WriteGGU006Value(const QString &personId, const QString &unitId, const QString &value);
    bool WriteGGU006Sum(const QString &personId, const QString &unitId, double sum);

    // Rank: the year count of a rank month and the write of both slots.
    struct TRankSlot {
        QString Code;
        QString Month;
        int Years = 0;
    };
    int RankYearCount(const QString &personId, const QString &month);
    TRankSlot RankSlotOf(const db::Query &row, const QString &personId);
    bool WriteRankSlots(const QString &personId, const QString &unitId, const TRankSlot &first,
                        const TRankSlot &second);

    db::Connection &m_connection;
    int m_dbKind;
    QString m_userId;
    QString m_unitId;
    std::unique_ptr<db::Query> m_query;
    bool m_keepColumnLists = false;
    QString m_keptNow;
    QHash<QString, QString> m_columnLists;
};
