/*
 * Runs the batch journal window. The constructor builds two flat lists and a button panel, then
 * fills the batch list from BatchJournal::List for the unit. Each change of the current batch row
 * calls ShowPreview, which asks BatchUndo::Check for a plan without writing and shows it person by
 * person. The plan's counts are kept in m_undoable and m_refused for the confirmation that
 * xImgUndoClick shows before it calls BatchUndo::Run. After every undo the window reloads, keeping
 * the same batch chosen by its id.
 */
#include "batch/BatchJournalFrm.h"

#include "batch/BatchJournal.h"
#include "batch/BatchUndo.h"
#include "db/DbError.h"
#include "ui/KitCommon.h"
#include "ui/Messages.h"
#include "ui/msgfrm.h"
#include "ui/uProgressFrm.h"

#include <QHeaderView>
#include <QLabel>
#include <QTreeWidget>
#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// The batch's id, kept in the first column of its row.
constexpr int kIdRole = Qt::UserRole + 1;

// Both lists share this look: no tree decoration, one row selectable at a time, and the last
// column stretched over the spare width.
QTreeWidget *makeList(QWidget *parent, const QString &name, const QStringList &captions)
{
    auto *list = new QTreeWidget(parent);
    list->setObjectName(name);
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setAlternatingRowColors(true);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setHeaderLabels(captions);
    list->header()->setStretchLastSection(true);
    list->setFont(kit::tahomaFont(12));
    return list;
}

} // namespace

// Reload runs last, after the currentItemChanged connection, so that the first batch's preview is
// shown as the window opens.
TfrmBatchJournal::TfrmBatchJournal(db::Connection &connection, int dbKind, const QString &unitId,
                                   const QString &userId, std::function<QString(const QString &)> codeName,
                                   QWidget *parent)
    : TfrmBase(parent)
    , m_connection(connection)
    , m_dbKind(dbKind)
    , m_unitId(unitId)
    , m_userId(userId)
    , m_codeName(std::move(codeName))
{
    setObjectName(QStringLiteral("frmBatchJournal"));
    setWindowTitle(QStringLiteral("批次记录"));
    lbFormCaption->setText(QStringLiteral("批次记录"));

    auto *layout = new QVBoxLayout(clientArea());
    layout->setContentsMargins(6, 6, 6, 0);
    layout->setSpacing(4);
    lvBatches = makeList(clientArea(), QStringLiteral("lvBatches"),
                         {QStringLiteral("保存时间"), QStringLiteral("操作员"), QStringLiteral("变动原因"),
                          QStringLiteral("起薪时间"), QStringLiteral("变动依据"), QStringLiteral("新增"),
                          QStringLiteral("更新"), QStringLiteral("变动前合计"), QStringLiteral("变动后合计"),
                          QStringLiteral("状态")});
    lbPreview = new QLabel(QStringLiteral("请选择一个批次，查看撤销的结果"), clientArea());
    lbPreview->setObjectName(QStringLiteral("lbPreview"));
    lvPersons = makeList(clientArea(), QStringLiteral("lvPersons"),
                         {QStringLiteral("人员编号"), QStringLiteral("姓名"), QStringLiteral("记录"),
                          QStringLiteral("撤销")});
    pnlButtons = new kit::TxImagePanel(clientArea());
    pnlButtons->setObjectName(QStringLiteral("pnlButtons"));
    pnlButtons->setFixedHeight(45);
    xImgUndo = new kit::TxImageButton(pnlButtons);
    xImgUndo->setObjectName(QStringLiteral("xImgUndo"));
    xImgUndo->setCaption(QStringLiteral("撤销"));
    xImgUndo->setNormalButtonStyle(true);
    // A click goes through xImgUndoClick, which checks the enabled state again before anything
    // runs.
    xImgUndo->OnClick = [this](kit::TxImageButton *) { xImgUndoClick(); };
    xImgClose = new kit::TxImageButton(pnlButtons);
    xImgClose->setObjectName(QStringLiteral("xImgClose"));
    xImgClose->setCaption(QStringLiteral("关闭"));
    xImgClose->setNormalButtonStyle(true);
    xImgClose->OnClick = [this](kit::TxImageButton *) { reject(); };
    layout->addWidget(lvBatches, 3);
    layout->addWidget(lbPreview);
    layout->addWidget(lvPersons, 2);
    layout->addWidget(pnlButtons);

    // The stretch added first pushes both buttons to the right edge of the panel.
    auto *buttons = new QHBoxLayout(pnlButtons);
    buttons->setContentsMargins(8, 10, 8, 10);
    buttons->setSpacing(8);
    buttons->addStretch(1);
    for (kit::TxImageButton *b : {xImgUndo, xImgClose}) {
        b->setFixedSize(75, 25);
        buttons->addWidget(b);
    }

    // The list passes the item's row, not its id. A null item, meaning no current row, shows the
    // empty-unit preview.
    connect(lvBatches, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *item) {
        ShowPreview(item ? lvBatches->indexOfTopLevelItem(item) : -1);
    });
    resize(900, 600);
    Reload();
}

TfrmBatchJournal::~TfrmBatchJournal() = default;

qint64 TfrmBatchJournal::chosenId() const
{
    const QTreeWidgetItem *item = lvBatches->currentItem();
    // 0 stands for "nothing chosen", and xImgUndoClick refuses any id of 0 or less.
    return item ? item->data(0, kIdRole).toLongLong() : 0;
}

