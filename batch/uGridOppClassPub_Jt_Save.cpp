// Saving the after rows as allowance records, through the change
// propagation engine, and recomputing the unit's current-record flags.

#include "batch/uGridOppClassPub_Jt.h"

#include "batch/ProgressSteps.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/Quoting.h"
#include "engine/uAbnormityClassPub.h"
#include "host/FieldDefinitions.h"
#include "host/HostServices.h"
#include "ui/uProgressFrm.h"

#include <QScopeGuard>

namespace {

const QString kStateNew = QStringLiteral("00000_GGSSYS002_001");
const QString kSourceDefault = QStringLiteral("00000_GGSSYS005_001");

// "{Table}.{Field}={Value}" for every column of the query's current row (the
// edit buffer while editing), values trimmed, in the order the record is read.
QStringList recordValues(const db::Query &record, const QString &table)
{
    QStringList out;
    out.reserve(record.columnCount());
    for (int i = 0; i < record.columnCount(); ++i)
        out << table + QLatin1Char('.') + record.columnName(i) + QLatin1Char('=')
                   + record.text(i).trimmed();
    return out;
}

} // namespace

int TGridCompileClass_Jt::NextSequence(const QString &table, const QString &personId)
{
    return GetNextSequence(Connection, table, personId);
}

bool TGridCompileClass_Jt::UpdateCurrentFlags()
{
    const QString unit = db::quoted(UnitId);
    return Connection.guarded([&] {
        Connection.execute(QStringLiteral(" Update GZU009 Set SSSS007=0 WHERE SSSS001=") + unit);
        Connection.execute(
            QStringLiteral("update GZU009 set ssss007=1 where [GUID] IN (Select [GUID] from GZU009,(Select  "
                           "AA.SSSS002 AS SSSS002,Max(AA.SSSS003) as MAXXH from (Select A.* from  GZU009 AS "
                           "A,(Select SSSS002,Max(GZU009004) as A1 from GZU009 where SSSS001=")
            + unit
            + QStringLiteral(" group by SSSS002) AS B where A.SSSS002=B.SSSS002 AND A.GZU009004=B.A1) as AA group "
                             "by AA.SSSS002) AS BB where GZU009.SSSS002=BB.SSSS002 AND GZU009.SSSS003=BB.MAXXH)"));
    });
}

