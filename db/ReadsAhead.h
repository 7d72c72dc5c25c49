#pragma once
// Reads sent ahead for the life of a scope, as Transaction holds a
// transaction: where the connection can, many reads go out together and
// their answers are kept until the queries of the same texts take them,
// which then send nothing; leaving the scope forgets every answer still
// kept, however it is left.

#include "db/Connection.h"

namespace db {

class ReadsAhead
{
public:
    // How long answers sent ahead in this scope may be kept. A write, the
    // hook's or the engine's, may change what a read answers, so by default
    // every write forgets them. A caller that knows its own writes cannot
    // change these answers (a save reading a block of persons, each writing
    // only rows of its own) keeps them across its writes: then only
    // transaction control and the end of the scope forget them.
    enum class Kept { UntilWrite, AcrossOwnWrites };

    explicit ReadsAhead(Connection &connection, Kept kept = Kept::UntilWrite) noexcept
        : m_connection(connection)
        , m_acrossWrites(kept == Kept::AcrossOwnWrites)
    {
    }
    // The answers are the connection's, not the scope's: leaving any scope
    // forgets all of them, as a transaction's end does.
    ~ReadsAhead() { m_connection.forgetAnswers(true); }
    ReadsAhead(const ReadsAhead &) = delete;
    ReadsAhead &operator=(const ReadsAhead &) = delete;

    // Reads sent ahead together. On PostgreSQL reached through libpq the
    // statements go out in one pipeline and their answers come back
    // together: one round trip for all of them instead of one each. The
    // queries of these texts made afterwards take the answers kept, each
    // text's answers in the order given; a query of a text not kept goes out
    // on its own as before. Each text passes the statement hook once, when
    // it is sent; the error of one statement (the hook's or the engine's) is
    // kept as its answer and raised by the query that takes it, the others
    // are answered on their own. Inside a guarded sequence, on any other
    // engine or with pipelining off, nothing is sent ahead and the queries
    // go out one by one. Writes waiting to be sent go out first.
    bool canSendAhead() const noexcept { return m_connection.canSendAhead(); }
    void sendAhead(const QStringList &statements) { m_connection.sendAhead(statements, m_acrossWrites); }

    // Reads of single keys answered for a block of keys at once: each
    // KeyedRead's one statement is sent (passing the statement hook; on
    // PostgreSQL all of them in one pipeline) and its rows are split by
    // their key into the answers of the reads of each key alone, which the
    // queries of those texts then take, as reads sent ahead are taken. A
    // failing statement's error becomes the answer of each of its keys, so
    // that it is raised where the first of them would have been read. A row
    // whose key is none of the block's, byte for byte, leaves its read
    // unanswered, and its keys are read one by one: the split then cannot
    // tell which key the engine's comparison matched. On the database file
    // and on PostgreSQL through libpq with pipelining on, outside guarded
    // sequences; elsewhere nothing is read and every query goes out alone.
    bool canReadInBlocks() const noexcept { return m_connection.canReadInBlocks(); }
    void readInBlocks(const std::vector<KeyedRead> &reads) { m_connection.readInBlocks(reads, m_acrossWrites); }

private:
    Connection &m_connection;
    bool m_acrossWrites;
};

} // namespace db
