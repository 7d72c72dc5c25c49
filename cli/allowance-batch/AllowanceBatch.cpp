/*
 * Runs an allowance batch from a batch file without a window. For each unit it loads the
 * candidates as the wizard's page 2 does and keeps those the file names. It runs the admission
 * checks on them, builds the adjust values per grade, then configures, loads, reviews and saves a
 * sheet through TBatchRoad. Run walks the units in file order and shares one set of matched person
 * ids across them, so a person taken by any unit counts as a candidate. An exception inside a unit
 * ends only that unit, as a Failed outcome.
 */
#include "cli/allowance-batch/AllowanceBatch.h"

#include "cli/allowance-batch/BatchFile.h"

#include "batch/BatchRoad.h"
#include "batch/uGridOppClassPub_Jt.h"
#include "db/Connection.h"
#include "grid/SheetModel.h"
#include "host/GetCodeClass.h"
#include "ui/GbkText.h"
#include "ui/ProgressDisplay.h"
#include "wizard/AdmissionCheck.h"
#include "wizard/BatchParameters.h"
#include "wizard/PersonSelection.h"

#include <algorithm>

namespace {

// Without a screen there are no font metrics: a caption is as wide as its
// text in the host's code page at 6 pixels a byte, half the width of a
// Chinese character in the sheet's 12-pixel font.
int plainCaptionWidth(const QString &caption)
{
    // For example "备注" is two Chinese characters, four bytes in the code page, so it gets 24
    // pixels; an ASCII letter is one byte and gets 6 pixels.
    return kit::gbkByteLength(caption) * 6;
}

} // namespace

TUnitOutcome::TUnitOutcome() = default;
TUnitOutcome::~TUnitOutcome()
{
    // The compiler, which refers to the sheet, goes before the sheet does.
    Compiler.reset();
}
TUnitOutcome::TUnitOutcome(TUnitOutcome &&) noexcept = default;
TUnitOutcome &TUnitOutcome::operator=(TUnitOutcome &&) noexcept = default;

TAllowanceBatch::TAllowanceBatch(db::Connection &connection, int dbKind, const QString &userId,
                                 const TBatchFile &file, const Options &options)
    : m_connection(connection)
    , m_dbKind(dbKind)
    , m_userId(userId)
    , m_file(file)
    , m_options(options)
{
}

std::vector<TUnitOutcome> TAllowanceBatch::Run()
{
    std::vector<TUnitOutcome> outcomes;
    QSet<QString> matched;
    for (int i = 0; i < m_file.Units.size(); ++i) {
        // The callback is optional; for the second of five units it gets the unit, 1 and 5.
        if (UnitStarted)
            UnitStarted(m_file.Units.at(i), i, int(m_file.Units.size()));
        outcomes.push_back(runUnit(m_file.Units.at(i), matched));
    }
    // The list is refilled on every Run. It holds each id of the file's person list that no unit
    // took as a candidate.
    m_notCandidates.clear();
    for (const QString &id : m_file.PersonIds)
        if (!matched.contains(id))
            m_notCandidates << id;
    return outcomes;
}

