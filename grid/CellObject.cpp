/*
 * Serves small CellObject allocations from a per-thread pool with size classes 16 bytes apart, cut
 * from 64 KB chunks. Freed blocks go onto their class's free list and are reused before fresh
 * chunk space. Sizes of 0 or above 256 bytes, and over-aligned objects, go to the global heap. A
 * chunk is kept until its thread's pool is destroyed.
 */
#include "grid/CellObject.h"

#include <array>
#include <memory>
#include <new>
#include <vector>

namespace {

// Free lists of blocks in steps of 16 bytes up to 256; larger objects use the heap.
constexpr std::size_t step = 16;
constexpr std::size_t largest = 256;
constexpr std::size_t chunkBytes = 64 * 1024;

struct FreeBlock
{
    FreeBlock *next;
};

class Pool
{
public:
    void *take(std::size_t size)
    {
        // This is the size class index: sizes 1 to 16 map to 0, 17 to 32 map to 1, and 256 maps to
        // 15, the last of the 16 lists.
        const std::size_t k = (size + step - 1) / step - 1;
        if (FreeBlock *b = m_free[k]) {
            m_free[k] = b->next;
            return b;
        }
        const std::size_t bytes = (k + 1) * step;
        // If the rest of the current chunk is too small, it is left unused and a new chunk starts.
        if (m_left < bytes) {
            m_chunks.push_back(std::make_unique_for_overwrite<std::byte[]>(chunkBytes));
            m_next = m_chunks.back().get();
            m_left = chunkBytes;
        }
        void *b = m_next;
        m_next += bytes;
        m_left -= bytes;
        return b;
    }

    void give(void *block, std::size_t size) noexcept
    {
        const std::size_t k = (size + step - 1) / step - 1;
        auto *b = static_cast<FreeBlock *>(block);
        // The freed block's own bytes hold the list link, and every class is at least 16 bytes, so
        // a pointer fits.
        b->next = m_free[k];
        m_free[k] = b;
    }

private:
    std::array<FreeBlock *, largest / step> m_free{};
    std::vector<std::unique_ptr<std::byte[]>> m_chunks;
    std::byte *m_next = nullptr;
    std::size_t m_left = 0;
};

Pool &pool()
{
    thread_local Pool p;
    return p;
}

} // namespace

void *CellObject::operator new(std::size_t size)
{
    if (size == 0 || size > largest)
        return ::operator new(size);
    return pool().take(size);
}

void CellObject::operator delete(void *block, std::size_t size) noexcept
{
    if (!block)
        return;
    // This is the same size test as operator new, so a block goes back to where it came from. The
    // sized delete supplies the size the object was allocated with.
    if (size == 0 || size > largest) {
        ::operator delete(block);
        return;
    }
    pool().give(block, size);
}

void *CellObject::operator new(std::size_t size, std::align_val_t alignment)
{
    return ::operator new(size, alignment);
}

void CellObject::operator delete(void *block, std::size_t, std::align_val_t alignment) noexcept
{
    ::operator delete(block, alignment);
}
