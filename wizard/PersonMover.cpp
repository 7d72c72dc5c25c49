/*
 * Builds and drives the persons' page: two SheetGrid person lists, each under a name-search strip,
 * with four move buttons between them. Clicks and Enter in a search never act directly: they emit
 * actionRequested, and the window calls run() to dispatch the action to the find and move methods.
 * A move copies a row into the other grid's blank last row or a new row, then removes or blanks
 * the source row, so row 0 stays the header and at least one data row remains. Moves into the
 * selected list first pass the admission checks, which are built lazily from the parameters last
 * given by setParameters. A search hides rows by giving them height zero, so hidden rows still
 * hold persons.
 */
#include "wizard/PersonMover.h"

#include "grid/SheetGrid.h"
#include "ui/ProgressGuard.h"
#include "ui/Messages.h"
#include "ui/msgfrm.h"
#include "ui/xImageButton.h"
#include "wizard/AdmissionCheck.h"
#include "wizard/BatchParameters.h"
#include "wizard/uHintFrm.h"

#include <QCoreApplication>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

using kit::TxImageButton;

namespace {

// Header captions indexed by PersonColumn; setupGrid reads them with at(), so there must be
// personColumnCount of them.
const QStringList kPersonHeaders = {
    QStringLiteral("显示序号"), QStringLiteral("工作部门"), QStringLiteral("姓    名"), QStringLiteral("人员ID"),
    QStringLiteral("工资类型"), QStringLiteral("部门序号"), QStringLiteral("工资类型ID"), QStringLiteral("津贴享受职级")};
// Widths in PersonColumn order. A width of 0 keeps the person id, department order, wage type and
// grade in the grid, where the moves and selectedPersons read them, without showing them.
const int kPersonWidths[] = {60, 100, 80, 0, 95, 0, 0, 0};

void info(const QString &text)
{
    kit::ShowMsgBox(kit::mkInformation, text);
}

} // namespace

// Lays the page out left to right: the candidate side at a fixed 361 pixels, the 74-pixel button
// column, and the selected side, which takes the remaining width (stretch 1).
PersonMover::PersonMover(QWidget *parent)
    : QWidget(parent)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(4, 2, 4, 4);
    row->setSpacing(0);

    // side() assigns the search, find button, group box and grid through its reference parameters,
    // so these members are set only after the call returns.
    QWidget *left = side(m_candidateSearch, m_candidateFind, QStringLiteral("edtBxFind"), QStringLiteral("btnBxFind"),
                         m_candidateBox, QStringLiteral("RzGroupBox1"), QStringLiteral("备选人员："), m_candidateGrid,
                         QStringLiteral("advBxGrid"));
    left->setFixedWidth(361);
    QWidget *right = side(m_selectedSearch, m_selectedFind, QStringLiteral("edtYxFind"), QStringLiteral("btnYxFind"),
                          m_selectedBox, QStringLiteral("RzGroupBox2"), QStringLiteral("已选人员："), m_selectedGrid,
                          QStringLiteral("advYxGrid"));

    auto *middle = new QWidget;
    middle->setFixedWidth(74);
    auto *mv = new QVBoxLayout(middle);
    mv->setContentsMargins(10, 0, 10, 0);
    mv->setSpacing(14);
    // The stretches above and below the buttons centre the four buttons vertically.
    mv->addStretch(1);
    auto moveButton = [&](const QString &name, const QString &caption) {
        auto *b = new TxImageButton;
        b->setObjectName(name);
        b->setNormalButtonStyle(true);
        b->setCaption(caption);
        b->setFixedSize(54, 25);
        mv->addWidget(b);
        return b;
    };
    m_moveRight = moveButton(QStringLiteral("btn_ToRight"), QStringLiteral(">"));
    m_moveLeft = moveButton(QStringLiteral("btn_ToLeft"), QStringLiteral("<"));
    m_moveAllRight = moveButton(QStringLiteral("btn_ToRightALL"), QStringLiteral(">>"));
    m_moveAllLeft = moveButton(QStringLiteral("btn_ToLeftALL"), QStringLiteral("<<"));
    mv->addStretch(1);

    row->addWidget(left);
    row->addWidget(middle);
    row->addWidget(right, 1);

    // Each button maps to one Action. The handler only emits actionRequested, so nothing moves
    // until the receiver calls run().
    const std::pair<TxImageButton *, Action> clicks[] = {
        {m_candidateFind, Action::FindCandidates}, {m_selectedFind, Action::FindSelected},
        {m_moveRight, Action::MoveRight},          {m_moveLeft, Action::MoveLeft},
        {m_moveAllRight, Action::MoveAllRight},    {m_moveAllLeft, Action::MoveAllLeft}};
    for (const auto &[button, action] : clicks)
        button->OnClick = [this, action = action](TxImageButton *) { emit actionRequested(action); };
}

