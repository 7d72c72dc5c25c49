/*
 * Hands out and recycles row slots inside blocks of blockRows rows, and rebuilds all blocks when
 * the column count changes. take() reuses a released slot before it grows, and release() clears a
 * slot's cells so that a reused slot starts empty. rebuild() packs every listed row into fresh
 * blocks and renumbers its slot to its row index, so no free slots remain afterwards.
 */
#include "grid/CellBlocks.h"

std::uint32_t CellBlocks::take()
{
    if (!m_freeSlots.empty()) {
        const std::uint32_t slot = m_freeSlots.back();
        m_freeSlots.pop_back();
        return slot;
    }
    // A new block is added only when the slots handed out fill the existing blocks exactly: with
    // 64-row blocks, slot 64 is the first slot of block 1.
    if (m_slotCount == m_blocks.size() * blockRows)
        m_blocks.push_back(std::make_unique<Cell[]>(std::size_t(blockRows) * std::size_t(m_columns)));
    return m_slotCount++;
}

void CellBlocks::release(std::uint32_t slot)
{
    Cell *row = cells(slot);
    for (int c = 0; c < m_columns; ++c)
        row[c] = Cell{};
    m_freeSlots.push_back(slot);
}

void CellBlocks::rebuild(std::size_t rows, const std::function<std::uint32_t &(std::size_t)> &slotOf, int columns,
                         int at, int inserted, int removed)
{
    std::vector<std::unique_ptr<Cell[]>> blocks;
    for (std::size_t b = 0; b * blockRows < rows; ++b)
        blocks.push_back(std::make_unique<Cell[]>(std::size_t(blockRows) * std::size_t(columns)));
    for (std::size_t i = 0; i < rows; ++i) {
        std::uint32_t &slot = slotOf(i);
        Cell *from = cells(slot);
        Cell *to = blocks[i / blockRows].get() + (i % blockRows) * std::size_t(columns);
        // The loop runs over the old width. Columns before `at` keep their place, removed ones are
        // skipped, and later ones shift by inserted minus removed: with at 2 and removed 1, old
        // column 3 lands in column 2.
        for (int c = 0; c < m_columns; ++c) {
            if (c >= at && c < at + removed)
                continue;
            to[c < at ? c : c - removed + inserted] = std::move(from[c]);
        }
        // Row i now lives at slot i of the new blocks, so the caller's slot numbers match the
        // packed layout.
        slot = static_cast<std::uint32_t>(i);
    }
    m_blocks = std::move(blocks);
    m_freeSlots.clear();
    m_slotCount = static_cast<std::uint32_t>(rows);
    m_columns = columns;
}

void CellBlocks::clear()
{
    m_blocks.clear();
    m_freeSlots.clear();
    m_slotCount = 0;
}

std::size_t CellBlocks::bytes() const
{
    return m_blocks.size() * std::size_t(blockRows) * std::size_t(m_columns) * sizeof(Cell)
        + m_blocks.capacity() * sizeof(m_blocks[0]) + m_freeSlots.capacity() * sizeof(std::uint32_t);
}
