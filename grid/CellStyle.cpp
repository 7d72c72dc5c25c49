// The look of a sheet grid's cells: the one decision of what a cell is drawn
// with (SheetGrid::cellStyle) and what follows from it, the font its text is
// measured with and the text it shows.

#include "grid/CellStyle.h"

#include "grid/SheetDelegate.h"
#include "grid/SheetGrid.h"

#include <QFontMetrics>
#include <QItemSelectionModel>

CellStyle SheetGrid::cellStyle(int row, int column) const
{
    return cellStyle(row, column, palette());
}

CellStyle SheetGrid::cellStyle(int row, int column, const QPalette &palette) const
{
    // A merged cell is drawn as its anchor, whichever piece is asked for.
    const QRect m = m_model->mergedCell(row, column);
    if (!m.isValid())
        return {};
    const QModelIndex anchor = m_model->index(m.y(), m.x());
    const bool fixed = m_model->isFixed(m.y(), m.x());
    const bool current = !fixed && anchor == currentIndex();
    const bool selected = !fixed && selectionModel() && selectionModel()->isSelected(anchor);
    return styleAt(m.y(), m.x(), palette, current, selected);
}

CellStyle SheetGrid::styleAt(int row, int column, const QPalette &palette, bool current, bool selected) const
{
    CellStyle s;
    s.fixed = m_model->isFixed(row, column);
    s.current = current;
    s.selected = selected;

    // The sheet's own look first, the grid's defaults for what it leaves
    // open, then the owner's hooks.
    const SheetModel::Look look = m_model->look(row, column);
    s.background = look.background.isValid() ? look.background : (s.fixed ? m_fixedColour : m_cellColour);
    const QColor ownBackground = s.background;
    s.foreground = look.foreground.isValid() ? look.foreground : palette.color(QPalette::Text);
    s.font = look.font ? *look.font : (s.fixed ? fixedFont() : font());
    s.alignment = look.alignment ? look.alignment : m_defaultAlignment;
    if (m_colourHook)
        m_colourHook(row, column, s.background, s.font);
    if (m_alignmentHook)
        m_alignmentHook(row, column, s.alignment);

    // The selection covers every fill; a gradient stays only where no hook
    // replaced the sheet's own colour.
    if (current || selected) {
        s.background = m_selectionColour.isValid() ? m_selectionColour : palette.color(QPalette::Highlight);
        s.foreground =
            m_selectionTextColour.isValid() ? m_selectionTextColour : palette.color(QPalette::HighlightedText);
    } else if (look.gradientTo.isValid() && s.background == ownBackground) {
        s.gradientTo = look.gradientTo;
    }
    if (current && m_currentBold)
        s.font.setBold(true);

    s.lineColour = s.fixed ? m_fixedLineColour : m_gridLineColour;
    if (m_borderHook)
        m_borderHook(row, column, s.borders);
    return s;
}

QFont SheetGrid::cellFont(int row, int column) const
{
    return styleAt(row, column, palette(), false, false).font;
}

// ---- hints ---------------------------------------------------------------

QString SheetGrid::cellHint(int row, int column) const
{
    const QRect m = m_model->mergedCell(row, column);
    if (!m.isValid())
        return {};
    const QString text = SheetDelegate::displayText(m_model->text(m.y(), m.x()));
    if (text.isEmpty())
        return {};
    const QSize room(SheetDelegate::textRoom(spanWidth(m.x(), m.width())), spanHeight(m.y(), m.height()) - 1);
    const QFontMetrics metrics(cellFont(m.y(), m.x()));
    const QRect needed = metrics.boundingRect(QRect(0, 0, 1 << 20, 1 << 20), Qt::AlignLeft | Qt::AlignTop, text);
    const bool cut = needed.width() > room.width() || (text.contains(QLatin1Char('\n')) && needed.height() > room.height());
    return cut ? text : QString();
}

QString SheetGrid::shownText(int row, int column) const
{
    const QRect m = m_model->mergedCell(row, column);
    if (!m.isValid())
        return {};
    const QString text = SheetDelegate::displayText(m_model->text(m.y(), m.x()));
    if (text.isEmpty())
        return text;
    return SheetDelegate::fittedText(text, QFontMetrics(cellFont(m.y(), m.x())),
                                     SheetDelegate::textRoom(spanWidth(m.x(), m.width())));
}
