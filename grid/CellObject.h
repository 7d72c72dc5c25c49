#pragma once

// Base of every object attached to a sheet cell (column definitions, stored
// values, row information). The sheet owns what is attached to its cells:
// the object dies with its cell (row removed, cell or grid cleared, object
// replaced, grid destroyed) unless it was taken back with takeObject().
// Code that only wants to point at an object owned elsewhere attaches a small
// subclass that holds a non-owning pointer.
class CellObject
{
public:
    CellObject() = default;
    CellObject(const CellObject &) = default;
    CellObject &operator=(const CellObject &) = default;
    virtual ~CellObject() = default;
};
