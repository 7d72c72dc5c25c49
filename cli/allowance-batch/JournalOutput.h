#pragma once
// JournalOutput: what allowance-batch tells of the batch journal: the list
// of saved batches (--batches), and the preview or outcome of an undo
// (--undo), as text or JSON. An undo answers in the shape of a batch's
// answer: the mode, and one unit with its status, its persons and those
// refused, so that a script reads both alike.

#include "batch/BatchJournal.h"
#include "batch/BatchUndo.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

class JournalOutput
{
public:
    // The name of a code value (the change reason); empty when unknown, and
    // the code shows instead.
    using CodeName = std::function<QString(const QString &)>;

    static QString BatchesText(const std::vector<BatchJournal::Entry> &entries, const CodeName &codeName);
    static QByteArray BatchesJson(const std::vector<BatchJournal::Entry> &entries, const CodeName &codeName);

    static QString UndoText(const BatchUndo::Outcome &outcome, bool save);
    static QByteArray UndoJson(const BatchUndo::Outcome &outcome, bool save);
    // 0 done, 1 failed and rolled back.
    static int ExitCode(const BatchUndo::Outcome &outcome) { return outcome.Done ? 0 : 1; }
};
