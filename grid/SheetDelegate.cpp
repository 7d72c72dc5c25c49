/*
 * Paints and edits a sheet grid's cells. paint draws a merged cell whole from its anchor and clips
 * the drawing to the piece asked for. It uses the style that SheetGrid::cellStyle answers, then
 * adds a node's mark, the fitted text and the grid lines. createEditor builds a drop-down list, an
 * ellipsis editor or a line edit from the grid's editor spec. setEditorData and setModelData move
 * text between that editor and the sheet, through the edit mask when there is one. eventFilter
 * applies the grid's key rules and Enter handling.
 */
#include "grid/SheetDelegate.h"

#include "grid/EllipsisEditor.h"
#include "grid/SheetGrid.h"

#include <QComboBox>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLinearGradient>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QTimer>

namespace {

const char *const maskProperty = "sheetEditMask";

} // namespace

SheetDelegate::SheetDelegate(SheetGrid *grid)
    : QStyledItemDelegate(grid)
    , m_grid(grid)
{
}

// Carriage returns become line feeds, and a CR LF pair becomes a single one, so lines can be split
// on '\n' alone. Text without '\r' is returned unchanged.
QString SheetDelegate::displayText(const QString &text)
{
    if (!text.contains(QLatin1Char('\r')))
        return text;
    QString t = text;
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

QString SheetDelegate::fittedText(const QString &text, const QFontMetrics &metrics, int width)
{
    // This skips measuring when every character fits even at the font's widest: 5 characters with
    // a maximum width of 10 fit in 50 pixels.
    if (text.size() * metrics.maxWidth() <= width)
        return text;
    // A single line is elided on the right only if its measured width is over the room; multi-line
    // text is measured and elided line by line.
    if (!text.contains(QLatin1Char('\n')))
        return metrics.horizontalAdvance(text) <= width ? text : metrics.elidedText(text, Qt::ElideRight, width);
    QStringList lines = text.split(QLatin1Char('\n'));
    for (QString &line : lines)
        if (metrics.horizontalAdvance(line) > width)
            line = metrics.elidedText(line, Qt::ElideRight, width);
    return lines.join(QLatin1Char('\n'));
}

QRect SheetDelegate::markRect(const QRect &cell)
{
    // The mark is centred within the first 25 pixels of the cell's width (or less, if the cell is
    // narrower) and within its full height. max(0) keeps it from starting left of or above the
    // cell.
    const int x = cell.left() + std::max(0, (std::min(cell.width(), 25) - markSize) / 2);
    const int y = cell.top() + std::max(0, (cell.height() - markSize) / 2);
    return QRect(x, y, markSize, markSize);
}

void SheetDelegate::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const SheetGrid &g = *m_grid;
    const SheetModel &sheet = g.sheet();
    if (option.rect.isEmpty())
        return;

    // A cell inside a merged cell draws its own piece of the merged cell, so
    // that any part of it repaints alike, scrolled or fixed.
    const QRect merge = sheet.mergedCell(index.row(), index.column());
    // row and column are the anchor's, so style, mark and text all come from the anchor cell.
    const int row = merge.y();
    const int column = merge.x();
    const bool piece = merge.width() > 1 || merge.height() > 1;
    QRect rect = option.rect;
    // The rect is widened to the whole merged cell, moved back by the widths and heights between
    // the anchor and this piece. For anchor column 2 and piece column 4, x moves left by
    // spanWidth(2, 2).
    if (piece) {
        rect = QRect(option.rect.x() - g.spanWidth(column, index.column() - column),
                     option.rect.y() - g.spanHeight(row, index.row() - row), g.spanWidth(column, merge.width()),
                     g.spanHeight(row, merge.height()));
        // The painter's state is saved only for pieces, so the clip to this piece is undone by the
        // restore at the end.
        painter->save();
        painter->setClipRect(option.rect, Qt::IntersectClip);
    }

    // The style is taken with the option's palette, so the view's colours, including highlight
    // colours, apply.
    const CellStyle style = g.cellStyle(row, column, option.palette);
    // A gradient fill runs from the background at the top edge to gradientTo at the bottom edge.
    if (style.gradientTo.isValid()) {
        QLinearGradient gradient(rect.topLeft(), rect.bottomLeft());
        gradient.setColorAt(0, style.background);
        gradient.setColorAt(1, style.gradientTo);
        painter->fillRect(rect, gradient);
    } else if (style.background.isValid()) {
        painter->fillRect(rect, style.background);
    }

    // Only column 0 of a node row gets the mark: a horizontal bar always, plus a vertical bar when
    // the node is collapsed, which makes a plus.
    if (column == 0 && sheet.isNode(row)) {
        const QRect mark = markRect(rect);
        painter->setPen(QColor(96, 96, 96));
        painter->setBrush(Qt::white);
        painter->drawRect(mark.adjusted(0, 0, -1, -1));
        const int cx = mark.center().x();
        const int cy = mark.center().y();
        painter->setPen(Qt::black);
        painter->drawLine(mark.left() + 2, cy, mark.right() - 2, cy);
        if (sheet.isCollapsed(row))
            painter->drawLine(cx, mark.top() + 2, cx, mark.bottom() - 2);
        painter->setBrush(Qt::NoBrush);
    }

    // The anchor's text is drawn in every piece, each clipped to itself, so a merged cell shows
    // one text across its pieces.
    const QString &text = sheet.text(row, column);
    if (!text.isEmpty()) {
        painter->setFont(style.font);
        painter->setPen(style.foreground);
        // A line too wide keeps its start and shows "…" where it is cut;
        // drawText clips what is left over (lines below the cell's bottom),
        // so text never spills into the next cell.
        const QRect room = rect.adjusted(textPadding, 0, -textPadding - 1, -1);
        // The room is inset by textPadding on both sides and one more pixel on the right and
        // bottom, so the text stays off the grid lines.
        painter->drawText(room, static_cast<int>(style.alignment),
                          fittedText(displayText(text), painter->fontMetrics(), room.width()));
    }

    // Grid lines on the right and bottom edges, as every cell draws its own;
    // borders go over them.
    painter->setPen(QPen(style.lineColour, 0));
    // Only the right and bottom lines are drawn here; a cell's left and top lines come from its
    // neighbours.
    painter->drawLine(rect.topRight(), rect.bottomRight());
    painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    if (const CellBorders &borders = style.borders; borders.edges) {
        painter->setPen(borders.pen);
        if (borders.edges & Qt::LeftEdge)
            painter->drawLine(rect.topLeft(), rect.bottomLeft());
        if (borders.edges & Qt::TopEdge)
            painter->drawLine(rect.topLeft(), rect.topRight());
        if (borders.edges & Qt::RightEdge)
            painter->drawLine(rect.topRight(), rect.bottomRight());
        if (borders.edges & Qt::BottomEdge)
            painter->drawLine(rect.bottomLeft(), rect.bottomRight());
    }
    // This restore pairs with the save made for pieces.
    if (piece)
        painter->restore();
}

