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

    // Runs a statement that returns no rows; the number of rows it touched
    // (-1 while it waits, see DeferredWrites.h).
    int execute(const QString &statement);

    // Transactions. On a database file the transaction takes the write lock at
    // its start and waits for another writer instead of failing at once.
    // Every transaction control forgets the answers kept (see ReadsAhead.h);
    // the commit sends the writes still waiting first, the rollback forgets
    // them.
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

    // Sends the writes waiting (see DeferredWrites.h) in one pipeline, in
    // the order made; nothing when none waits. The first write that fails
    // ends the flush: the writes after it are not run and the flush throws
    // DbError with the engine's text, naming in failedWriteTag() the tag
    // that was set when the write was made. A write made inside a guarded
    // sequence keeps its savepoint: its failure leaves the transaction
    // usable, with the writes before it in effect, and counts in
    // guardedFailures() and lastGuardedError(). Any other failure leaves the
    // transaction to be rolled back, as on its own.
    void flushWrites();
    const QString &failedWriteTag() const noexcept { return m_failedWriteTag; }
    // True when a statement failed inside the transaction on a server that
    // then refuses everything up to the rollback (PostgreSQL), so that
    // writes still waiting can only fail.
    bool transactionAborted() const noexcept;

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

    // Seam for tests and benchmarks: on by default; off, every statement
    // travels on its own and no read answers for a block (the road ODBC
    // takes), so that both roads can be compared.
    void setPipelining(bool on) noexcept { m_pipelining = on; }

    // Test seam: called before every statement the layer sends (queries,
    // commands, posts, transaction control excluded) with its text as built.
    // A hook that throws DbError makes that statement fail. Process-wide, so
    // that tests can reach connections opened deep inside the module.
    using StatementHook = std::function<void(const QString &statement)>;
    static StatementHook setStatementHook(StatementHook hook);

private:
    friend class Query;
    friend class ReadsAhead;
    friend class DeferredWrites;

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

    // For ReadsAhead: see there. keptAcrossWrites: forgotten only at
    // transaction control and when the scope ends.
    bool canSendAhead() const noexcept;
    void sendAhead(const QStringList &statements, bool keptAcrossWrites);
    bool canReadInBlocks() const noexcept;
    void readInBlocks(const std::vector<KeyedRead> &reads, bool keptAcrossWrites);
    // Forgets kept answers: those kept across writes too, or only the others.
    void forgetAnswers(bool keptAcrossWrites) noexcept;

    // For DeferredWrites: see there.
    bool writesDeferred() const noexcept;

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
