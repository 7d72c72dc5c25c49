#pragma once
// One read that answers for a block of keys (persons, record keys) what the
// read of each key alone would answer, so that a block costs one statement
// instead of one per key. See ReadsAhead::readInBlocks.

#include <QString>

#include <utility>
#include <vector>

namespace db {

struct KeyedRead
{
    // What a key without any row of the one read is answered.
    enum class NoRows {
        Empty,      // no row, as a plain select
        OneNullRow, // one row of nulls, as an aggregate without a group
    };

    // In the module's dialect. Its first column is the key of each row, as
    // stored; the columns after it, up to the helper columns at its end, are
    // the columns of each key's answer, in their order.
    QString statement;
    // Each key with the text of the read that answers for it alone.
    std::vector<std::pair<QString, QString>> keys;
    // Trailing columns that are no part of an answer (a rank).
    int helperColumns = 0;
    NoRows noRows = NoRows::Empty;
    // Only the first row of a key is its answer ("top 1" without an order).
    bool firstRowOnly = false;
};

} // namespace db
