/*
 * Renders the batch journal and an undo's result for the command line, as tab-separated text or
 * indented JSON. The list functions walk the entries in the order given and name each change
 * reason through the optional CodeName: the text falls back to the raw code when no name comes
 * back, while JSON carries both the code and the name. The undo functions map an undo outcome onto
 * a batch unit's status through TBatchOutput, so that an undo reports with a batch's keys and
 * words. They also split the plan's persons into those undoable and those refused.
 */
#include "cli/allowance-batch/JournalOutput.h"

#include "cli/allowance-batch/BatchOutput.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

// JSON keys for the journal states; a value outside the three cases gives an empty string.
QString stateKey(BatchJournal::State state)
{
    switch (state) {
    case BatchJournal::State::Saved: return QStringLiteral("saved");
    case BatchJournal::State::Undone: return QStringLiteral("undone");
    case BatchJournal::State::PartlyUndone: return QStringLiteral("partly_undone");
    }
    return {};
}

// JSON keys for a person's verdict; a value outside the four cases gives an empty string.
QString verdictKey(BatchUndo::Verdict verdict)
{
    switch (verdict) {
    case BatchUndo::Verdict::Undoable: return QStringLiteral("undoable");
    case BatchUndo::Verdict::Gone: return QStringLiteral("gone");
    case BatchUndo::Verdict::Changed: return QStringLiteral("changed");
    case BatchUndo::Verdict::LaterFinal: return QStringLiteral("later_final");
    }
    return {};
}

// An undo's result as a unit's result of a batch, so that both answer alike.
TUnitOutcome::Status statusOf(const BatchUndo::Outcome &o, bool save)
{
    // A failed undo reads as a failed unit in either mode; a done one is Saved when saved, else
    // Previewed.
    if (!o.Done)
        return TUnitOutcome::Status::Failed;
    return save ? TUnitOutcome::Status::Saved : TUnitOutcome::Status::Previewed;
}

QString statusKey(const BatchUndo::Outcome &o, bool save)
{
    return TBatchOutput::StatusKey(statusOf(o, save));
}

QString statusText(const BatchUndo::Outcome &o, bool save)
{
    // What an undo kept did is told in its own word.
    if (o.Done && save)
        return QStringLiteral("已撤销");
    // A preview or a failure uses the batch's own status words.
    return TBatchOutput::StatusText(statusOf(o, save));
}

QString reasonName(const BatchJournal::Entry &e, const JournalOutput::CodeName &codeName)
{
    // Without a CodeName the name is empty: the text then shows the raw code, and JSON's
    // reason_name is empty.
    return codeName ? codeName(e.Reason) : QString();
}

} // namespace

QString JournalOutput::BatchesText(const std::vector<BatchJournal::Entry> &entries, const CodeName &codeName)
{
    // The twelve header columns match the twelve placeholders below, in the same order.
    QString out = QStringLiteral("批次\t单位\t时间\t操作员\t变动原因\t起薪时间\t变动依据\t新增\t更新\t变动前合计\t变动后合计\t状态\n");
    for (const BatchJournal::Entry &e : entries) {
        const QString reason = reasonName(e, codeName);
        // Each arg call fills the lowest-numbered placeholders still open, so the calls must
        // follow the column order: Id takes %1, the six strings %2 to %7, the counts %8 and %9,
        // the sums and state %10 to %12.
        out += QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\t%7\t%8\t%9\t%10\t%11\t%12\n")
                   .arg(e.Id)
                   .arg(e.Unit, e.Time, e.Operator, reason.isEmpty() ? e.Reason : reason, e.StartDate, e.Basis)
                   .arg(e.NewCount)
                   .arg(e.UpdatedCount)
                   .arg(BatchJournal::SumText(e.SumBefore), BatchJournal::SumText(e.SumAfter), BatchJournal::StateText(e.EntryState));
    }
    return out;
}