QSize SheetDelegate::sizeHint(const QStyleOptionViewItem &, const QModelIndex &) const
{
    // Every cell reports width 64 and the grid's default row height, whatever its content.
    return QSize(64, m_grid->defaultRowHeight());
}

// ---- editors -------------------------------------------------------------

SheetDelegate::InputMask SheetDelegate::inputMask(const QString &editMask)
{
    // Turns a mask of the form source;literals;blank into a QLineEdit input mask, recording in
    // literalAt whether each position is a literal. keepLiterals changes only when a second part
    // exists, and becomes false only when that part is "0". The third part's first character
    // becomes the blank.
    InputMask result;
    const QStringList parts = editMask.split(QLatin1Char(';'));
    const QString source = parts.value(0);
    if (parts.size() > 1)
        result.keepLiterals = parts.at(1).trimmed() != QLatin1String("0");
    if (parts.size() > 2 && !parts.at(2).isEmpty())
        result.blank = parts.at(2).at(0);

    // Characters that mean something to QLineEdit get a backslash when they must stand as
    // literals.
    static const QString qtSpecial = QStringLiteral("AaNnXx90Dd#HhBb><!\\[]{}");
    QString mask;
    auto literal = [&](QChar c) {
        if (qtSpecial.contains(c))
            mask += QLatin1Char('\\');
        mask += c;
        result.literalAt.append(true);
    };
    auto input = [&](char qt) {
        mask += QLatin1Char(qt);
        result.literalAt.append(false);
    };
    for (qsizetype i = 0; i < source.size(); ++i) {
        const QChar c = source.at(i);
        switch (c.unicode()) {
        // The source's '0' becomes Qt's required digit '9', and its '9' becomes Qt's optional
        // digit '0'.
        case '0': input('9'); break;
        case '9': input('0'); break;
        case '#': input('#'); break;
        // Letter, alphanumeric and any-character positions map to Qt's A/a, N/n and X/x, with
        // upper case marking a required position.
        case 'L': input('A'); break;
        case 'l': input('a'); break;
        case 'A': input('N'); break;
        case 'a': input('n'); break;
        case 'C': input('X'); break;
        case 'c': input('x'); break;
        case '!': break; // blank handling of the host; QLineEdit has none
        case '_': literal(QLatin1Char(' ')); break;
        // Case directives take up no position, so they add nothing to literalAt. '<>' becomes Qt's
        // '!', which turns case conversion off.
        case '>':
            mask += QLatin1Char('>');
            break;
        case '<':
            if (i + 1 < source.size() && source.at(i + 1) == QLatin1Char('>')) {
                mask += QLatin1Char('!');
                ++i;
            } else {
                mask += QLatin1Char('<');
            }
            break;
        // A backslash makes the next character a literal; a backslash at the very end is dropped.
        case '\\':
            if (i + 1 < source.size())
                literal(source.at(++i));
            break;
        default:
            literal(c);
        }
    }
    // An empty source leaves result.mask empty, so createEditor sets no mask. For example,
    // "00/00;1;_" becomes "99/99;_" with literal flags false, false, true, false, false.
    if (!mask.isEmpty())
        result.mask = mask + QLatin1Char(';') + result.blank;
    return result;
}

