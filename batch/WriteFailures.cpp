/*
 * Tells the failure of a save's or undo's writes. The constructor records the connection's
 * guarded-failure count, so a later count that differs means a guarded statement failed since.
 * flush and earlierFailure pass a caught DbError through sentText, which sets person to the failed
 * write's tag.
 */
#include "batch/WriteFailures.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "ui/Messages.h"

WriteFailures::WriteFailures(db::Connection &connection)
    : m_connection(connection), m_failuresBefore(connection.guardedFailures())
{
}

void WriteFailures::throwIfGuardFailed() const
{
    if (m_connection.guardedFailures() != m_failuresBefore)
        throw db::DbError(msg::text(msg::Id::RelinkFailed).arg(m_connection.lastGuardedError()));
}

QString WriteFailures::sentText(const QString &error, QString &person) const
{
    person = m_connection.failedWriteTag();
    // A guarded failure since construction outranks the flush's own error text.
    if (m_connection.guardedFailures() != m_failuresBefore)
        return msg::text(msg::Id::RelinkFailed).arg(m_connection.lastGuardedError());
    return error;
}

void WriteFailures::flush(QString &person) const
{
    try {
        m_connection.flushWrites();
    } catch (const db::DbError &e) {
        throw db::DbError(sentText(e.text(), person));
    }
}

std::optional<QString> WriteFailures::earlierFailure(QString &person) const
{
    if (m_connection.transactionAborted())
        return std::nullopt;
    try {
        m_connection.flushWrites();
    } catch (const db::DbError &e) {
        return sentText(e.text(), person);
    }
    return std::nullopt;
}
