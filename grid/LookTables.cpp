/*
 * Interns fills, colours and fonts into tables whose indexes start at 1, so that a cell can store
 * 0 for none. Fills and colours are found again through hashes keyed by their RGBA values, and
 * fonts by comparing each stored font. A new value is appended, and its index is the table's new
 * size.
 */
#include "grid/LookTables.h"

#include <limits>
#include <stdexcept>

namespace {

template<class T> std::uint16_t nextIndex(const std::vector<T> &table)
{
    // At 65,535 entries the next index would no longer fit in 16 bits, so adding one more throws
    // std::length_error.
    if (table.size() >= std::numeric_limits<std::uint16_t>::max())
        throw std::length_error("sheet grid: too many distinct colours or fonts");
    return static_cast<std::uint16_t>(table.size() + 1);
}

} // namespace

std::uint16_t LookTables::fillIndex(const QColor &colour, const QColor &gradientTo)
{
    if (!colour.isValid())
        return 0;
    // The fill key puts the colour's RGBA in the high 32 bits and the gradient's RGBA in the low
    // 32 bits, with 0 for a solid fill.
    const quint64 key = (quint64(colour.rgba()) << 32) | (gradientTo.isValid() ? gradientTo.rgba() : 0u);
    const auto found = m_fillLookup.constFind(key);
    if (found != m_fillLookup.constEnd())
        return found.value();
    const std::uint16_t i = nextIndex(m_fills);
    m_fills.push_back({colour, gradientTo.isValid() ? gradientTo : QColor()});
    m_fillLookup.insert(key, i);
    return i;
}

std::uint16_t LookTables::colourIndex(const QColor &colour)
{
    if (!colour.isValid())
        return 0;
    const auto found = m_colourLookup.constFind(colour.rgba());
    if (found != m_colourLookup.constEnd())
        return found.value();
    const std::uint16_t i = nextIndex(m_colours);
    m_colours.push_back(colour);
    m_colourLookup.insert(colour.rgba(), i);
    return i;
}

std::uint16_t LookTables::fontIndex(const QFont &font)
{
    // Few fonts per sheet (the grid's, bold, a header font): a linear search is enough.
    for (std::size_t i = 0; i < m_fonts.size(); ++i)
        if (m_fonts[i] == font)
            return static_cast<std::uint16_t>(i + 1);
    const std::uint16_t i = nextIndex(m_fonts);
    m_fonts.push_back(font);
    return i;
}

std::size_t LookTables::bytes() const
{
    return m_fills.capacity() * sizeof(Fill) + m_colours.capacity() * sizeof(QColor)
        + m_fonts.capacity() * sizeof(QFont);
}
