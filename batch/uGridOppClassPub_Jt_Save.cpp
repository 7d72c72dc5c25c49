// Saving the after rows as allowance records, through the change
// propagation engine, and recomputing the unit's current-record flags.

#include "batch/uGridOppClassPub_Jt.h"

#include "batch/RecordReads.h"
#include "batch/WriteFailures.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/DeferredWrites.h"
#include "db/Query.h"
#include "db/Quoting.h"
#include "db/ReadsAhead.h"
#include "engine/uAbnormityClassPub.h"
#include "grid/SheetModel.h"
#include "host/FieldDefinitions.h"
#include "host/HostServices.h"
#include "ui/Messages.h"
#include "ui/ProgressDisplay.h"
#include "ui/ProgressSteps.h"

#include <QScopeGuard>
#include <QSet>

#include <algorithm>
#include <exception>
#include <memory>

namespace {

const QString kStateNew = QStringLiteral("00000_GGSSYS002_001");
const QString kSourceDefault = QStringLiteral("00000_GGSSYS005_001");

// Persons whose reads travel together where the connection can send them
// ahead, and whose writes then travel together.
constexpr size_t kSaveBlock = 500;

} // namespace

int TGridCompileClass_Jt::NextSequence(const QString &table, const QString &personId)
{
    return GetNextSequence(Connection, table, personId);
}

bool TGridCompileClass_Jt::UpdateCurrentFlags()
{
    return UpdateCurrentFlags(Connection, UnitId);
}

bool TGridCompileClass_Jt::UpdateCurrentFlags(db::Connection &connection, const QString &unitId)
{
    const QString unit = db::quoted(unitId);
    const int failuresBefore = connection.guardedFailures();
    if (!connection.guarded([&] {
            connection.execute(QStringLiteral(" Update GZU009 Set SSSS007=0 WHERE SSSS001=") + unit);
            connection.execute(
                QStringLiteral("update GZU009 set ssss007=1 where [GUID] IN (Select [GUID] from GZU009,(Select  "
                               "AA.SSSS002 AS SSSS002,Max(AA.SSSS003) as MAXXH from (Select A.* from  GZU009 AS "
                               "A,(Select SSSS002,Max(GZU009004) as A1 from GZU009 where SSSS001=")
                + unit
                + QStringLiteral(" group by SSSS002) AS B where A.SSSS002=B.SSSS002 AND A.GZU009004=B.A1) as AA "
                                 "group by AA.SSSS002) AS BB where GZU009.SSSS002=BB.SSSS002 AND "
                                 "GZU009.SSSS003=BB.MAXXH)"));
        }))
        return false;
    // Where writes travel together, the two go out now, so that their
    // failure is told as theirs.
    try {
        connection.flushWrites();
    } catch (const db::DbError &) {
        if (connection.guardedFailures() == failuresBefore)
            throw;
        return false;
    }
    return true;
}

