#include "wizard/AdmissionCheck.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "wizard/SelectionStatements.h"

#include <QScopeGuard>

#include <algorithm>

namespace {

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
    seqNo = QStringLiteral("0");
    approved = false;
    db::Query q(m_connection, sameReasonStatement(personId, startDate, m_reasonCode, table));
    if (q.isEmpty())
        return false;
    // Every record counts, in whatever order the engine gives them: one
    // final-approved record refuses the person, and the save updates the
    // highest numbered one.
    qint64 highest = q.integer(u"SSSS003");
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
    db::Query q(m_connection, laterApprovedStatement(personId, startDate, seqNo, table));
    return !q.isEmpty();
}

TAdmissionCheck::Refusal TAdmissionCheck::Check(const QString &personId)
{
    QString seqNo;
    bool approved = false;
    bool found = false;
    if (const auto kept = m_firstChecks.constFind(personId); kept != m_firstChecks.cend()) {
        const FirstCheck check = *kept;
        m_firstChecks.erase(kept);
        if (check.failed)
            throw db::DbError(check.error);
        found = check.found;
        approved = check.approved;
        seqNo = check.seqNo;
    } else {
        found = FindSameReasonRecord(personId, m_startDate, m_table, seqNo, approved);
    }
    if (found && approved)
        return Refusal::SameReasonFinal;
    if (HasLaterApprovedRecord(personId, m_startDate, seqNo, m_table))
        return Refusal::LaterFinal;
    return Refusal::None;
}

void TAdmissionCheck::CheckRows(int last, int first, const std::function<QString(int)> &personAt,
                                const std::function<void(int, Refusal)> &decided, const std::function<void()> &eachRow)
{
    // What is left of a block is forgotten however the walk ends.
    const auto forgetAll = qScopeGuard([this] { forget(); });
    int blockLeft = 0;
    for (int r = last; r >= first; --r) {
        if (eachRow)
            eachRow();
        if (blockLeft-- == 0) {
            m_firstChecks.clear();
            if (m_connection.canPrefetch()) {
                QStringList persons;
                for (int k = r; k >= first && k > r - kBlock; --k) {
                    const QString personId = personAt(k);
                    if (personId.isEmpty())
                        continue;
                    if (persons.contains(personId))
                        break;
                    persons << personId;
                }
                prefetch(persons);
            }
            blockLeft = kBlock - 1;
        }
        const QString personId = personAt(r);
        if (personId.isEmpty())
            continue;
        decided(r, Check(personId));
    }
}

void TAdmissionCheck::prefetch(const QStringList &persons)
{
    QStringList firstChecks;
    for (const QString &personId : persons)
        firstChecks << sameReasonStatement(personId, m_startDate, m_reasonCode, m_table);
    m_connection.prefetch(firstChecks);
    QStringList second;
    for (const QString &personId : persons) {
        FirstCheck check;
        try {
            check.found = FindSameReasonRecord(personId, m_startDate, m_table, check.seqNo, check.approved);
        } catch (const db::DbError &e) {
            // Raised when the person's turn comes, as one by one.
            check.failed = true;
            check.error = e.text();
        }
        m_firstChecks.insert(personId, check);
        if (!check.failed && !(check.found && check.approved))
            second << laterApprovedStatement(personId, m_startDate, check.seqNo, m_table);
    }
    m_connection.prefetch(second);
}

void TAdmissionCheck::forget()
{
    m_firstChecks.clear();
    m_connection.dropPrefetched();
}

QString TAdmissionCheck::RefusalMessage(Refusal refusal, const QString &startDate)
{
    switch (refusal) {
    case Refusal::SameReasonFinal:
        return QStringLiteral("所选人员在执行时间【%1】，已存在同一变动原因且终审已通过的津补贴数据，不允许在该功能模块作该时间的此业务！")
            .arg(startDate);
    case Refusal::LaterFinal:
        return QStringLiteral("所选人员在执行时间【%1】后，存在终审且通过的津补贴数据，不允许在该功能模块作该时间的此业务！")
            .arg(startDate);
    case Refusal::None:
        break;
    }
    return {};
}

QString TAdmissionCheck::RefusalLine(Refusal refusal, const QString &name, const QString &startDate)
{
    switch (refusal) {
    case Refusal::SameReasonFinal:
        return QStringLiteral("人员【%1】,在执行时间【%2】，已存在同一变动原因且终审已通过的津补贴数据，不允许在该功能模块作该时间的此业务！")
            .arg(name, startDate);
    case Refusal::LaterFinal:
        return QStringLiteral("人员【%1】,在执行时间【%2】后，存在终审且通过的津补贴数据，不允许在该功能模块作该时间的此业务！")
            .arg(name, startDate);
    case Refusal::None:
        break;
    }
    return {};
}
