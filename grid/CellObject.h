#pragma once
// Base of every object attached to a sheet cell (column definitions, stored
// values, row information). The sheet owns what is attached to its cells:
// the object dies with its cell (row removed, cell or grid cleared, object
// replaced, grid destroyed) unless it was taken back with takeObject().
// Code that only wants to point at an object owned elsewhere attaches a small
// subclass that holds a non-owning pointer.
//
// A sheet holds an object in most of its cells, so objects come from a pool
// of small blocks rather than from the general heap: std::make_unique and
// delete work as usual. Cell objects belong to the thread that runs the
// grids, as the grids do.

#include <cstddef>
#include <new>

class CellObject
{
public:
    CellObject() = default;
    CellObject(const CellObject &) = default;
    CellObject &operator=(const CellObject &) = default;
    virtual ~CellObject() = default;

    static void *operator new(std::size_t size);
    static void operator delete(void *block, std::size_t size) noexcept;
    // Over-aligned objects go to the heap.
    static void *operator new(std::size_t size, std::align_val_t alignment);
    static void operator delete(void *block, std::size_t size, std::align_val_t alignment) noexcept;
};