bool TGridCompileClass_Jt::SaveRecords(int count, const QString &table)
{
    kit::ProgressDisplay *display = progressDisplay();
    const QString countText = QString::number(count);
    ProgressSteps progress(display, count,
                           QStringLiteral("正在保存业务生成的津贴记录:共 ") + countText + QStringLiteral(" 人 "));
    // The progress display closes in every case.
    const auto hideProgress = qScopeGuard([display] {
        if (display)
            display->hideProgress();
    });

    SaveFailure.clear();
    SavedRecords.clear();
    // The person being saved, for the cause of a failure.
    QString person;
    const WriteFailures failures(Connection);

    // On a server the writes of a block of persons travel together.
    db::DeferredWrites deferred(Connection);
    try {
        TAbnormityClass engine(Connection, DbKind, UserId, UnitId);

        // The columns of the table the sheet writes; the visible ones are the
        // changed fields of every record.
        struct WriteColumn
        {
            int column;
            const TFieldObj *definition;
        };
        std::vector<WriteColumn> writes;
        QStringList changedFields;
        for (int c = 0; c < Sheet.columnCount(); ++c) {
            const TFieldObj *d = ColumnDefinition(c);
            if (!d || d->TableCode != table || !d->Visible)
                continue;
            if (!d->NotWritten)
                writes.push_back({c, d});
            changedFields << table + QLatin1Char('.') + d->FieldCode;
        }

        // The time of the last write, read once: the records of one save are
        // written at one moment, and on a server every read of the time
        // would cost a round trip per person.
        const QString saveTime = GetServerDateTime(Connection, DbKind);

        const auto recordStatement = [&](const QString &personId) {
            return recordreads::ofStartStatement(table, personId, StartDate, ReasonCode);
        };
        const QStringList keySources{table, table + QLatin1Char('_')};
        const auto personText = [](const TRyCellInfoObj &info) {
            return QStringLiteral("%1（%2）").arg(info.PersonName, info.PersonId);
        };

        std::vector<int> afterRows;
        for (int r = HeaderRow + 1; r < Sheet.rowCount(); ++r) {
            const TRyCellInfoObj *info = RowInfo(r);
            if (info && info->RowKind == rkAfter)
                afterRows.push_back(r);
        }

        // What a person's save reads before it writes: the record of the
        // start date and reason and, for a new one, its number and whether
        // its key is free. Each person's look-ups concern rows of that
        // person only, so within a block of distinct persons they answer
        // alike before and after the others' writes; the one exception is a
        // new record's key, which a new record of another person of the
        // block may take, and the block's own new keys count for that. A
        // failing look-up is raised where the person's save would have sent
        // it.
        struct Plan
        {
            int row = 0;
            std::unique_ptr<db::Query> record;
            std::exception_ptr recordFailure;
            int sequence = 0;
            std::exception_ptr keyFailure;
        };

        // Where no read answers a block every person is a block of its own,
        // read and written one after another. Elsewhere the blocks grow from
        // one person to their full size, so that the first persons' writes
        // go out (and a first person that cannot be saved fails) after few
        // reads. The answers read for a block are forgotten when it ends.
        size_t blockSize = 1;
        for (size_t b = 0; b < afterRows.size();) {
            db::ReadsAhead blockReads(Connection, db::ReadsAhead::Kept::AcrossOwnWrites);
            const bool inBlocks = blockReads.canReadInBlocks();
            const size_t limit = inBlocks ? blockSize : 1;
            blockSize = std::min(kSaveBlock, blockSize * 2);
            // A block of distinct persons.
            std::vector<Plan> plans;
            {
                QSet<QString> ids;
                for (size_t e = b; e < afterRows.size() && plans.size() < limit; ++e) {
                    const QString &id = RowInfo(afterRows[e])->PersonId;
                    if (ids.contains(id))
                        break;
                    ids.insert(id);
                    plans.emplace_back().row = afterRows[e];
                }
            }
            b += plans.size();
            // The persons planned: no look-up is sent for those after the
            // first whose look-up failed, as the save ends there.
            size_t planned = plans.size();
            const auto infoOf = [&](size_t i) -> const TRyCellInfoObj & { return *RowInfo(plans[i].row); };

            if (inBlocks) {
                QStringList persons;
                for (size_t i = 0; i < planned; ++i)
                    persons << infoOf(i).PersonId;
                blockReads.readInBlocks({recordreads::ofStartReads(table, persons, StartDate, ReasonCode)});
            }
            for (size_t i = 0; i < planned; ++i) {
                try {
                    plans[i].record = std::make_unique<db::Query>(Connection, recordStatement(infoOf(i).PersonId));
                } catch (...) {
                    plans[i].recordFailure = std::current_exception();
                    planned = i + 1;
                }
            }
            const auto isNew = [&](size_t i) { return plans[i].record && plans[i].record->isEmpty(); };

            if (inBlocks) {
                QStringList persons;
                for (size_t i = 0; i < planned; ++i)
                    if (isNew(i))
                        persons << infoOf(i).PersonId;
                if (!persons.isEmpty())
                    blockReads.readInBlocks(NextSequenceReads(table, persons));
            }
            for (size_t i = 0; i < planned; ++i) {
                if (!isNew(i))
                    continue;
                try {
                    plans[i].sequence = NextSequence(table, infoOf(i).PersonId);
                } catch (...) {
                    plans[i].keyFailure = std::current_exception();
                    planned = i + 1;
                }
            }

            const auto guidOf = [&](size_t i) { return infoOf(i).PersonId + QString::number(plans[i].sequence); };
            if (inBlocks) {
                QStringList guids;
                for (size_t i = 0; i < planned; ++i)
                    if (isNew(i) && !plans[i].keyFailure)
                        guids << guidOf(i);
                if (!guids.isEmpty()) {
                    std::vector<db::KeyedRead> reads;
                    for (const QString &source : keySources)
                        reads.push_back(recordreads::keyHolderReads(source, guids));
                    blockReads.readInBlocks(reads);
                }
            }
            // The keys the block's new records take, and whose they are.
            QHash<QString, QString> blockKeys;
            for (size_t i = 0; i < planned; ++i) {
                if (!isNew(i) || plans[i].keyFailure)
                    continue;
                const QString guid = guidOf(i);
                try {
                    // The key is the person followed by the number, so
                    // another person can have made it already ("1"+"23" and
                    // "12"+"3"), also in a record since archived: a second
                    // record of one key is never written.
                    for (const QString &source : keySources) {
                        db::Query taken(Connection, recordreads::keyHolderStatement(source, guid));
                        QString holder = taken.isEmpty() ? QString() : taken.text(u"SSSS002");
                        if (taken.isEmpty() && source == table && blockKeys.contains(guid))
                            holder = blockKeys.value(guid);
                        if (!taken.isEmpty() || !holder.isEmpty())
                            throw db::DbError(
                                msg::text(msg::Id::KeyTaken).arg(guid, holder, source));
                    }
                    blockKeys.insert(guid, infoOf(i).PersonId);
                } catch (...) {
                    plans[i].keyFailure = std::current_exception();
                    planned = i + 1;
                }
            }

            for (size_t i = 0; i < planned; ++i) {
                Plan &plan = plans[i];
                const int r = plan.row;
                const TRyCellInfoObj *info = RowInfo(r);
                const QString &personId = info->PersonId;
                person = personText(*info);
                deferred.setTag(person);
                if (plan.recordFailure)
                    std::rethrow_exception(plan.recordFailure);

                // The person's record of this start date and reason, or a new one.
                db::Query &record = *plan.record;
                record.setTable(table);
                QStringList oldValues;
                const bool isNew = record.isEmpty();
                BatchJournal::Record written{personId, QString(), isNew, 0, QString(), false};
                if (isNew) {
                    record.append();
                } else {
                    oldValues = recordreads::changeValues(record, table);
                    written.BeforeRow = BatchJournal::RowText(record);
                    record.edit();
                }

                // The sheet's values, by data kind.
                for (const WriteColumn &w : writes) {
                    const TFieldObj &d = *w.definition;
                    switch (d.DataKind) {
                    case dkCode: {
                        const TGridCellObj *stored = CellValue(r, w.column);
                        record.setText(d.FieldCode, stored ? stored->Value.trimmed() : QString());
                        break;
                    }
                    case dkInteger:
                    case dkDecimal:
                    case dkFormula:
                    case dkNumeric: {
                        const QString text = Sheet.text(r, w.column).trimmed();
                        if (text.isEmpty())
                            record.setInteger(d.FieldCode, 0);
                        else
                            record.setText(d.FieldCode, plainNumberText(text, d.Caption));
                        break;
                    }
                    case dkYesNo: {
                        // The truth the cell shows (是/否, or a raw value put
                        // in by the batch); an empty or unreadable cell leaves
                        // the column as it is rather than turn it false.
                        if (const std::optional<bool> truth = yesNoTruth(Sheet.text(r, w.column)))
                            record.setBoolean(d.FieldCode, *truth);
                        break;
                    }
                    default: {
                        const QString text = Sheet.text(r, w.column).trimmed();
                        if (!text.isEmpty())
                            record.setText(d.FieldCode, text);
                        break;
                    }
                    }
                }

                // Keys of a new record, checked above; the version of an
                // updated one.
                if (isNew) {
                    record.setText(u"SSSS002", personId);
                    record.setText(u"SSSS001", UnitId);
                    if (plan.keyFailure)
                        std::rethrow_exception(plan.keyFailure);
                    record.setInteger(u"SSSS003", plan.sequence);
                    record.setInteger(u"SSSS004", 0);
                    record.setText(u"GUID", record.text(u"SSSS002") + record.text(u"SSSS003"));
                } else {
                    record.setInteger(u"SSSS004", record.integer(u"SSSS004") + 1);
                }

                // The fixed values, the time last.
                const TRyCellInfoObj *before = RowInfo(r - 1);
                record.setText(u"GZU009005", ReasonCode);
                record.setText(u"GZU009006", ChangeBasis);
                record.setInteger(u"SSSS005", 0);
                record.setInteger(u"SSSS006", -1);
                // A new record follows the record the before row showed. An
                // updated record keeps its place in the chain: the before row
                // usually shows that very record, and pointing it at itself
                // (or at a record that follows it) would cut the chain in two.
                if (isNew)
                    record.setText(u"SSSS008", before ? before->SourceGuid : QString());
                record.setText(u"SSSS009", kStateNew);
                for (const char16_t *empty : {u"SSSS012", u"SSSS017", u"SSSS018", u"SSSS019", u"SSSS021", u"SSSS023"})
                    record.setText(QStringView(empty), QString());
                record.setBoolean(u"SSSS013", false);
                record.setBoolean(u"SSSS014", false);
                record.setText(u"SSSS015", UserId);
                record.setText(u"SSSS020", kSourceDefault);
                record.setText(u"SSSS016", saveTime);

                // The engine first, then the record itself.
                const QStringList newValues = recordreads::changeValues(record, table);
                QString prompt;
                const int changeCode = engine.CheckChange(table, oldValues, newValues, changedFields, prompt);
                engine.ApplyChange(table, oldValues, newValues, changeCode);
                // A relinking or archive statement that failed inside its
                // guard let the engine go on; committing would keep the
                // change half applied (a follower left on the old
                // predecessor), so the save ends here.
                failures.throwIfGuardFailed();
                written.Guid = record.text(u"GUID");
                written.Version = record.integer(u"SSSS004");
                record.post();
                plan.record.reset();
                SavedRecords.push_back(std::move(written));

                progress.step([&](int done) {
                    return QStringLiteral("正在保存业务生成的津贴记录:共 ") + countText + QStringLiteral(" 人 ,已保存 ")
                           + QString::number(done) + QStringLiteral(" 人");
                });
            }
            // The block's writes go out together where they wait.
            failures.flush(person);
        }

        person.clear();
        deferred.setTag(QString());
        // A unit left without current records must not be committed either.
        if (!UpdateCurrentFlags()) {
            SaveFailure = msg::text(msg::Id::CurrentFlagsFailed).arg(Connection.lastGuardedError());
            return false;
        }
    } catch (const std::exception &e) {
        // Every error ends the save; the caller rolls back. The operator
        // learns whom and what it concerns, as a retry fails the same way.
        // Writes of persons before, still waiting, may hold the failure met first.
        const QString text = failures.earlierFailure(person).value_or(errorText(e));
        SaveFailure = person.isEmpty() ? text : person + QStringLiteral("：") + text;
        return false;
    } catch (...) {
        SaveFailure = person;
        return false;
    }
    return true;
}
