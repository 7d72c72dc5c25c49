/*
 * Holds answers of reads sent ahead in two maps keyed by statement text, each a queue so that
 * repeated texts are answered in sending order. keepSplit turns one block answer, whose first
 * column is the key, into one answer per key, filed under that key's own statement text. take
 * prefers the until-write map, and forget clears it always but the across-writes map only on
 * request.
 */
#include "db/KeptAnswers.h"

#include <QHash>

namespace db {

void KeptAnswers::keep(const QString &statement, Answer answer, bool acrossWrites)
{
    of(acrossWrites)[statement].push_back(std::move(answer));
}

void KeptAnswers::keepSplit(const KeyedRead &read, const Answer &block, bool acrossWrites)
{
    ByText &into = of(acrossWrites);
    if (block.failed) {
        for (const auto &[key, alone] : read.keys) {
            Answer failed;
            failed.failed = true;
            failed.error = block.error;
            into[alone].push_back(std::move(failed));
        }
        return;
    }
    const size_t columns = block.names.size();
    // Too few columns to hold the key and the helper columns: nothing is kept, so every key stays
    // unanswered.
    if (columns < size_t(1 + read.helperColumns))
        return;
    // The helper columns are the trailing ones: with 5 columns and 2 helpers, each key's answer
    // keeps column 1 and column 2, a width of 2.
    const size_t width = columns - 1 - size_t(read.helperColumns);
    std::vector<QString> names(block.names.begin() + 1, block.names.begin() + 1 + qsizetype(width));
    // The rows of each key, in the order the engine gave them.
    QHash<QString, std::vector<size_t>> rowsOf;
    rowsOf.reserve(qsizetype(read.keys.size()));
    for (const auto &[key, alone] : read.keys)
        rowsOf.insert(key, {});
    for (size_t r = 0; r < block.rows; ++r) {
        const auto it = rowsOf.find(block.cells[r * columns].toString());
        // An unknown key abandons the split before anything is kept, so no key gets a partial
        // answer.
        if (it == rowsOf.end())
            return;
        // With firstRowOnly, a key keeps only the first of its rows.
        if (!read.firstRowOnly || it->empty())
            it->push_back(r);
    }
    for (const auto &[key, alone] : read.keys) {
        const std::vector<size_t> &rows = rowsOf[key];
        Answer answer;
        answer.names = names;
        // A key without rows gets one row of nulls, typed only when the block names a type for
        // every column.
        if (rows.empty() && read.noRows == KeyedRead::NoRows::OneNullRow) {
            // Nulls of the columns' types, as the engine gives them.
            for (size_t c = 0; c < width; ++c)
                answer.cells.push_back(block.types.size() == columns ? QVariant(block.types[1 + c]) : QVariant());
            answer.rows = 1;
        } else {
            answer.cells.reserve(rows.size() * width);
            for (const size_t r : rows)
                for (size_t c = 0; c < width; ++c)
                    answer.cells.push_back(block.cells[r * columns + 1 + c]);
            answer.rows = rows.size();
        }
        into[alone].push_back(std::move(answer));
    }
}

bool KeptAnswers::take(const QString &statement, Answer &answer)
{
    // Answers kept until a write are taken before those kept across writes.
    ByText *from = &m_untilWrite;
    auto it = from->find(statement);
    if (it == from->end()) {
        from = &m_acrossWrites;
        it = from->find(statement);
        if (it == from->end())
            return false;
    }
    answer = std::move(it->second.front());
    it->second.pop_front();
    // An emptied queue is erased, so a later take for that text finds nothing and returns false.
    if (it->second.empty())
        from->erase(it);
    return true;
}

void KeptAnswers::forget(bool acrossWrites) noexcept
{
    if (!m_untilWrite.empty())
        m_untilWrite.clear();
    if (acrossWrites && !m_acrossWrites.empty())
        m_acrossWrites.clear();
}

} // namespace db
