/*
 * Undoes a saved batch against GZU009. plan reads the journal entry and its records not yet
 * undone, then checks them in blocks against the table as it is now and gives each person a
 * verdict. Check returns that plan alone. Run opens a transaction, takes the table's write lock
 * and calls Undo, which plans again under the lock. Undo then deletes each undoable new record
 * through the engine, or writes the journal's before row back onto each undoable updated record,
 * and afterwards refreshes the current flags and marks the journal. m_person names the person
 * being worked on, so that a failure's cause says whose write failed; it is cleared before Run
 * returns.
 */
#include "batch/BatchUndo.h"

#include "batch/BatchRoad.h"
#include "batch/RecordReads.h"
#include "batch/WriteFailures.h"
#include "batch/uGridOppClassPub_Jt.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/DeferredWrites.h"
#include "db/Quoting.h"
#include "db/ReadsAhead.h"
#include "db/Transaction.h"
#include "engine/uAbnormityClassPub.h"
#include "host/HostServices.h"
#include "ui/Messages.h"
#include "ui/ProgressDisplay.h"
#include "ui/ProgressSteps.h"

#include <QHash>
#include <QScopeGuard>
#include <QSet>

#include <algorithm>

namespace {

// A record is undoable only while its state is still kStateNew. kFinalApproved is the state the
// later-record check looks for.
const QString kStateNew = QStringLiteral("00000_GGSSYS002_001");
const QString kFinalApproved = QStringLiteral("00000_GGSSYS002_004");
// Records read with one statement.
constexpr qsizetype kBlock = 500;

// The columns an undo does not put back: the version goes on counting and
// the stamps say who undid it and when.
bool isStampColumn(const QString &column)
{
    // The match ignores case, so a column read back as "ssss004" is skipped as well.
    for (const char16_t *c : {u"SSSS004", u"SSSS015", u"SSSS016"})
        if (column.compare(QStringView(c), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The records of the keys that have a final-approved record of their person
// after them: dated later, or on the same date with a higher number. The
// wizard's second admission check, for a block of records at once.
QString laterFinalStatement(const QString &table, const QStringList &guids)
{
    // Only keys from the list can come back, so the result can be checked per key within one
    // block.
    return QStringLiteral(" Select A.[GUID] as RECORDGUID from ") + table + QStringLiteral(" A where A.[GUID] in (")
           + db::quotedList(guids) + QStringLiteral(") and exists (Select 1 from ") + table
           + QStringLiteral(" B where B.SSSS002=A.SSSS002 and B.SSSS009=") + db::quoted(kFinalApproved)
           + QStringLiteral(" and (B.") + table + QStringLiteral("004>A.") + table + QStringLiteral("004 or (B.")
           + table + QStringLiteral("004=A.") + table + QStringLiteral("004 and B.SSSS003>A.SSSS003)))");
}

} // namespace

int BatchUndo::Plan::undoable() const
{
    return int(std::count_if(Persons.begin(), Persons.end(),
                             [](const Person &p) { return p.PersonVerdict == Verdict::Undoable; }));
}

BatchUndo::BatchUndo(db::Connection &connection, int dbKind, const QString &userId)
    : m_connection(connection), m_dbKind(dbKind), m_userId(userId), m_display(kit::progressDisplay())
{
}

BatchUndo::Plan BatchUndo::Check(qint64 id)
{
    // A preview does not need the before rows, so none are collected.
    return plan(id);
}

BatchUndo::Plan BatchUndo::plan(qint64 id, QHash<QString, QString> *beforeRows)
{
    const std::optional<BatchJournal::Entry> entry = BatchJournal::Find(m_connection, id);
    // An entry that is missing or fully undone is refused outright. A PartlyUndone entry goes on
    // with the records it has left.
    if (!entry)
        throw Refused(msg::text(msg::Id::UndoEntryMissing).arg(id));
    if (entry->EntryState == BatchJournal::State::Undone)
        throw Refused(msg::text(msg::Id::UndoEntryUndone)
                          .arg(id)
                          .arg(entry->UndoTime, entry->UndoOperator));
    Plan out;
    out.Entry = *entry;
    const QString table = TBatchRoad::Table();
    // The versions the batch wrote, to compare with the records as they are now.
    QHash<QString, qint64> written;
    for (const BatchJournal::Record &r : BatchJournal::Records(m_connection, id)) {
        // Records undone by an earlier partial undo are left out, so each one is undone at most
        // once.
        if (r.Undone)
            continue;
        Person p;
        p.PersonId = r.PersonId;
        p.Guid = r.Guid;
        p.IsNew = r.IsNew;
        out.Persons.push_back(p);
        // Before rows are kept only for updated records and only when the caller asks for them.
        if (beforeRows && !r.IsNew)
            beforeRows->insert(r.Guid, r.BeforeRow);
        written.insert(r.Guid, r.Version);
    }

    // Persons are checked in blocks of kBlock, with three queries per block: 1200 persons make
    // blocks 0–499, 500–999 and 1000–1199.
    for (qsizetype b = 0; b < qsizetype(out.Persons.size()); b += kBlock) {
        const qsizetype e = std::min(qsizetype(out.Persons.size()), b + kBlock);
        QStringList guids, persons;
        for (qsizetype i = b; i < e; ++i) {
            guids << out.Persons[size_t(i)].Guid;
            persons << out.Persons[size_t(i)].PersonId;
        }
        struct Now
        {
            qint64 version;
            QString state;
        };
        QHash<QString, Now> now;
        {
            db::Query q(m_connection, QStringLiteral(" Select [GUID] as RECORDGUID,SSSS004,SSSS009 from ") + table
                                          + QStringLiteral(" where [GUID] in (") + db::quotedList(guids)
                                          + QLatin1Char(')'));
            for (q.first(); !q.eof(); q.next())
                now.insert(q.text(u"RECORDGUID"), {q.integer(u"SSSS004"), q.text(u"SSSS009")});
        }
        QSet<QString> laterFinal;
        {
            db::Query q(m_connection, laterFinalStatement(table, guids));
            for (q.first(); !q.eof(); q.next())
                laterFinal.insert(q.text(u"RECORDGUID"));
        }
        QHash<QString, QString> names;
        {
            // Names are trimmed. A person missing from GGU002 gets an empty name.
            db::Query q(m_connection, QStringLiteral(" Select SSSS002,GGU002003 from GGU002 where SSSS002 in (")
                                          + db::quotedList(persons) + QLatin1Char(')'));
            for (q.first(); !q.eof(); q.next())
                names.insert(q.text(u"SSSS002"), q.text(u"GGU002003").trimmed());
        }
        for (qsizetype i = b; i < e; ++i) {
            Person &p = out.Persons[size_t(i)];
            p.Name = names.value(p.PersonId);
            const qint64 writtenVersion = written.value(p.Guid);
            const auto it = now.constFind(p.Guid);
            // The first check that fails decides: the record is gone, then its version differs,
            // then its state is no longer new, then a final-approved record follows it.
            if (it == now.cend()) {
                p.PersonVerdict = Verdict::Gone;
                p.Text = msg::text(msg::Id::UndoRecordGone).arg(p.Guid);
            } else if (it->version != writtenVersion) {
                p.PersonVerdict = Verdict::Changed;
                p.Text = msg::text(msg::Id::UndoRecordChanged)
                             .arg(p.Guid)
                             .arg(writtenVersion)
                             .arg(it->version);
            } else if (it->state.trimmed() != kStateNew) {
                p.PersonVerdict = Verdict::Changed;
                p.Text = msg::text(msg::Id::UndoRecordStateChanged)
                             .arg(p.Guid, it->state.trimmed());
            } else if (laterFinal.contains(p.Guid)) {
                p.PersonVerdict = Verdict::LaterFinal;
                p.Text = msg::text(msg::Id::UndoLaterFinal)
                             .arg(out.Entry.StartDate);
            } else {
                p.Text = QStringLiteral("可撤销");
            }
        }
    }
    return out;
}

BatchUndo::Outcome BatchUndo::Run(qint64 id, bool keep)
{
    Outcome outcome;
    // The id is set first, so even a failed outcome carries it.
    outcome.Result.Entry.Id = id;
    try {
        db::Transaction transaction(m_connection);
        // Saves and undos take turns: the checks stay true until the end.
        m_connection.lockForWriting(TBatchRoad::Table());
        Undo(id, outcome);
        if (keep)
            transaction.commit();
        else
            transaction.rollback();
        outcome.Done = true;
    } catch (const Refused &) {
        throw;
    } catch (const std::exception &e) {
        // The transaction is rolled back by now: nothing of the undo stays.
        const QString text = errorText(e);
        outcome.Done = false;
        // For example, "Name（Id）：cause" when a person's write failed, or the bare cause when it
        // failed outside any person.
        outcome.Cause = m_person.isEmpty() ? text : m_person + QStringLiteral("：") + text;
    }
    // Cleared so that the next run does not start with a stale name.
    m_person.clear();
    return outcome;
}

void BatchUndo::Undo(qint64 id, Outcome &outcome)
{
    const QString table = TBatchRoad::Table();
    kit::ProgressDisplay *display = m_display;
    // The progress window is hidden however Undo ends, including by a throw.
    const auto hideProgress = qScopeGuard([display] {
        if (display)
            display->hideProgress();
    });
    m_person.clear();
    QHash<QString, QString> beforeRows;
    // The plan is made again inside the transaction, so the verdicts and counts match what is
    // written, even if they differ from the preview.
    outcome.Result = plan(id, &beforeRows);
    const Plan &p = outcome.Result;
    const int total = p.undoable();
    const QString totalText = QString::number(total);
    ProgressSteps progress(display, total, QStringLiteral("正在撤销批次：共 ") + totalText + QStringLiteral(" 人 "));

    const WriteFailures failures(m_connection);
    TAbnormityClass engine(m_connection, m_dbKind, m_userId, p.Entry.Unit);
    // Every delete archives with the same column list: read it once. What
    // the undo writes, archive copies included, carries the moment it began.
    engine.KeepColumnLists();
    engine.GetColumnList(table);
    // This moment stamps SSSS016 and the journal's undo time, and the engine uses it for its own
    // writes.
    const QString now = GetServerDateTime(m_connection, m_dbKind);
    engine.KeepServerTime(now);

    // On a server the writes of a block of persons travel together.
    db::DeferredWrites deferred(m_connection);
    // These pointers point into outcome.Result.Persons, which nothing changes while they are in
    // use.
    std::vector<const Person *> persons;
    for (const Person &one : p.Persons)
        if (one.PersonVerdict == Verdict::Undoable)
            persons.push_back(&one);

    QStringList undone;
    try {
        for (size_t b = 0; b < persons.size(); b += size_t(kBlock)) {
            const size_t e = std::min(persons.size(), b + size_t(kBlock));
            // Each person's reads concern his own rows, which only his own
            // writes change: a block's reads are sent ahead together.
            db::ReadsAhead reads(m_connection, db::ReadsAhead::Kept::AcrossOwnWrites);
            if (reads.canReadInBlocks()) {
                QStringList guids;
                for (size_t i = b; i < e; ++i)
                    guids << persons[i]->Guid;
                reads.readInBlocks({recordreads::byKeyReads(table, guids)});
            }
            // One query per person of the block, indexed i - b.
            std::vector<std::unique_ptr<db::Query>> records;
            std::vector<QStringList> deleted;
            for (size_t i = b; i < e; ++i) {
                records.push_back(
                    std::make_unique<db::Query>(m_connection, recordreads::byKeyStatement(table, persons[i]->Guid)));
                // New records that still exist give their values to DeleteReads, so that the
                // delete's reads can be sent ahead. A record that has vanished throws in the loop
                // below.
                if (persons[i]->IsNew && !records.back()->isEmpty())
                    deleted.push_back(recordreads::changeValues(*records.back(), table));
            }
            const TAbnormityClass::TDeleteReads deleteReads = engine.DeleteReads(table, deleted);
            if (reads.canReadInBlocks() && !deleteReads.Predecessors.statement.isEmpty())
                reads.readInBlocks({deleteReads.Predecessors});
            if (reads.canSendAhead() && !deleteReads.Reads.isEmpty())
                reads.sendAhead(deleteReads.Reads);

            for (size_t i = b; i < e; ++i) {
                const Person &one = *persons[i];
                // The name is set before any failure point for this person. The tag lets a
                // deferred write that fails later name the right person.
                m_person = QStringLiteral("%1（%2）").arg(one.Name, one.PersonId);
                deferred.setTag(m_person);
                db::Query &record = *records[i - b];
                if (record.isEmpty())
                    throw db::DbError(QStringLiteral("记录 %1 已不存在").arg(one.Guid));
                record.setTable(table);
                // The old values are taken before any edit, so the engine compares the stored row
                // with the restored one.
                const QStringList oldValues = recordreads::changeValues(record, table);
                QStringList changedFields;
                // Every column is passed as changed, in the form "GZU009.<column>".
                for (int c = 0; c < record.columnCount(); ++c)
                    changedFields << table + QLatin1Char('.') + record.columnName(c);
                QString prompt;
                // A new record is removed like a hand delete: the new values are empty.
                if (one.IsNew) {
                    // As a delete by hand: archived, its followers relinked.
                    const int code = engine.CheckChange(table, oldValues, {}, changedFields, prompt);
                    if (!engine.ApplyChange(table, oldValues, {}, code))
                        throw db::DbError(QStringLiteral("记录的删除未能完成：") + m_connection.lastGuardedError());
                } else {
                    // The version is read before the restore, because stamp columns are skipped
                    // and SSSS004 is written as one more: 7 becomes 8.
                    const qint64 version = record.integer(u"SSSS004");
                    record.edit();
                    // RowValues throws DbError for a text that is not a row. Columns the record
                    // lacks are skipped, NULL is written back as NULL, and every other value is
                    // written as its text.
                    for (const auto &[column, value] : BatchJournal::RowValues(beforeRows.value(one.Guid))) {
                        if (isStampColumn(column) || !record.hasColumn(column))
                            continue;
                        if (value.isNull())
                            record.setNull(column);
                        else
                            record.setText(column, value.toString());
                    }
                    record.setInteger(u"SSSS004", version + 1);
                    record.setText(u"SSSS015", m_userId);
                    record.setText(u"SSSS016", now);
                    // The new values are read after every edit, so the engine sees the restored
                    // row with its new stamps.
                    const QStringList newValues = recordreads::changeValues(record, table);
                    const int code = engine.CheckChange(table, oldValues, newValues, changedFields, prompt);
                    if (!engine.ApplyChange(table, oldValues, newValues, code))
                        throw db::DbError(QStringLiteral("记录的恢复未能完成：") + m_connection.lastGuardedError());
                }
                // A relinking or archive statement that failed inside its
                // guard let the engine go on; the undo ends here.
                failures.throwIfGuardFailed();
                // Only a restored record is posted; a delete is done entirely through ApplyChange.
                if (!one.IsNew)
                    record.post();
                // The query is released as soon as its person is done.
                records[i - b].reset();
                undone << one.Guid;
                progress.step([&](int done) {
                    return QStringLiteral("正在撤销批次：共 ") + totalText + QStringLiteral(" 人 ,已撤销 ")
                           + QString::number(done) + QStringLiteral(" 人");
                });
            }
            // Deferred writes still waiting for this block are checked here, under the last
            // person's name.
            failures.flush(m_person);
        }
    } catch (const db::DbError &) {
        // Writes of persons before, still waiting, may hold the failure met first.
        if (const std::optional<QString> earlier = failures.earlierFailure(m_person))
            throw db::DbError(*earlier);
        throw;
    }
    // Cleared before the flag update, so its failure is not blamed on the last person.
    m_person.clear();
    deferred.setTag(QString());
    if (!TGridCompileClass_Jt::UpdateCurrentFlags(m_connection, p.Entry.Unit))
        throw db::DbError(msg::text(msg::Id::CurrentFlagsFailed).arg(m_connection.lastGuardedError()));

    // What the journal says afterwards: every record of the entry undone
    // by now, or some left behind by refusals.
    QStringList refused;
    for (const Person &one : p.Persons)
        if (one.PersonVerdict != Verdict::Undoable)
            refused << QStringLiteral("%1（%2）：%3").arg(one.Name, one.PersonId, one.Text);
    // All undoable gives Undone. Any refusal gives PartlyUndone, except when nothing was undone
    // now and the entry was still Saved, which keeps Saved. For example, 7 undone and 3 refused
    // gives PartlyUndone.
    const bool before = p.Entry.EntryState == BatchJournal::State::PartlyUndone;
    const BatchJournal::State state = !refused.isEmpty()
                                           ? (undone.isEmpty() && !before ? BatchJournal::State::Saved
                                                                          : BatchJournal::State::PartlyUndone)
                                           : BatchJournal::State::Undone;
    BatchJournal::MarkUndone(m_connection, id, state, m_userId,
                              now.isEmpty() ? GetServerDateTime(m_connection, 2) : now, refused.join(QLatin1Char('\n')),
                              undone);
    // Deferred writes are sent here, before Run commits, so a failing one still rolls the undo
    // back.
    m_connection.flushWrites();
    outcome.Result.Entry.EntryState = state;
    outcome.Undone = int(undone.size());
}