PersonMover::~PersonMover() = default;

// Builds one half: a 46-pixel strip with the search field, its Find button and a hint line, then
// the titled group box holding the grid. The grid is left unconfigured here; setupGrid gives it
// columns and a header row.
QWidget *PersonMover::side(QLineEdit *&search, TxImageButton *&find, const QString &searchName,
                           const QString &findName, QGroupBox *&box, const QString &boxName, const QString &title,
                           SheetGrid *&grid, const QString &gridName)
{
    auto *panel = new QWidget;
    auto *v = new QVBoxLayout(panel);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    auto *strip = new QWidget;
    strip->setFixedHeight(46);
    auto *sv = new QVBoxLayout(strip);
    sv->setContentsMargins(0, 2, 0, 0);
    sv->setSpacing(2);
    auto *line = new QHBoxLayout;
    line->setSpacing(4);
    line->addWidget(new QLabel(QStringLiteral("姓名查找：")));
    search = new QLineEdit;
    search->setObjectName(searchName);
    line->addWidget(search, 1);
    find = new TxImageButton;
    find->setObjectName(findName);
    find->setNormalButtonStyle(true);
    find->setCaption(QStringLiteral("查找"));
    find->setFixedSize(54, 22);
    line->addWidget(find);
    sv->addLayout(line);
    auto *hint = new QLabel(QStringLiteral("支持以“,”作为分隔符的多条件查询,比如：王,张"));
    QPalette magenta = hint->palette();
    magenta.setColor(QPalette::WindowText, QColor(255, 0, 255));
    hint->setPalette(magenta);
    sv->addWidget(hint);
    // With the mover as filter, Enter in either search field reaches eventFilter.
    search->installEventFilter(this);
    v->addWidget(strip);

    box = new QGroupBox(title);
    box->setObjectName(boxName);
    auto *inner = new QVBoxLayout(box);
    inner->setContentsMargins(2, 2, 2, 2);
    grid = new SheetGrid(box);
    grid->setObjectName(gridName);
    inner->addWidget(grid);
    v->addWidget(box, 1);
    return panel;
}

void PersonMover::setProgressBar(QProgressBar *bar)
{
    m_progress = bar;
}

// Keeps a pointer to the connection, which must outlive any later admission() use. Resetting
// m_admission makes the next admission() build checks for these values.
void PersonMover::setParameters(db::Connection &connection, const QString &startDate, const QString &reasonCode,
                                const QString &table)
{
    m_connection = &connection;
    m_startDate = startDate;
    m_reasonCode = reasonCode;
    m_table = table;
    m_admission.reset();
}

// setParameters must have run first: the checks are built from the stored connection, start date,
// reason and table.
TAdmissionCheck &PersonMover::admission()
{
    if (!m_admission)
        m_admission = std::make_unique<TAdmissionCheck>(*m_connection, m_startDate, m_reasonCode, m_table);
    return *m_admission;
}

// Painting of the whole mover is turned off first, then both grids are locked; the destructor
// undoes this in reverse order.
PersonMover::UpdateScope::UpdateScope(PersonMover &mover)
    : m_mover(mover)
{
    m_mover.setUpdatesEnabled(false);
    m_mover.m_candidateGrid->beginUpdate();
    m_mover.m_selectedGrid->beginUpdate();
}

PersonMover::UpdateScope::~UpdateScope()
{
    m_mover.m_selectedGrid->endUpdate();
    m_mover.m_candidateGrid->endUpdate();
    m_mover.setUpdatesEnabled(true);
}