QByteArray JournalOutput::BatchesJson(const std::vector<BatchJournal::Entry> &entries, const CodeName &codeName)
{
    QJsonArray list;
    for (const BatchJournal::Entry &e : entries)
        list.append(QJsonObject{{QStringLiteral("id"), e.Id},
                                {QStringLiteral("unit"), e.Unit},
                                {QStringLiteral("time"), e.Time},
                                {QStringLiteral("operator"), e.Operator},
                                {QStringLiteral("reason"), e.Reason},
                                {QStringLiteral("reason_name"), reasonName(e, codeName)},
                                {QStringLiteral("start_date"), e.StartDate},
                                {QStringLiteral("basis"), e.Basis},
                                {QStringLiteral("items"), QJsonArray::fromStringList(e.Items)},
                                {QStringLiteral("new"), e.NewCount},
                                {QStringLiteral("updated"), e.UpdatedCount},
                                {QStringLiteral("total_before"), e.SumBefore.toDouble()},
                                {QStringLiteral("total_after"), e.SumAfter.toDouble()},
                                {QStringLiteral("state"), stateKey(e.EntryState)},
                                {QStringLiteral("undo_operator"), e.UndoOperator},
                                {QStringLiteral("undo_time"), e.UndoTime}});
    // The list sits under "batches", so an empty journal still gives an object with an empty list.
    return QJsonDocument(QJsonObject{{QStringLiteral("batches"), list}}).toJson(QJsonDocument::Indented);
}

QString JournalOutput::UndoText(const BatchUndo::Outcome &o, bool save)
{
    const BatchUndo::Plan &p = o.Result;
    // The status word at the end is "已撤销" only for a done, saved undo.
    QString out = QStringLiteral("批次记录 %1（单位 %2，%3 由 %4 保存）：%5\n")
                      .arg(p.Entry.Id)
                      .arg(p.Entry.Unit, p.Entry.Time, p.Entry.Operator, statusText(o, save));
    // The cause line appears only when the outcome has a cause.
    if (!o.Cause.isEmpty())
        out += QStringLiteral("  %1\n").arg(o.Cause);
    // Every verdict other than Undoable counts as refused.
    int refused = 0;
    for (const BatchUndo::Person &person : p.Persons)
        refused += person.PersonVerdict == BatchUndo::Verdict::Undoable ? 0 : 1;
    // The counts are printed whether or not the undo was done.
    out += QStringLiteral("  %1 %2 人，不能撤销 %3 人\n")
               .arg(save ? QStringLiteral("撤销") : QStringLiteral("预览撤销"))
               .arg(p.undoable())
               .arg(refused);
    for (const BatchUndo::Person &person : p.Persons)
        out += QStringLiteral("    %1 %2 %3 %4\n")
                   .arg(person.IsNew ? QStringLiteral("新增") : QStringLiteral("更新"), person.PersonId, person.Name,
                        person.Text);
    // The state line appears only for a done undo. In preview it shows the state the entry would
    // take, marked as not written.
    if (o.Done)
        out += (save ? QStringLiteral("  批次状态：%1\n") : QStringLiteral("  撤销后的批次状态：%1（预览，未写入）\n"))
                   .arg(BatchJournal::StateText(p.Entry.EntryState));
    return out;
}

QByteArray JournalOutput::UndoJson(const BatchUndo::Outcome &o, bool save)
{
    const BatchUndo::Plan &p = o.Result;
    QJsonArray persons, refused;
    // Undoable persons carry their record kind and guid; refused ones carry the verdict key and
    // its text.
    for (const BatchUndo::Person &person : p.Persons) {
        if (person.PersonVerdict == BatchUndo::Verdict::Undoable)
            persons.append(QJsonObject{{QStringLiteral("id"), person.PersonId},
                                       {QStringLiteral("name"), person.Name},
                                       {QStringLiteral("record"),
                                        person.IsNew ? QStringLiteral("new") : QStringLiteral("updated")},
                                       {QStringLiteral("guid"), person.Guid}});
        else
            refused.append(QJsonObject{{QStringLiteral("id"), person.PersonId},
                                       {QStringLiteral("name"), person.Name},
                                       {QStringLiteral("reason"), verdictKey(person.PersonVerdict)},
                                       {QStringLiteral("text"), person.Text}});
    }
    // "undone" is the undoable count only when the undo was done, else 0.
    QJsonObject unit{{QStringLiteral("unit"), p.Entry.Unit},
                     {QStringLiteral("status"), statusKey(o, save)},
                     {QStringLiteral("message"), o.Cause},
                     {QStringLiteral("journal_id"), p.Entry.Id},
                     {QStringLiteral("persons"), persons},
                     {QStringLiteral("refused"), refused},
                     {QStringLiteral("undone"), o.Done ? p.undoable() : 0}};
    // "state" appears only for a done undo, as in the text.
    if (o.Done)
        unit.insert(QStringLiteral("state"), stateKey(p.Entry.EntryState));
    // The root mirrors a batch's answer: the mode, the entry id under "undo", and a units array of
    // exactly one unit.
    QJsonObject root{{QStringLiteral("mode"), save ? QStringLiteral("save") : QStringLiteral("preview")},
                     {QStringLiteral("undo"), p.Entry.Id},
                     {QStringLiteral("units"), QJsonArray{unit}}};
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}