bool TGridCompileClass_Jt::SaveRecords(int count, const QString &table)
{
    TfrmProgress *window = kit::progressWindow();
    const QString countText = QString::number(count);
    ProgressSteps progress(window, count,
                           QStringLiteral("正在保存业务生成的津贴记录:共 ") + countText + QStringLiteral(" 人 "));
    // The progress window closes in every case.
    const auto hideProgress = qScopeGuard([window] { window->hide(); });

    SaveFailure.clear();
    // The person being saved, for the cause of a failure.
    QString person;
    const int failuresBefore = Connection.guardedFailures();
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
        for (int c = 0; c < Grid->columnCount(); ++c) {
            const TFieldObj *d = ColumnDefinition(c);
            if (!d || d->TableCode != table || !d->Visible)
                continue;
            if (!d->NotWritten)
                writes.push_back({c, d});
            changedFields << table + QLatin1Char('.') + d->FieldCode;
        }

        const QString startDate = db::quoted(StartDate);
        const QString reasonCode = db::quoted(ReasonCode);
        // The time of the last write, read once: the records of one save are
        // written at one moment, and on a server every read of the time
        // would cost a round trip per person.
        const QString saveTime = GetServerDateTime(Connection, DbKind);

        for (int r = HeaderRow + 1; r < Grid->rowCount(); ++r) {
            const TRyCellInfoObj *info = RowInfo(r);
            if (!info || info->RowKind != rkAfter)
                continue;
            const QString &personId = info->PersonId;
            person = QStringLiteral("%1（%2）").arg(info->PersonName, personId);

            // The person's record of this start date and reason, or a new one.
            db::Query record(Connection, QStringLiteral(" Select top 1 * from ") + table
                                             + QStringLiteral(" where SSSS002=") + db::quoted(personId)
                                             + QStringLiteral(" and GZU009004=") + startDate
                                             + QStringLiteral(" and GZU009005=") + reasonCode
                                             + QStringLiteral(" order by GZU009004 desc,SSSS003 desc"));
            record.setTable(table);
            QStringList oldValues;
            const bool isNew = record.isEmpty();
            if (isNew) {
                record.append();
            } else {
                oldValues = recordValues(record, table);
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
                    const QString text = Grid->text(r, w.column).trimmed();
                    if (text.isEmpty())
                        record.setInteger(d.FieldCode, 0);
                    else
                        record.setText(d.FieldCode, plainNumberText(text, d.Caption));
                    break;
                }
                case dkYesNo: {
                    // The truth the cell shows (是/否, or a raw value put in
                    // by the batch); an empty or unreadable cell leaves the
                    // column as it is rather than turn it false.
                    if (const std::optional<bool> truth = yesNoTruth(Grid->text(r, w.column)))
                        record.setBoolean(d.FieldCode, *truth);
                    break;
                }
                default: {
                    const QString text = Grid->text(r, w.column).trimmed();
                    if (!text.isEmpty())
                        record.setText(d.FieldCode, text);
                    break;
                }
                }
            }

            // Keys of a new record; the version of an updated one.
            if (isNew) {
                record.setText(u"SSSS002", personId);
                record.setText(u"SSSS001", UnitId);
                record.setInteger(u"SSSS003", NextSequence(table, personId));
                record.setInteger(u"SSSS004", 0);
                const QString guid = record.text(u"SSSS002") + record.text(u"SSSS003");
                // The key is the person followed by the number, so another
                // person can have made it already ("1"+"23" and "12"+"3"),
                // also in a record since archived: a second record of one
                // key is never written.
                for (const QString &source : {table, table + QLatin1Char('_')}) {
                    db::Query taken(Connection, QStringLiteral(" Select top 1 SSSS002 from ") + source
                                                    + QStringLiteral(" where [GUID]=") + db::quoted(guid));
                    if (!taken.isEmpty())
                        throw db::DbError(QStringLiteral("新记录的编号 %1 已被人员 %2 的记录（%3）占用")
                                              .arg(guid, taken.text(u"SSSS002").trimmed(), source));
                }
                record.setText(u"GUID", guid);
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
            // usually shows that very record, and pointing it at itself (or
            // at a record that follows it) would cut the chain in two.
            if (isNew)
                record.setText(u"SSSS008", before ? before->SourceGuid.trimmed() : QString());
            record.setText(u"SSSS009", kStateNew);
            for (const char16_t *empty : {u"SSSS012", u"SSSS017", u"SSSS018", u"SSSS019", u"SSSS021", u"SSSS023"})
                record.setText(QStringView(empty), QString());
            record.setBoolean(u"SSSS013", false);
            record.setBoolean(u"SSSS014", false);
            record.setText(u"SSSS015", UserId);
            record.setText(u"SSSS020", kSourceDefault);
            record.setText(u"SSSS016", saveTime);

            // The engine first, then the record itself.
            const QStringList newValues = recordValues(record, table);
            QString prompt;
            const int changeCode = engine.CheckChange(table, oldValues, newValues, changedFields, prompt);
            engine.ApplyChange(table, oldValues, newValues, changeCode);
            // A relinking or archive statement that failed inside its guard
            // let the engine go on; committing would keep the change half
            // applied (a follower left on the old predecessor), so the save
            // ends here.
            if (Connection.guardedFailures() != failuresBefore)
                throw db::DbError(QStringLiteral("后续记录的关联更新失败：") + Connection.lastGuardedError());
            record.post();

            progress.step([&](int done) {
                return QStringLiteral("正在保存业务生成的津贴记录:共 ") + countText + QStringLiteral(" 人 ,已保存 ")
                       + QString::number(done) + QStringLiteral(" 人");
            });
        }

        person.clear();
        // A unit left without current records must not be committed either.
        if (!UpdateCurrentFlags()) {
            SaveFailure = QStringLiteral("当前记录标志的更新失败：") + Connection.lastGuardedError();
            return false;
        }
    } catch (const std::exception &e) {
        // Every error ends the save; the caller rolls back. The operator
        // learns whom and what it concerns, as a retry fails the same way.
        const QString text = errorText(e);
        SaveFailure = person.isEmpty() ? text : person + QStringLiteral("：") + text;
        return false;
    } catch (...) {
        SaveFailure = person;
        return false;
    }
    return true;
}