void TfrmBatchJournal::Reload()
{
    // The id is read before clear(), which loses the current item.
    const qint64 chosen = chosenId();
    lvBatches->clear();
    lvPersons->clear();
    // When the batch chosen before is gone, the first row is chosen instead, which is the newest
    // entry.
    int chosenRow = 0;
    for (const BatchJournal::Entry &e : BatchJournal::List(m_connection, m_unitId)) {
        // The change reason is shown by its caption, or by the raw code when there is no codeName
        // or it gives an empty caption.
        const QString reason = m_codeName ? m_codeName(e.Reason) : QString();
        auto *item = new QTreeWidgetItem(
            lvBatches, {e.Time, e.Operator, reason.isEmpty() ? e.Reason : reason, e.StartDate, e.Basis,
                        QString::number(e.NewCount), QString::number(e.UpdatedCount), BatchJournal::SumText(e.SumBefore),
                        BatchJournal::SumText(e.SumAfter), BatchJournal::StateText(e.EntryState)});
        item->setData(0, kIdRole, e.Id);
        // Columns 5 to 8 hold the counts and sums, so they are right-aligned.
        for (int c : {5, 6, 7, 8})
            item->setTextAlignment(c, Qt::AlignRight | Qt::AlignVCenter);
        // This is the index of the item just appended: the third entry listed gives row 2.
        if (e.Id == chosen)
            chosenRow = lvBatches->topLevelItemCount() - 1;
    }
    // Every column but the last is fitted to its contents; the last one stretches.
    for (int c = 0; c < lvBatches->columnCount() - 1; ++c)
        lvBatches->resizeColumnToContents(c);
    // Setting the current item fires currentItemChanged, which shows the preview. An empty list
    // has no such signal, so the empty preview is shown directly.
    if (lvBatches->topLevelItemCount() > 0)
        lvBatches->setCurrentItem(lvBatches->topLevelItem(chosenRow));
    else
        ShowPreview(-1);
}

void TfrmBatchJournal::ShowPreview(int row)
{
    lvPersons->clear();
    // The button is turned off first, so a refused or failed check leaves it disabled.
    xImgUndo->setEnabled(false);
    if (row < 0) {
        lbPreview->setText(QStringLiteral("本单位还没有保存过批次"));
        return;
    }
    const qint64 id = lvBatches->topLevelItem(row)->data(0, kIdRole).toLongLong();
    try {
        // Check reads the journal and the current records and writes nothing. It throws Refused
        // for a missing entry or one that is already fully undone.
        const BatchUndo::Plan plan = BatchUndo(m_connection, m_dbKind, m_userId).Check(id);
        for (const BatchUndo::Person &p : plan.Persons) {
            auto *item = new QTreeWidgetItem(lvPersons, {p.PersonId, p.Name,
                                                         p.IsNew ? QStringLiteral("新增") : QStringLiteral("更新"),
                                                         p.Text});
            // Column 3 holds the verdict text. Anyone who cannot be undone is shown in red.
            if (p.PersonVerdict != BatchUndo::Verdict::Undoable)
                item->setForeground(3, QColor(192, 0, 0));
        }
        for (int c = 0; c < lvPersons->columnCount() - 1; ++c)
            lvPersons->resizeColumnToContents(c);
        m_undoable = plan.undoable();
        // For example, 10 persons with 7 undoable gives 3 refused. These numbers feed the
        // confirmation text.
        m_refused = int(plan.Persons.size()) - m_undoable;
        lbPreview->setText(QStringLiteral("撤销该批次：可撤销 %1 人，不能撤销 %2 人").arg(m_undoable).arg(m_refused));
        xImgUndo->setEnabled(m_undoable > 0);
    } catch (const BatchUndo::Refused &e) {
        lbPreview->setText(e.text());
    } catch (const db::DbError &e) {
        lbPreview->setText(QStringLiteral("读取批次记录失败：") + e.text());
    }
}

void TfrmBatchJournal::xImgUndoClick()
{
    const qint64 id = chosenId();
    // Guards against a click when nothing is chosen or when the last preview allowed no undo.
    if (id <= 0 || !xImgUndo->isEnabled())
        return;
    // The counts come from the last preview. Run plans again under the write lock, so the actual
    // result can differ.
    const qint32 answer =
        ShowMsgBox(kit::mkQuestion, msg::text(msg::Id::UndoConfirm).arg(m_undoable).arg(m_refused), 0);
    // Either a Yes or an Ok answer counts as consent.
    if (answer != kit::mrYes && answer != kit::mrOk)
        return;
    BatchUndo undo(m_connection, m_dbKind, m_userId);
    undo.setProgressDisplay(kit::progressWindow());
    BatchUndo::Outcome outcome;
    try {
        outcome = undo.Run(id);
    } catch (const BatchUndo::Refused &e) {
        ShowMsgBox(kit::mkInformation, e.text(), 0);
        Reload();
        return;
    }
    if (!outcome.Done) {
        // Nothing of it stays; the cause on a line of its own, as the save
        // tells its own.
        QString text = msg::text(msg::Id::UndoFailed);
        if (!outcome.Cause.isEmpty())
            text += QLatin1Char('\n') + outcome.Cause;
        ShowMsgBox(kit::mkInformation, text, 0);
    } else {
        // The refusals are counted from the plan Run made, not from the preview: 12 persons with 9
        // undoable reports 3.
        const int refused = int(outcome.Result.Persons.size()) - outcome.Result.undoable();
        ShowMsgBox(kit::mkInformation,
                   refused > 0 ? msg::text(msg::Id::UndoSucceededWithRefusals).arg(outcome.Undone).arg(refused)
                               : msg::text(msg::Id::UndoSucceeded).arg(outcome.Undone),
                   0);
    }
    // Reloading refreshes the entry's state column and gives a new preview.
    Reload();
}
