#pragma once
// A transaction held for the life of a scope: begun when the guard is made,
// rolled back when the scope is left without commit(), however it is left.

#include "db/Connection.h"

namespace db {

// Begins a transaction and rolls it back unless commit() was reached, so that
// an error anywhere in between leaves nothing half-written.
class Transaction
{
public:
    explicit Transaction(Connection &connection) : m_connection(connection) { m_connection.begin(); }
    ~Transaction()
    {
        if (m_open) {
            try {
                m_connection.rollback();
            } catch (...) {
                // The engine reports a failed rollback only when the
                // transaction is already gone.
            }
        }
    }
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit()
    {
        m_connection.commit();
        m_open = false;
    }
    void rollback()
    {
        m_open = false;
        m_connection.rollback();
    }

private:
    Connection &m_connection;
    bool m_open = true;
};

} // namespace db
