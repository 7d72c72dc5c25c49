// 批次记录 in the windows: the main window's toolbar button, available in
// the empty state, opens the list of the unit's batches, newest first; a
// batch chosen shows its undo person by person before anything is written;
// 撤销 asks through the module's message box, undoes, says how it went and
// shows the new state; an undo that fails is rolled back and says why.

#include "batch/BatchJobChangesFrm.h"
#include "batch/BatchJournal.h"
#include "batch/BatchJournalFrm.h"
#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "host/PlugContext.h"
#include "tools/hostdb/HostDb.h"
#include "ui/msgfrm.h"

#include "tests/batch/JournalFixture.h"
#include "tests/batch/SheetFixture.h"
#include "tests/fixture/TestFixture.h"

#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

namespace {

using namespace hostdb;
using namespace journalfixture;

// Collects the text of column c from each top-level row, top to bottom, so a whole column can be
// compared with one expected list; with no rows it returns an empty list.
QStringList column(const QTreeWidget *list, int c)
{
    QStringList out;
    for (int r = 0; r < list->topLevelItemCount(); ++r)
        out << list->topLevelItem(r)->text(c);
    return out;
}

// A click on a row of a list, as the operator chooses it.
void clickRow(QTreeWidget *list, int row)
{
    // The click goes to the centre of the row's rectangle on the viewport, because a tree widget
    // takes its mouse events through its viewport and not through itself.
    const QRect rect = list->visualItemRect(list->topLevelItem(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, rect.center());
}

// Meant for a single-value query such as select count(*): it reads the first column of the row the
// query stands on as an integer.
qint64 count(db::Connection &c, const QString &statement)
{
    db::Query q(c, statement);
    return q.value(0).toLongLong();
}

} // namespace

// Drives the batch journal dialog through the main window against a fresh database for each test,
// with message boxes answered by a handler instead of by the operator.
class tst_BatchJournalFrm : public QObject
{
    Q_OBJECT
private slots:
    void init();
    void cleanup();

