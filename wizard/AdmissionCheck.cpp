/*
 * Decides whether a person may join a batch of one start date and change reason, using two queries
 * against the allowance table. Check runs the same-reason query first. Only when that does not
 * refuse does it run the later-final query, comparing with the sequence number the first query
 * found. CheckRows walks rows from last down to first. Where the connection reads in blocks, it
 * has readBlock decide up to kBlock distinct persons in advance into m_decided. Check takes such a
 * kept answer once and erases it; all kept answers are dropped at each new block and when the walk
 * ends.
 */
#include "wizard/AdmissionCheck.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/ReadsAhead.h"
#include "ui/Messages.h"
#include "wizard/SelectionStatements.h"

#include <QScopeGuard>
#include <QSet>

#include <algorithm>
#include <map>
#include <vector>

namespace {

// Status text of a final-approved record; the SSSS009 column is compared with it after trimming.
const QString kFinalApproved = QStringLiteral("00000_GGSSYS002_004");

} // namespace

TAdmissionCheck::TAdmissionCheck(db::Connection &connection, const QString &startDate, const QString &reasonCode,
                                 const QString &table)
    : m_connection(connection)
    , m_startDate(startDate)
    , m_reasonCode(reasonCode)
    , m_table(table)
{
}

TAdmissionCheck::~TAdmissionCheck() = default;

bool TAdmissionCheck::FindSameReasonRecord(const QString &personId, const QString &startDate, const QString &table,
                                           QString &seqNo, bool &approved)
{
    // The outputs are reset first, so a caller sees "0" and not approved when no record exists.
    seqNo = QStringLiteral("0");
    approved = false;
    db::Query q(m_connection, selectionstatements::sameReasonStatement(personId, startDate, m_reasonCode, table));
    if (q.isEmpty())
        return false;
    // Every record counts, in whatever order the engine gives them: one
    // final-approved record refuses the person, and the save updates the
    // highest numbered one.
    qint64 highest = q.integer(u"SSSS003");
    // Example: with records numbered 2, 5 and 3 where only 3 is final-approved, approved ends true
    // and seqNo is "5".
    for (q.first(); !q.eof(); q.next()) {
        approved = approved || q.text(u"SSSS009").trimmed() == kFinalApproved;
        highest = std::max(highest, q.integer(u"SSSS003"));
    }
    seqNo = QString::number(highest);
    return true;
}

bool TAdmissionCheck::HasLaterApprovedRecord(const QString &personId, const QString &startDate, const QString &seqNo,
                                             const QString &table)
{
    db::Query q(m_connection, selectionstatements::laterApprovedStatement(personId, startDate, seqNo, table));
    return !q.isEmpty();
}

TAdmissionCheck::Refusal TAdmissionCheck::Check(const QString &personId)
{
    // A kept answer is used once: because it is erased, a second row of the same person is checked
    // by its own queries.
    if (const auto kept = m_decided.constFind(personId); kept != m_decided.cend()) {
        const Refusal refusal = *kept;
        m_decided.erase(kept);
        return refusal;
    }
    QString seqNo;
    bool approved = false;
    // Without a same-reason record, seqNo stays "0" and the second check compares with 0.
    if (FindSameReasonRecord(personId, m_startDate, m_table, seqNo, approved) && approved)
        return Refusal::SameReasonFinal;
    if (HasLaterApprovedRecord(personId, m_startDate, seqNo, m_table))
        return Refusal::LaterFinal;
    return Refusal::None;
}

