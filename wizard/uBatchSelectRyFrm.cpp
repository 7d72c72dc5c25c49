#include "wizard/uBatchSelectRyFrm.h"

#include "db/Connection.h"
#include "host/PlugContext.h"
#include "ui/KitCommon.h"
#include "ui/ProgressGuard.h"
#include "ui/msgfrm.h"
#include "wizard/uHintFrm.h"

#include <QApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QScopeGuard>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

Q_DECLARE_METATYPE(TBdyyObj)
Q_DECLARE_METATYPE(TTzFieldObj)

using namespace kit;

namespace {

const QStringList kPersonHeaders = {
    QStringLiteral("显示序号"), QStringLiteral("工作部门"), QStringLiteral("姓    名"), QStringLiteral("人员ID"),
    QStringLiteral("工资类型"), QStringLiteral("部门序号"), QStringLiteral("工资类型ID"), QStringLiteral("津贴享受职级")};
const int kPersonWidths[] = {60, 100, 80, 0, 95, 0, 0, 0};

void info(const QString &text)
{
    ShowMsgBox(mkInformation, text);
}

QLabel *colouredLabel(const QString &text, const QColor &colour, QWidget *parent = nullptr)
{
    auto *l = new QLabel(text, parent);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, colour);
    l->setPalette(p);
    return l;
}

// Suspends the painting of a whole page (grids, captions, search strips)
// while the progress bar beside it keeps repainting.
class PageFreeze
{
public:
    explicit PageFreeze(QWidget *page) : page_(page) { page_->setUpdatesEnabled(false); }
    ~PageFreeze() { page_->setUpdatesEnabled(true); }
    PageFreeze(const PageFreeze &) = delete;
    PageFreeze &operator=(const PageFreeze &) = delete;

private:
    QWidget *page_;
};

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
        if (!runStep([&] { wz_GuidPageNextChanging(cur, allow); }))
            allow = false;
    };
    wz_Guid->OnPageBackChanging = [this](TCustomWizard *, TPageChangeType, int, int, const QString &,
                                         const QString &, bool &allow) {
        if (busy_)
            allow = false;
    };
    wz_Guid->OnPageChanged = [this](TCustomWizard *, TPageChangeType, int, int, const QString &, const QString &) {
        wz_GuidPageChanged();
    };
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

    for (QWidget *w : {static_cast<QWidget *>(cbBdyy), static_cast<QWidget *>(medtGzDate),
                       static_cast<QWidget *>(edtBdYj)})
        w->installEventFilter(this);
    setTabOrder(cbBdyy, medtGzDate);
    setTabOrder(medtGzDate, edtBdYj);
    setTabOrder(edtBdYj, chkFieldTv);
}

QWidget *TfrmBatchSelectRy::searchStrip(QLineEdit *&edit, TxImageButton *&button, const QString &editName,
                                        const QString &buttonName)
{
    auto *strip = new QWidget;
    strip->setFixedHeight(46);
    auto *v = new QVBoxLayout(strip);
    v->setContentsMargins(0, 2, 0, 0);
    v->setSpacing(2);
    auto *row = new QHBoxLayout;
    row->setSpacing(4);
    row->addWidget(new QLabel(QStringLiteral("姓名查找：")));
    edit = new QLineEdit;
    edit->setObjectName(editName);
    row->addWidget(edit, 1);
    button = new TxImageButton;
    button->setObjectName(buttonName);
    button->setNormalButtonStyle(true);
    button->setCaption(QStringLiteral("查找"));
    button->setFixedSize(54, 22);
    row->addWidget(button);
    v->addLayout(row);
    v->addWidget(colouredLabel(QStringLiteral("支持以“,”作为分隔符的多条件查询,比如：王,张"), QColor(255, 0, 255)));
    edit->installEventFilter(this);
    return strip;
}

