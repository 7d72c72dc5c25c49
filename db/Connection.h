#pragma once
// One open connection to the host database: the stand-in for the host's ADO
// connection. Statements are sent as the module builds them, rewritten for
// the engine reached (see Dialect.h), through that engine's driver (see
// Driver.h); what is the same on every engine stays here: the statement
// hook, transactions, guarded sequences, the answers of reads sent ahead,
// deferred writes and the count of round trips. Not thread-safe: the module
// uses one connection from one thread, one statement at a time.

#include "db/Dialect.h"
#include "db/KeyedRead.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>
#include <vector>

namespace db {

struct Answer;
class Driver;
class KeptAnswers;

class Connection
{
public:
    // Opens the connection without login prompt or time-out. Throws DbError
    // with the engine's own text when it cannot be opened; a database file
    // that does not exist is such an error (it is never created here).
    explicit Connection(const QString &connectionString);
    ~Connection();

    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    Engine engine() const noexcept { return m_engine; }
    const QString &connectionString() const noexcept { return m_connectionString; }

    // The stored value of a true Yes/No: -1 in a database file (as Jet keeps
    // it), 1 on servers.
    int trueValue() const noexcept { return m_engine == Engine::Sqlite ? -1 : 1; }

    // Runs a statement that returns no rows; the number of rows it touched.
    int execute(const QString &statement);

    // Transactions. On a database file the transaction takes the write lock at
    // its start and waits for another writer instead of failing at once.
    void begin();
    void commit();
    void rollback();
    bool inTransaction() const noexcept { return m_inTransaction; }

    // Messages this connection has sent to the engine and waited for since
    // it opened: every query, command and post, every transaction control
    // (begin, commit, rollback, savepoints) and, on servers, the preparing
    // and releasing of a post's prepared statement. On a server each costs
    // one network round trip, which bounds a batch far more than the work
    // itself; a caller compares the figure before and after its work.
    qint64 roundTrips() const noexcept { return m_roundTrips; }

    // Reads sent ahead together. On PostgreSQL reached through libpq the
    // statements go out in one pipeline and their answers come back
    // together: one round trip for all of them instead of one each. The
    // queries of these texts made afterwards take the answers kept, each
    // text's answers in the order given, and send nothing; a query of a text
    // not kept goes out on its own as before. Every write, transaction
    // control and dropPrefetched() forgets what is kept, so that no query
    // takes an answer a write may have changed since. Each text passes the
    // statement hook once, when it is sent; the error of one statement (the
    // hook's or the engine's) is kept as its answer and raised by the query
    // that takes it, the others are answered on their own. Inside a guarded
    // sequence, on any other engine or with pipelining off, nothing is sent
    // ahead and the queries go out one by one.
    // A caller that knows its own writes cannot change these answers (a
    // save reading a block of persons, each writing only rows of its own)
    // passes keptAcrossWrites: its answers are forgotten only at transaction
    // control and dropPrefetched(). Writes waiting to be sent go out first.
    bool canPrefetch() const noexcept { return canSendAhead(); }
    void prefetch(const QStringList &statements, bool keptAcrossWrites = false)
    {
        sendAhead(statements, keptAcrossWrites);
    }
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
    bool canReadInBlocks() const noexcept;
    void readInBlocks(const std::vector<KeyedRead> &reads, bool keptAcrossWrites = false);
    void dropPrefetched() noexcept { forgetAnswers(true); }

    // Writes sent together. While deferred, inside a transaction on
    // PostgreSQL reached through libpq with pipelining on, every command
    // and post passes the statement hook at once (a hook's error is raised
    // at once, as before) and waits; the waiting writes go out in one
    // pipeline, in the order made, when flushWrites() is called, before any
    // read that is not kept, and before the commit. execute() then returns
    // -1 (not yet known); a post of an edited row that finds no row fails
    // at the flush with the text it fails with on its own. The first write
    // that fails ends the flush: the writes after it are not run and the
    // flush throws DbError with the engine's text, naming in
    // failedWriteTag() the tag that was set when the write was made. A
    // write made inside a guarded sequence keeps its savepoint (the writes
    // go under one savepoint first, and again each in its own only when one
    // of them fails): its failure
    // leaves the transaction usable, with the writes before it in effect,
    // and counts in guardedFailures() and lastGuardedError(). Any other
    // failure leaves the transaction to be rolled back, as on its own.
    // Rollback forgets the waiting writes. Elsewhere (other engines, no
    // transaction, pipelining off) every write goes out at once, as always.
    void setWritesDeferred(bool on) noexcept { m_deferWrites = on; }
    bool writesDeferred() const noexcept;
    void setWriteTag(const QString &tag) { m_writeTag = tag; }
    void flushWrites();
    const QString &failedWriteTag() const noexcept { return m_failedWriteTag; }
    // True when a statement failed inside the transaction on a server that
    // then refuses everything up to the rollback (PostgreSQL), so that
    // writes still waiting can only fail.
    bool transactionAborted() const noexcept;
    // On by default; off, every statement travels on its own and no read
    // answers for a block (the road ODBC takes), so that both roads can be
    // compared.
    void setPipelining(bool on) noexcept { m_pipelining = on; }
    bool pipelining() const noexcept { return m_pipelining; }

