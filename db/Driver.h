#pragma once
// The few operations the connection needs from an engine's own interface,
// so that each engine's quirks (its C calls, its cell types, its error
// texts, its pipelines) live in one driver and the connection keeps only
// what is the same on every engine: the statement hook, transactions,
// guarded sequences, reads sent ahead, deferred writes and the count of
// round trips. A driver sends what it is given, in the engine's dialect,
// and throws DbError with the engine's text; it never counts, forgets or
// defers anything itself.

#include "db/Dialect.h"

#include <QByteArray>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include <vector>

namespace db {

// The whole answer of one statement: its rows, or the error it met.
struct Answer {
    std::vector<QString> names;
    // The columns' types where the engine names them (a server), for nulls.
    std::vector<QMetaType> types;
    std::vector<QVariant> cells;  // rows x names.size(), row-major
    size_t rows = 0;
    bool failed = false;
    QString error;
};

// A statement as a pipeline carries it: the text with its placeholders
// numbered as the engine takes them, each value as text or null.
struct WireStatement {
    QByteArray text;
    std::vector<QByteArray> values;
    std::vector<bool> nulls;
};

// What became of one statement of a write pipeline.
struct WriteOutcome {
    enum State { Pending, Done, Failed, Skipped } state = Pending;
    QString error;
    long touched = 0;
};

class Driver
{
public:
    virtual ~Driver() = default;

    // The engine reached, which decides the dialect.
    virtual Engine engine() const noexcept = 0;

    // Every row of a query, row-major, with the column names.
    virtual void fetch(const QString &statement, std::vector<QString> &names, std::vector<QVariant> &cells,
                       size_t &rows) = 0;
    // A statement without rows; the number of rows it touched.
    virtual int execute(const QString &statement) = 0;
    // A statement with ? placeholders, prepared once per text and reused;
    // the number of rows it touched. Preparing, and releasing what the cache
    // drops, cost a server messages of their own, which are added to
    // messages.
    virtual int executePrepared(const QString &statement, const std::vector<QVariant> &values, qint64 &messages) = 0;
    // Savepoints and the like: a statement without rows, sent as it stands.
    virtual void control(const QString &statement) = 0;
    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;

    // Statements answered in this process, without a round trip: one read
    // for a block of keys pays even without a pipeline.
    virtual bool inProcess() const noexcept { return false; }

    // Pipelines: many statements sent before their answers are read.
    enum class PipelineState {
        None,   // the driver has none
        Down,   // the connection is lost
        Busy,   // a statement of another road is under way
        Ready,
    };
    virtual PipelineState pipelineState() const noexcept { return PipelineState::None; }
    // True when a statement failed inside the transaction and the server
    // refuses everything up to the rollback.
    virtual bool transactionAborted() const noexcept { return false; }
    // Each text in one pipeline, each answered on its own: an error ends
    // only its statement. DbError when the pipeline could not be run at all.
    virtual std::vector<Answer> readPipeline(const std::vector<QByteArray> &texts);
    // A write as the write pipeline carries it; values null for a statement
    // without placeholders.
    virtual WireStatement wireStatement(const QString &statement, const std::vector<QVariant> *values) const;
    // The statements in one pipeline closed by one sync: after the first
    // failure the server skips the rest. DbError when the pipeline could not
    // be run at all.
    virtual std::vector<WriteOutcome> writePipeline(const std::vector<const WireStatement *> &statements);
};

} // namespace db