void TfrmBatchSelectRy::buildPage2()
{
    WizardPage2->setColor(QColor(0xE6, 0xE7, 0xE7));
    auto *row = new QHBoxLayout(WizardPage2);
    row->setContentsMargins(4, 2, 4, 4);
    row->setSpacing(0);

    auto side = [&](QLineEdit *&edit, TxImageButton *&button, const QString &editName, const QString &buttonName,
                    QGroupBox *&box, const QString &boxName, const QString &title, SheetGrid *&grid,
                    const QString &gridName) {
        auto *panel = new QWidget;
        auto *v = new QVBoxLayout(panel);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(0);
        v->addWidget(searchStrip(edit, button, editName, buttonName));
        box = new QGroupBox(title);
        box->setObjectName(boxName);
        auto *inner = new QVBoxLayout(box);
        inner->setContentsMargins(2, 2, 2, 2);
        grid = new SheetGrid(box);
        grid->setObjectName(gridName);
        inner->addWidget(grid);
        v->addWidget(box, 1);
        return panel;
    };
    QWidget *left = side(edtBxFind, btnBxFind, QStringLiteral("edtBxFind"), QStringLiteral("btnBxFind"), RzGroupBox1,
                         QStringLiteral("RzGroupBox1"), QStringLiteral("备选人员："), advBxGrid,
                         QStringLiteral("advBxGrid"));
    left->setFixedWidth(361);
    QWidget *right = side(edtYxFind, btnYxFind, QStringLiteral("edtYxFind"), QStringLiteral("btnYxFind"), RzGroupBox2,
                          QStringLiteral("RzGroupBox2"), QStringLiteral("已选人员："), advYxGrid,
                          QStringLiteral("advYxGrid"));

    auto *middle = new QWidget;
    middle->setFixedWidth(74);
    auto *mv = new QVBoxLayout(middle);
    mv->setContentsMargins(10, 0, 10, 0);
    mv->setSpacing(14);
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
    btn_ToRight = moveButton(QStringLiteral("btn_ToRight"), QStringLiteral(">"));
    btn_ToLeft = moveButton(QStringLiteral("btn_ToLeft"), QStringLiteral("<"));
    btn_ToRightALL = moveButton(QStringLiteral("btn_ToRightALL"), QStringLiteral(">>"));
    btn_ToLeftALL = moveButton(QStringLiteral("btn_ToLeftALL"), QStringLiteral("<<"));
    mv->addStretch(1);

    row->addWidget(left);
    row->addWidget(middle);
    row->addWidget(right, 1);

    btnBxFind->OnClick = [this](TxImageButton *) { runStep([this] { btnBxFindClick(); }); };
    btnYxFind->OnClick = [this](TxImageButton *) { runStep([this] { btnYxFindClick(); }); };
    btn_ToRight->OnClick = [this](TxImageButton *) { runStep([this] { btn_ToRightClick(); }); };
    btn_ToLeft->OnClick = [this](TxImageButton *) { runStep([this] { btn_ToLeftClick(); }); };
    btn_ToRightALL->OnClick = [this](TxImageButton *) { runStep([this] { btn_ToRightALLClick(); }); };
    btn_ToLeftALL->OnClick = [this](TxImageButton *) { runStep([this] { btn_ToLeftALLClick(); }); };
}

void TfrmBatchSelectRy::buildPage3()
{
    auto *v = new QVBoxLayout(WizardPage3);
    v->setContentsMargins(0, 0, 0, 0);
    advRzGrid = new SheetGrid(WizardPage3);
    advRzGrid->setObjectName(QStringLiteral("advRzGrid"));
    advRzGrid->setFrameShape(QFrame::NoFrame);
    v->addWidget(advRzGrid);
    advRzGrid->setRowCount(2);
    advRzGrid->setColumnCount(2);
    advRzGrid->setFixedRows(1);
    advRzGrid->setFixedColumns(1);
    advRzGrid->setDefaultRowHeight(21);
    advRzGrid->setEditable(true);
    advRzGrid->setAlwaysShowEditor(true);
    advRzGrid->setEnterMovesNext(true);
    advRzGrid->setShowHints(true);
    // advRzGridCanEditCell, advRzGridGetEditorType, advRzGridGetCellColor,
    // advRzGridGetAlignment.
    advRzGrid->setCanEditHook([](int row, int column) { return row > 0 && column > 0; });
    advRzGrid->setEditorHook([](int row, int column) {
        return row > 0 && column > 0 ? SheetGrid::Editor(SheetGrid::EditorKind::WholeNumber) : SheetGrid::Editor();
    });
    advRzGrid->setColourHook([](int, int, QColor &background, QFont &) { background = Qt::white; });
    advRzGrid->setAlignmentHook([](int, int, Qt::Alignment &a) { a = Qt::AlignCenter; });
    advRzGrid->setFixedColour(Qt::white);
}

