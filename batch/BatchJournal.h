#pragma once
// BatchJournal: the record of every saved batch in the host's database, so
// that a batch can be listed and undone later. A save writes, in its own
// transaction, one entry (ABJ_BATCH: who, when, what the batch was, its
// counts and sums) and one row per record it wrote (ABJ_RECORD: the person,
// the record's key, new or updated, the version written and, for an updated
// record, its whole stored row as it was before). The two tables carry a
// prefix of their own, apart from the host's table codes, and are created
// the first time they are needed, on every engine.

#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>
#include <utility>
#include <vector>

namespace db {
class Connection;
class Query;
}

class BatchJournal
{
public:
    static QString EntryTable() { return QStringLiteral("ABJ_BATCH"); }
    static QString RecordTable() { return QStringLiteral("ABJ_RECORD"); }

    // The state of an entry.
    enum class State { Saved = 0, Undone = 1, PartlyUndone = 2 };
    static QString StateText(State state);
    // A sum kept as a plain decimal, as the module shows sums: two decimals.
    static QString SumText(const QString &sum);

    struct Entry
    {
        qint64 Id = 0;
        QString Unit;
        QString Operator;
        QString Time; // the server's, "YYYY-MM-DD HH:MM:SS"
        QString Reason;
        QString StartDate;
        QString Basis;
        QStringList Items; // field codes
        int NewCount = 0;
        int UpdatedCount = 0;
        QString SumBefore; // the allowance totals, as plain decimals
        QString SumAfter;
        State EntryState = State::Saved;
        QString UndoOperator;
        QString UndoTime;
        QString UndoRefused; // one line per person refused at the last undo
    };

    struct Record
    {
        QString PersonId;
        QString Guid;
        bool IsNew = false;
        qint64 Version = 0;    // SSSS004 as written by the batch
        QString BeforeRow;     // an updated record's stored row, see RowText
        bool Undone = false;
    };

    // Creates both tables unless they exist. Inside the caller's transaction
    // where the engine allows it (the file and PostgreSQL roll it back with
    // the rest).
    static void EnsureTables(db::Connection &connection);
    // Whether the tables exist (a database that never saved has none).
    static bool TablesExist(db::Connection &connection);

    // Writes the entry and its records; the entry's id is one more than the
    // highest so far, which holds under the save's write lock. Returns it.
    static qint64 Write(db::Connection &connection, Entry entry, const std::vector<Record> &records);

    // The unit's entries, newest first (every unit's when unit is empty).
    static std::vector<Entry> List(db::Connection &connection, const QString &unit = QString());
    static std::optional<Entry> Find(db::Connection &connection, qint64 id);
    static std::vector<Record> Records(db::Connection &connection, qint64 id);

    // Records the undo: who and when, the persons refused, the records undone.
    static void MarkUndone(db::Connection &connection, qint64 id, State state, const QString &undoOperator,
                           const QString &time, const QString &refused, const QStringList &undoneGuids);

    // The current row of a query as text: a JSON object of every column,
    // NULL as null and every other value as a string (numbers as their
    // exact decimal text), so that NULL and '' stay apart.
    static QString RowText(const db::Query &row);
    // The columns and values of such a text, in the order written; a null
    // QVariant for NULL. Throws db::DbError for a text that is not one.
    static std::vector<std::pair<QString, QVariant>> RowValues(const QString &text);
};
