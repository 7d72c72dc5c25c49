/*
 * Default pipeline methods for drivers without pipelines: each throws DbError at once, naming no
 * engine, as a driver reporting PipelineState::None should never be asked to run one.
 */
#include "db/Driver.h"

#include "db/DbError.h"

namespace db {

namespace {

[[noreturn]] void noPipelines()
{
    throw DbError(QStringLiteral("This connection sends no statements together"));
}

} // namespace

std::vector<Answer> Driver::readPipeline(const std::vector<QByteArray> &)
{
    noPipelines();
}

WireStatement Driver::wireStatement(const QString &, const std::vector<QVariant> *) const
{
    noPipelines();
}

std::vector<WriteOutcome> Driver::writePipeline(const std::vector<const WireStatement *> &)
{
    noPipelines();
}

} // namespace db