void TfrmBatchSelectRy::Prepare(db::Connection &connection, const QString &unitId, int dbKind)
{
    Connection_ = &connection;
    UnitId_ = unitId;
    DbKind_ = dbKind;
    wz_Guid->setActivePageIndex(0);
    lbl9->setText(wz_Guid->ActivePage()->Notes().join(QLatin1Char('\n')));
    setFormCaption(QStringLiteral("选择业务人员"));
    CodeDictionary = std::make_unique<TGetCodeClass>(connection);
    // The basis goes into GZU009006: no longer than the dictionary lets it be.
    const int basisLength = TBatchParameters::BasisLength(connection);
    edtBdYj->setMaxLength(basisLength > 0 ? basisLength : 32767);
    SetupPersonGrid(advBxGrid);
    SetupPersonGrid(advYxGrid);
}

void TfrmBatchSelectRy::Prepare(const PlugContext &context)
{
    Prepare(*context.Connection, context.UnitId, context.DbKind);
}

TBatchSelection TfrmBatchSelectRy::takeOutputs()
{
    TBatchSelection out;
    out.StartDate = StartDate_;
    out.ReasonCode = ReasonCode_;
    out.ChangeBasis = ChangeBasis_;
    out.ChosenItems = std::move(ChosenItems_);
    out.AdjustValues = std::move(AdjustValues_);
    out.SelectedPersons = std::move(SelectedPersons_);
    ChosenItems_.clear();
    AdjustValues_.clear();
    SelectedPersons_.clear();
    return out;
}

void TfrmBatchSelectRy::showEvent(QShowEvent *e)
{
    TfrmBase::showEvent(e);
    if (!shown_) {
        shown_ = true;
        FormShow();
    }
}

void TfrmBatchSelectRy::FormShow()
{
    SkinWizard(wz_Guid, img1, img3, 1);
    FillReasons();
    FillItemTree();
    ChosenItems_.clear();
    GradeList_.clear();
    AdjustValues_.clear();
    cbBdyy->setFocus();
}

void TfrmBatchSelectRy::FillReasons()
{
    cbBdyy->clear();
    for (const TBdyyObj &r : TBatchParameters::Reasons())
        cbBdyy->addItem(r.Caption, QVariant::fromValue(r));
    cbBdyy->setCurrentIndex(0);
}

void TfrmBatchSelectRy::FillItemTree()
{
    chkFieldTv->clear();
    const QString rootCaption = QStringLiteral("待选批量维护津补贴指标");
    auto *root = new QTreeWidgetItem(chkFieldTv, {rootCaption});
    root->setFlags(root->flags() | Qt::ItemIsUserCheckable | Qt::ItemIsAutoTristate);
    root->setCheckState(0, Qt::Unchecked);
    root->setData(0, Qt::UserRole, QVariant::fromValue(TTzFieldObj{QString(), rootCaption}));
    for (const TTzFieldObj &field : TBatchParameters::AllowanceItems(*Connection_)) {
        auto *item = new QTreeWidgetItem(root, {field.Caption});
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
        item->setData(0, Qt::UserRole, QVariant::fromValue(field));
    }
    root->setExpanded(true);
}

bool TfrmBatchSelectRy::runStep(const std::function<void()> &step)
{
    if (busy_)
        return false;
    busy_ = true;
    const auto idle = qScopeGuard([this] { busy_ = false; });
    step();
    return true;
}

void TfrmBatchSelectRy::reject()
{
    // Closing the window in the middle of a step would hand back a half
    // loaded selection.
    if (!busy_)
        TfrmBase::reject();
}