// Walks the shown text position by position against literalAt: literals are dropped unless
// keepLiterals is set, and blanks at input positions become spaces. Positions past literalAt count
// as input. With the mask above and literals not kept, "12/3_" gives "123 ".
QString SheetDelegate::maskedText(const QString &displayText, const InputMask &mask)
{
    QString out;
    out.reserve(displayText.size());
    for (qsizetype i = 0; i < displayText.size(); ++i) {
        const bool literal = i < mask.literalAt.size() && mask.literalAt.at(i);
        if (literal && !mask.keepLiterals)
            continue;
        const QChar c = displayText.at(i);
        out += (!literal && c == mask.blank) ? QLatin1Char(' ') : c;
    }
    return out;
}

QWidget *SheetDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    // The editors' lambdas emit the delegate's own signals, which needs a non-const pointer.
    auto *self = const_cast<SheetDelegate *>(this);
    SheetGrid *grid = m_grid;
    const int row = index.row();
    const int column = index.column();
    const SheetGrid::Editor spec = grid->editorFor(row, column);

    switch (spec.kind) {
    case SheetGrid::EditorKind::DropDownList: {
        auto *combo = new QComboBox(parent);
        combo->addItems(spec.items);
        // One pick commits the item, reports the choice to the grid and closes the list, so a
        // single choice ends editing.
        connect(combo, &QComboBox::activated, combo, [self, grid, combo, row, column](int i) {
            emit self->commitData(combo);
            emit grid->comboChanged(row, column, i, combo->itemText(i));
            emit self->closeEditor(combo);
        });
        // A list opens on the click that enters the cell.
        QTimer::singleShot(0, combo, [combo] {
            if (combo->isVisible())
                combo->showPopup();
        });
        // m_editor follows the editor made last, for openLineEdit.
        m_editor = combo;
        return combo;
    }
    case SheetGrid::EditorKind::Ellipsis: {
        auto *editor = new EllipsisEditor(parent);
        editor->setTypeable(spec.typeable);
        if (spec.maxLength > 0)
            editor->lineEdit()->setMaxLength(spec.maxLength);
        // Only the inner line gets the filter; eventFilter treats its keys as keys of the ellipsis
        // editor around it.
        editor->lineEdit()->installEventFilter(self);
        connect(editor, &EllipsisEditor::buttonClicked, grid,
                [grid, row, column] { emit grid->ellipsisClicked(row, column); });
        m_editor = editor;
        return editor;
    }
    default:
        break;
    }

    // Every other kind gets a frameless line edit; number kinds add a validator and masked kinds
    // add an input mask.
    auto *edit = new QLineEdit(parent);
    edit->setFrame(false);
    if (spec.maxLength > 0)
        edit->setMaxLength(spec.maxLength);
    switch (spec.kind) {
    case SheetGrid::EditorKind::WholeNumber:
        // A lone "-" can still become a number while typing, but is none.
        edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?[0-9]+")), edit));
        break;
    // This accepts "12", "12.", "12.5" and ".5", each with an optional leading minus.
    case SheetGrid::EditorKind::Decimal:
        edit->setValidator(
            new QRegularExpressionValidator(QRegularExpression(QStringLiteral("-?([0-9]+\\.?[0-9]*|\\.[0-9]+)")), edit));
        break;
    case SheetGrid::EditorKind::Masked: {
        const InputMask mask = inputMask(spec.editMask);
        if (!mask.mask.isEmpty()) {
            edit->setInputMask(mask.mask);
            // The source mask is kept on the editor so that its shown text can be turned back into
            // cell text. If the translated mask is empty, nothing is kept and the plain text is
            // used.
            edit->setProperty(maskProperty, spec.editMask);
        }
        break;
    }
    default:
        break;
    }
    m_editor = edit;
    return edit;
}

void SheetDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    const QString &text = m_grid->sheet().text(index.row(), index.column());
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        // If the text is not in the list, findText gives -1 and the list is left with no current
        // item.
        combo->setCurrentIndex(combo->findText(text));
    } else if (auto *ellipsis = qobject_cast<EllipsisEditor *>(editor)) {
        // Setting text only when it differs leaves an editor that already shows the cell's text
        // untouched.
        if (ellipsis->text() != text)
            ellipsis->setText(text);
    } else if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
        const QVariant mask = edit->property(maskProperty);
        // A masked editor is compared through maskedText, so its literals and blanks alone never
        // count as a difference.
        const QString shown = mask.isValid() ? maskedText(edit->displayText(), inputMask(mask.toString())) : edit->text();
        if (shown != text)
            edit->setText(text);
    }
}

void SheetDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    QString text;
    if (auto *combo = qobject_cast<QComboBox *>(editor)) {
        text = combo->currentText();
    } else if (auto *ellipsis = qobject_cast<EllipsisEditor *>(editor)) {
        text = ellipsis->text();
    } else if (auto *edit = qobject_cast<QLineEdit *>(editor)) {
        // Unfinished input of a number editor ("-", ".") is not taken: the
        // cell keeps what it had. An empty cell is always taken.
        if (edit->validator() && !edit->text().isEmpty() && !edit->hasAcceptableInput())
            return;
        const QVariant mask = edit->property(maskProperty);
        text = mask.isValid() ? maskedText(edit->displayText(), inputMask(mask.toString())) : edit->text();
    } else {
        return;
    }
    // Unchanged text writes nothing and emits no cellEdited, so that signal only follows real
    // changes.
    if (text == m_grid->sheet().text(index.row(), index.column()))
        return;
    model->setData(index, text, Qt::EditRole);
    emit m_grid->cellEdited(index.row(), index.column());
}

void SheetDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &, const QModelIndex &index) const
{
    // The editor is one pixel smaller on the right and bottom, so the cell's grid lines stay
    // visible.
    editor->setGeometry(m_grid->cellRect(index.row(), index.column()).adjusted(0, 0, -1, -1));
}

QLineEdit *SheetDelegate::openLineEdit() const
{
    // This gives the plain line edit, or the line inside an ellipsis editor; for a list or no
    // editor it gives nullptr.
    if (auto *e = qobject_cast<QLineEdit *>(m_editor.data()))
        return e;
    if (auto *e = qobject_cast<EllipsisEditor *>(m_editor.data()))
        return e->lineEdit();
    return nullptr;
}

bool SheetDelegate::eventFilter(QObject *object, QEvent *event)
{
    auto *widget = qobject_cast<QWidget *>(object);
    // The line of an ellipsis editor reports to us only for its keys; focus
    // and closing belong to the editor around it.
    QWidget *editor = widget;
    // The inner line of an ellipsis editor is recognised by its parent widget.
    const bool innerLine = widget && qobject_cast<EllipsisEditor *>(widget->parentWidget());
    if (innerLine)
        editor = widget->parentWidget();

    if (editor && event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const QModelIndex current = m_grid->currentIndex();
        const QString typed = key->text();
        if (current.isValid() && !typed.isEmpty()) {
            const QChar c = typed.at(0);
            // Printable keys and backspace that the grid refuses for the current cell are
            // swallowed; other keys, such as arrows, pass on.
            if ((c.isPrint() || c == QLatin1Char('\b')) && !m_grid->acceptsKey(current.row(), current.column(), c))
                return true;
        }
        // Enter commits and closes a line or ellipsis editor, moving to the next cell when the
        // grid's enterMovesNext says so; a list handles Enter itself.
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && !qobject_cast<QComboBox *>(editor)) {
            emit commitData(editor);
            emit closeEditor(editor, m_grid->enterMovesNext() ? QAbstractItemDelegate::EditNextItem
                                                              : QAbstractItemDelegate::NoHint);
            return true;
        }
    }
    // The inner line's other events go on unfiltered, so the base class's focus and close handling
    // acts only on the outer editor.
    if (innerLine)
        return false;
    return QStyledItemDelegate::eventFilter(object, event);
}
