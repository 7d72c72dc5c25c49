#pragma once
// NodeRows: the rows of a sheet that are nodes, in ascending order, so that
// the node covering a row is found by one binary search however many rows
// the sheet has. The spans stay with the rows; this only keeps where nodes are.

#include <cstddef>
#include <vector>

class NodeRows
{
public:
    // The last node row at or above `row`, or -1.
    int atOrAbove(int row) const;
    // The first node row below `row`, or -1.
    int below(int row) const;

    void add(int row);    // a row not yet listed
    void remove(int row); // a listed row
    void clear() { m_rows.clear(); }

    // Rows were inserted or removed at `row`: the nodes below move, the
    // removed ones go.
    void rowsInserted(int row, int count);
    void rowsRemoved(int row, int count);

    const std::vector<int> &rows() const { return m_rows; }
    std::size_t bytes() const { return m_rows.capacity() * sizeof(int); }

private:
    std::vector<int> m_rows; // ascending
};