// One fixed header row plus one blank data row, whole-row selection, read-only. The alignment hook
// centres every cell, whatever the cell's own alignment.
void PersonMover::setupGrid(SheetGrid *grid)
{
    grid->setColumnCount(personColumnCount);
    grid->setRowCount(2);
    grid->setFixedRows(1);
    grid->setFixedColumns(0);
    grid->setRowSelect(true);
    grid->setEditable(false);
    grid->setDefaultRowHeight(21);
    grid->setRowHeight(0, 22);
    grid->setDefaultAlignment(Qt::AlignCenter);
    grid->setAlignmentHook([](int, int, Qt::Alignment &a) { a = Qt::AlignCenter; });
    for (int c = 0; c < personColumnCount; ++c) {
        grid->setText(0, c, kPersonHeaders.at(c));
        grid->setColumnWidth(c, kPersonWidths[c]);
    }
}

// The two locks are held until the function returns. Row heights are reset before the row count
// drops to 2, so the remaining row 1 is not left hidden by an earlier search.
void PersonMover::clear()
{
    SheetGrid::UpdateLock lockBx(m_candidateGrid);
    SheetGrid::UpdateLock lockYx(m_selectedGrid);
    m_candidateSearch->clear();
    m_selectedSearch->clear();
    for (SheetGrid *grid : {m_candidateGrid, m_selectedGrid}) {
        setRowHeights(grid, 0, true, grid->defaultRowHeight());
        grid->setRowCount(2);
        grid->sheet().clearRow(1);
    }
    // The selected grid is empty again, and its caption says so.
    m_selectedBox->setTitle(QStringLiteral("已选人员："));
}

// The first candidate fills the existing blank row 1 and later ones are appended. For example,
// three candidates occupy rows 1 to 3, giving rowCount 4; an empty vector leaves just the blank
// row.
void PersonMover::setCandidates(const std::vector<TCandidate> &candidates)
{
    SheetGrid *grid = m_candidateGrid;
    SheetGrid::UpdateLock lock(grid);
    setRowHeights(grid, 0, true, grid->defaultRowHeight());
    grid->setRowCount(2);
    grid->sheet().clearRow(1);
    bool first = true;
    for (const TCandidate &c : candidates) {
        const int row = first ? 1 : grid->sheet().appendRow();
        first = false;
        grid->setText(row, colOrder, c.Order);
        grid->setText(row, colDepartment, c.Department);
        grid->setText(row, colName, c.Name);
        grid->setText(row, colPersonId, c.PersonId);
        grid->setText(row, colWageTypeName, c.WageTypeName);
        grid->setText(row, colDepartmentOrder, c.DepartmentOrder);
        grid->setText(row, colWageType, c.WageType);
        grid->setText(row, colGrade, c.Grade);
    }
}

// Skipping rows without an id drops the blank placeholder row 1 of an empty list.
std::vector<TCandidate> PersonMover::selectedPersons() const
{
    std::vector<TCandidate> persons;
    const SheetGrid *grid = m_selectedGrid;
    for (int r = 1; r < grid->rowCount(); ++r) {
        if (grid->text(r, colPersonId).isEmpty())
            continue;
        TCandidate c;
        c.Order = grid->text(r, colOrder);
        c.Department = grid->text(r, colDepartment);
        c.Name = grid->text(r, colName);
        c.PersonId = grid->text(r, colPersonId);
        c.WageTypeName = grid->text(r, colWageTypeName);
        c.DepartmentOrder = grid->text(r, colDepartmentOrder);
        c.WageType = grid->text(r, colWageType);
        c.Grade = grid->text(r, colGrade);
        persons.push_back(std::move(c));
    }
    return persons;
}

// With allRows, the loop starts at fixedRows so the header keeps its own height (22), and `row` is
// ignored.
void PersonMover::setRowHeights(SheetGrid *grid, int row, bool allRows, int height)
{
    if (allRows) {
        for (int r = grid->fixedRows(); r < grid->rowCount(); ++r)
            grid->setRowHeight(r, height);
    } else {
        grid->setRowHeight(row, height);
    }
}

