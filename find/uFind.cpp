/*
 * Runs a modal find dialog over another sheet grid. In its own two-row grid the operator first
 * picks one of that grid's visible header fields, then types or picks a value. The value cell's
 * editor, key filter and leave checks depend on the chosen field's data kind; code fields get
 * drop-down lists read from the database or a code-tree picker. DoFind scans the searched grid's
 * data rows in that field's column. RestartSearch is shared state, set whenever the field, the
 * partial-match box or the remembered cell text changes; while it is set, Find scans from the top,
 * and a fresh search that succeeds clears it and enables the up/down choice for continued
 * searches.
 */
#include "find/uFind.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/Quoting.h"
#include "find/CodeInfo.h"
#include "find/ExecQuery.h"
#include "host/CodeTree.h"
#include "host/FieldDefinitions.h"
#include "ui/KitCommon.h"
#include "ui/Messages.h"
#include "ui/msgfrm.h"

#include <QAbstractItemDelegate>
#include <QCheckBox>
#include <QDate>
#include <QFrame>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace kit;

namespace {

// Value fields with these codes get a drop-down list instead of the code-tree picker; isListCell
// and advsg_FindGetEditorType test the same codes with the same data kinds.
const QString kValueS034 = QStringLiteral("S005009");
const QString kValueGZS022 = QStringLiteral("GZS024002");
const QString kDepartmentField = QStringLiteral("GGU002002");

// The code picker's node pictures: closed and open folders for codes with
// sub-codes (12, 13), a sheet and a marked sheet for the others (14, 15).
QList<QPixmap> nodePictures()
{
    // All sixteen slots exist so that the tree's picture indexes 12 to 15 are valid; the lower
    // slots stay blank.
    QList<QPixmap> list;
    for (int i = 0; i < 16; ++i) {
        QPixmap pm(16, 16);
        pm.fill(Qt::transparent);
        list << pm;
    }
    auto folder = [](QPixmap &pm, bool open) {
        QPainter p(&pm);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.setPen(QColor(150, 110, 20));
        p.setBrush(QColor(240, 200, 90));
        p.drawRect(1, 3, 6, 2);
        p.drawRect(1, 4, 13, 9);
        if (open) {
            p.setBrush(QColor(255, 225, 130));
            p.drawPolygon(QPolygon({QPoint(3, 7), QPoint(15, 7), QPoint(13, 13), QPoint(1, 13)}));
        }
    };
    auto sheet = [](QPixmap &pm, bool marked) {
        QPainter p(&pm);
        p.setPen(QColor(90, 90, 90));
        p.setBrush(Qt::white);
        p.drawRect(3, 1, 10, 13);
        p.setPen(QColor(120, 150, 200));
        for (int y = 4; y <= 11; y += 3)
            p.drawLine(5, y, 11, y);
        if (marked) {
            p.setPen(QPen(QColor(30, 140, 40), 2));
            p.drawLine(5, 9, 8, 12);
            p.drawLine(8, 12, 13, 5);
        }
    };
    folder(list[12], false);
    folder(list[13], true);
    sheet(list[14], false);
    sheet(list[15], true);
    return list;
}

// Integers and texts of the definition tables are read as the host reads
// them: an empty text counts as `empty`.
int integerOr(const QString &text, int empty, bool *ok = nullptr)
{
    const QString t = text.trimmed();
    if (t.isEmpty()) {
        if (ok)
            *ok = true;
        return empty;
    }
    // A non-number gives 0 and sets *ok false, so callers that pass ok can tell a bad entry from a
    // real zero.
    return t.toInt(ok);
}

bool isWholeNumber(const QString &text)
{
    bool ok = false;
    // Surrounding blanks are dropped first, so " 12 " counts as whole.
    text.trimmed().toInt(&ok);
    return ok;
}

// A calendar date written year-month-day; the blanks a partly filled mask
// leaves around the digits do not count.
bool isDate(const QString &text)
{
    // Groups are year, month and day. For example " 12- 3- 4 " gives year 12, month 3, day 4,
    // which QDate accepts; the year test turns away an all-zero year.
    static const QRegularExpression shape(QStringLiteral("^\\s*([0-9]{1,4})\\s*-\\s*([0-9]{1,2})\\s*-\\s*([0-9]{1,2})\\s*$"));
    const QRegularExpressionMatch m = shape.match(text);
    if (!m.hasMatch())
        return false;
    const int year = m.captured(1).toInt();
    return year > 0 && QDate(year, m.captured(2).toInt(), m.captured(3).toInt()).isValid();
}

} // namespace

