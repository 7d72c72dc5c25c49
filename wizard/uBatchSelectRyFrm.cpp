/*
 * Builds and drives the participant selection wizard. The constructor lays out the header, the
 * three pages and a progress bar. Page changes, Finish, Cancel and the person mover's actions all
 * go through runStep, which refuses a new step while m_busy is set. Leaving page 1 checks the
 * reason, date and items, passes them to the mover and loads the candidates. Leaving page 2
 * collects the grades and lays out the value grid. Finish builds the outputs, which stay in
 * members until takeOutputs moves them out; Prepare must come before the first show, because
 * FillItemTree dereferences m_connection.
 */
#include "wizard/uBatchSelectRyFrm.h"

#include "db/Connection.h"
#include "host/PlugContext.h"
#include "ui/KitCommon.h"
#include "ui/ProgressGuard.h"
#include "ui/msgfrm.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScopeGuard>
#include <QTreeWidget>
#include <QVBoxLayout>

// These declarations let TBdyyObj and TTzFieldObj travel as QVariant item data in the reason box
// and the item tree, where value<T>() reads them back.
Q_DECLARE_METATYPE(TBdyyObj)
Q_DECLARE_METATYPE(TTzFieldObj)

using namespace kit;

namespace {

void info(const QString &text)
{
    ShowMsgBox(mkInformation, text);
}

// Colours the WindowText role of the label's own palette. The parent may be null when a layout
// takes the label and reparents it.
QLabel *colouredLabel(const QString &text, const QColor &colour, QWidget *parent = nullptr)
{
    auto *l = new QLabel(text, parent);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, colour);
    l->setPalette(p);
    return l;
}

// Pushes the override cursor when built and restores it when destroyed, so the cursor comes back
// on every way out of the scope. Copying is deleted so that each push gets exactly one restore.
class WaitCursor
{
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

} // namespace

// ---------------------------------------------------------------------------
// Window