// An empty text shows every row and returns before any message. Otherwise each data row is shown
// at the default height if its name contains any non-empty term from commaTextTerms
// (case-sensitive), and hidden at height 0 if not. When nothing matches, all rows are shown again
// and the message appears only after the grid's lock is released.
void PersonMover::filterByName(SheetGrid *grid, const QString &text)
{
    bool found = true;
    {
        SheetGrid::UpdateLock lock(grid);
        if (text.isEmpty()) {
            setRowHeights(grid, 0, true, grid->defaultRowHeight());
            return;
        }
        const QStringList terms = commaTextTerms(text);
        found = false;
        for (int r = 1; r < grid->rowCount(); ++r) {
            const QString &name = grid->text(r, colName);
            const bool match = std::any_of(terms.begin(), terms.end(), [&](const QString &term) {
                return !term.isEmpty() && name.contains(term, Qt::CaseSensitive);
            });
            grid->setRowHeight(r, match ? grid->defaultRowHeight() : 0);
            found = found || match;
        }
        if (!found)
            setRowHeights(grid, 0, true, grid->defaultRowHeight());
    }
    if (!found)
        info(msg::text(msg::Id::PersonNotFound));
}

void PersonMover::run(Action action)
{
    switch (action) {
    case Action::FindCandidates: findCandidates(); break;
    case Action::FindSelected: findSelected(); break;
    case Action::MoveRight: moveRight(); break;
    case Action::MoveLeft: moveLeft(); break;
    case Action::MoveAllRight: moveAllRight(); break;
    case Action::MoveAllLeft: moveAllLeft(); break;
    }
}

void PersonMover::findCandidates()
{
    // Trimming makes a text of blanks count as empty, which shows all rows.
    filterByName(m_candidateGrid, m_candidateSearch->text().trimmed());
}

void PersonMover::findSelected()
{
    filterByName(m_selectedGrid, m_selectedSearch->text().trimmed());
}

// Row 0 is the header, and a row without an id is the blank placeholder, so both are refused. A
// refused admission shows its message and leaves the person where he is; an admitted move sorts
// the selected list.
void PersonMover::moveRight()
{
    const int row = m_candidateGrid->currentRow();
    if (row < 1 || m_candidateGrid->text(row, colPersonId).isEmpty()) {
        info(msg::text(msg::Id::NoCandidateChosen));
        m_candidateGrid->setFocus();
        return;
    }
    if (const auto refusal = admission().Check(m_candidateGrid->text(row, colPersonId));
        refusal != TAdmissionCheck::Refusal::None) {
        info(TAdmissionCheck::RefusalMessage(refusal, m_startDate));
        return;
    }
    moveToSelected(row, true);
}

// The progress range is the number of data rows (rowCount - 1). processEvents lets the bar appear
// before the long loop. ProgressGuard and UpdateScope end with the inner block, so painting
// resumes before the notice of refused persons opens.
void PersonMover::moveAllRight()
{
    QStringList refusals;
    {
        kit::ProgressGuard progress(m_progress);
        progress.start(m_candidateGrid->rowCount() - 1);
        QCoreApplication::processEvents();
        const UpdateScope update(*this);
        // The checks are read for blocks of persons where the connection
        // reads in blocks.
        admission().CheckRows(
            m_candidateGrid->rowCount() - 1, 1,
            [this](int r) {
                // A row that a search hid yields an empty id instead of its person id.
                return m_candidateGrid->sheet().isRowShown(r) ? m_candidateGrid->text(r, colPersonId) : QString();
            },
            [&](int r, TAdmissionCheck::Refusal refusal) {
                // Moves here skip sorting (false); the selected grid is sorted once after the
                // loop. Each refusal becomes a line with the person's name, and all lines are
                // shown together in one TfrmHint.
                if (refusal == TAdmissionCheck::Refusal::None)
                    moveToSelected(r, false);
                else
                    refusals << TAdmissionCheck::RefusalLine(refusal, m_candidateGrid->text(r, colName), m_startDate);
            },
            [&] {
                progress.advance();
                QCoreApplication::processEvents();
            });
        sortPersons(m_selectedGrid);
    }
    if (!refusals.isEmpty()) {
        TfrmHint hint(window());
        hint.ShowLines(refusals);
        hint.exec();
    }
}

