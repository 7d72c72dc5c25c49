#pragma once
// CellBlocks: where a sheet keeps its cells. Each row owns a slot, a run of
// one cell per column inside a block of 64 rows, so that a row moves (insert,
// remove, sort) without moving its cells and a sheet of many rows needs few
// allocations. Slots of removed rows are cleared and handed out again.

#include "grid/CellObject.h"

#include <QString>
#include <Qt>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CellBlocks
{
public:
    struct Cell
    {
        QString text;
        std::unique_ptr<CellObject> object;
        std::uint16_t fill = 0;       // LookTables fill index, 0 none
        std::uint16_t foreground = 0; // LookTables colour index, 0 none
        std::uint16_t font = 0;       // LookTables font index, 0 none
        std::uint8_t alignment = 0;   // packed Qt::Alignment, 0 none
        std::uint8_t reserved = 0;
    };
    // Text (24), object (8) and look (8): a sheet of 40,000 rows x 40 columns
    // keeps its cells in about 64 MB before texts.
    static_assert(sizeof(Cell) <= 40, "a sheet cell must stay small");
    static constexpr std::uint32_t blockRows = 64;

    // Qt::Alignment spreads its flags over nine bits; a cell keeps them in
    // one byte: the horizontal nibble as it is, the three vertical flags above it.
    static std::uint8_t packAlignment(Qt::Alignment a)
    {
        const auto v = static_cast<unsigned>(a.toInt());
        return static_cast<std::uint8_t>((v & 0x0Fu) | ((v & 0xE0u) >> 1));
    }
    static Qt::Alignment unpackAlignment(std::uint8_t p)
    {
        return Qt::Alignment::fromInt(static_cast<int>((p & 0x0Fu) | ((p & 0x70u) << 1)));
    }

    int columns() const { return m_columns; }

    // The first of a slot's cells.
    Cell *cells(std::uint32_t slot) const
    {
        return m_blocks[slot / blockRows].get() + std::size_t(slot % blockRows) * std::size_t(m_columns);
    }
    // A free slot: one given back before, else a new one.
    std::uint32_t take();
    // Clears the slot's cells and keeps it for the next take().
    void release(std::uint32_t slot);
    // Moves the cells of `rows` rows into fresh blocks `columns` wide, with
    // `inserted` empty columns at `at` or `removed` columns dropped from
    // there. slotOf(i) is row i's slot; it becomes i, which also gives back
    // the room of released slots.
    void rebuild(std::size_t rows, const std::function<std::uint32_t &(std::size_t)> &slotOf, int columns, int at,
                 int inserted, int removed);
    // Every slot gone, the width kept.
    void clear();

    std::size_t slotsHandedOut() const { return m_slotCount; }
    std::size_t freeSlots() const { return m_freeSlots.size(); }
    std::size_t bytes() const;

private:
    std::vector<std::unique_ptr<Cell[]>> m_blocks;
    std::vector<std::uint32_t> m_freeSlots;
    std::uint32_t m_slotCount = 0; // slots handed out, in use or free
    int m_columns = 0;
};
