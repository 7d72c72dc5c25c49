/*
 * Keeps node rows in a sorted vector: lookups use a binary search, and inserting or removing rows
 * renumbers the nodes in one pass.
 */
#include "grid/NodeRows.h"

#include <algorithm>
#include <iterator>

int NodeRows::atOrAbove(int row) const
{
    // upper_bound finds the first node after `row`, so the node before it is at or above `row`.
    // With nodes 3 and 8, row 5 gives 3 and row 2 gives -1.
    const auto it = std::upper_bound(m_rows.begin(), m_rows.end(), row);
    return it == m_rows.begin() ? -1 : *std::prev(it);
}

int NodeRows::below(int row) const
{
    const auto it = std::upper_bound(m_rows.begin(), m_rows.end(), row);
    return it == m_rows.end() ? -1 : *it;
}

void NodeRows::add(int row)
{
    m_rows.insert(std::upper_bound(m_rows.begin(), m_rows.end(), row), row);
}

void NodeRows::remove(int row)
{
    const auto it = std::lower_bound(m_rows.begin(), m_rows.end(), row);
    if (it != m_rows.end() && *it == row)
        m_rows.erase(it);
}

void NodeRows::rowsInserted(int row, int count)
{
    for (int &n : m_rows)
        if (n >= row)
            n += count;
}

void NodeRows::rowsRemoved(int row, int count)
{
    // Nodes inside the removed range are dropped and those below it move up by count. Removing 2
    // rows at row 4 from nodes 3, 5 and 9 leaves nodes 3 and 7.
    const int end = row + count;
    std::vector<int> kept;
    kept.reserve(m_rows.size());
    for (int n : m_rows) {
        if (n < row)
            kept.push_back(n);
        else if (n >= end)
            kept.push_back(n - count);
    }
    m_rows = std::move(kept);
}