TfrmBatchSelectRy::TfrmBatchSelectRy(QWidget *parent)
    : TfrmBase(parent)
{
    setObjectName(QStringLiteral("frmBatchSelectRy"));
    auto *layout = new QVBoxLayout(clientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    pnlHeader = new QWidget(clientArea());
    setControlHeight(pnlHeader, 63);
    auto *header = new QHBoxLayout(pnlHeader);
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(0);
    img1 = new TImage(pnlHeader);
    img1->setObjectName(QStringLiteral("img1"));
    img1->setFixedWidth(65);
    img3 = new TImage(pnlHeader);
    img3->setObjectName(QStringLiteral("img3"));
    img3->setStretch(true);
    header->addWidget(img1);
    header->addWidget(img3, 1);
    // The notes of page 2 run to two long lines: the label takes the width
    // of the header picture and the height below the title.
    auto *notes = new QVBoxLayout(img3);
    notes->setContentsMargins(10, 5, 10, 2);
    notes->setSpacing(2);
    lbl3 = colouredLabel(QStringLiteral("操作提示:"), Qt::white, img3);
    lbl3->setFont(songTiFont(16, true));
    lbl9 = colouredLabel(QString(), Qt::white, img3);
    lbl9->setFont(songTiFont(11));
    lbl9->setWordWrap(true);
    lbl9->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    lbl9->setMinimumWidth(526);
    notes->addWidget(lbl3);
    notes->addWidget(lbl9, 1);

    wz_Guid = new TWizard(clientArea());
    wz_Guid->setObjectName(QStringLiteral("wz_Guid"));
    // Each page is parented to and registered with the wizard. Its notes are what Prepare and
    // wz_GuidPageChanged join with newlines into lbl9, so page 3's empty second note gives a blank
    // second line.
    auto makePage = [this](const QString &name, const QStringList &notes) {
        auto *page = new TWizardPage(wz_Guid);
        page->setObjectName(name);
        page->setNotes(notes);
        page->setColor(Qt::white);
        page->setWizard(wz_Guid);
        return page;
    };
    WizardPage1 = makePage(QStringLiteral("WizardPage1"),
                           {QStringLiteral("请设置批量维护的津补贴项目、变动原因、起薪时间、变动依据")});
    WizardPage2 = makePage(QStringLiteral("WizardPage2"),
                           {QStringLiteral("请选择参与津补贴批量维护的人员"),
                            QStringLiteral("注意：在输入的起薪时间前必须存在一条”任职记录“且必须为“在职”，否则在备选人员表格中不会出现该人员")});
    WizardPage3 = makePage(QStringLiteral("WizardPage3"),
                           {QStringLiteral("请确定参与批量维护人员相应津补贴职级的调整值"), QString()});
    wz_Guid->setNavigatorHeight(45);
    wz_Guid->setNavBtnHeight(35);
    wz_Guid->setNavHelpBtnVisible(false);
    wz_Guid->BtnSettingsBack()->setCaption(QStringLiteral("< 上一步(&B)"));
    wz_Guid->BtnSettingsNext()->setCaption(QStringLiteral("下一步(&N) >"));
    wz_Guid->BtnSettingsFinish()->setCaption(QStringLiteral("完成(&F)"));
    wz_Guid->BtnSettingsCancel()->setCaption(QStringLiteral("取消(&C)"));
    wz_Guid->setNavShowImage(true);
    wz_Guid->setNavImageStyle(ImageStyle::isStretch);
    // Loading the candidates and moving persons let events run per person:
    // a click queued meanwhile must not start a second step on top of the
    // running one (page 2's checks skipped, candidates loaded twice).
    wz_Guid->OnPageNextChanging = [this](TCustomWizard *, TPageChangeType, int cur, int, const QString &,
                                         const QString &, bool &allow) {
        // allow becomes false either because runStep refused the step (another is running) or
        // because wz_GuidPageNextChanging itself refused the change.
        if (!runStep([&] { wz_GuidPageNextChanging(cur, allow); }))
            allow = false;
    };
    wz_Guid->OnPageBackChanging = [this](TCustomWizard *, TPageChangeType, int, int, const QString &,
                                         const QString &, bool &allow) {
        // Going back starts no work, so it does not take the busy flag; it is only refused while a
        // step holds it.
        if (m_busy)
            allow = false;
    };
    wz_Guid->OnPageChanged = [this](TCustomWizard *, TPageChangeType, int, int, const QString &, const QString &) {
        wz_GuidPageChanged();
    };
    // A Finish or Cancel click that arrives while a step runs is dropped without a message.
    wz_Guid->OnFinishClick = [this](TCustomWizard *) { runStep([this] { wz_GuidFinishClick(); }); };
    wz_Guid->OnCancelClick = [this](TCustomWizard *) { runStep([this] { wz_GuidCancelClick(); }); };

    ProgressBar1 = new QProgressBar(clientArea());
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setFixedHeight(17);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->hide();

    layout->addWidget(pnlHeader);
    layout->addWidget(wz_Guid, 1);
    layout->addWidget(ProgressBar1);

    buildPage1();
    buildPage2();
    buildPage3();

    // The frame panels take what the skin gives them; the client area keeps its size.
    TfrmBase::layout()->activate();
    // activate() first makes clientArea()->size() settle. If the client area comes out 780×500,
    // for example, the window grows by 20×38, so the client area ends up 800×538 whatever the
    // frame takes.
    resize(size() + (QSize(800, 538) - clientArea()->size()));
}

TfrmBatchSelectRy::~TfrmBatchSelectRy() = default;

void TfrmBatchSelectRy::buildPage1()
{
    auto *grid = new QGridLayout(WizardPage1);
    grid->setContentsMargins(150, 30, 40, 10);
    grid->setHorizontalSpacing(6);
    grid->setVerticalSpacing(12);
    const QColor red(Qt::red);
    // Returns a new label on each call, because one widget can sit in only one grid cell.
    auto star = [&] { return colouredLabel(QStringLiteral("*"), red); };
    auto caption = [&](const QString &text, const QColor &colour) {
        QLabel *l = colouredLabel(text, colour);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };

    cbBdyy = new QComboBox;
    cbBdyy->setObjectName(QStringLiteral("cbBdyy"));
    cbBdyy->setFixedWidth(399);
    medtGzDate = new QLineEdit;
    medtGzDate->setObjectName(QStringLiteral("medtGzDate"));
    medtGzDate->setFixedWidth(399);
    // The host's mask "9999-99-99;1;_": optional digits, literals kept, "_"
    // marks the places not typed.
    medtGzDate->setInputMask(QStringLiteral("0000-00-00;_"));
    medtGzDate->setMaxLength(10);
    edtBdYj = new QLineEdit;
    edtBdYj->setObjectName(QStringLiteral("edtBdYj"));
    edtBdYj->setFixedWidth(399);
    chkFieldTv = new QTreeWidget;
    chkFieldTv->setObjectName(QStringLiteral("chkFieldTv"));
    chkFieldTv->setHeaderHidden(true);
    chkFieldTv->setFixedSize(399, 214);

    grid->addWidget(caption(QStringLiteral("变动原因："), red), 0, 0);
    grid->addWidget(cbBdyy, 0, 1);
    grid->addWidget(star(), 0, 2);
    grid->addWidget(caption(QStringLiteral("起薪时间："), red), 1, 0);
    grid->addWidget(medtGzDate, 1, 1);
    grid->addWidget(star(), 1, 2);
    grid->addWidget(caption(QStringLiteral("变动依据："), Qt::black), 2, 0);
    grid->addWidget(edtBdYj, 2, 1);
    QLabel *items = caption(QStringLiteral("调整的津补贴项目："), red);
    items->setAlignment(Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(items, 3, 0, Qt::AlignTop);
    grid->addWidget(chkFieldTv, 3, 1);
    grid->addWidget(star(), 3, 2, Qt::AlignTop);
    grid->setColumnStretch(3, 1);
    grid->setRowStretch(4, 1);

    // Routes key and wheel events of these three edits through eventFilter, which handles Enter
    // and locks the reason box.
    for (QWidget *w : {static_cast<QWidget *>(cbBdyy), static_cast<QWidget *>(medtGzDate),
                       static_cast<QWidget *>(edtBdYj)})
        w->installEventFilter(this);
    setTabOrder(cbBdyy, medtGzDate);
    setTabOrder(medtGzDate, edtBdYj);
    setTabOrder(edtBdYj, chkFieldTv);
}

void TfrmBatchSelectRy::buildPage2()
{
    WizardPage2->setColor(QColor(0xE6, 0xE7, 0xE7));
    auto *layout = new QHBoxLayout(WizardPage2);
    layout->setContentsMargins(0, 0, 0, 0);
    // Page 2 is entirely the mover's widget. The fields set below point at widgets the mover owns,
    // so they can be used by name without owning anything.
    m_mover = new PersonMover(WizardPage2);
    layout->addWidget(m_mover);
    m_mover->setProgressBar(ProgressBar1);
    edtBxFind = m_mover->candidateSearch();
    edtYxFind = m_mover->selectedSearch();
    btnBxFind = m_mover->candidateFindButton();
    btnYxFind = m_mover->selectedFindButton();
    RzGroupBox1 = m_mover->candidateBox();
    RzGroupBox2 = m_mover->selectedBox();
    advBxGrid = m_mover->candidateGrid();
    advYxGrid = m_mover->selectedGrid();
    btn_ToRight = m_mover->moveRightButton();
    btn_ToLeft = m_mover->moveLeftButton();
    btn_ToRightALL = m_mover->moveAllRightButton();
    btn_ToLeftALL = m_mover->moveAllLeftButton();
    // A move is one more wizard step: a move asked for while a page change or another move runs is
    // dropped.
    connect(m_mover, &PersonMover::actionRequested, this,
            [this](PersonMover::Action action) { runStep([&] { m_mover->run(action); }); });
}

void TfrmBatchSelectRy::buildPage3()
{
    auto *v = new QVBoxLayout(WizardPage3);
    v->setContentsMargins(0, 0, 0, 0);
    advRzGrid = new GradeValueGrid(WizardPage3);
    advRzGrid->setObjectName(QStringLiteral("advRzGrid"));
    v->addWidget(advRzGrid);
}

void TfrmBatchSelectRy::Prepare(db::Connection &connection, const QString &unitId, int dbKind)
{
    // Kept as a plain pointer and never owned, so the connection must outlive the window's use of
    // it.
    m_connection = &connection;
    m_unitId = unitId;
    m_dbKind = dbKind;
    wz_Guid->setActivePageIndex(0);
    lbl9->setText(wz_Guid->ActivePage()->Notes().join(QLatin1Char('\n')));
    setFormCaption(QStringLiteral("选择业务人员"));
    // The code class is used later by LoadCandidates and by the value grid layout; each Prepare
    // replaces it.
    m_codes = std::make_unique<TGetCodeClass>(connection);
    // The basis goes into GZU009006: no longer than the dictionary lets it be.
    const int basisLength = TBatchParameters::BasisLength(connection);
    // A dictionary length of zero or below falls back to 32767, which is QLineEdit's default
    // maximum.
    edtBdYj->setMaxLength(basisLength > 0 ? basisLength : 32767);
    SetupPersonGrid(advBxGrid);
    SetupPersonGrid(advYxGrid);
    // Start date and reason may still be empty here. Leaving page 1 passes the real values again
    // before any admission check runs.
    m_mover->setParameters(connection, m_startDate, m_reasonCode, kAllowanceTable);
}

void TfrmBatchSelectRy::Prepare(const PlugContext &context)
{
    Prepare(*context.Connection, context.UnitId, context.DbKind);
}

TBatchSelection TfrmBatchSelectRy::takeOutputs()
{
    TBatchSelection out;
    out.StartDate = m_startDate;
    out.ReasonCode = m_reasonCode;
    out.ChangeBasis = m_changeBasis;
    // The three lists are moved out and then cleared, so the window is left with empty lists
    // whatever state a move leaves behind. The three strings are copied and stay, and the grade
    // list is not handed out.
    out.ChosenItems = std::move(m_chosenItems);
    out.AdjustValues = std::move(m_adjustValues);
    out.SelectedPersons = std::move(m_selectedPersons);
    m_chosenItems.clear();
    m_adjustValues.clear();
    m_selectedPersons.clear();
    return out;
}

void TfrmBatchSelectRy::showEvent(QShowEvent *e)
{
    TfrmBase::showEvent(e);
    // FormShow runs only at the first show, so hiding and showing the window again does not refill
    // page 1 or drop the operator's choices.
    if (!m_shown) {
        m_shown = true;
        FormShow();
    }
}

void TfrmBatchSelectRy::FormShow()
{
    SkinWizard(wz_Guid, img1, img3, 1);
    FillReasons();
    FillItemTree();
    m_chosenItems.clear();
    m_gradeList.clear();
    m_adjustValues.clear();
    cbBdyy->setFocus();
}

void TfrmBatchSelectRy::FillReasons()
{
    cbBdyy->clear();
    // Each reason travels as its item's data. With no reasons, currentData() is invalid and
    // value<TBdyyObj>() yields a default object with an empty code.
    for (const TBdyyObj &r : TBatchParameters::Reasons())
        cbBdyy->addItem(r.Caption, QVariant::fromValue(r));
    cbBdyy->setCurrentIndex(0);
}

void TfrmBatchSelectRy::FillItemTree()
{
    chkFieldTv->clear();
    const QString rootCaption = QStringLiteral("待选批量维护津补贴指标");
    auto *root = new QTreeWidgetItem(chkFieldTv, {rootCaption});
    // Auto-tristate on the root: checking the root checks every item, and the root shows partial
    // when only some are checked. Its data carries an empty field name.
    root->setFlags(root->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
    root->setCheckState(0, Qt::Unchecked);
    root->setData(0, Qt::UserRole, QVariant::fromValue(TTzFieldObj{QString(), rootCaption}));
    for (const TTzFieldObj &field : TBatchParameters::AllowanceItems(*m_connection)) {
        auto *item = new QTreeWidgetItem(root, {field.Caption});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
        item->setData(0, Qt::UserRole, QVariant::fromValue(field));
    }
    root->setExpanded(true);
}

bool TfrmBatchSelectRy::runStep(const std::function<void()> &step)
{
    if (m_busy)
        return false;
    m_busy = true;
    // The guard clears m_busy when runStep returns, even if the step throws. true means only that
    // the step ran, not that it succeeded.
    const auto idle = qScopeGuard([this] { m_busy = false; });
    step();
    return true;
}

void TfrmBatchSelectRy::reject()
{
    // Closing the window in the middle of a step would hand back a half
    // loaded selection.
    if (!m_busy)
        TfrmBase::reject();
}

void TfrmBatchSelectRy::CollectChosenItems()
{
    m_chosenItems.clear();
    QTreeWidgetItem *root = chkFieldTv->topLevelItem(0);
    // Definitions that offer no allowance item leave the root alone.
    if (!root || root->childCount() == 0)
        return;
    // The iterator starts at the first child and walks every item after it in tree order. Since
    // the root is the only top-level item, that is exactly the root's children, and the root's own
    // tristate state is never read. With items A, B and C and only B checked, m_chosenItems holds
    // a single entry, B's field name with its caption.
    for (QTreeWidgetItemIterator it(root->child(0)); *it; ++it) {
        if ((*it)->checkState(0) != Qt::Checked)
            continue;
        const auto obj = (*it)->data(0, Qt::UserRole).value<TTzFieldObj>();
        m_chosenItems.append(obj.FieldName, obj.Caption);
    }
}

QString TfrmBatchSelectRy::gzDateText() const
{
    // displayText shows "_" where no digit was typed; turning those into blanks gives, for
    // example, "1234-  -  " for four typed digits.
    QString shown = medtGzDate->displayText();
    shown.replace(QLatin1Char('_'), QLatin1Char(' '));
    return shown;
}

void TfrmBatchSelectRy::focusDate()
{
    medtGzDate->setFocus();
    medtGzDate->selectAll();
}

void TfrmBatchSelectRy::wz_GuidPageNextChanging(int curPageIndex, bool &allowChange)
{
    if (curPageIndex == 0) {
        const auto reason = cbBdyy->currentData().value<TBdyyObj>();
        // Reason and basis are stored before the date check, so they keep the new values even when
        // the step is refused.
        m_reasonCode = reason.Code;
        m_changeBasis = edtBdYj->text().trimmed();

        QString date;
        if (const auto fault = TBatchParameters::ReadStartDate(gzDateText(), date);
            fault != TBatchParameters::DateFault::None) {
            info(TBatchParameters::DateFaultMessage(fault));
            focusDate();
            allowChange = false;
            return;
        }
        // The date in the form ReadStartDate returns is written back into the edit, and
        // m_startDate is then read from what the mask displays.
        medtGzDate->setText(date);
        m_startDate = gzDateText().trimmed();
        // The mover gets the new date and reason before the item check, so they are already in
        // place even if this step is refused for lack of items.
        m_mover->setParameters(*m_connection, m_startDate, m_reasonCode, kAllowanceTable);

        CollectChosenItems();
        if (m_chosenItems.isEmpty()) {
            info(TBatchParameters::NoItemsMessage());
            chkFieldTv->setFocus();
            allowChange = false;
            return;
        }
        // The wait cursor lasts until the end of this branch, which covers the whole candidate
        // load.
        WaitCursor wait;
        LoadCandidates();
        allowChange = true;
    } else if (curPageIndex == 1) {
        // Cleared on every attempt to leave page 2; the list is only rebuilt at Finish.
        m_selectedPersons.clear();
        if (m_mover->selectedPersons().empty()) {
            info(TBatchParameters::NoPersonsMessage());
            allowChange = false;
            return;
        }
        CollectGrades();
        // gradeList is passed by non-const reference, so laying out the grid may change
        // m_gradeList.
        LayoutValueGrid(advRzGrid, m_chosenItems, m_gradeList);
        allowChange = true;
    }
}

void TfrmBatchSelectRy::wz_GuidPageChanged()
{
    if (TWizardPage *page = wz_Guid->ActivePage())
        lbl9->setText(page->Notes().join(QLatin1Char('\n')));
}

void TfrmBatchSelectRy::wz_GuidFinishClick()
{
    // Committing the open cell editor first means a value still being typed counts in the checks.
    // If a value is not a whole number, the window stays on page 3.
    advRzGrid->commitEditor();
    if (!advRzGrid->checkWholeNumbers())
        return;
    BuildSelectedPersons();
    BuildAdjustValues();
    // Closes with mrOk only when at least one adjust value exists; otherwise the message is shown
    // and the window stays open.
    if (!m_adjustValues.isEmpty()) {
        done(mrOk);
        return;
    }
    info(TBatchParameters::NoValuesMessage());
}

void TfrmBatchSelectRy::wz_GuidCancelClick()
{
    // Cancel ends with mrNo through done(), not through reject(), and leaves the outputs as they
    // are.
    done(mrNo);
}

bool TfrmBatchSelectRy::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        // In the reason box every key except Tab and Backtab is swallowed, and the wheel is
        // swallowed below, so the reason changes only by mouse selection.
        if (watched == cbBdyy) {
            // The reason is chosen with the mouse only; Tab still leaves the box.
            if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab)
                return true;
        } else if (watched == medtGzDate && enter) {
            // Enter in the date edit moves focus to the next field, the basis edit.
            focusNextChild();
            return true;
        } else if (watched == edtBdYj && enter) {
            // Enter in the basis edit acts like clicking Next, so it goes through the same page 1
            // checks.
            wz_Guid->ClickNext();
            return true;
        }
    } else if (watched == cbBdyy && event->type() == QEvent::Wheel) {
        return true;
    }
    return TfrmBase::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Page 2: the candidates the person mover starts with

void TfrmBatchSelectRy::LoadCandidates()
{
    const PersonMover::UpdateScope update(*m_mover);
    m_mover->clear();
    TPersonSelection::LoadCodeTypes(*m_codes);

    // The ids still in the selected list after clear() are passed to the loader.
    QStringList selected;
    for (const TCandidate &person : m_mover->selectedPersons())
        selected << person.PersonId;

    kit::ProgressGuard progress(ProgressBar1);
    // The bar's range is one more than the record count the loader reports. Each per-record
    // callback advances the bar and runs processEvents; because queued clicks can run there, page
    // changes are guarded by runStep.
    const std::vector<TCandidate> candidates = TPersonSelection::LoadCandidates(
        *m_connection, *m_codes, m_startDate, m_unitId, selected, [&](int records) { progress.start(records + 1); },
        [&] {
            progress.advance();
            QCoreApplication::processEvents();
        });
    m_mover->setCandidates(candidates);
}

// ---------------------------------------------------------------------------
// Page 3: values per allowance grade

void TfrmBatchSelectRy::CollectGrades()
{
    std::vector<QString> grades;
    // One grade per selected person, in list order, duplicates included;
    // TPersonSelection::CollectGrades turns them into m_gradeList.
    for (const TCandidate &person : m_mover->selectedPersons())
        grades.push_back(person.Grade);
    m_gradeList = TPersonSelection::CollectGrades(grades);
}
