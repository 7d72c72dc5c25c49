#pragma once
// NumericOrder: the order a sheet sorts rows in. Cells are compared as the
// numbers they show (a text that is not a plain number counts as 0), key
// column by key column, and rows of equal keys keep their order.

#include <QStringView>

#include <cstddef>
#include <vector>

// The number in a cell's text for sorting; 0 for any other text.
double numericSortKey(QStringView text);

// The positions 0..n-1 in sorted order, keys[i * keyCount + k] being the
// k-th key of position i.
std::vector<int> numericOrder(const std::vector<double> &keys, std::size_t keyCount, bool descending);
