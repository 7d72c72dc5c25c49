#include "db/Connection.h"

#include "db/ConnectionString.h"
#include "db/DbError.h"
#include "db/Driver.h"
#include "db/KeptAnswers.h"
#include "db/OdbcDriver.h"
#include "db/PgDriver.h"
#include "db/Quoting.h"
#include "db/SqliteDriver.h"

#include <algorithm>

namespace db {

namespace {

Connection::StatementHook &hookSlot()
{
    static Connection::StatementHook hook;
    return hook;
}

std::unique_ptr<Driver> openDriver(const ConnectionSpec &spec)
{
    switch (spec.kind) {
    case ConnectionSpec::Kind::DatabaseFile:
        return std::make_unique<SqliteDriver>(spec.file);
    case ConnectionSpec::Kind::PostgreSql:
        return std::make_unique<PgDriver>(spec);
    case ConnectionSpec::Kind::Odbc:
        break;
    }
    return std::make_unique<OdbcDriver>(spec.odbc);
}

// One pipeline of writes: one round trip; when the pipeline itself fails,
// the first write's tag names where.
std::vector<WriteOutcome> sendPipeline(Driver &driver, const std::vector<const WireStatement *> &statements,
                                       qint64 &roundTrips, QString &failedTag, const QString &tag)
{
    ++roundTrips;
    try {
        return driver.writePipeline(statements);
    } catch (const DbError &) {
        failedTag = tag;
        throw;
    }
}

} // namespace

// A write waiting for the next flush.
struct Connection::DeferredWrite {
    WireStatement wire;  // in the engine's dialect, as its pipeline takes it
    QString tag;
    QString savepoint;   // set inside a guarded sequence
    QString noRowError;  // set when touching no row is a failure
};

struct Connection::Deferred {
    std::vector<DeferredWrite> writes;
};

Connection::Connection(const QString &connectionString)
    : m_connectionString(connectionString)
    , m_driver(openDriver(parseConnectionString(connectionString)))
    , m_engine(m_driver->engine())
    , m_kept(std::make_unique<KeptAnswers>())
    , m_deferred(std::make_unique<Deferred>())
{
    if (m_engine == Engine::PostgreSql) {
        // quoted() doubles quotes and leaves backslashes alone, which means
        // what it writes only with standard-conforming strings; a database
        // whose default is off would read \' as an escaped quote.
        ++m_roundTrips;
        m_driver->control(QStringLiteral("SET standard_conforming_strings = on"));
    }
}

Connection::~Connection()
{
    if (m_inTransaction) {
        try {
            rollback();
        } catch (const DbError &) {
            // Closing the connection ends the transaction anyway.
        }
    }
}

Connection::StatementHook Connection::setStatementHook(StatementHook hook)
{
    return std::exchange(hookSlot(), std::move(hook));
}

void Connection::beforeStatement(const QString &statement)
{
    if (hasSecondStatement(statement))
        throw DbError(QStringLiteral("Only one statement may be run at a time"));
    if (const auto &hook = hookSlot())
        hook(statement);
}

template <typename Run>
auto Connection::withStatementGuard(Run &&run) -> decltype(run())
{
    if (!(m_guardDepth > 0 && m_inTransaction && m_engine == Engine::PostgreSql))
        return run();
    const QString point = QStringLiteral("guard_%1").arg(++m_savepointSerial);
    control(QStringLiteral("SAVEPOINT ") + point);
    try {
        auto result = run();
        control(QStringLiteral("RELEASE SAVEPOINT ") + point);
        return result;
    } catch (const DbError &) {
        control(QStringLiteral("ROLLBACK TO SAVEPOINT ") + point);
        control(QStringLiteral("RELEASE SAVEPOINT ") + point);
        throw;
    }
}

void Connection::fetch(const QString &engineStatement, std::vector<QString> &names, std::vector<QVariant> &cells,
                       size_t &rows)
{
    // A read sees every write made before it.
    flushWrites();
    withStatementGuard([&] {
        names.clear();
        cells.clear();
        rows = 0;
        ++m_roundTrips;
        m_driver->fetch(engineStatement, names, cells, rows);
        return 0;
    });
}

int Connection::executeNative(const QString &engineStatement)
{
    forgetAnswers(false);
    if (writesDeferred()) {
        deferWrite(engineStatement, nullptr, QString());
        return -1;
    }
    flushWrites();
    return withStatementGuard([&] {
        ++m_roundTrips;
        return m_driver->execute(engineStatement);
    });
}

int Connection::executePrepared(const QString &engineStatement, const std::vector<QVariant> &values,
                                const QString &noRowError)
{
    forgetAnswers(false);
    if (writesDeferred()) {
        deferWrite(engineStatement, &values, noRowError);
        return -1;
    }
    flushWrites();
    return withStatementGuard([&] {
        ++m_roundTrips;
        const int touched = m_driver->executePrepared(engineStatement, values, m_roundTrips);
        if (touched == 0 && !noRowError.isEmpty())
            throw DbError(noRowError);
        return touched;
    });
}

int Connection::execute(const QString &statement)
{
    beforeStatement(statement);
    return executeNative(translate(statement, m_engine));
}

void Connection::control(const QString &statement)
{
    forgetAnswers(false);
    ++m_roundTrips;
    m_driver->control(statement);
}

void Connection::begin()
{
    forgetAnswers(true);
    m_deferred->writes.clear();
    if (m_inTransaction)
        throw DbError(QStringLiteral("A transaction is already active on this connection."));
    ++m_roundTrips;
    m_driver->begin();
    m_inTransaction = true;
}

void Connection::commit()
{
    forgetAnswers(true);
    if (!m_inTransaction)
        throw DbError(QStringLiteral("No transaction is active on this connection."));
    // The writes still waiting belong to the transaction; one that fails
    // fails the commit, and the caller rolls back.
    flushWrites();
    ++m_roundTrips;
    try {
        m_driver->commit();
    } catch (const DbError &) {
        // A server has ended the transaction either way; a database file
        // keeps it for the rollback.
        if (m_engine != Engine::Sqlite)
            m_inTransaction = false;
        throw;
    }
    m_inTransaction = false;
}

void Connection::rollback()
{
    forgetAnswers(true);
    m_deferred->writes.clear();
    if (!m_inTransaction)
        return;
    m_inTransaction = false;
    ++m_roundTrips;
    m_driver->rollback();
}

bool Connection::canSendAhead() const noexcept
{
    // Inside a guarded sequence every read needs a savepoint of its own; a
    // connection busy with a statement of the generic road cannot take more.
    return m_pipelining && m_engine == Engine::PostgreSql && !(m_guardDepth > 0 && m_inTransaction)
           && m_driver->pipelineState() == Driver::PipelineState::Ready;
}

void Connection::sendAhead(const QStringList &statements, bool keptAcrossWrites)
{
    if (!canSendAhead() || statements.isEmpty())
        return;
    flushWrites();
    std::vector<Answer> answers = readTogether(statements);
    for (qsizetype i = 0; i < statements.size(); ++i)
        m_kept->keep(statements[i], std::move(answers[size_t(i)]), keptAcrossWrites);
}

std::vector<Answer> Connection::readTogether(const QStringList &statements)
{
    const bool pipelined = m_driver->pipelineState() != Driver::PipelineState::None;
    std::vector<Answer> answers(size_t(statements.size()));
    std::vector<QByteArray> texts;
    std::vector<size_t> sentAt;
    for (qsizetype i = 0; i < statements.size(); ++i) {
        Answer &answer = answers[size_t(i)];
        try {
            beforeStatement(statements[i]);
            const QString engineStatement = translate(statements[i], m_engine);
            if (pipelined) {
                texts.push_back(engineStatement.toUtf8());
                sentAt.push_back(size_t(i));
            } else {
                fetch(engineStatement, answer.names, answer.cells, answer.rows);
            }
        } catch (const DbError &e) {
            answer = {};
            answer.failed = true;
            answer.error = e.text();
        }
    }
    if (!texts.empty()) {
        // A pipeline that could not be run at all (the connection is gone)
        // keeps nothing, and the caller meets its error.
        ++m_roundTrips;
        std::vector<Answer> sent = m_driver->readPipeline(texts);
        for (size_t k = 0; k < sentAt.size(); ++k)
            answers[sentAt[k]] = std::move(sent[k]);
    }
    return answers;
}

bool Connection::canReadInBlocks() const noexcept
{
    if (!m_pipelining)
        return false;
    if (m_driver->inProcess())
        return true;
    return canSendAhead();
}

void Connection::readInBlocks(const std::vector<KeyedRead> &reads, bool keptAcrossWrites)
{
    if (!canReadInBlocks() || reads.empty())
        return;
    flushWrites();
    // Each read's whole answer: the hook's or the engine's error, or its
    // rows. A read for no key is not sent.
    QStringList statements;
    std::vector<const KeyedRead *> sent;
    for (const KeyedRead &read : reads) {
        if (read.keys.empty())
            continue;
        statements << read.statement;
        sent.push_back(&read);
    }
    const std::vector<Answer> whole = readTogether(statements);
    for (size_t i = 0; i < sent.size(); ++i)
        m_kept->keepSplit(*sent[i], whole[i], keptAcrossWrites);
}

void Connection::forgetAnswers(bool keptAcrossWrites) noexcept
{
    if (m_kept)
        m_kept->forget(keptAcrossWrites);
}

bool Connection::takePrefetched(const QString &statement, std::vector<QString> &names, std::vector<QVariant> &cells,
                                size_t &rows)
{
    Answer answer;
    if (!m_kept->take(statement, answer))
        return false;
    if (answer.failed)
        throw DbError(answer.error);
    names = std::move(answer.names);
    cells = std::move(answer.cells);
    rows = answer.rows;
    return true;
}

bool Connection::writesDeferred() const noexcept
{
    if (!(m_deferWrites && m_pipelining && m_engine == Engine::PostgreSql && m_inTransaction))
        return false;
    const Driver::PipelineState state = m_driver->pipelineState();
    return state == Driver::PipelineState::Busy || state == Driver::PipelineState::Ready;
}

bool Connection::transactionAborted() const noexcept
{
    return m_driver->transactionAborted();
}

void Connection::deferWrite(const QString &engineStatement, const std::vector<QVariant> *values,
                            const QString &noRowError)
{
    DeferredWrite write;
    write.wire = m_driver->wireStatement(engineStatement, values);
    write.tag = m_writeTag;
    if (m_guardDepth > 0)
        write.savepoint = QStringLiteral("guard_%1").arg(++m_savepointSerial);
    write.noRowError = noRowError;
    m_deferred->writes.push_back(std::move(write));
}

void Connection::flushWrites()
{
    if (m_deferred->writes.empty())
        return;
    std::vector<DeferredWrite> writes;
    writes.swap(m_deferred->writes);

    // A savepoint per guarded write costs the server two more statements
    // each. The writes go first under one savepoint for all of them; only
    // when one fails are they undone and sent again, each guarded one in its
    // savepoint, which gives the same writes in effect, the same failure and
    // the same usable transaction as before: the same statements run on the
    // same rows.
    const bool guardedAmong = std::any_of(writes.begin(), writes.end(),
                                          [](const DeferredWrite &w) { return !w.savepoint.isEmpty(); });
    if (guardedAmong) {
        const QString block = QStringLiteral("writes_%1").arg(++m_savepointSerial);
        WireStatement open, close;
        open.text = QStringLiteral("SAVEPOINT %1").arg(block).toUtf8();
        close.text = QStringLiteral("RELEASE SAVEPOINT %1").arg(block).toUtf8();
        std::vector<const WireStatement *> statements{&open};
        for (const DeferredWrite &w : writes)
            statements.push_back(&w.wire);
        statements.push_back(&close);
        const std::vector<WriteOutcome> outcomes =
            sendPipeline(*m_driver, statements, m_roundTrips, m_failedWriteTag, writes.front().tag);
        bool clean = true;
        for (size_t m = 0; m < outcomes.size() && clean; ++m) {
            const bool isWrite = m > 0 && m <= writes.size();
            clean = outcomes[m].state == WriteOutcome::Done
                    && !(isWrite && outcomes[m].touched == 0 && !writes[m - 1].noRowError.isEmpty());
        }
        if (clean)
            return;
        control(QStringLiteral("ROLLBACK TO SAVEPOINT ") + block);
        control(QStringLiteral("RELEASE SAVEPOINT ") + block);
    }
    sendWrites(writes);
}

void Connection::sendWrites(const std::vector<DeferredWrite> &writes)
{
    // Each write, inside a savepoint of its own when it was guarded.
    std::vector<WireStatement> controls;
    controls.reserve(writes.size() * 2);
    for (const DeferredWrite &w : writes) {
        if (!w.savepoint.isEmpty()) {
            controls.emplace_back().text = QStringLiteral("SAVEPOINT %1").arg(w.savepoint).toUtf8();
            controls.emplace_back().text = QStringLiteral("RELEASE SAVEPOINT %1").arg(w.savepoint).toUtf8();
        }
    }
    std::vector<const WireStatement *> statements;
    std::vector<size_t> writeOf;  // the write each statement belongs to
    std::vector<bool> isWrite;
    size_t nextControl = 0;
    const auto add = [&](const WireStatement *statement, size_t write, bool itself) {
        statements.push_back(statement);
        writeOf.push_back(write);
        isWrite.push_back(itself);
    };
    for (size_t i = 0; i < writes.size(); ++i) {
        const bool guarded = !writes[i].savepoint.isEmpty();
        if (guarded)
            add(&controls[nextControl++], i, false);
        add(&writes[i].wire, i, true);
        if (guarded)
            add(&controls[nextControl++], i, false);
    }

    const std::vector<WriteOutcome> outcomes =
        sendPipeline(*m_driver, statements, m_roundTrips, m_failedWriteTag, writes.front().tag);
    for (size_t m = 0; m < outcomes.size(); ++m) {
        const WriteOutcome &o = outcomes[m];
        const DeferredWrite &w = writes[writeOf[m]];
        QString error;
        bool serverFailed = false;
        if (o.state == WriteOutcome::Failed) {
            error = o.error;
            serverFailed = true;
        } else if (o.state != WriteOutcome::Done) {
            error = QStringLiteral("The writes sent together were not answered");
            serverFailed = true;
        } else if (isWrite[m] && o.touched == 0 && !w.noRowError.isEmpty()) {
            error = w.noRowError;
        } else {
            continue;
        }
        m_failedWriteTag = w.tag;
        if (!w.savepoint.isEmpty()) {
            // The guarded write had no effect and the transaction goes on,
            // as when it fails on its own.
            if (serverFailed) {
                control(QStringLiteral("ROLLBACK TO SAVEPOINT ") + w.savepoint);
                control(QStringLiteral("RELEASE SAVEPOINT ") + w.savepoint);
            }
            ++m_guardedFailures;
            m_lastGuardedError = error;
        }
        throw DbError(error);
    }
}

bool Connection::guarded(const std::function<void()> &sequence)
{
    struct Depth {
        int &d;
        explicit Depth(int &depth) : d(depth) { ++d; }
        ~Depth() { --d; }
    } depth(m_guardDepth);
    try {
        sequence();
        return true;
    } catch (const DbError &e) {
        ++m_guardedFailures;
        m_lastGuardedError = e.text();
        return false;
    }
}

void Connection::lockForWriting(const QString &table)
{
    switch (m_engine) {
    case Engine::Sqlite:
        return;
    case Engine::PostgreSql:
        // Conflicts with itself and with every write, not with reads.
        executeNative(QStringLiteral("LOCK TABLE ") + table + QStringLiteral(" IN SHARE ROW EXCLUSIVE MODE"));
        return;
    case Engine::SqlServer:
        // An application lock owned by the transaction: documented to be
        // held until the transaction ends and to keep every other taker
        // waiting. A select with lock hints that reads no row may take no
        // lock at all. A result below 0 (time-out, deadlock victim) is
        // raised as an error.
        executeNative(QStringLiteral("DECLARE @result int; EXEC @result = sp_getapplock @Resource = ")
                      + quoted(QStringLiteral("save:") + table)
                      + QStringLiteral(", @LockMode = 'Exclusive', @LockOwner = 'Transaction', @LockTimeout = -1; "
                                       "IF @result < 0 RAISERROR('The write lock of %s was not granted.', 16, 1, ")
                      + quoted(table) + QStringLiteral(")"));
        return;
    }
}

} // namespace db