void TfrmBatchSelectRy::CollectChosenItems()
{
    ChosenItems_.clear();
    QTreeWidgetItem *root = chkFieldTv->topLevelItem(0);
    // Definitions that offer no allowance item leave the root alone.
    if (!root || root->childCount() == 0)
        return;
    for (QTreeWidgetItemIterator it(root->child(0)); *it; ++it) {
        if ((*it)->checkState(0) != Qt::Checked)
            continue;
        const auto obj = (*it)->data(0, Qt::UserRole).value<TTzFieldObj>();
        ChosenItems_.append(obj.FieldName, obj.Caption);
    }
}

QString TfrmBatchSelectRy::gzDateText() const
{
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
        ReasonCode_ = reason.Code;
        ChangeBasis_ = edtBdYj->text().trimmed();

        QString date;
        if (const auto fault = TBatchParameters::ReadStartDate(gzDateText(), date);
            fault != TBatchParameters::DateFault::None) {
            info(TBatchParameters::DateFaultMessage(fault));
            focusDate();
            allowChange = false;
            return;
        }
        medtGzDate->setText(date);
        StartDate_ = gzDateText().trimmed();
        m_admission.reset();

        CollectChosenItems();
        if (ChosenItems_.isEmpty()) {
            info(TBatchParameters::NoItemsMessage());
            chkFieldTv->setFocus();
            allowChange = false;
            return;
        }
        WaitCursor wait;
        LoadCandidates();
        allowChange = true;
    } else if (curPageIndex == 1) {
        SelectedPersons_.clear();
        bool anyPerson = false;
        for (int r = 1; r < advYxGrid->rowCount() && !anyPerson; ++r)
            anyPerson = !advYxGrid->text(r, colPersonId).isEmpty();
        if (!anyPerson) {
            info(TBatchParameters::NoPersonsMessage());
            allowChange = false;
            return;
        }
        CollectGrades();
        LayoutValueGrid(advRzGrid, ChosenItems_, GradeList_);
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
    // A value still in the cell editor counts as typed.
    if (QWidget *editor = advRzGrid->cellEditor())
        QMetaObject::invokeMethod(advRzGrid, "commitData", Q_ARG(QWidget *, editor));
    // Only whole numbers go on: a value the load cannot read would end the
    // batch after Finish and the operator would have to start again.
    for (int i = 1; i < advRzGrid->columnCount(); ++i) {
        for (int j = 1; j < advRzGrid->rowCount(); ++j) {
            const QString value = advRzGrid->text(j, i).trimmed();
            if (value.isEmpty() || isWholeNumber(value))
                continue;
            const auto *item = advRzGrid->sheet().objectAs<TGridObj>(0, i);
            const auto *grade = advRzGrid->sheet().objectAs<TGridObj>(j, 0);
            info(TBatchParameters::NotWholeNumberMessage(grade ? grade->Caption : QString(),
                                                         item ? item->Caption : QString(), value));
            advRzGrid->setCurrentCell(j, i);
            advRzGrid->setFocus();
            return;
        }
    }
    BuildSelectedPersons();
    BuildAdjustValues();
    if (!AdjustValues_.isEmpty()) {
        done(mrOk);
        return;
    }
    info(TBatchParameters::NoValuesMessage());
}

void TfrmBatchSelectRy::wz_GuidCancelClick()
{
    done(mrNo);
}

bool TfrmBatchSelectRy::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        if (watched == cbBdyy) {
            // The reason is chosen with the mouse only; Tab still leaves the box.
            if (key->key() != Qt::Key_Tab && key->key() != Qt::Key_Backtab)
                return true;
        } else if (watched == medtGzDate && enter) {
            focusNextChild();
            return true;
        } else if (watched == edtBdYj && enter) {
            wz_Guid->ClickNext();
            return true;
        } else if (watched == edtBxFind && enter) {
            runStep([this] { btnBxFindClick(); });
            return true;
        } else if (watched == edtYxFind && enter) {
            runStep([this] { btnYxFindClick(); });
            return true;
        }
    } else if (watched == cbBdyy && event->type() == QEvent::Wheel) {
        return true;
    }
    return TfrmBase::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Page 2: candidates and selected persons