TUnitOutcome TAllowanceBatch::runUnit(const QString &unit, QSet<QString> &matched)
{
    TUnitOutcome out;
    out.Unit = unit;
    const QString &startDate = m_file.StartDate;
    try {
        // The candidates, as the wizard's page 2 lists them.
        TGetCodeClass codes(m_connection);
        TPersonSelection::LoadCodeTypes(codes);
        std::vector<TCandidate> candidates =
            TPersonSelection::LoadCandidates(m_connection, codes, startDate, unit);
        out.Candidates = int(candidates.size());

        // The persons the file names among them.
        std::vector<TCandidate> named;
        for (TCandidate &c : candidates) {
            bool take = true;
            // For any other kind of person list, every candidate of the unit is taken.
            if (m_file.Persons == TBatchFile::PersonsKind::Ids)
                take = m_file.PersonIds.contains(c.PersonId);
            else if (m_file.Persons == TBatchFile::PersonsKind::Departments)
                take = m_file.Departments.contains(c.Department);
            if (take) {
                matched.insert(c.PersonId);
                // The candidate is moved out; candidates is not read after this loop.
                named.push_back(std::move(c));
            }
        }

        // Moving them all into the selection: the admission checks from the
        // last to the first, the admitted appended in that turn, then the
        // selection in the order of the person grids.
        std::vector<TCandidate> selected;
        TAdmissionCheck admission(m_connection, startDate, m_file.ReasonCode);
        // The checks run from the last index down to 0, so the admitted arrive in reverse order.
        // For named A, B, C with B refused, selected becomes C, A before SortPersons reorders it,
        // and Refused is [B].
        admission.CheckRows(
            int(named.size()) - 1, 0, [&](int i) { return named[std::size_t(i)].PersonId; },
            [&](int i, TAdmissionCheck::Refusal refusal) {
                const TCandidate &c = named[std::size_t(i)];
                if (refusal == TAdmissionCheck::Refusal::None)
                    selected.push_back(c);
                else
                    out.Refused.push_back({c.PersonId, c.Name, TAdmissionCheck::RefusalLine(refusal, c.Name, startDate)});
            });
        // Refusals were appended last-first; reversing puts them back in the order of named.
        std::reverse(out.Refused.begin(), out.Refused.end());
        TPersonSelection::SortPersons(selected);

        // In strict mode one refusal fails the whole unit before any sheet is built. Otherwise
        // refused persons are only reported.
        if (m_options.Strict && !out.Refused.empty()) {
            out.State = TUnitOutcome::Status::Failed;
            out.Message = QStringLiteral("有 %1 人不允许作此业务").arg(out.Refused.size());
            return out;
        }
        // This happens when nobody was named or every named person was refused.
        if (selected.empty()) {
            out.State = TUnitOutcome::Status::Nothing;
            out.Message = TBatchParameters::NoPersonsMessage();
            return out;
        }

        // The values per grade, as page 3 builds them.
        std::vector<QString> grades;
        for (const TCandidate &c : selected)
            grades.push_back(c.Grade);
        const QStringList gradeList = TPersonSelection::CollectGrades(grades);
        TBatchSelection selection;
        selection.StartDate = startDate;
        selection.ReasonCode = m_file.ReasonCode;
        selection.ChangeBasis = m_file.Basis;
        for (int i = 0; i < m_file.ChosenItems.count(); ++i)
            selection.ChosenItems.append(m_file.ChosenItems.name(i), m_file.ChosenItems.valueAt(i));
        selection.AdjustValues = TPersonSelection::BuildAdjustValues(
            selection.ChosenItems, gradeList, [&](int item, int grade) {
                return m_file.ValueOf(gradeList.at(grade), selection.ChosenItems.name(item));
            });
        // A grade whose chosen items all lack a value is reported by its code name, or by its code
        // when codes has no name for it.
        for (const QString &grade : gradeList) {
            bool any = false;
            for (int i = 0; i < selection.ChosenItems.count() && !any; ++i)
                any = !m_file.ValueOf(grade, selection.ChosenItems.name(i)).isEmpty();
            if (!any) {
                const QString name = codes.GetCodeName(grade);
                out.GradesWithoutValue << (name.isEmpty() ? grade : name);
            }
        }
        // No adjust values at all fails the unit even outside strict mode.
        if (selection.AdjustValues.isEmpty()) {
            out.State = TUnitOutcome::Status::Failed;
            out.Message = TBatchParameters::NoValuesMessage();
            return out;
        }
        if (m_options.Strict && !out.GradesWithoutValue.isEmpty()) {
            out.State = TUnitOutcome::Status::Failed;
            out.Message = QStringLiteral("津贴享受职级没有调整值：") + out.GradesWithoutValue.join(QLatin1Char(','));
            return out;
        }
        const TNamedList persons = TPersonSelection::BuildSelectedPersons(selected);

        // The sheet, loaded and computed as the main window does, on no
        // window.
        out.Sheet = std::make_unique<SheetModel>();
        TBatchRoad::ConfigureColumns(m_connection, *out.Sheet, m_dbKind, plainCaptionWidth);
        out.Compiler = TBatchRoad::CreateCompiler(m_connection, unit, m_userId, *out.Sheet, m_dbKind);
        TGridCompileClass_Jt &compiler = *out.Compiler;
        TBatchRoad::LoadSelection(compiler, selection, persons);
        out.Context = TBatchRoad::ReviewContext(m_connection, compiler, unit, m_userId, m_dbKind);

        // Rows without row info, and rows of any other kind than rkAfter, are skipped. Each listed
        // person comes from an after row.
        for (int r = compiler.HeaderRow + 1; r < out.Sheet->rowCount(); ++r) {
            const TRyCellInfoObj *info = compiler.RowInfo(r);
            if (info && info->RowKind == rkAfter)
                out.Persons.push_back({info->PersonId, info->PersonName, info->Department, info->UpdatesRecord});
        }
        out.Sums = TBatchRoad::ReviewSheetOf(compiler).unitSums();

        // With Save off, a successful call makes the unit Previewed rather than Saved.
        const TBatchRoad::SaveOutcome saved =
            TBatchRoad::Save(m_connection, compiler, persons.count(), m_options.Save);
        if (!saved.saved) {
            out.State = TUnitOutcome::Status::Failed;
            out.Message = QStringLiteral("保存失败：") + saved.cause;
        } else {
            out.State = m_options.Save ? TUnitOutcome::Status::Saved : TUnitOutcome::Status::Previewed;
            out.JournalId = saved.journalId;
        }
    } catch (const std::exception &e) {
        out.State = TUnitOutcome::Status::Failed;
        out.Message = errorText(e);
    }
    // The progress display stays hidden between units, also after an error.
    if (kit::ProgressDisplay *display = kit::progressDisplay())
        display->hideProgress();
    // A failed unit never keeps its sheet. The compiler is reset before the sheet because it
    // refers to the sheet, the same order the destructor keeps.
    if (!m_options.KeepSheets || out.State == TUnitOutcome::Status::Failed) {
        out.Compiler.reset();
        out.Sheet.reset();
    }
    return out;
}