void TAdmissionCheck::CheckRows(int last, int first, const std::function<QString(int)> &personAt,
                                const std::function<void(int, Refusal)> &decided, const std::function<void()> &eachRow)
{
    // What is left of a block is forgotten however the walk ends.
    db::ReadsAhead reads(m_connection);
    const auto forgetDecided = qScopeGuard([this] { m_decided.clear(); });
    const bool inBlocks = reads.canReadInBlocks();
    // Row at which the next block starts; the rows between two block starts are decided with the
    // answers of the earlier block.
    int nextBlock = last;
    for (int r = last; r >= first; --r) {
        if (eachRow)
            eachRow();
        if (r == nextBlock) {
            // The persons of the next kBlock rows, up to one named twice:
            // his second row starts the next block.
            m_decided.clear();
            QStringList persons;
            QSet<QString> named;
            int k = r;
            // kBlock counts rows, empty ones included. Example: from row 9 with first 0, if rows 9
            // and 6 name the same person, the loop stops at k = 6. The block then holds rows 9 to
            // 7, and row 6 starts the next one.
            for (; k >= first && k > r - kBlock; --k) {
                const QString personId = personAt(k);
                if (personId.isEmpty())
                    continue;
                if (named.contains(personId))
                    break;
                named.insert(personId);
                persons << personId;
            }
            // When the loop ran past first, nextBlock becomes first - 1 and no further block
            // starts.
            nextBlock = k;
            // Persons are gathered even without block reads, since the loop also sets nextBlock;
            // each Check then queries alone.
            if (inBlocks && !persons.isEmpty())
                readBlock(reads, persons);
        }
        const QString personId = personAt(r);
        if (personId.isEmpty())
            continue;
        // Check can throw a database error, which ends the walk; rows reported before it stay
        // reported.
        decided(r, Check(personId));
    }
}

void TAdmissionCheck::readBlock(db::ReadsAhead &reads, const QStringList &persons)
{
    // Every answer read here is taken at once, a failed one too, so that
    // nothing kept is left for a person's own query at his turn. A read
    // that fails leaves its persons undecided: each is checked alone then.
    try {
        reads.readInBlocks({selectionstatements::sameReasonReads(persons, m_startDate, m_reasonCode, m_table)});
    } catch (const db::DbError &) {
        // A failed first read decides nobody, so each person of the block is checked alone at his
        // turn.
        return;
    }
    // The second check of the rest, by the sequence number it compares with.
    std::map<qint64, QStringList> bySeqNo;
    for (const QString &personId : persons) {
        QString seqNo;
        bool approved = false;
        try {
            if (FindSameReasonRecord(personId, m_startDate, m_table, seqNo, approved) && approved) {
                m_decided.insert(personId, Refusal::SameReasonFinal);
                continue;
            }
        } catch (const db::DbError &) {
            // A person whose first check fails here joins no group and stays undecided.
            continue;
        }
        // The round trip through toLongLong is exact, since seqNo came from QString::number.
        bySeqNo[seqNo.toLongLong()] << personId;
    }
    std::vector<db::KeyedRead> laterReads;
    for (const auto &[seqNo, group] : bySeqNo)
        laterReads.push_back(selectionstatements::laterApprovedReads(group, m_startDate, QString::number(seqNo), m_table));
    try {
        reads.readInBlocks(laterReads);
    } catch (const db::DbError &) {
        // When the second read fails, only the same-reason refusals already kept stand; the other
        // persons are checked alone with both queries.
        return;
    }
    for (const auto &[seqNo, group] : bySeqNo) {
        for (const QString &personId : group) {
            try {
                // A person whose second check fails keeps no answer and is checked alone at his
                // turn.
                m_decided.insert(personId,
                                 HasLaterApprovedRecord(personId, m_startDate, QString::number(seqNo), m_table)
                                     ? Refusal::LaterFinal
                                     : Refusal::None);
            } catch (const db::DbError &) {
            }
        }
    }
}

// Refusal::None has no message, so the result is an empty string.
QString TAdmissionCheck::RefusalMessage(Refusal refusal, const QString &startDate)
{
    switch (refusal) {
    case Refusal::SameReasonFinal:
        return msg::text(msg::Id::RefusedSameReason).arg(startDate);
    case Refusal::LaterFinal:
        return msg::text(msg::Id::RefusedLaterFinal).arg(startDate);
    case Refusal::None:
        break;
    }
    return {};
}

QString TAdmissionCheck::RefusalLine(Refusal refusal, const QString &name, const QString &startDate)
{
    switch (refusal) {
    case Refusal::SameReasonFinal:
        return msg::text(msg::Id::RefusedLineSameReason).arg(name, startDate);
    case Refusal::LaterFinal:
        return msg::text(msg::Id::RefusedLineLaterFinal).arg(name, startDate);
    case Refusal::None:
        break;
    }
    return {};
}