void TfrmBatchSelectRy::SetupPersonGrid(SheetGrid *grid)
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
    // advBxGridGetAlignment / advYxGridGetAlignment.
    grid->setAlignmentHook([](int, int, Qt::Alignment &a) { a = Qt::AlignCenter; });
    for (int c = 0; c < personColumnCount; ++c) {
        grid->setText(0, c, kPersonHeaders.at(c));
        grid->setColumnWidth(c, kPersonWidths[c]);
    }
}

void TfrmBatchSelectRy::LoadCandidates()
{
    PageFreeze freeze(WizardPage2);
    SheetGrid::UpdateLock lockBx(advBxGrid);
    SheetGrid::UpdateLock lockYx(advYxGrid);
    edtBxFind->clear();
    edtYxFind->clear();
    for (SheetGrid *grid : {advBxGrid, advYxGrid}) {
        SetRowHeights(grid, 0, true, grid->defaultRowHeight());
        grid->setRowCount(2);
        grid->sheet().clearRow(1);
    }
    // The selected grid is empty again, and its caption says so.
    RzGroupBox2->setTitle(QStringLiteral("已选人员："));

    TPersonSelection::LoadCodeTypes(*CodeDictionary);

    QStringList selected;
    for (int r = 1; r < advYxGrid->rowCount(); ++r)
        if (!advYxGrid->text(r, colPersonId).isEmpty())
            selected << advYxGrid->text(r, colPersonId);

    kit::ProgressGuard progress(ProgressBar1);
    const std::vector<TCandidate> candidates = TPersonSelection::LoadCandidates(
        *Connection_, *CodeDictionary, StartDate_, UnitId_, selected, [&](int records) { progress.start(records + 1); },
        [&] {
            progress.advance();
            QCoreApplication::processEvents();
        });

    bool first = true;
    for (const TCandidate &c : candidates) {
        const int row = first ? 1 : advBxGrid->sheet().appendRow();
        first = false;
        advBxGrid->setText(row, colOrder, c.Order);
        advBxGrid->setText(row, colDepartment, c.Department);
        advBxGrid->setText(row, colName, c.Name);
        advBxGrid->setText(row, colPersonId, c.PersonId);
        advBxGrid->setText(row, colWageTypeName, c.WageTypeName);
        advBxGrid->setText(row, colDepartmentOrder, c.DepartmentOrder);
        advBxGrid->setText(row, colWageType, c.WageType);
        advBxGrid->setText(row, colGrade, c.Grade);
    }
}

void TfrmBatchSelectRy::SetRowHeights(SheetGrid *grid, int row, bool allRows, int height)
{
    if (allRows) {
        for (int r = grid->fixedRows(); r < grid->rowCount(); ++r)
            grid->setRowHeight(r, height);
    } else {
        grid->setRowHeight(row, height);
    }
}

