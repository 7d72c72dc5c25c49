/*
 * Keeps one statement's result for a connection. Run first drops the previous rows, count and
 * text. It then either opens the statement into a new query for Query(), or executes it and keeps
 * the affected-row count.
 */
#include "find/ExecQuery.h"

#include "db/Connection.h"
#include "db/Query.h"

#include <stdexcept>

TExecQuery::TExecQuery(db::Connection &connection)
    : m_connection(connection)
{
}

TExecQuery::~TExecQuery() = default;

void TExecQuery::Run(const QString &sql, bool open)
{
    m_query.reset();
    m_rowsAffected = 0;
    m_statement = sql;
    if (open)
        m_query = std::make_unique<db::Query>(m_connection, sql);
    else
        m_rowsAffected = m_connection.execute(sql);
}

db::Query &TExecQuery::Query()
{
    if (!m_query)
        throw std::logic_error("TExecQuery: no open query");
    return *m_query;
}
