#pragma once
// LookTables: the fills, colours and fonts of a sheet's cells, each kept once.
// A cell stores small indexes into these tables instead of the values, which
// keeps a cell at 40 bytes; index 0 means "none", so each table holds at most
// 65,535 entries and one more is an error.

#include <QColor>
#include <QFont>
#include <QHash>

#include <cstddef>
#include <cstdint>
#include <vector>

class LookTables
{
public:
    struct Fill
    {
        QColor colour;
        QColor gradientTo; // invalid: a solid fill
    };

    // The index of a fill, colour or font, added when new; 0 for an invalid colour.
    std::uint16_t fillIndex(const QColor &colour, const QColor &gradientTo);
    std::uint16_t colourIndex(const QColor &colour);
    std::uint16_t fontIndex(const QFont &font);

    // The entry of an index other than 0.
    const Fill &fill(std::uint16_t index) const { return m_fills[index - 1]; }
    const QColor &colour(std::uint16_t index) const { return m_colours[index - 1]; }
    const QFont &font(std::uint16_t index) const { return m_fonts[index - 1]; }

    std::size_t bytes() const;

private:
    std::vector<Fill> m_fills;
    QHash<quint64, std::uint16_t> m_fillLookup;
    std::vector<QColor> m_colours;
    QHash<QRgb, std::uint16_t> m_colourLookup;
    std::vector<QFont> m_fonts;
};
