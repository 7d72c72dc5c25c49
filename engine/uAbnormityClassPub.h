#pragma once
// The change propagation engine. A client that saves records of a host table
// tells the engine about each record before posting it: CheckChange
// classifies the change, ApplyChange carries it into the dependent host data
// (archive tables, successor links and salary differences, the person master,
// the basis row) inside the client's transaction.
//
// Change lists are entries "{Table}.{Field}={Value}", looked up by name
// without regard to letter case (the first entry of a name counts):
//   OldValues      the record as stored now; empty for a new record
//   NewValues      the record as it will be posted; empty for a delete
//   ChangedFields  names "{Table}.{Field}" whose difference counts as a change
//
// The engine never opens, commits or rolls back a transaction. Its guarded
// write sequences (archive, current flag, relinking) stop at the first failing
// statement and report false, leaving the caller's transaction usable; every
// other database error and every conversion error propagates.

#include <QString>
#include <QStringList>

namespace db {
class Connection;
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

    // Shared helpers.
    static QString GetListValue(const QStringList &list, const QString &table, const QString &field);
    static bool HasListEntry(const QStringList &list, const QString &table, const QString &field);
    QString GetServerNow();
    QString GetFieldByGuid(const QString &guid, const QString &table, const QString &field);
    QString GetColumnList(const QString &table);
    bool ArchiveRecord(const QString &table, const QString &guid);
    bool ArchivePersonRecords(const QString &table, const QString &personId);
    bool MarkCurrentRecord(const QString &table, const QString &personId, const QString &orderField,
                           QString &currentGuid);

    // Successor links and salary differences.
    TRelinkArgs RelinkArguments(const QString &table, int state, const QStringList &oldValues,
                                const QStringList &newValues);
    bool RelinkSuccessors(const QString &table, const QString &personId, const QString &guid, const QString &match,
                          const QString &link, bool hasStateColumn, const QString &amount);

    // True when the person has an on-post record of a class-002 status.
    bool HasClass002OnPost(const QString &personId);

    db::Connection &Connection() const noexcept { return connection_; }
    int DbKind() const noexcept { return dbKind_; }
    const QString &UserId() const noexcept { return userId_; }
    const QString &UnitId() const noexcept { return unitId_; }

protected:
    // Family classifiers and handlers: the places where the on-post status,
    // person master, department code, rank, GGU006 and period families hook
    // into the classification and the apply steps. Until a family is built
    // here its classifier answers 1 (nothing to carry over) and its handler
    // succeeds without writing.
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

    db::Connection &connection_;
    int dbKind_;
    QString userId_;
    QString unitId_;
};
