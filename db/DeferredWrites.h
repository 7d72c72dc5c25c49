#pragma once
// Writes sent together for the life of a scope, as Transaction holds a
// transaction: while the scope lives, inside a transaction on PostgreSQL
// reached through libpq with pipelining on, every command and post waits
// and the waiting writes go out in one pipeline, one round trip for all of
// them. Elsewhere (other engines, no transaction, pipelining off) every
// write goes out at once, as always. Leaving the scope restores what was
// before it and neither sends nor forgets what still waits.

#include "db/Connection.h"

#include <utility>

namespace db {

class DeferredWrites
{
public:
    // Every command and post made from now on passes the statement hook at
    // once (a hook's error is raised at once, as before) and waits;
    // Connection::execute() then returns -1 (not yet known), and a post of
    // an edited row that finds no row fails when it is sent, with the text
    // it fails with on its own. The waiting writes go out, in the order
    // made, at Connection::flushWrites(), before any read whose answer is
    // not kept, before any write made outside the scope, and before the
    // commit; a rollback forgets them. An error leaves them waiting: the
    // caller either sends them (a failure of theirs was met first) or rolls
    // back.
    explicit DeferredWrites(Connection &connection) noexcept
        : m_connection(connection)
        , m_wasDeferred(std::exchange(connection.m_deferWrites, true))
        , m_tagBefore(connection.m_writeTag)
    {
    }
    ~DeferredWrites()
    {
        m_connection.m_deferWrites = m_wasDeferred;
        m_connection.m_writeTag = m_tagBefore;
    }
    DeferredWrites(const DeferredWrites &) = delete;
    DeferredWrites &operator=(const DeferredWrites &) = delete;

    // True when writes made now wait.
    bool waiting() const noexcept { return m_connection.writesDeferred(); }
    // The name Connection::failedWriteTag() gives a write made from now on
    // when it fails as sent together (the person it is saved for).
    void setTag(const QString &tag) { m_connection.m_writeTag = tag; }

private:
    Connection &m_connection;
    bool m_wasDeferred;
    QString m_tagBefore;
};

} // namespace db
