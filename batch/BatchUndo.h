#pragma once
// BatchUndo: takes a saved batch back, person by person, through the change
// propagation engine, from what the batch journal kept of it. A record the
// batch added is deleted as a delete by hand deletes it (archived, its
// followers relinked to its predecessor with their increase recomputed); a
// record the batch updated gets its row from before the batch back through
// the engine's modify path; then the unit's current flags are recomputed as
// after a save. A person is refused, and left as he is, when the batch's
// record is gone, was changed since (another version or state), or when a
// final-approved record of his is dated after it. Everything happens in one
// transaction under the save's write lock; the journal entry records the
// undo. The windows and the batch without windows undo alike.
//
// A partly undone entry (some persons refused) may be undone again: only
// the records not undone yet are taken, so that what the journal says stays
// true of the table. A wholly undone entry is refused.

#include "batch/BatchJournal.h"

#include <QHash>
#include <QString>

#include <stdexcept>
#include <vector>

namespace db {
class Connection;
}
namespace kit {
class ProgressDisplay;
}

class BatchUndo
{
public:
    // An entry that cannot be undone at all: unknown, or undone already.
    class Refused : public std::runtime_error
    {
    public:
        explicit Refused(const QString &text) : std::runtime_error(text.toStdString()), m_text(text) {}
        const QString &text() const noexcept { return m_text; }

    private:
        QString m_text;
    };

    enum class Verdict { Undoable, Gone, Changed, LaterFinal };
    struct Person
    {
        QString PersonId;
        QString Name;
        QString Guid;
        bool IsNew = false;
        Verdict PersonVerdict = Verdict::Undoable;
        QString Text; // 可撤销, or why not
    };
    struct Plan
    {
        BatchJournal::Entry Entry;
        std::vector<Person> Persons; // the records not undone yet, by person
        int undoable() const;
    };
    struct Outcome
    {
        bool Done = false;
        QString Cause; // why it failed and was rolled back
        Plan Result;
        int Undone = 0;
    };

    BatchUndo(db::Connection &connection, int dbKind, const QString &userId);

    // Where the progress per person shows; nullptr: none.
    void setProgressDisplay(kit::ProgressDisplay *display) { m_display = display; }

    // What an undo would do, person by person, reading only. Throws
    // Refused for an entry that cannot be undone, db::DbError when a read
    // fails.
    Plan Check(qint64 id);

    // The undo in a transaction of its own under the write lock: the check
    // again, every undoable person undone, the current flags, the journal
    // entry's undo; committed when keep, rolled back otherwise (a preview).
    // Done is false after any error, with its cause, and nothing stays.
    // Throws Refused, before anything is written, for an entry that cannot
    // be undone.
    Outcome Run(qint64 id, bool keep = true);

    // The undo's work inside a transaction the caller holds under the write
    // lock (it never commits or rolls back): Run's steps between the lock
    // and the end. Throws Refused, or db::DbError after any error; person()
    // then names whom it concerns.
    void Undo(qint64 id, Outcome &outcome);
    const QString &person() const noexcept { return m_person; }

private:
    // The check; with beforeRows, the rows from before the batch of the
    // updated records not undone yet too, by record, from the same read.
    Plan plan(qint64 id, QHash<QString, QString> *beforeRows = nullptr);

    db::Connection &m_connection;
    int m_dbKind;
    QString m_userId;
    kit::ProgressDisplay *m_display = nullptr;
    QString m_person; // the person being undone, for the cause of a failure
};