    // Runs a guarded write sequence: a database error inside ends it and the
    // call returns false, leaving the surrounding transaction usable. As on
    // SQL Server, the statements before the failing one keep their effect and
    // the failing one has none (PostgreSQL gets a savepoint per statement).
    bool guarded(const std::function<void()> &sequence);
    // Guarded sequences ended by an error since the connection opened: a
    // caller that must not commit a partly applied change compares it
    // before and after.
    int guardedFailures() const noexcept { return m_guardedFailures; }
    // The engine's text of the error that ended the last failed guarded
    // sequence, so that the caller can say why it gave up.
    const QString &lastGuardedError() const noexcept { return m_lastGuardedError; }

    // Inside a transaction: keeps every other saver of the table waiting
    // until this transaction ends, so that two operators saving at once take
    // turns (readers go on). A database file is locked for writing from the
    // transaction's start already; PostgreSQL locks the table against every
    // writer; SQL Server takes an application lock owned by the transaction,
    // which every saver through this call waits for.
    void lockForWriting(const QString &table);

    // Test seam: called before every statement the layer sends (queries,
    // commands, posts, transaction control excluded) with its text as built.
    // A hook that throws DbError makes that statement fail. Process-wide, so
    // that tests can reach connections opened deep inside the module.
    using StatementHook = std::function<void(const QString &statement)>;
    static StatementHook setStatementHook(StatementHook hook);

private:
    friend class Query;

    // For Query, the layer's editable rows. Statements here are already in the
    // engine's dialect; each throws DbError with the engine's text.
    //   fetch: every row of a query, row-major, with the column names;
    //   executeNative: a statement without rows, the number of rows touched;
    //   executePrepared: a statement with ? placeholders, prepared once per
    //   text and reused (the posts of editable rows); touching no row fails
    //   with noRowError when one is given.
    void beforeStatement(const QString &statement);
    // The kept answer of a text sent ahead, taken (a kept error is thrown);
    // false when none is kept.
    bool takePrefetched(const QString &statement, std::vector<QString> &names, std::vector<QVariant> &cells,
                        size_t &rows);
    void fetch(const QString &engineStatement, std::vector<QString> &names, std::vector<QVariant> &cells, size_t &rows);
    int executeNative(const QString &engineStatement);
    int executePrepared(const QString &engineStatement, const std::vector<QVariant> &values,
                        const QString &noRowError = QString());

    bool canSendAhead() const noexcept;
    void sendAhead(const QStringList &statements, bool keptAcrossWrites);
    // Forgets kept answers: those kept across writes too, or only the others.
    void forgetAnswers(bool keptAcrossWrites) noexcept;

    void control(const QString &statement);
    // Each statement's answer: the hook's or the engine's error, or its
    // rows; in one pipeline where the driver has one.
    std::vector<Answer> readTogether(const QStringList &statements);
    // A write kept for the next flush; values as the post binds them.
    void deferWrite(const QString &engineStatement, const std::vector<QVariant> *values, const QString &noRowError);
    struct DeferredWrite;
    // The writes in one pipeline, each guarded one in a savepoint of its
    // own; the first failure is raised as flushWrites() tells it.
    void sendWrites(const std::vector<DeferredWrite> &writes);
    // Runs one statement, inside a savepoint when a guarded sequence on
    // PostgreSQL needs one.
    template <typename Run>
    auto withStatementGuard(Run &&run) -> decltype(run());

    QString m_connectionString;
    std::unique_ptr<Driver> m_driver;
    Engine m_engine = Engine::SqlServer;
    bool m_inTransaction = false;
    int m_guardDepth = 0;
    int m_guardedFailures = 0;
    QString m_lastGuardedError;
    int m_savepointSerial = 0;
    qint64 m_roundTrips = 0;
    bool m_pipelining = true;
    std::unique_ptr<KeptAnswers> m_kept;
    struct Deferred;
    std::unique_ptr<Deferred> m_deferred;
    bool m_deferWrites = false;
    QString m_writeTag;
    QString m_failedWriteTag;
};

} // namespace db