TFrm_Find::TFrm_Find(db::Connection &connection, SheetGrid *grid, const QString &unitId, int headerRow,
                     QWidget *parent)
    : TfrmBase(parent)
    , SearchedGrid(grid)
    , HeaderRow(headerRow)
    , UnitId(unitId)
    , m_connection(connection)
{
    setObjectName(QStringLiteral("Frm_Find"));
    setWindowTitle(QStringLiteral("查找"));
    setFormCaption(QStringLiteral("查找"));
    // While set, Find scans from the first data row and the direction group stays disabled.
    RestartSearch = true;
    RememberedText.clear();

    auto *layout = new QVBoxLayout(clientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    const DialogHeader header = makeDialogHeader(clientArea(), QStringLiteral("请指定查找的指标和要查找的值"));
    RzPanel5 = header.panel;
    RzPanel5->setObjectName(QStringLiteral("RzPanel5"));
    imgIco = header.icon;
    imgTitle = header.title;
    lbl3 = header.caption;
    lbl3->setObjectName(QStringLiteral("lbl3"));
    lbl9 = header.text;
    lbl9->setObjectName(QStringLiteral("lbl9"));

    advsg_Find = new SheetGrid(clientArea());
    advsg_Find->setObjectName(QStringLiteral("advsg_Find"));
    advsg_Find->setEditable(true);
    advsg_Find->setEnterMovesNext(true);
    advsg_Find->setShowHints(true);
    advsg_Find->setCellColour(Qt::white);
    advsg_Find->setSelectionColours(QColor(0xD5, 0xF4, 0xAE), Qt::black); // $00AEF4D5
    // The grid asks these hooks for each cell's alignment, editor, editability, cell moves and
    // typed keys; each routes to the matching advsg_Find method below.
    advsg_Find->setAlignmentHook([this](int row, int column, Qt::Alignment &a) { advsg_FindGetAlignment(row, column, a); });
    advsg_Find->setEditorHook([this](int row, int column) { return advsg_FindGetEditorType(row, column); });
    advsg_Find->setCanEditHook([this](int row, int column) { return advsg_FindCanEditCell(row, column); });
    advsg_Find->setCellChangingHook([this](int oldRow, int oldColumn, int newRow, int newColumn, bool &allow) {
        advsg_FindCellChanging(oldRow, oldColumn, newRow, newColumn, allow);
    });
    advsg_Find->setKeyPressHook([this](int row, int column, QChar key) { return advsg_FindKeyPress(row, column, key); });
    connect(advsg_Find, &SheetGrid::comboChanged, this,
            [this](int row, int column, int index, const QString &) { advsg_FindComboChange(row, column, index); });
    connect(advsg_Find, &SheetGrid::ellipsisClicked, this, &TFrm_Find::advsg_FindEllipsClick);
    connect(advsg_Find, &SheetGrid::cellDoubleClicked, this, &TFrm_Find::advsg_FindDblClickCell);
    // Lists open on the click that enters their cell.
    connect(advsg_Find, &SheetGrid::cellClicked, this, [this](int row, int column) {
        // An open editor, a read-only cell or a click on a cell that is not the current one leaves
        // the click to the grid.
        if (advsg_Find->isEditing() || !advsg_Find->canEdit(row, column) || advsg_Find->currentRow() != row
            || advsg_Find->currentColumn() != column)
            return;
        if (isListCell(row, column))
            advsg_Find->edit(advsg_Find->sheet().index(row, column));
    });

    xImagePanel3 = new TxImagePanel(clientArea());
    xImagePanel3->setObjectName(QStringLiteral("xImagePanel3"));
    setControlHeight(xImagePanel3, 45);
    chk_MHFind = new QCheckBox(QStringLiteral("模糊查找"), xImagePanel3);
    chk_MHFind->setObjectName(QStringLiteral("chk_MHFind"));
    chk_MHFind->setChecked(false);
    chk_MHFind->setGeometry(8, 13, 80, 20);
    connect(chk_MHFind, &QCheckBox::toggled, this, [this] { chk_MHFindClick(); });
    rg_Way = new QGroupBox(QStringLiteral("查找方向"), xImagePanel3);
    rg_Way->setObjectName(QStringLiteral("rg_Way"));
    rg_Way->setGeometry(92, 1, 130, 41);
    auto *way = new QHBoxLayout(rg_Way);
    way->setContentsMargins(6, 0, 6, 2);
    rbUp = new QRadioButton(QStringLiteral("向上"), rg_Way);
    rbUp->setObjectName(QStringLiteral("rbUp"));
    rbDown = new QRadioButton(QStringLiteral("向下"), rg_Way);
    rbDown->setObjectName(QStringLiteral("rbDown"));
    rbDown->setChecked(true);
    way->addWidget(rbUp);
    way->addWidget(rbDown);
    xImgOk = new TxImageButton(xImagePanel3);
    xImgOk->setObjectName(QStringLiteral("xImgOk"));
    xImgOk->setCaption(QStringLiteral("查找"));
    xImgOk->setNormalButtonStyle(true);
    xImgOk->setGeometry(232, 10, 75, 25);
    xImgOk->OnClick = [this](TxImageButton *) { xImgOkClick(); };
    xImgNo = new TxImageButton(xImagePanel3);
    xImgNo->setObjectName(QStringLiteral("xImgNo"));
    xImgNo->setCaption(QStringLiteral("取消"));
    xImgNo->setNormalButtonStyle(true);
    xImgNo->setGeometry(310, 10, 75, 25);
    xImgNo->OnClick = [this](TxImageButton *) { xImgNoClick(); };

    layout->addWidget(RzPanel5);
    layout->addWidget(advsg_Find, 1);
    layout->addWidget(xImagePanel3);

    TfrmBase::layout()->activate();
    // Adds the gap between the wanted 390 by 387 client area and the laid-out one to the window
    // size, so the frame around the client area is kept.
    resize(size() + (QSize(390, 387) - clientArea()->size()));

    // The tree gets the list's address, so the list is filled before the tree is made; FormDestroy
    // drops the tree when the dialog is destroyed.
    ImageList1 = nodePictures();
    m_tree = std::make_unique<tCodeTree>(connection, &ImageList1);
    // These indexes match the four pictures nodePictures draws.
    m_tree->LeafImage = 14;
    m_tree->LeafSelectedImage = 15;
    m_tree->BranchImage = 12;
    m_tree->BranchSelectedImage = 13;
}

TFrm_Find::~TFrm_Find()
{
    FormDestroy();
}

void TFrm_Find::showEvent(QShowEvent *e)
{
    TfrmBase::showEvent(e);
    // Skinning and grid setup run once, on the first show only, not again if the dialog is shown
    // again.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TFrm_Find::FormShow()
{
    SkinDialog(xImagePanel3, imgIco, imgTitle);
    for (TxImageButton *b : {xImgOk, xImgNo}) {
        // A button the skin gave no picture falls back to the normal button style.
        b->setNormalButtonStyle(b->PictureUp().isEmpty());
        b->setShowCaption(true);
    }
    SetupGrid();
    setDirectionGroup();
}

void TFrm_Find::FormDestroy()
{
    m_tree.reset();
}

void TFrm_Find::SetupGrid()
{
    advsg_Find->beginUpdate();
    advsg_Find->setRowCount(2);
    advsg_Find->setColumnCount(2);
    // Column 0 holds the row captions and stays fixed; only InputColumn takes entries.
    advsg_Find->setFixedColumns(1);
    advsg_Find->endUpdate();
    advsg_Find->setColumnWidth(0, 100);
    advsg_Find->setColumnWidth(InputColumn, 100);
    advsg_Find->setText(FieldRow, 0, QStringLiteral("查找指标"));
    advsg_Find->setText(ValueRow, 0, QStringLiteral("查找内容"));
    // Input starts on the field cell, since every value check needs a chosen field.
    advsg_Find->setCurrentCell(FieldRow, InputColumn);
}

void TFrm_Find::setDirectionGroup()
{
    // Continuing up or down only makes sense after a fresh search has found something. Each call
    // also resets the direction to down.
    rg_Way->setEnabled(!RestartSearch);
    rbDown->setChecked(true);
}

bool TFrm_Find::isListCell(int row, int column) const
{
    if (column != InputColumn)
        return false;
    // The field cell is always a list; the value cell is one only for the three field codes above
    // with the matching data kinds.
    if (row == FieldRow)
        return true;
    const TFieldObj *field = ChosenField();
    return row == ValueRow && field
           && ((field->DataKind == dkCode && (field->FieldCode == kValueS034 || field->FieldCode == kValueGZS022))
               || (field->DataKind == dkTreeCode && field->FieldCode == kDepartmentField));
}

const TFieldObj *TFrm_Find::ChosenField() const
{
    // Null until advsg_FindComboChange attaches a copy of the picked field to the field cell.
    return advsg_Find->sheet().objectAs<TFieldObj>(FieldRow, InputColumn);
}

// ---- lists ---------------------------------------------------------------

void TFrm_Find::FillFieldCombo(QStringList &items)
{
    items.clear();
    m_fieldChoices.clear();
    // m_fieldChoices is kept index for index with items, so a combo index maps straight to its
    // field.
    if (!SearchedGrid)
        return;
    const SheetModel &sheet = SearchedGrid->sheet();
    // Column 0 is skipped and hidden fields are left out, so list positions need not equal grid
    // columns.
    for (int c = 1; c < SearchedGrid->columnCount(); ++c) {
        const TFieldObj *field = sheet.objectAs<TFieldObj>(HeaderRow, c);
        if (!field || !field->Visible)
            continue;
        items << field->Caption;
        m_fieldChoices.push_back(field);
    }
}

void TFrm_Find::FillS034List(QStringList &items)
{
    items.clear();
    TExecQuery q(m_connection);
    // The texts themselves are the list items, in S034002 order.
    q.Run(QStringLiteral("Select S034002,S034003 From S034 Where S034001='GZ' Order By S034002"), true);
    for (q.Query().first(); !q.Query().eof(); q.Query().next())
        items << q.Query().text(u"S034003");
}

void TFrm_Find::FillGZS022List(QStringList &items)
{
    items.clear();
    TExecQuery q(m_connection);
    q.Run(QStringLiteral("Select GZS022003 From GZS022 Order By GZS022001"), true);
    for (q.Query().first(); !q.Query().eof(); q.Query().next())
        items << q.Query().text(u"GZS022003");
}

void TFrm_Find::FillDepartments(QStringList &items)
{
    items.clear();
    TExecQuery q(m_connection);
    // The unit id is quoted through db::quoted before it goes into the statement.
    q.Run(QStringLiteral("Select GGU009002 From GGU009 Where SSSS001=") + db::quoted(UnitId)
              + QStringLiteral(" Order By GGU009001"),
          true);
    for (q.Query().first(); !q.Query().eof(); q.Query().next())
        items << q.Query().text(u"GGU009002");
}

// ---- the search grid's events ---------------------------------------------

SheetGrid::Editor TFrm_Find::advsg_FindGetEditorType(int row, int column)
{
    SheetGrid::Editor editor;
    if (column != InputColumn)
        return editor;
    // The lists are read afresh every time. An error cannot travel back
    // through the toolkit's event handling: the standard error box shows it,
    // as for any event handler, and the list stays as far as it was read.
    auto fill = [&](void (TFrm_Find::*filler)(QStringList &)) {
        editor.kind = SheetGrid::EditorKind::DropDownList;
        try {
            (this->*filler)(editor.items);
        } catch (const db::DbError &e) {
            showStandardError(e.text());
        }
    };
    if (row == FieldRow) {
        fill(&TFrm_Find::FillFieldCombo);
        return editor;
    }
    const TFieldObj *field = ChosenField();
    if (row != ValueRow || !field)
        return editor;
    // A blank, negative or non-numeric MaxLength gives a limit of 0.
    const int limit = std::max(0, integerOr(field->MaxLength, 0));
    switch (field->DataKind) {
    case dkText:
    case dkMemo:
        editor.maxLength = limit;
        break;
    case dkInteger:
    case dkFormula:
        editor.kind = SheetGrid::EditorKind::WholeNumber;
        editor.maxLength = limit;
        break;
    case dkDecimal:
        editor.kind = SheetGrid::EditorKind::Decimal;
        editor.maxLength = limit;
        break;
    case dkDate:
        // A FormatKind without a mask leaves the default editor kind.
        editor.editMask = advsg_FindGetEditMask(row, column);
        if (!editor.editMask.isEmpty())
            editor.kind = SheetGrid::EditorKind::Masked;
        break;
    case dkCode:
        if (field->FieldCode == kValueS034) {
            fill(&TFrm_Find::FillS034List);
        } else if (field->FieldCode == kValueGZS022) {
            fill(&TFrm_Find::FillGZS022List);
        } else {
            // Other code fields cannot be typed into; their value comes only from the code-tree
            // picker opened by the ellipsis.
            editor.kind = SheetGrid::EditorKind::Ellipsis;
            editor.typeable = false;
        }
        break;
    case dkTreeCode:
        if (field->FieldCode == kDepartmentField) {
            fill(&TFrm_Find::FillDepartments);
        } else {
            editor.kind = SheetGrid::EditorKind::Ellipsis;
            editor.typeable = false;
        }
        break;
    default:
        break;
    }
    return editor;
}

QString TFrm_Find::advsg_FindGetEditMask(int row, int column) const
{
    const TFieldObj *field = ChosenField();
    if (row != ValueRow || column != InputColumn || !field || field->DataKind != dkDate)
        return {};
    // FormatKind 2, 3 and 4 take year-month-day, year-month and year masks; advsg_FindCellChanging
    // checks the same three kinds on leave.
    switch (field->FormatKind) {
    case 2:
        return QStringLiteral("9999-99-99;1;");
    case 3:
        return QStringLiteral("9999-99;1;");
    case 4:
        return QStringLiteral("9999;1;");
    default:
        return {};
    }
}

bool TFrm_Find::advsg_FindCanEditCell(int row, int column) const
{
    if (row == ValueRow && column == InputColumn) {
        const TFieldObj *field = ChosenField();
        // A yes/no value is never typed; advsg_FindDblClickCell toggles it. With no field chosen,
        // the value cell stays locked.
        return field && field->DataKind != dkYesNo;
    }
    return true;
}

void TFrm_Find::advsg_FindGetAlignment(int, int, Qt::Alignment &alignment) const
{
    alignment = Qt::AlignCenter;
}

void TFrm_Find::advsg_FindComboChange(int row, int column, int index)
{
    if (column != InputColumn)
        return;
    SheetModel &sheet = advsg_Find->sheet();
    if (row == FieldRow) {
        if (index < 0 || index >= int(m_fieldChoices.size()))
            return;
        // The field is copied, so the cell owns its own object. The old value belonged to the
        // previous field and is cleared, and the search starts over.
        sheet.setObject(FieldRow, InputColumn, std::make_unique<TFieldObj>(*m_fieldChoices[std::size_t(index)]));
        sheet.clearCell(ValueRow, InputColumn);
        RestartSearch = true;
        return;
    }
    const TFieldObj *field = ChosenField();
    // Changes in the other value cells restart the search through the text comparison in
    // advsg_FindCellChanging when the cell is left.
    if (row == ValueRow && field && field->DataKind == dkTreeCode && field->FieldCode == kDepartmentField)
        RestartSearch = true;
}

void TFrm_Find::advsg_FindDblClickCell(int row, int column)
{
    const TFieldObj *field = ChosenField();
    if (row != ValueRow || column != InputColumn || !field || field->DataKind != dkYesNo)
        return;
    SheetModel &sheet = advsg_Find->sheet();
    // A set mark is cleared and its code becomes "0"; an empty cell gets the mark and code "-1".
    const bool set = sheet.text(row, column).trimmed() == QStringLiteral("√");
    sheet.setText(row, column, set ? QString() : QStringLiteral("√"));
    sheet.setObject(row, column, std::make_unique<TCodeInfo>(set ? QStringLiteral("0") : QStringLiteral("-1")));
}

void TFrm_Find::advsg_FindEllipsClick(int row, int column)
{
    const TFieldObj *field = ChosenField();
    if (row != ValueRow || column != InputColumn || !field)
        return;
    // The panel is moved into the search grid the first time only. Its width is at least the input
    // column's, stretching to the grid width minus the caption column and 4 pixels.
    QFrame *panel = m_tree->Panel();
    if (panel->parentWidget() != advsg_Find)
        panel->setParent(advsg_Find);
    const int left = advsg_Find->columnWidth(0);
    panel->resize(std::max(advsg_Find->columnWidth(InputColumn), advsg_Find->width() - left - 4), 150);
    m_tree->Tree()->clear();
    // UniqueConnection keeps repeated ellipsis clicks from connecting PickCode more than once.
    connect(m_tree->Tree(), &QTreeWidget::itemDoubleClicked, this, &TFrm_Find::PickCode, Qt::UniqueConnection);
    try {
        // The picker opens at the input column's left edge, just below the two rows. On a database
        // error the error box shows and the tree keeps what was read.
        m_tree->ShowPicker(left, advsg_Find->rowHeight(0) + advsg_Find->rowHeight(1), field->CodeType, QString());
        m_tree->AddNoneNode();
    } catch (const db::DbError &e) {
        showStandardError(e.text());
    }
}

void TFrm_Find::PickCode()
{
    QTreeWidgetItem *node = m_tree->Tree()->currentItem();
    const tNodeObj *data = tCodeTree::NodeObj(node);
    // Level-1 nodes and nodes with sub-codes cannot be picked.
    if (!data || data->Level == 1 || data->HasChildren)
        return; // the picker stays open
    const TFieldObj *field = ChosenField();
    SheetModel &sheet = advsg_Find->sheet();
    // A code field keeps the node's text plus its code; a tree-code field keeps only the name as
    // text.
    if (field && field->DataKind == dkCode) {
        sheet.setText(ValueRow, InputColumn, node->text(0));
        sheet.setObject(ValueRow, InputColumn, std::make_unique<TCodeInfo>(data->Code));
    } else if (field && field->DataKind == dkTreeCode) {
        sheet.setText(ValueRow, InputColumn, data->Name);
    }
    m_tree->HidePicker();
    advsg_Find->setFocus();
}

bool TFrm_Find::advsg_FindKeyPress(int, int column, QChar key)
{
    const TFieldObj *field = ChosenField();
    // True lets the key through; fields other than integer or decimal are not filtered.
    if (column != InputColumn || !field || (field->DataKind != dkInteger && field->DataKind != dkDecimal))
        return true;
    const bool backspace = key == QLatin1Char('\b');
    const bool dot = key == QLatin1Char('.');
    // Only digits, a dot and backspace pass; a dot passes this test for integer fields too.
    if (!backspace && !dot && !(key >= QLatin1Char('0') && key <= QLatin1Char('9')))
        return false;
    const QLineEdit *edit = advsg_Find->cellLineEdit();
    // With text selected the key replaces it, so the length checks are skipped.
    if (!edit || edit->hasSelectedText() || backspace)
        return true;
    bool ok = false;
    // A blank MaxLength counts as 5. A non-numeric MaxLength or Decimals lets any allowed key
    // through.
    const int maxLen = integerOr(field->MaxLength, 5, &ok);
    if (!ok)
        return true;
    const int places = integerOr(field->Decimals, 0, &ok);
    if (!ok)
        return true;
    const QString text = edit->text();
    if (dot && text.isEmpty())
        return false;
    // A lone "0" takes no further digit, so no leading zeros are typed.
    if (!dot && text == QLatin1String("0"))
        return false;
    // The point needs room for at least one digit after it. With maxLen 5, "1234" refuses the dot
    // but "123" takes it.
    if (dot && text.size() >= maxLen - 1)
        return false;
    const qsizetype point = text.indexOf(QLatin1Char('.'));
    // For example, with maxLen 5 and places 2, "12.3" has one decimal and length 4, so a digit
    // passes and gives "12.34". The next digit is refused because two decimals are there.
    if (point >= 0)
        return !(text.size() - point - 1 >= places || text.size() >= maxLen);
    return text.size() < maxLen;
}

void TFrm_Find::commitEditor(bool close)
{
    QWidget *editor = advsg_Find->cellEditor();
    if (!editor)
        return;
    // commitData and closeEditor are protected view slots; invoking them by name writes the
    // editor's text into the cell and, if asked, closes the editor.
    QMetaObject::invokeMethod(advsg_Find, "commitData", Qt::DirectConnection, Q_ARG(QWidget *, editor));
    if (close)
        QMetaObject::invokeMethod(advsg_Find, "closeEditor", Qt::DirectConnection, Q_ARG(QWidget *, editor),
                                  Q_ARG(QAbstractItemDelegate::EndEditHint, QAbstractItemDelegate::NoHint));
}

void TFrm_Find::advsg_FindCellChanging(int oldRow, int oldColumn, int newRow, int newColumn, bool &)
{
    // The editor of the cell being left ends here, so that its text is the
    // cell's text for the checks below.
    if (advsg_Find->isEditing() && advsg_Find->currentRow() == oldRow && advsg_Find->currentColumn() == oldColumn)
        commitEditor(true);

    SheetModel &sheet = advsg_Find->sheet();
    // Trimmed, so an entry of blanks counts as empty and is never refused.
    const QString oldText = sheet.text(oldRow, oldColumn).trimmed();
    if (oldRow == ValueRow && oldColumn == InputColumn) {
        const TFieldObj *field = ChosenField();
        if (!field || oldText.isEmpty())
            return;
        QString refusal;
        switch (field->DataKind) {
        case dkInteger:
            if (!isWholeNumber(oldText))
                refusal = msg::text(msg::Id::FindIntegerInvalid);
            break;
        case dkDecimal:
            if (!db::isPlainNumber(oldText))
                refusal = msg::text(msg::Id::FindDecimalInvalid);
            break;
        case dkDate:
            // An untouched mask leaves only its separators.
            if ((field->FormatKind == 2 && oldText == QStringLiteral("-  -"))
                || (field->FormatKind == 3 && oldText == QStringLiteral("-"))) {
                sheet.setText(oldRow, oldColumn, QString());
                return;
            }
            if ((field->FormatKind == 2 && !isDate(oldText))
                || (field->FormatKind == 3 && !isDate(oldText + QStringLiteral("-01")))
                || (field->FormatKind == 4 && !isDate(oldText + QStringLiteral("-01-01"))))
                refusal = msg::text(msg::Id::FindDateInvalid);
            break;
        default:
            break;
        }
        if (!refusal.isEmpty()) {
            // The refused value is cleared, and the return skips the remembered-text update below.
            ShowMsgBox(mkInformation, refusal, 0);
            sheet.setText(oldRow, oldColumn, QString());
            return;
        }
    }
    // RememberedText is the trimmed text the cell had when it was entered. Entering with "A" and
    // leaving with "B" restarts the search.
    if (oldText != RememberedText)
        RestartSearch = true;
    RememberedText = sheet.text(newRow, newColumn).trimmed();
    // The direction group follows the restart state after every cell move.
    setDirectionGroup();
}

// ---- the search ----------------------------------------------------------

void TFrm_Find::xImgOkClick()
{
    // A value still being typed is the value searched for.
    commitEditor(false);
    DoFind();
    // The direction group is enabled only once a fresh search has found a match.
    rg_Way->setEnabled(!RestartSearch);
}

void TFrm_Find::xImgNoClick()
{
    reject(); // mrCancel
}

void TFrm_Find::chk_MHFindClick()
{
    // Switching between partial and exact matching changes which rows match, so the search starts
    // over.
    RestartSearch = true;
}

int TFrm_Find::searchedColumn(const QString &fieldCode) const
{
    const SheetModel &sheet = SearchedGrid->sheet();
    for (int c = 1; c < SearchedGrid->columnCount(); ++c) {
        const TFieldObj *field = sheet.objectAs<TFieldObj>(HeaderRow, c);
        if (field && field->FieldCode == fieldCode)
            return c;
    }
    return -1;
}

// Scans rows from `from` to `to` (either way) for the first match and makes
// it the searched grid's current row. Node rows are not compared; a collapsed
// one the scan passes opens, and stays open. The node rows are taken from the
// sheet's ordered list as the scan reaches them, so that the rows between
// them cost no more than comparing their texts.
bool TFrm_Find::scan(int from, int to, int column, const QString &text, bool partial)
{
    SheetModel &sheet = SearchedGrid->sheet();
    // Only rows below the header row are scanned, and both ends are clamped into that range.
    const int first = HeaderRow + 1;
    const int last = sheet.rowCount() - 1;
    if (last < first)
        return false;
    from = std::clamp(from, first, last);
    to = std::clamp(to, first, last);
    const int step = from <= to ? 1 : -1;
    const std::vector<int> &nodes = sheet.nodeRows();
    // The next node row in the scan's direction, by its place in `nodes`.
    auto k = step > 0 ? std::lower_bound(nodes.begin(), nodes.end(), from) - nodes.begin()
                      : std::upper_bound(nodes.begin(), nodes.end(), from) - nodes.begin() - 1;
    // -1 past either end, which never equals a row, so the remaining rows are all compared.
    auto nextNode = [&] { return k >= 0 && k < std::ptrdiff_t(nodes.size()) ? nodes[std::size_t(k)] : -1; };
    int node = nextNode();
    bool opened = false;
    for (int r = from;; r += step) {
        if (r == node) {
            if (sheet.isCollapsed(r)) {
                sheet.setCollapsed(r, false);
                opened = true;
            }
            k += step;
            node = nextNode();
        } else {
            const QStringView cell = QStringView(sheet.text(r, column)).trimmed();
            // A partial search for empty text matches nothing; an exact one matches an empty cell.
            // Both compare case-sensitively.
            if (partial ? (!text.isEmpty() && cell.contains(text)) : cell == text) {
                // A match inside a collapsed group (a scan upwards reaches
                // the group's rows before its node row) opens its group, so
                // that the operator sees it.
                const int covering = sheet.nodeCovering(r);
                if (covering >= 0 && covering != r && sheet.isCollapsed(covering)) {
                    sheet.setCollapsed(covering, false);
                    opened = true;
                }
                // The rows just shown count for the scroll range before the
                // match is scrolled into view.
                if (opened)
                    SearchedGrid->doItemsLayout();
                const int fixed = SearchedGrid->fixedColumns();
                // A match in a fixed column puts the cursor on the first non-fixed column.
                SearchedGrid->setCurrentCell(r, column < fixed ? fixed : column);
                return true;
            }
        }
        // The `to` row is scanned too; the scan ends after it.
        if (r == to)
            return false;
    }
}

void TFrm_Find::DoFind()
{
    Found = false;
    const TFieldObj *field = ChosenField();
    if (!field) {
        ShowMsgBox(mkInformation, msg::text(msg::Id::FindNoField), 0);
        advsg_Find->setCurrentCell(FieldRow, InputColumn);
        return;
    }
    const QString text = advsg_Find->text(ValueRow, InputColumn).trimmed();
    // Without a searched grid, or with the field missing from it, nothing is scanned and Found
    // stays false.
    const int column = SearchedGrid ? searchedColumn(field->FieldCode) : -1;
    const bool partial = chk_MHFind->isChecked();
    const bool restart = RestartSearch;
    if (column >= 0) {
        const int last = SearchedGrid->rowCount() - 1;
        const int current = SearchedGrid->currentRow();
        // Worked example with HeaderRow 0, current row 4 and last row 10: a fresh search scans
        // 1..10; up scans 3..1, then wraps to 10..1; down scans 5..10, then wraps to 1..10.
        if (restart)
            Found = scan(HeaderRow + 1, last, column, text, partial);
        else if (rbUp->isChecked())
            Found = (current - 1 > HeaderRow && scan(current - 1, HeaderRow + 1, column, text, partial))
                    || scan(last, HeaderRow + 1, column, text, partial);
        else
            Found = (current + 1 <= last && scan(std::max(current + 1, HeaderRow + 1), last, column, text, partial))
                    || scan(HeaderRow + 1, last, column, text, partial);
    }
    // Only a fresh search clears RestartSearch or reports failure; a continued search that finds
    // nothing stays silent.
    if (restart) {
        if (Found)
            RestartSearch = false;
        else
            ShowMsgBox(mkInformation, msg::text(msg::Id::FindNotFound), 0);
    }
}

void ShowFindDialog(db::Connection &connection, SheetGrid *grid, const QString &unitId, int headerRow)
{
    // The dialog lives on the stack and runs modally; it is destroyed when exec returns.
    TFrm_Find dialog(connection, grid, unitId, headerRow);
    dialog.exec();
}
