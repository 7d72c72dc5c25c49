/*
 * Turns the outcomes of a batch run into its reports: a text report ending in a tab-separated
 * table with totals, a JSON document, a review workbook of the kept sheets, an exit code and the
 * list of saved units. Every report reads the same outcomes, the persons who were a candidate
 * nowhere, and the save flag that names the mode. Persons, new and updated counts and sums are
 * shown only for units that were saved or previewed. Failed or empty units show zeros there, but
 * their candidates and refusals still count.
 */
#include "cli/allowance-batch/BatchOutput.h"

#include "batch/BatchRoad.h"
#include "batch/uGridOppClassPub_Jt.h"
#include "grid/SheetModel.h"
#include "report/OutputFile.h"
#include "report/SheetExport.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <algorithm>

namespace {

QString money(double v)
{
    // Fixed notation with two decimals, so 1234.5 prints as 1234.50.
    return QString::number(v, 'f', 2);
}

int updatedCount(const TUnitOutcome &o)
{
    // Counts persons whose existing record is updated. Everyone else counts as new, so new =
    // Persons.size() - updated.
    return int(std::count_if(o.Persons.begin(), o.Persons.end(), [](const auto &p) { return p.Updates; }));
}

// Persons a unit saved: none unless it was saved or previewed.
bool keeps(const TUnitOutcome &o)
{
    return o.State == TUnitOutcome::Status::Saved || o.State == TUnitOutcome::Status::Previewed;
}

} // namespace

TBatchOutput::TBatchOutput(const std::vector<TUnitOutcome> &outcomes, const QStringList &notCandidates, bool save)
    : m_outcomes(outcomes)
    , m_notCandidates(notCandidates)
    , m_save(save)
{
}

QString TBatchOutput::StatusText(TUnitOutcome::Status status)
{
    switch (status) {
    case TUnitOutcome::Status::Previewed:
        return QStringLiteral("预览（未写入）");
    case TUnitOutcome::Status::Saved:
        return QStringLiteral("已保存");
    case TUnitOutcome::Status::Nothing:
        return QStringLiteral("无人员");
    case TUnitOutcome::Status::Failed:
        return QStringLiteral("失败（已回滚）");
    }
    // Reached only for a value outside the enumeration, which yields empty text.
    return {};
}

QString TBatchOutput::StatusKey(TUnitOutcome::Status status)
{
    switch (status) {
    case TUnitOutcome::Status::Previewed:
        return QStringLiteral("previewed");
    case TUnitOutcome::Status::Saved:
        return QStringLiteral("saved");
    case TUnitOutcome::Status::Nothing:
        return QStringLiteral("nothing");
    case TUnitOutcome::Status::Failed:
        return QStringLiteral("failed");
    }
    return {};
}

// Any failed unit gives 1. Otherwise, in strict mode, a listed person who was a candidate nowhere
// also gives 1; refusals count only through the state of their unit.
int TBatchOutput::ExitCode(bool strict) const
{
    for (const TUnitOutcome &o : m_outcomes)
        if (o.State == TUnitOutcome::Status::Failed)
            return 1;
    return strict && !m_notCandidates.isEmpty() ? 1 : 0;
}

QString TBatchOutput::Text() const
{
    QString out;
    const QString verb = m_save ? QStringLiteral("保存") : QStringLiteral("预览保存");
    for (const TUnitOutcome &o : m_outcomes) {
        out += QStringLiteral("单位 %1：%2\n").arg(o.Unit, StatusText(o.State));
        if (!o.Message.isEmpty())
            out += QStringLiteral("  %1\n").arg(o.Message);
        out += QStringLiteral("  备选人员 %1 人，不允许 %2 人\n").arg(o.Candidates).arg(o.Refused.size());
        for (const TUnitOutcome::Refusal &r : o.Refused)
            out += QStringLiteral("    %1\n").arg(r.Text);
        if (!o.GradesWithoutValue.isEmpty())
            out += QStringLiteral("  没有调整值的津贴享受职级（其项目记为 0）：%1\n")
                       .arg(o.GradesWithoutValue.join(QLatin1Char(',')));
        // Units that failed or had nothing list no persons or sums, whatever Persons holds.
        if (keeps(o)) {
            const int updated = updatedCount(o);
            out += QStringLiteral("  %1 %2 人：新增 %3，更新 %4\n")
                       .arg(verb)
                       .arg(o.Persons.size())
                       .arg(o.Persons.size() - updated)
                       .arg(updated);
            for (const TUnitOutcome::Person &p : o.Persons)
                out += QStringLiteral("    %1 %2 %3 %4\n")
                           .arg(p.Updates ? QStringLiteral("更新") : QStringLiteral("新增"), p.PersonId, p.Name,
                                p.Department);
            out += QStringLiteral("  津补贴合计：变动前 %1，变动后 %2；增资额合计 %3\n")
                       .arg(money(o.Sums.before), money(o.Sums.after), money(o.Sums.increase));
            // JournalId stays 0 until a unit is saved, so previews print no batch record line.
            if (o.JournalId > 0)
                out += QStringLiteral("  批次记录 %1\n").arg(o.JournalId);
        }
        out += QLatin1Char('\n');
    }
    if (!m_notCandidates.isEmpty())
        out += QStringLiteral("不在备选人员中的人员：%1\n\n").arg(m_notCandidates.join(QLatin1Char(',')));

    // The table of all units.
    out += QStringLiteral("单位\t备选\t不允许\t新增\t更新\t变动前合计\t变动后合计\t增资额合计\t结果\n");
    int candidates = 0, refused = 0, added = 0, updatedAll = 0;
    double before = 0, after = 0, increase = 0;
    for (const TUnitOutcome &o : m_outcomes) {
        // Units not kept add zeros to the new, updated and sum columns. Candidates and refusals
        // are added for every unit.
        const int updated = keeps(o) ? updatedCount(o) : 0;
        const int newOnes = keeps(o) ? int(o.Persons.size()) - updated : 0;
        const ReviewSheet::Sums sums = keeps(o) ? o.Sums : ReviewSheet::Sums{};
        out += QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\t%7\t%8\t%9\n")
                   .arg(o.Unit)
                   .arg(o.Candidates)
                   .arg(o.Refused.size())
                   .arg(newOnes)
                   .arg(updated)
                   .arg(money(sums.before), money(sums.after), money(sums.increase), StatusText(o.State));
        candidates += o.Candidates;
        refused += int(o.Refused.size());
        added += newOnes;
        updatedAll += updated;
        before += sums.before;
        after += sums.after;
        increase += sums.increase;
    }
    // The totals row ends after the sums, with no result column.
    out += QStringLiteral("合计\t%1\t%2\t%3\t%4\t%5\t%6\t%7\n")
               .arg(candidates)
               .arg(refused)
               .arg(added)
               .arg(updatedAll)
               .arg(money(before), money(after), money(increase));
    return out;
}

