#pragma once

#include "db/Connection.h"

namespace db {

// Begins a transaction and rolls it back unless commit() was reached, so that
// an error anywhere in between leaves nothing half-written.
class Transaction
{
public:
    explicit Transaction(Connection &connection) : connection_(connection) { connection_.begin(); }
    ~Transaction()
    {
        if (open_) {
            try {
                connection_.rollback();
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
        connection_.commit();
        open_ = false;
    }
    void rollback()
    {
        open_ = false;
        connection_.rollback();
    }

private:
    Connection &connection_;
    bool open_ = true;
};

} // namespace db