    void listPreviewAndUndo();
    void failedUndoSaysWhy();

private:
    // Holds each test's database file; m_serial gives each init a new file name, so writes from
    // one test never reach the next.
    QTemporaryDir m_dir;
    std::unique_ptr<db::Connection> m_connection;
    QStringList m_messages;
    int m_serial = 0;
};

void tst_BatchJournalFrm::init()
{
    const QString file = m_dir.filePath(QStringLiteral("journal%1.db").arg(++m_serial));
    m_connection = fixture::openDatabaseFile(file);
    fill(*m_connection);
    m_messages.clear();
    // Records each message text in order and answers Yes to questions and Ok to anything else, so
    // the undo's confirmation goes ahead without a modal box.
    kit::setMsgBoxHandler([this](quint8 kind, const QString &text, qint32) {
        m_messages << text;
        return kind == kit::mkQuestion ? qint32(kit::mrYes) : qint32(kit::mrOk);
    });
}

void tst_BatchJournalFrm::cleanup()
{
    // Both hooks are cleared before the connection is dropped, so the statement hook set by
    // failedUndoSaysWhy cannot reach a later test.
    kit::setMsgBoxHandler({});
    db::Connection::setStatementHook({});
    m_connection.reset();
}

void tst_BatchJournalFrm::listPreviewAndUndo()
{
    db::Connection &c = *m_connection;
    // Two saved batches: the first batch, then a one-person batch for P4 starting 2012-01-01, so
    // the list holds two entries and the later start date sorts first.
    QVERIFY(saveBatch(c, firstBatch()).outcome.saved);
    QVERIFY(saveBatch(c, sheetfixture::selection({{"P4", "赵六", "财务科", sheetfixture::kGradeA}}),
                      QStringLiteral("2012-01-01"))
                .outcome.saved);
    // P3's record of the first batch has a final-approved record after it.
    insert(c, allowance(QStringLiteral("P3"), 5, QStringLiteral("2013-01-01"), kReasonManual, kStateFinal)
                  .set(u"SSSS008", "P31"));

    auto w = sheetfixture::shownMainWindow(c, DbKindJet);
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QVERIFY(w->toolbarButtons().contains(w->xImgJournal));
    QCOMPARE(w->xImgJournal->Caption(), QStringLiteral("批次记录"));
    QVERIFY(!w->xImgJournal->PictureUp().isEmpty()); // in the skin's style
    QVERIFY(w->xImgJournal->isVisible() && w->xImgJournal->isEnabled());
    // The loaded state disables the journal button and the empty state enables it again.
    w->SetLoadedState(true);
    QVERIFY(!w->xImgJournal->isEnabled());
    w->SetLoadedState(false);
    QVERIFY(w->xImgJournal->isEnabled());
    fixture::saveScreenshot(w.get(), QStringLiteral("batchjournal_toolbar"));

    bool driven = false;
    fixture::whenShown<TfrmBatchJournal>(this, [&](TfrmBatchJournal *j) {
        // QCOMPARE returns from the function it sits in when it fails, so keeping the checks in
        // their own lambda means a failure still reaches the close click below and the modal
        // dialog does not stay open.
        const auto drive = [&] {
            // Newest first, every column of an entry.
            QCOMPARE(j->lvBatches->topLevelItemCount(), 2);
            // Column 3 is the start date: the 2012-01-01 batch first, then the first batch's
            // kStart.
            QCOMPARE(column(j->lvBatches, 3), (QStringList{QStringLiteral("2012-01-01"), sheetfixture::kStart}));
            // Row 1 is the first batch, because the list is newest first.
            QTreeWidgetItem *first = j->lvBatches->topLevelItem(1);
            QCOMPARE(first->text(1), QStringLiteral("op1"));
            QCOMPARE(first->text(2), QStringLiteral("工资调标"));
            QCOMPARE(first->text(4), QStringLiteral("依据'1'"));
            QCOMPARE(first->text(5), QStringLiteral("3"));
            QCOMPARE(first->text(6), QStringLiteral("1"));
            QCOMPARE(first->text(7), QStringLiteral("550.00"));
            QCOMPARE(first->text(8), QStringLiteral("2060.00"));
            QCOMPARE(column(j->lvBatches, 9), (QStringList{QStringLiteral("已保存"), QStringLiteral("已保存")}));
            fixture::saveScreenshot(j, QStringLiteral("batchjournal_list"));

            // The first batch chosen: its undo, person by person.
            clickRow(j->lvBatches, 1);
            QCOMPARE(column(j->lvPersons, 0), (QStringList{"P1", "P2", "P3", "P4"}));
            QCOMPARE(column(j->lvPersons, 2), (QStringList{"新增", "更新", "新增", "新增"}));
            const QStringList verdicts = column(j->lvPersons, 3);
            QCOMPARE(verdicts[0], QStringLiteral("可撤销"));
            QCOMPARE(verdicts[1], QStringLiteral("可撤销"));
            // P3 is refused because of the final-approved record inserted above, which follows
            // P31; only the word 终审 is checked, not the whole text.
            QVERIFY2(verdicts[2].contains(QStringLiteral("终审")), qPrintable(verdicts[2]));
            QCOMPARE(verdicts[3], QStringLiteral("可撤销"));
            QCOMPARE(j->lbPreview->text(), QStringLiteral("撤销该批次：可撤销 3 人，不能撤销 1 人"));
            QVERIFY(j->xImgUndo->isEnabled());
            // Nothing written by looking.
            QCOMPARE(count(c, QStringLiteral("select count(*) from GZU009 where GUID='P13'")), 1);
            fixture::saveScreenshot(j, QStringLiteral("batchjournal_preview"));

            fixture::click(j->xImgUndo);
            // Exactly two messages: the confirmation question, then the result with the counts of
            // undone and refused persons.
            QCOMPARE(m_messages.size(), 2);
            QCOMPARE(m_messages[0], QStringLiteral("确定要撤销所选批次吗？可撤销 3 人，不能撤销 1 人"));
            QCOMPARE(m_messages[1], QStringLiteral("撤销成功！已撤销 3 人，1 人不能撤销"));
            QCOMPARE(count(c, QStringLiteral("select count(*) from GZU009 where GUID='P13'")), 0);
            // The list shows the new state, the same batch still chosen.
            QCOMPARE(column(j->lvBatches, 9), (QStringList{QStringLiteral("已保存"), QStringLiteral("部分撤销")}));
            QCOMPARE(j->lvBatches->currentItem(), j->lvBatches->topLevelItem(1));
            // After the undo only the refused P3 is left for the batch, so there is nothing to
            // undo and the button is off.
            QCOMPARE(column(j->lvPersons, 0), QStringList{"P3"});
            QVERIFY(!j->xImgUndo->isEnabled());
            driven = true;
        };
        drive();
        fixture::click(j->xImgClose);
    });
    fixture::click(w->xImgJournal);
    // Spins the event loop until the dialog's callback has run.
    QTRY_VERIFY(driven);
    // Once the dialog is closed, no other modal window may be left open.
    QTRY_VERIFY(!QApplication::activeModalWidget() || QApplication::activeModalWidget() == w.get());
}

void tst_BatchJournalFrm::failedUndoSaysWhy()
{
    db::Connection &c = *m_connection;
    QVERIFY(saveBatch(c, firstBatch()).outcome.saved);
    auto w = sheetfixture::shownMainWindow(c, DbKindJet);
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    // The archive copy of a deleted record fails.
    db::Connection::setStatementHook([](const QString &statement) {
        if (statement.startsWith(QLatin1StringView("INSERT INTO GZU009_")))
            throw db::DbError(QStringLiteral("archive refused"));
    });
    bool driven = false;
    fixture::whenShown<TfrmBatchJournal>(this, [&](TfrmBatchJournal *j) {
        QCOMPARE(j->lvBatches->topLevelItemCount(), 1);
        // All four persons are undoable here, since no later record exists.
        QCOMPARE(j->lbPreview->text(), QStringLiteral("撤销该批次：可撤销 4 人，不能撤销 0 人"));
        fixture::click(j->xImgUndo);
        driven = true;
        fixture::click(j->xImgClose);
    });
    fixture::click(w->xImgJournal);
    QTRY_VERIFY(driven);
    // The hook is removed before the checks so the queries below run without it.
    db::Connection::setStatementHook({});
    QCOMPARE(m_messages.size(), 2);
    QVERIFY2(m_messages[1].startsWith(QStringLiteral("撤销失败，请重试！\n")), qPrintable(m_messages[1]));
    QVERIFY2(m_messages[1].contains(QStringLiteral("archive refused")), qPrintable(m_messages[1]));
    // The three added records are still there, which shows that the failed undo was rolled back.
    QCOMPARE(count(c, QStringLiteral("select count(*) from GZU009 where GUID in ('P13','P31','P42')")), 3);
    // The entry keeps its Saved state, so the undo can be tried again.
    QCOMPARE(BatchJournal::Find(c, 1)->EntryState, BatchJournal::State::Saved);
}

QTEST_MAIN(tst_BatchJournalFrm)
#include "tst_batchjournalfrm.moc"