QByteArray TBatchOutput::Json() const
{
    QJsonArray units;
    for (const TUnitOutcome &o : m_outcomes) {
        QJsonObject unit;
        unit.insert(QStringLiteral("unit"), o.Unit);
        unit.insert(QStringLiteral("status"), StatusKey(o.State));
        unit.insert(QStringLiteral("message"), o.Message);
        unit.insert(QStringLiteral("candidates"), o.Candidates);
        QJsonArray refused;
        for (const TUnitOutcome::Refusal &r : o.Refused)
            refused.append(QJsonObject{{QStringLiteral("id"), r.PersonId}, {QStringLiteral("name"), r.Name},
                                       {QStringLiteral("text"), r.Text}});
        unit.insert(QStringLiteral("refused"), refused);
        unit.insert(QStringLiteral("grades_without_value"), QJsonArray::fromStringList(o.GradesWithoutValue));
        QJsonArray persons;
        // persons is written as an empty array for units not kept, so every unit object has the
        // key.
        if (keeps(o))
            for (const TUnitOutcome::Person &p : o.Persons)
                persons.append(QJsonObject{{QStringLiteral("id"), p.PersonId},
                                           {QStringLiteral("name"), p.Name},
                                           {QStringLiteral("department"), p.Department},
                                           {QStringLiteral("record"), p.Updates ? QStringLiteral("updated")
                                                                                : QStringLiteral("new")}});
        unit.insert(QStringLiteral("persons"), persons);
        const int updated = keeps(o) ? updatedCount(o) : 0;
        unit.insert(QStringLiteral("new"), keeps(o) ? int(o.Persons.size()) - updated : 0);
        unit.insert(QStringLiteral("updated"), updated);
        const ReviewSheet::Sums sums = keeps(o) ? o.Sums : ReviewSheet::Sums{};
        unit.insert(QStringLiteral("total_before"), sums.before);
        unit.insert(QStringLiteral("total_after"), sums.after);
        unit.insert(QStringLiteral("increase"), sums.increase);
        // journal_id is omitted, not written as 0, for units without a journal entry.
        if (o.JournalId > 0)
            unit.insert(QStringLiteral("journal_id"), o.JournalId);
        units.append(unit);
    }
    QJsonObject root;
    root.insert(QStringLiteral("mode"), m_save ? QStringLiteral("save") : QStringLiteral("preview"));
    root.insert(QStringLiteral("units"), units);
    root.insert(QStringLiteral("not_candidates"), QJsonArray::fromStringList(m_notCandidates));
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

void TBatchOutput::WriteReview(OutputFile &file) const
{
    std::vector<std::unique_ptr<ReviewSheet>> sheets;
    std::vector<SheetExport::Part> parts;
    for (const TUnitOutcome &o : m_outcomes) {
        // Only units that kept both a sheet and a compiler appear. The others are skipped with no
        // empty part.
        if (!o.Sheet || !o.Compiler)
            continue;
        // The ReviewSheet objects live in sheets, so the raw pointers in parts stay valid until
        // the book is written.
        sheets.push_back(std::make_unique<ReviewSheet>(TBatchRoad::ReviewSheetOf(*o.Compiler)));
        parts.push_back({sheets.back().get(), o.Context, o.Unit});
    }
    // A target ending in .csv, in any case, gets a CSV book. Any other suffix, or none, gets an
    // xlsx book.
    if (QFileInfo(file.target()).suffix().compare(QLatin1String("csv"), Qt::CaseInsensitive) == 0)
        SheetExport::writeCsvBook(file, parts);
    else
        SheetExport::writeXlsxBook(file, parts);
}

QStringList TBatchOutput::SavedUnits() const
{
    QStringList units;
    for (const TUnitOutcome &o : m_outcomes)
        if (o.State == TUnitOutcome::Status::Saved)
            units << o.Unit;
    return units;
}