// A person leaves the selected list without any admission check.
void PersonMover::moveLeft()
{
    const int row = m_selectedGrid->currentRow();
    if (row < 1 || m_selectedGrid->text(row, colPersonId).isEmpty()) {
        info(msg::text(msg::Id::NoSelectedChosen));
        m_selectedGrid->setFocus();
        return;
    }
    moveToCandidates(row, true);
}

// Walking from the last row down to row 1 means removing row r cannot shift the rows still to be
// visited. Only shown rows that hold an id move, but the bar advances for every row, so it ends at
// its full range.
void PersonMover::moveAllLeft()
{
    kit::ProgressGuard progress(m_progress);
    progress.start(m_selectedGrid->rowCount() - 1);
    QCoreApplication::processEvents();
    SheetGrid::UpdateLock lockBx(m_candidateGrid);
    SheetGrid::UpdateLock lockYx(m_selectedGrid);
    for (int r = m_selectedGrid->rowCount() - 1; r >= 1; --r) {
        progress.advance();
        if (m_selectedGrid->sheet().isRowShown(r) && !m_selectedGrid->text(r, colPersonId).isEmpty())
            moveToCandidates(r, false);
    }
    sortPersons(m_candidateGrid);
}

// The target is the grid's last row. It is reused when its name is blank, as the placeholder of an
// empty list is; otherwise a row is appended. For example, moving a person back into an emptied
// candidate list fills row 1 instead of adding row 2.
void PersonMover::copyPersonRow(SheetGrid *from, int row, SheetGrid *to)
{
    int target = to->rowCount() - 1;
    if (!to->text(target, colName).trimmed().isEmpty())
        target = to->sheet().appendRow();
    for (int c = 0; c < personColumnCount; ++c)
        to->setText(target, c, from->text(row, c));
    // An emptied row may have been hidden by a search; a person is always shown.
    to->setRowHeight(target, to->defaultRowHeight());
}

// With only one data row (rowCount 2), the source row is blanked instead of removed, keeping the
// one-blank-row shape that the other methods expect.
void PersonMover::moveToSelected(int row, bool sort)
{
    copyPersonRow(m_candidateGrid, row, m_selectedGrid);
    if (m_candidateGrid->rowCount() < 3)
        m_candidateGrid->sheet().clearRow(row);
    else
        m_candidateGrid->sheet().removeRows(row, 1);
    if (sort)
        sortPersons(m_selectedGrid);
    m_selectedBox->setTitle(QStringLiteral("已选人员： 共 %1 人").arg(m_selectedGrid->rowCount() - 1));
}

// Like moveToSelected, but emptying the selected list down to its blank row drops the count from
// the title.
void PersonMover::moveToCandidates(int row, bool sort)
{
    copyPersonRow(m_selectedGrid, row, m_candidateGrid);
    if (m_selectedGrid->rowCount() < 3) {
        m_selectedGrid->sheet().clearRow(row);
        m_selectedBox->setTitle(QStringLiteral("已选人员:"));
    } else {
        m_selectedGrid->sheet().removeRows(row, 1);
        m_selectedBox->setTitle(QStringLiteral("已选人员： 共 %1 人").arg(m_selectedGrid->rowCount() - 1));
    }
    if (sort)
        sortPersons(m_candidateGrid);
}

// Sorting needs at least two data rows. It orders rows 1 to last by department order, then display
// order, so the header row stays in place.
void PersonMover::sortPersons(SheetGrid *grid)
{
    SheetGrid::UpdateLock lock(grid);
    if (grid->rowCount() > 2)
        grid->sheet().sortRows(std::vector<int>{colDepartmentOrder, colOrder}, 1, grid->rowCount() - 1);
}

// Return or Enter in a search field issues the same request as that side's Find button. Returning
// true consumes the key so the line edit does not also handle it; every other event goes to the
// base class.
bool PersonMover::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress && (watched == m_candidateSearch || watched == m_selectedSearch)) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            emit actionRequested(watched == m_candidateSearch ? Action::FindCandidates : Action::FindSelected);
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}
