#pragma once
// TBatchOutput: what a run of allowance-batch tells: per unit the
// candidates, the persons refused with the refusal texts, the persons saved
// (new or updated) and the sums of the allowance total before and after and
// of the increase, then a table of all units; the same as JSON; and the
// review sheet of every unit as one .xlsx (a sheet per unit) or .csv file.

#include "cli/allowance-batch/AllowanceBatch.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <vector>

class OutputFile;

class TBatchOutput
{
public:
    TBatchOutput(const std::vector<TUnitOutcome> &outcomes, const QStringList &notCandidates, bool save);

    QString Text() const;
    QByteArray Json() const;
    // The review sheets of the units that were loaded, into the file opened
    // before the units ran (.csv by its name's suffix, else .xlsx), which
    // is committed; throws OutputFileError with a text for the operator.
    void WriteReview(OutputFile &file) const;
    // The units committed in this run, in order.
    QStringList SavedUnits() const;

    // 0 every unit done, 1 a unit failed (or, strict, a person named was
    // no candidate).
    int ExitCode(bool strict) const;

    static QString StatusText(TUnitOutcome::Status status);
    static QString StatusKey(TUnitOutcome::Status status);

private:
    const std::vector<TUnitOutcome> &m_outcomes;
    QStringList m_notCandidates;
    bool m_save;
};
