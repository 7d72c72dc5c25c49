#pragma once
// Draws the cells of a SheetGrid (fill, node mark, text, grid lines, borders)
// and makes its in-place editors. What a cell is drawn with is the grid's
// decision (SheetGrid::cellStyle); drawing reads it and the sheet's texts
// straight from storage, without item-data variants, so that a page of a
// large sheet repaints quickly.

#include <QPointer>
#include <QStyledItemDelegate>
#include <QVector>

class QFontMetrics;
class QLineEdit;
class SheetGrid;

class SheetDelegate : public QStyledItemDelegate
{
    Q_OBJECT

public:
    // An edit mask translated for QLineEdit.
    struct InputMask
    {
        QString mask;              // QLineEdit::setInputMask() text
        QChar blank = QLatin1Char(' ');
        bool keepLiterals = true;  // false: the stored text holds only what was typed
        QVector<bool> literalAt;   // per displayed position
    };

    static constexpr int textPadding = 2;
    static constexpr int markSize = 9;

    explicit SheetDelegate(SheetGrid *grid);

    void paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                          const QModelIndex &index) const override;
    void setEditorData(QWidget *editor, const QModelIndex &index) const override;
    void setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const override;
    void updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option,
                              const QModelIndex &index) const override;

    // Cell texts may hold host line breaks ("\r\n"); drawing wants "\n".
    static QString displayText(const QString &text);
    // A display text fitted to a width: every line wider than the width is
    // cut at its end with "…" (the start of a code name or a file number is
    // what tells it apart).
    static QString fittedText(const QString &text, const QFontMetrics &metrics, int width);
    // The width the text of a cell of the given width has.
    static int textRoom(int cellWidth) { return cellWidth - 2 * textPadding - 1; }
    // Where the expand/collapse mark of a node sits in its column-0 cell.
    static QRect markRect(const QRect &cell);
    // Mask notation "{mask};{keep literals 0/1};{blank}": 0 required digit,
    // 9 optional digit, # digit or sign, L/l letter, A/a letter or digit,
    // C/c any character (upper case required, lower case optional), > and <
    // change the case, \ makes the next character a literal, _ is a blank.
    static InputMask inputMask(const QString &editMask);
    static QString maskedText(const QString &displayText, const InputMask &mask);

    // The editor open now (the view opens one at a time), or nullptr.
    QWidget *openEditor() const { return m_editor.data(); }
    QLineEdit *openLineEdit() const;

protected:
    bool eventFilter(QObject *object, QEvent *event) override;

private:
    SheetGrid *m_grid;
    mutable QPointer<QWidget> m_editor;
};
