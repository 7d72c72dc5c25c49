#pragma once
// The statements of the participant selection, values quoted: the unit's
// candidates, the two admission checks of a person and the allowance items
// offered. The wizard's pages and the batch without windows send the same
// texts, so that both see the same persons and the same refusals. Each
// admission check has its form for a block of persons beside it: one
// statement answering every person of the block as the person's own would.

#include "db/KeyedRead.h"

#include <QString>
#include <QStringList>

namespace selectionstatements {

// The unit's persons in service at the start month with their allowance grade
// at the start date, in department and display order.
QString candidateStatement(const QString &startDate, const QString &unitId);
// Every allowance record of a person of the start date and change reason,
// with its state and sequence number: a person may hold more than one.
QString sameReasonStatement(const QString &personId, const QString &startDate, const QString &reasonCode,
                            const QString &table);
db::KeyedRead sameReasonReads(const QStringList &personIds, const QString &startDate, const QString &reasonCode,
                              const QString &table);
// A final-approved record after the start date, or on it with a sequence
// number above seqNo; the block's persons share seqNo.
QString laterApprovedStatement(const QString &personId, const QString &startDate, const QString &seqNo,
                               const QString &table);
db::KeyedRead laterApprovedReads(const QStringList &personIds, const QString &startDate, const QString &seqNo,
                                 const QString &table);
// The allowance items of GZU009 that a batch may change, in their order.
QString allowanceItemsStatement();

} // namespace selectionstatements