void TfrmBatchSelectRy::FilterByName(SheetGrid *grid, const QString &text)
{
    bool found = true;
    {
        SheetGrid::UpdateLock lock(grid);
        if (text.isEmpty()) {
            SetRowHeights(grid, 0, true, grid->defaultRowHeight());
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
            SetRowHeights(grid, 0, true, grid->defaultRowHeight());
    }
    if (!found)
        info(QStringLiteral("未找到符合条件的人员！"));
}

void TfrmBatchSelectRy::btnBxFindClick()
{
    FilterByName(advBxGrid, edtBxFind->text().trimmed());
}

void TfrmBatchSelectRy::btnYxFindClick()
{
    FilterByName(advYxGrid, edtYxFind->text().trimmed());
}

TAdmissionCheck &TfrmBatchSelectRy::admission()
{
    if (!m_admission)
        m_admission = std::make_unique<TAdmissionCheck>(*Connection_, StartDate_, ReasonCode_, kAllowanceTable);
    return *m_admission;
}

bool TfrmBatchSelectRy::FindSameReasonRecord(const QString &personId, const QString &startDate, const QString &table,
                                             QString &seqNo, bool &approved)
{
    return admission().FindSameReasonRecord(personId, startDate, table, seqNo, approved);
}

bool TfrmBatchSelectRy::HasLaterApprovedRecord(const QString &personId, const QString &startDate,
                                               const QString &seqNo, const QString &table)
{
    return admission().HasLaterApprovedRecord(personId, startDate, seqNo, table);
}

void TfrmBatchSelectRy::btn_ToRightClick()
{
    const int row = advBxGrid->currentRow();
    if (row < 1 || advBxGrid->text(row, colPersonId).isEmpty()) {
        info(QStringLiteral("请选中一个备选人员！"));
        advBxGrid->setFocus();
        return;
    }
    if (const auto refusal = admission().Check(advBxGrid->text(row, colPersonId));
        refusal != TAdmissionCheck::Refusal::None) {
        info(TAdmissionCheck::RefusalMessage(refusal, StartDate_));
        return;
    }
    MoveToSelected(row, true);
}

void TfrmBatchSelectRy::btn_ToRightALLClick()
{
    QStringList refusals;
    {
        kit::ProgressGuard progress(ProgressBar1);
        progress.start(advBxGrid->rowCount() - 1);
        QCoreApplication::processEvents();
        PageFreeze freeze(WizardPage2);
        SheetGrid::UpdateLock lockBx(advBxGrid);
        SheetGrid::UpdateLock lockYx(advYxGrid);
        // The checks are read for blocks of persons where the connection
        // reads in blocks.
        admission().CheckRows(
            advBxGrid->rowCount() - 1, 1,
            [this](int r) {
                return advBxGrid->sheet().isRowShown(r) ? advBxGrid->text(r, colPersonId) : QString();
            },
            [&](int r, TAdmissionCheck::Refusal refusal) {
                if (refusal == TAdmissionCheck::Refusal::None)
                    MoveToSelected(r, false);
                else
                    refusals << TAdmissionCheck::RefusalLine(refusal, advBxGrid->text(r, colName), StartDate_);
            },
            [&] {
                progress.advance();
                QCoreApplication::processEvents();
            });
        SortPersons(advYxGrid);
    }
    if (!refusals.isEmpty()) {
        TfrmHint hint(this);
        hint.ShowLines(refusals);
        hint.exec();
    }
}

void TfrmBatchSelectRy::btn_ToLeftClick()
{
    const int row = advYxGrid->currentRow();
    if (row < 1 || advYxGrid->text(row, colPersonId).isEmpty()) {
        info(QStringLiteral("请选中一个已选人员！"));
        advYxGrid->setFocus();
        return;
    }
    MoveToCandidates(row, true);
}

void TfrmBatchSelectRy::btn_ToLeftALLClick()
{
    kit::ProgressGuard progress(ProgressBar1);
    progress.start(advYxGrid->rowCount() - 1);
    QCoreApplication::processEvents();
    SheetGrid::UpdateLock lockBx(advBxGrid);
    SheetGrid::UpdateLock lockYx(advYxGrid);
    for (int r = advYxGrid->rowCount() - 1; r >= 1; --r) {
        progress.advance();
        if (advYxGrid->sheet().isRowShown(r) && !advYxGrid->text(r, colPersonId).isEmpty())
            MoveToCandidates(r, false);
    }
    SortPersons(advBxGrid);
}

void TfrmBatchSelectRy::copyPersonRow(SheetGrid *from, int row, SheetGrid *to)
{
    int target = to->rowCount() - 1;
    if (!to->text(target, colName).trimmed().isEmpty())
        target = to->sheet().appendRow();
    for (int c = 0; c < personColumnCount; ++c)
        to->setText(target, c, from->text(row, c));
    // An emptied row may have been hidden by a search; a person is always shown.
    to->setRowHeight(target, to->defaultRowHeight());
}

void TfrmBatchSelectRy::MoveToSelected(int row, bool sort)
{
    copyPersonRow(advBxGrid, row, advYxGrid);
    if (advBxGrid->rowCount() < 3)
        advBxGrid->sheet().clearRow(row);
    else
        advBxGrid->sheet().removeRows(row, 1);
    if (sort)
        SortPersons(advYxGrid);
    RzGroupBox2->setTitle(QStringLiteral("已选人员： 共 %1 人").arg(advYxGrid->rowCount() - 1));
}

void TfrmBatchSelectRy::MoveToCandidates(int row, bool sort)
{
    copyPersonRow(advYxGrid, row, advBxGrid);
    if (advYxGrid->rowCount() < 3) {
        advYxGrid->sheet().clearRow(row);
        RzGroupBox2->setTitle(QStringLiteral("已选人员:"));
    } else {
        advYxGrid->sheet().removeRows(row, 1);
        RzGroupBox2->setTitle(QStringLiteral("已选人员： 共 %1 人").arg(advYxGrid->rowCount() - 1));
    }
    if (sort)
        SortPersons(advBxGrid);
}

void TfrmBatchSelectRy::SortPersons(SheetGrid *grid)
{
    SheetGrid::UpdateLock lock(grid);
    if (grid->rowCount() > 2)
        grid->sheet().sortRows(std::vector<int>{colDepartmentOrder, colOrder}, 1, grid->rowCount() - 1);
}

// ---------------------------------------------------------------------------
// Page 3: values per allowance grade

void TfrmBatchSelectRy::CollectGrades()
{
    std::vector<QString> grades;
    for (int r = 1; r < advYxGrid->rowCount(); ++r)
        if (!advYxGrid->text(r, colPersonId).isEmpty())
            grades.push_back(advYxGrid->text(r, colGrade));
    GradeList_ = TPersonSelection::CollectGrades(grades);
}

void TfrmBatchSelectRy::LayoutValueGrid(SheetGrid *grid, const TNamedList &chosenItems, QStringList &gradeList)
{
    std::stable_sort(gradeList.begin(), gradeList.end(),
                     [](const QString &a, const QString &b) { return a.compare(b, Qt::CaseInsensitive) < 0; });
    SheetGrid::UpdateLock lock(grid);
    grid->sheet().clear();
    grid->setRowCount(int(gradeList.size()) + 1);
    grid->setColumnCount(chosenItems.count() + 1);
    const QFontMetrics metrics(grid->fixedFont());
    for (int i = 1; i <= chosenItems.count(); ++i) {
        const QString &caption = chosenItems.valueAt(i - 1);
        grid->setText(0, i, caption);
        grid->sheet().setObject(0, i, std::make_unique<TGridObj>(chosenItems.name(i - 1), caption));
        grid->setColumnWidth(i, metrics.horizontalAdvance(caption) + 20);
    }
    for (int j = 1; j <= int(gradeList.size()); ++j) {
        const QString &grade = gradeList.at(j - 1);
        const QString name = CodeDictionary->GetCodeName(grade);
        grid->setText(j, 0, name);
        grid->sheet().setObject(j, 0, std::make_unique<TGridObj>(grade, name));
    }
    grid->sheet().setRowBackground(0, Qt::white);
    grid->setColumnWidth(0, 100);
    grid->setFixedColour(Qt::white);
}

void TfrmBatchSelectRy::BuildAdjustValues()
{
    // The grid holds a column per chosen item and a row per grade, in the
    // order of both lists.
    TNamedList items;
    for (int i = 1; i < advRzGrid->columnCount(); ++i) {
        const auto *item = advRzGrid->sheet().objectAs<TGridObj>(0, i);
        items.append(item ? item->Key : QString(), item ? item->Caption : QString());
    }
    QStringList grades;
    for (int j = 1; j < advRzGrid->rowCount(); ++j) {
        const auto *grade = advRzGrid->sheet().objectAs<TGridObj>(j, 0);
        grades << (grade ? grade->Key : QString());
    }
    AdjustValues_ = TPersonSelection::BuildAdjustValues(
        items, grades, [this](int item, int grade) { return advRzGrid->text(grade + 1, item + 1); });
}

void TfrmBatchSelectRy::BuildSelectedPersons()
{
    std::vector<TCandidate> persons;
    for (int r = 1; r < advYxGrid->rowCount(); ++r) {
        if (advYxGrid->text(r, colPersonId).isEmpty())
            continue;
        TCandidate c;
        c.PersonId = advYxGrid->text(r, colPersonId);
        c.Department = advYxGrid->text(r, colDepartment);
        c.WageType = advYxGrid->text(r, colWageType);
        c.Name = advYxGrid->text(r, colName);
        c.Grade = advYxGrid->text(r, colGrade);
        persons.push_back(std::move(c));
    }
    SelectedPersons_ = TPersonSelection::BuildSelectedPersons(persons);
}
