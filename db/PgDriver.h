#pragma once
// PostgreSQL reached through Qt's driver, with libpq's own handle under it
// for what Qt's driver cannot do: statements sent together in a pipeline,
// reads each answered on its own and writes closed by one sync, one round
// trip for all of them. Here live libpq's cell conversion, which gives each
// column the type Qt's driver gives it, its error texts as Qt's driver
// words them, and the binding of a post's values as text.

#include "db/QtSqlDriver.h"

struct pg_conn;

namespace db {

struct ConnectionSpec;

class PgDriver : public QtSqlDriver
{
public:
    explicit PgDriver(const ConnectionSpec &spec);

    PipelineState pipelineState() const noexcept override;
    bool transactionAborted() const noexcept override;
    std::vector<Answer> readPipeline(const std::vector<QByteArray> &texts) override;
    WireStatement wireStatement(const QString &statement, const std::vector<QVariant> *values) const override;
    std::vector<WriteOutcome> writePipeline(const std::vector<const WireStatement *> &statements) override;

private:
    // Owned by Qt's driver; null when it does not hand it out, and then
    // nothing travels together.
    pg_conn *m_pg = nullptr;
};

} // namespace db
