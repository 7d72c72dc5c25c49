#pragma once
// TExecQuery: one reusable query on a connection. Run closes the previous
// query, takes the new statement and either opens it, keeping its rows for
// reading through Query(), or executes it.

#include <QString>

#include <memory>

namespace db {
class Connection;
class Query;
}

class TExecQuery
{
public:
    explicit TExecQuery(db::Connection &connection);
    ~TExecQuery();

    TExecQuery(const TExecQuery &) = delete;
    TExecQuery &operator=(const TExecQuery &) = delete;

    // Open true: the statement's rows become Query(); false: the statement
    // runs without rows and Query() has none. Throws db::DbError with the
    // engine's text; the previous rows are gone either way.
    void Run(const QString &sql, bool open);
    // The rows of the last opened statement. Throws std::logic_error when
    // the last Run did not open one.
    db::Query &Query();
    const QString &Statement() const { return m_statement; }
    // Rows touched by the last statement run without rows.
    int RowsAffected() const { return m_rowsAffected; }

private:
    db::Connection &m_connection;
    std::unique_ptr<db::Query> m_query;
    QString m_statement;
    int m_rowsAffected = 0;
};
