// Participant selection wizard on real database files: the parameters page
// and its checks, the candidate query and the admission checks on the demo
// unit, name search and moving persons, the notice window, the value grid
// and the outputs of Finish. A small unit whose names, ids and departments
// hold single quotes runs every statement with quoted text.
#include "tests/fixture/TestFixture.h"

#include "db/Connection.h"
#include "db/DbError.h"
#include "db/Query.h"
#include "db/ReadsAhead.h"
#include "db/Quoting.h"
#include "host/PlugContext.h"
#include "tools/hostdb/HostDb.h"
#include "ui/KitCommon.h"
#include "ui/msgfrm.h"
#include "wizard/AdmissionCheck.h"
#include "wizard/uBatchSelectRyFrm.h"
#include "wizard/uHintFrm.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <functional>
#include <map>
#include <memory>

using namespace hostdb;

namespace {

using fixture::click;
using fixture::whenShown;

// The unit code, like the ids, names and department below, holds a single quote, so every
// statement built from these values has to quote its text.
const QString kQuoteUnit = QStringLiteral("52'01");
// Grade values as stored on grade records; two quoted persons share kGradeKy, so the value page
// folds them into one row.
const QString kGradeKy = codeValue(QStringLiteral("GGSSYS009"), QStringLiteral("001002007"));  // 科员
const QString kGradeZr = codeValue(QStringLiteral("GGSSYS009"), QStringLiteral("001002005"));  // 主任科员

// The handler set in initTestCase collects each message box's text into messages, so the tests
// compare these texts exactly.
const QString msgNoDate = QStringLiteral("请输入起薪时间!");
const QString msgBadDate = QStringLiteral("输入的起薪时间有误,请重新输入!");
const QString msgEarly = QStringLiteral("起薪时间不允许小于\"2006-07-01\"");
const QString msgNoItem = QStringLiteral("请选择需要批量维护的津补贴指标!");

// A person of the quoted unit, in service since 2009 with a grade.
void addQuotedPerson(db::Connection &c, const QString &id, const QString &name, int order, const QString &grade)
{
    // Each row is stamped with the quoted unit in SSSS001, and the on-post record from 2009-01
    // with kOnPostServing puts the person in service before every start date these tests type.
    insert(c, person(id, name, QStringLiteral("综合'科"), order).set(u"SSSS001", kQuoteUnit));
    insert(c, onPost(id, 1, QStringLiteral("2009-01"), kOnPostServing).set(u"SSSS001", kQuoteUnit));
    // An empty grade still inserts a grade record; on the value page that person falls into the
    // empty grade row.
    insert(c, hostdb::grade(id, 1, QStringLiteral("2009-01-01"), grade).set(u"SSSS001", kQuoteUnit));
}

// Row 0 is the header, so the search starts at 1; -1 tells the caller the id is not in this grid,
// which is how tests tell candidates from selected persons.
int rowOf(SheetGrid *grid, const QString &personId)
{
    for (int r = 1; r < grid->rowCount(); ++r)
        if (grid->text(r, TfrmBatchSelectRy::colPersonId) == personId)
            return r;
    return -1;
}

// Rows with an empty person id are skipped because an emptied grid keeps one blank row (rowCount
// 2) that must not count as a person; with shownOnly, rows hidden by a search are left out too.
QStringList column(SheetGrid *grid, int col, bool shownOnly = false)
{
    QStringList out;
    for (int r = 1; r < grid->rowCount(); ++r)
        if (!grid->text(r, TfrmBatchSelectRy::colPersonId).isEmpty() && (!shownOnly || grid->sheet().isRowShown(r)))
            out << grid->text(r, col);
    return out;
}


// A click on `button` queued while a step of the wizard runs: posted when
// the step's progress bar shows (atValue 0) or reaches atValue, so that it
// waits in the event queue and arrives through the step's own event
// processing, as an operator's impatient second click does.
class QueuedClick : public QObject
{
public:
    // Watches both widgets: the progress bar's Show posts the click when atValue is 0,
    // valueChanged posts it at any other value, and the button's release records whether the step
    // was still running.
    QueuedClick(QProgressBar *progress, QWidget *button, int atValue)
        : m_progress(progress), m_button(button), m_atValue(atValue)
    {
        progress->installEventFilter(this);
        button->installEventFilter(this);
        connect(progress, &QProgressBar::valueChanged, this, [this](int value) {
            if (value == m_atValue)
                post();
        });
    }
    // arrived: the posted release reached the button; arrivedDuringStep: the progress bar was
    // still visible then, so the step's own event processing delivered it.
    bool arrived = false;
    bool arrivedDuringStep = false;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        // Show can fire each time the bar appears; post() itself keeps the click from being posted
        // twice.
        if (watched == m_progress && event->type() == QEvent::Show && m_atValue == 0) {
            post();
        } else if (watched == m_button && event->type() == QEvent::MouseButtonRelease) {
            arrived = true;
            arrivedDuringStep = m_progress->isVisible();
        }
        // Returning false lets every event through, so the button handles the posted click as it
        // would an operator's.
        return false;
    }

private:
    void post()
    {
        // One press and release per instance, even if the bar shows again or the value passes
        // atValue a second time.
        if (m_posted)
            return;
        m_posted = true;
        // The button's centre, in local and global coordinates, so both press and release fall
        // inside the button and the release counts as a click.
        const QPointF at = QRectF(m_button->rect()).center();
        const QPointF global = m_button->mapToGlobal(at);
        // The event queue owns posted events.
        QCoreApplication::postEvent(m_button, new QMouseEvent(QEvent::MouseButtonPress, at, global, Qt::LeftButton,
                                                              Qt::LeftButton, Qt::NoModifier));
        // The release reports no button held, as after a real press; the queue delivers the press
        // first, then the release.
        QCoreApplication::postEvent(m_button, new QMouseEvent(QEvent::MouseButtonRelease, at, global, Qt::LeftButton,
                                                              Qt::NoButton, Qt::NoModifier));
    }

    QProgressBar *m_progress;
    QWidget *m_button;
    int m_atValue;
    bool m_posted = false;
};

} // namespace

class tst_BatchSelectRy : public QObject
{
    Q_OBJECT

    QTemporaryDir dir;
    // Database files opened once in initTestCase and kept for the whole run: the demo unit, the
    // quoted unit, and the quoted unit whose definitions offer no allowance item.
    std::unique_ptr<db::Connection> demo;
    std::unique_ptr<db::Connection> quoted;
    std::unique_ptr<db::Connection> noItems;
    // Filled by the message box handler and cleared by init() before each test.
    QStringList messages;
    // Reset by cleanup() after each test, so no window or its state carries over to the next.
    std::unique_ptr<TfrmBatchSelectRy> form;
    // The demo unit and persons of the admission tests' own, on the
    // database file and on the test server, made when first needed.
    std::unique_ptr<db::Connection> admissionFile;
    std::unique_ptr<db::Connection> admissionServer;

    db::Connection &admissionDatabase(bool server);

    // The person's allowance records replaced by `records`, inserted in
    // their order: "<sequence> final|draft [other]" at the demo start date,
    // of 工资调标 or, with "other", of 手工添加.
    // Returns the person's records read back.
    static int replaceRecords(db::Connection &c, const QString &personId, const QStringList &records);

    // Moving every person of the list, from the last to the first, as the
    // wizard's 全部右移 does: each decided row with its refusal.
    static QList<QPair<int, int>> checkAll(db::Connection &c, const QStringList &persons);
    // Builds a fresh window for the unit, shows it and waits for activation; the previous window,
    // if any, is destroyed by the assignment.
    TfrmBatchSelectRy &open(db::Connection &c, const QString &unit);
    void typeDate(const QString &digits);
    void checkItems(const QStringList &captions);
    void edtBasis(const QString &text);

    // Runs `drive` on the notice window once it is shown modally.
    void whenHintShown(std::function<void(TfrmHint *)> drive);

    // Pressing Next runs the current page's checks; a refusal leaves the page index unchanged and
    // adds a message.
    void clickNext() { click(form->wz_Guid->NextButton()); }

    // Page 1 filled in and left: reason 工资调标 unless told.
    void toPage2(const QString &digits = QStringLiteral("20101001"), int reason = 1,
                 const QStringList &items = {QStringLiteral("岗位津贴"), QStringLiteral("交通补贴")})
    {
        // reason is a combo index: 0 is the default shown in setUpOfTheWindow and gives code 029,
        // 1 gives 010, 2 gives 018, as the tests below compare.
        form->cbBdyy->setCurrentIndex(reason);
        typeDate(digits);
        checkItems(items);
        clickNext();
        // Page index 1 proves every check of page 1 passed.
        QCOMPARE(form->wz_Guid->ActivePageIndex(), 1);
    }

    // The quoted unit on the value page, with 岗位津贴 and 交通补贴 chosen.
    void toValuePage();
    void selectRow(SheetGrid *grid, const QString &personId);

private slots:
    void initTestCase();

    void init() { messages.clear(); }
    // Destroying the window here ends its modal state and frees the grids, while lists taken by
    // takeOutputs stay usable, as valueGridAndOutputs checks.
    void cleanup() { form.reset(); }

    // ---- page 1 ----------------------------------------------------------

    void setUpOfTheWindow();
    void startDateChecks_data();
    void startDateChecks();
    void rootChecksEveryItemAndBasisIsTrimmed_data();
    void rootChecksEveryItemAndBasisIsTrimmed();
    void basisEditTakesTheDefinedLength_data();
    // The basis goes into GZU009006: the edit takes no more characters than
    // the field dictionary gives that column.
    void basisEditTakesTheDefinedLength();
    void noItemRefusedAfterValidDate();
    void noAllowanceItemOffered_data();
    void noAllowanceItemOffered();
    void keyboard();
    void cancelOnEveryPage_data();
    void cancelOnEveryPage();

    // ---- page 2 ----------------------------------------------------------

    void candidatesOfTheDemoUnit_data();
    void candidatesOfTheDemoUnit();
    void unitWithoutCandidates();
    void admissionOfOnePerson_data();
    void admissionOfOnePerson();
    void searchTerms_data();
    void searchTerms();
    void searchAndMoveAllWithRefusals();

    // On a server the checks of moving all are read in blocks: the same
    // persons are admitted and refused as when every check goes out on its
    // own, also when one person's check fails half-way (the persons before
    // him moved, the rest left), at two round trips per block of 500.
    void moveAllOnServerAnswersAsOneByOne_data();
    void moveAllOnServerAnswersAsOneByOne();

    // A person may hold several records of the start date and reason, in
    // different states. Any final-approved one refuses him for the same
    // reason, whichever the engine returns first; otherwise the later check
    // compares with the highest numbered one, the record a save updates.
    // Each case on both engines, checked alone (one person moved), among
    // others as moving all checks them, and one by one.
    void admissionWithSeveralRecordsOfTheStartDate_data();
    void admissionWithSeveralRecordsOfTheStartDate();

    // The checks read for a block of persons answer as each person's own:
    // the demo unit's cases, persons holding several records of the start
    // date, ids that differ only by trailing blanks (three persons), an id
    // without any record, a person named twice and rows passed over. The
    // block costs a few statements where one by one costs one or two per
    // person.
    void admissionInBlocksAnswersAsOneByOne_data();
    void admissionInBlocksAnswersAsOneByOne();
    void lastPersonLeavesOneEmptyRow();
    void quotedPersonRefusedForLaterRecord();
    void clickQueuedDuringAStepIsRefused_data();
    void clickQueuedDuringAStepIsRefused();

    // ---- page 3 ----------------------------------------------------------

    void valueGridAndOutputs();
    void wholeNumberEditorTakesOnlyWholeNumbers_data();
    void wholeNumberEditorTakesOnlyWholeNumbers();
    void finishRefusesValuesThatAreNotWhole_data();
    void finishRefusesValuesThatAreNotWhole();
    void hintListsLinesBottomUp();
};

// Creates each engine's database on first use and caches it, so later calls return the same
// connection and the same records.
db::Connection &tst_BatchSelectRy::admissionDatabase(bool server)
{
    std::unique_ptr<db::Connection> &c = server ? admissionServer : admissionFile;
    if (!c) {
        if (server) {
            // qFatal stops the whole run when a row needs the server but no connection info is
            // set.
            if (fixture::pgConnInfo().isEmpty())
                qFatal("the PostgreSQL test server is not running");
            c = std::make_unique<db::Connection>(
                fixture::createPgDatabase(QStringLiteral("tst_batchselectry_admission")));
        } else {
            c = fixture::openDatabaseFile(dir.filePath(QStringLiteral("admission.db")));
        }
        createSchema(*c);
        // The demo unit holds persons 1 to 80 here; admissionInBlocksAnswersAsOneByOne walks
        // exactly those.
        fillDemoUnit(*c, {80, 1});
    }
    return *c;
}

int tst_BatchSelectRy::replaceRecords(db::Connection &c, const QString &personId, const QStringList &records)
{
    // Deleting by the exact id lets ids that differ only by trailing blanks hold separate records,
    // which the read-back count below confirms per engine.
    c.execute(QStringLiteral("delete from GZU009 where SSSS002=") + db::quoted(personId));
    for (const QString &record : records) {
        // A record string is split on single blanks: "2 final other" gives sequence 2, kStateFinal
        // and kReasonManual; "1 draft" gives sequence 1, kStateNew and kReasonStandard.
        const QStringList parts = record.split(QLatin1Char(' '));
        const bool other = parts.size() > 2 && parts.at(2) == QLatin1StringView("other");
        // Any state word other than "final" becomes kStateNew, so "draft" is only a label.
        insert(c, allowance(personId, parts.at(0).toInt(), kDemoStartDate, other ? kReasonManual : kReasonStandard,
                            parts.at(1) == QLatin1StringView("final") ? kStateFinal : kStateNew));
    }
    // Callers compare this count with records.size() to make sure the engine matched the
    // blank-padded id exactly.
    db::Query back(c, QStringLiteral("select SSSS003 from GZU009 where SSSS002=") + db::quoted(personId));
    return back.rowCount();
}

QList<QPair<int, int>> tst_BatchSelectRy::checkAll(db::Connection &c, const QStringList &persons)
{
    // Each entry pairs a row index with the refusal as int; entries are appended in the order
    // CheckRows decides the rows.
    QList<QPair<int, int>> decided;
    // Bound to the demo start date and the standard reason, the same ones replaceRecords writes.
    TAdmissionCheck check(c, kDemoStartDate, kReasonStandard);
    // CheckRows walks from the last index down to 0: for 41 persons, the person at index 17 is
    // decided 24th, so his entry sits at 41 - 1 - 17 = 23.
    check.CheckRows(
        int(persons.size()) - 1, 0, [&](int r) { return persons.at(r); },
        [&](int r, TAdmissionCheck::Refusal refusal) { decided.append({r, int(refusal)}); });
    return decided;
}

TfrmBatchSelectRy &tst_BatchSelectRy::open(db::Connection &c, const QString &unit)
{
    form = std::make_unique<TfrmBatchSelectRy>();
    // Prepare is given DbKindJet here whatever engine the connection uses; the server test builds
    // its window with DbKindSqlServer itself.
    form->Prepare(c, unit, DbKindJet);
    form->show();
    form->activateWindow();
    // The wait's result is not checked; tests that depend on focus compare focusWidget themselves.
    [[maybe_unused]] bool active = QTest::qWaitForWindowActive(form.get());
    return *form;
}

void tst_BatchSelectRy::typeDate(const QString &digits)
{
    // Same sequence as the driver's: select all, Delete, home, then the digits; an empty digits
    // string leaves the mask blank, which the "nothing typed" row relies on.
    form->medtGzDate->setFocus();
    form->medtGzDate->selectAll();
    QTest::keyClick(form->medtGzDate, Qt::Key_Delete);
    form->medtGzDate->home(false);
    QTest::keyClicks(form->medtGzDate, digits);
}

void tst_BatchSelectRy::checkItems(const QStringList &captions)
{
    // Ticking some but not all children leaves the root partially checked, as setUpOfTheWindow
    // checks.
    QTreeWidgetItem *root = form->chkFieldTv->topLevelItem(0);
    for (int i = 0; i < root->childCount(); ++i)
        if (captions.contains(root->child(i)->text(0)))
            root->child(i)->setCheckState(0, Qt::Checked);
}

void tst_BatchSelectRy::edtBasis(const QString &text)
{
    // Chinese text cannot be typed through key events: it arrives as input
    // method text.
    form->edtBdYj->setFocus();
    // insert() adds at the cursor, so an empty text leaves the edit blank.
    form->edtBdYj->insert(text);
}

void tst_BatchSelectRy::whenHintShown(std::function<void(TfrmHint *)> drive)
{
    // The notice runs its own modal loop, and a timer still fires inside it, so drive runs while
    // the caller's click is blocked in exec.
    auto *timer = new QTimer(this);
    timer->setInterval(5);
    connect(timer, &QTimer::timeout, this, [timer, drive] {
        if (auto *hint = qobject_cast<TfrmHint *>(QApplication::activeModalWidget())) {
            // Stopped before drive runs, so a notice that drive's actions reopen is not driven
            // again.
            timer->stop();
            timer->deleteLater();
            drive(hint);
        }
    });
    timer->start();
}

void tst_BatchSelectRy::toValuePage()
{
    // Reason index 0 and the two default items; all four quoted persons move, and their grades
    // give the rows empty, 主任科员, 科员, so row 2, column 1 is 主任科员 against 岗位津贴.
    open(*quoted, kQuoteUnit);
    toPage2(QStringLiteral("20101001"), 0);
    click(form->btn_ToRightALL);
    clickNext();
    QCOMPARE(form->wz_Guid->ActivePageIndex(), 2);
    QCOMPARE(form->advRzGrid->text(2, 0), QStringLiteral("主任科员"));
    QCOMPARE(form->advRzGrid->text(0, 1), QStringLiteral("岗位津贴"));
}

void tst_BatchSelectRy::selectRow(SheetGrid *grid, const QString &personId)
{
    const int row = rowOf(grid, personId);
    QVERIFY2(row > 0, qPrintable(personId));
    grid->setCurrentCell(row, 1);
}

void tst_BatchSelectRy::initTestCase()
{
    QVERIFY(dir.isValid());
    demo = fixture::openDatabaseFile(dir.filePath(QStringLiteral("demo.db")));
    createSchema(*demo);
    // Demo persons 1 to 200, whose cases candidatesOfTheDemoUnit walks one by one.
    fillDemoUnit(*demo, {200, 1});

    quoted = fixture::openDatabaseFile(dir.filePath(QStringLiteral("quoted.db")));
    createSchema(*quoted);
    fillDictionary(*quoted);
    insert(*quoted, department(1, QStringLiteral("综合'科"), kQuoteUnit));
    addQuotedPerson(*quoted, QStringLiteral("52'0001"), QStringLiteral("欧阳'晓明"), 1, kGradeKy);
    addQuotedPerson(*quoted, QStringLiteral("52'0002"), QStringLiteral("王'芳"), 2, kGradeZr);
    addQuotedPerson(*quoted, QStringLiteral("52'0003"), QStringLiteral("张'伟"), 3, kGradeKy);
    // This person has no grade; the final record below is his only allowance record.
    addQuotedPerson(*quoted, QStringLiteral("52'0004"), QStringLiteral("李'娜"), 4, QString());
    // A final-approved record of 2009-06-01 blocks 李'娜 for earlier start dates.
    insert(*quoted, allowance(QStringLiteral("52'0004"), 2, QStringLiteral("2009-06-01"), kReasonStandard,
                              kStateFinal).set(u"SSSS001", kQuoteUnit));

    // Definitions that offer no allowance item: the items of GZU009 are
    // of another kind.
    noItems = fixture::openDatabaseFile(dir.filePath(QStringLiteral("noitems.db")));
    createSchema(*noItems);
    fillDictionary(*noItems);
    insert(*noItems, department(1, QStringLiteral("综合'科"), kQuoteUnit));
    addQuotedPerson(*noItems, QStringLiteral("52'0001"), QStringLiteral("欧阳'晓明"), 1, kGradeKy);
    // Only rows of table GZU009 whose S003027 holds the allowance kind are blanked, so the tree
    // root of this database gets no children.
    noItems->execute(QStringLiteral("update S003 set S003027='' where S003001='GZU009' and S003027=")
                     + db::quoted(kItemKindAllowance));

    // Every message box is answered Ok without showing, so no test blocks on a dialog; kinds other
    // than information are warned about but still recorded.
    kit::setMsgBoxHandler([this](quint8 kind, const QString &text, qint32) {
        if (kind != kit::mkInformation)
            qWarning("message kind %d", int(kind));
        messages << text;
        return qint32(kit::mrOk);
    });
}

void tst_BatchSelectRy::setUpOfTheWindow()
{
    open(*demo, kUnitId);
    QCOMPARE(form->lbFormCaption->text(), QStringLiteral("选择业务人员"));
    QCOMPARE(form->wz_Guid->ActivePageIndex(), 0);
    QCOMPARE(form->lbl9->text(), QStringLiteral("请设置批量维护的津补贴项目、变动原因、起薪时间、变动依据"));
    QCOMPARE(form->cbBdyy->count(), 3);
    QCOMPARE(form->cbBdyy->currentText(), QStringLiteral("地方津补贴改革"));
    // The empty date mask shows only its separators until digits are typed.
    QCOMPARE(form->gzDateText(), QStringLiteral("    -  -  "));
    // 800 x 538 inside the frame; the offscreen screen is only 800 wide and
    // the window keeps to the work area.
    QCOMPARE(form->clientArea()->height(), 538);
    // The frame's width is the window width less the client width; the client width is 800 or what
    // the work area leaves after the frame, whichever is smaller.
    QCOMPARE(form->clientArea()->width(),
             std::min(800, form->screen()->availableGeometry().width() - (form->width() - form->clientArea()->width())));
    QCOMPARE(form->wz_Guid->NavigatorHeight(), 45);
    QVERIFY(!form->wz_Guid->HelpButton()->isVisible());
    QVERIFY(!form->wz_Guid->NextButton()->PictureUp().isEmpty());
    QTreeWidgetItem *root = form->chkFieldTv->topLevelItem(0);
    QCOMPARE(root->text(0), QStringLiteral("待选批量维护津补贴指标"));
    QVERIFY(root->isExpanded());
    // The items in use of kind 津贴补贴, in definition order.
    QStringList captions;
    for (int i = 0; i < root->childCount(); ++i)
        captions << root->child(i)->text(0);
    QCOMPARE(captions.first(), QStringLiteral("岗位津贴"));
    QCOMPARE(captions.last(), QStringLiteral("地区附加津贴"));
    QCOMPARE(captions.size(), 9);
    QVERIFY(!captions.contains(QStringLiteral("特殊岗位津贴")));
    // Focus starts on the reason combo.
    QCOMPARE(QApplication::focusWidget(), form->cbBdyy);

    form->cbBdyy->setCurrentIndex(1);
    typeDate(QStringLiteral("20101001"));
    edtBasis(QStringLiteral("人社部发〔2010〕12号"));
    checkItems({QStringLiteral("岗位津贴"), QStringLiteral("交通补贴"), QStringLiteral("住房补贴")});
    // Three of the nine children ticked leave the root partially checked.
    QCOMPARE(root->checkState(0), Qt::PartiallyChecked);
    fixture::saveScreenshot(form.get(), QStringLiteral("batchselectry_page1"));
}

void tst_BatchSelectRy::startDateChecks_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("startDate");
    // The lower bound is inclusive: "20060701" passes and the day before gets msgEarly; six digits
    // or a day the calendar lacks get msgBadDate.
    QTest::newRow("lower bound accepted") << "20060701" << QString() << "2006-07-01";
    QTest::newRow("day before refused") << "20060630" << msgEarly << QString();
    QTest::newRow("half typed") << "201007" << msgBadDate << QString();
    QTest::newRow("no calendar date") << "20100231" << msgBadDate << QString();
    QTest::newRow("nothing typed") << "" << msgNoDate << QString();
}

void tst_BatchSelectRy::startDateChecks()
{
    QFETCH(QString, typed);
    QFETCH(QString, message);
    QFETCH(QString, startDate);
    open(*demo, kUnitId);
    // The root is checked so that the item check can never refuse; only the date decides each row.
    form->chkFieldTv->topLevelItem(0)->setCheckState(0, Qt::Checked);
    typeDate(typed);
    clickNext();
    if (message.isEmpty()) {
        QVERIFY(messages.isEmpty());
        QCOMPARE(form->wz_Guid->ActivePageIndex(), 1);
        // An accepted date reads as YYYY-MM-DD in both StartDate and the edit: "20060701" becomes
        // "2006-07-01".
        QCOMPARE(form->StartDate(), startDate);
        QCOMPARE(form->medtGzDate->text(), startDate);
        QCOMPARE(form->lbl9->text(),
                 QStringLiteral("请选择参与津补贴批量维护的人员\n注意：在输入的起薪时间前必须存在一条”任职记录“且必须为“在职”，否则在备选人员表格中不会出现该人员"));
    } else {
        QCOMPARE(messages, QStringList{message});
        QCOMPARE(form->wz_Guid->ActivePageIndex(), 0);
        // A refused date leaves StartDate empty, so nothing of it reaches page 2.
        QVERIFY(form->StartDate().isEmpty());
        QCOMPARE(QApplication::focusWidget(), form->medtGzDate);
        // On refusal the whole date text is selected, so the operator types over it.
        QCOMPARE(form->medtGzDate->selectedText(), form->medtGzDate->displayText());
    }
}

void tst_BatchSelectRy::rootChecksEveryItemAndBasisIsTrimmed_data()
{
    QTest::addColumn<QString>("basis");
    QTest::addColumn<QString>("changeBasis");
    QTest::newRow("empty basis") << "" << "";
    // Blanks around the basis are trimmed; the quote inside is kept.
    QTest::newRow("blanks around") << "  省人社厅'通知  " << "省人社厅'通知";
}

void tst_BatchSelectRy::rootChecksEveryItemAndBasisIsTrimmed()
{
    QFETCH(QString, basis);
    QFETCH(QString, changeBasis);
    open(*demo, kUnitId);
    form->cbBdyy->setCurrentIndex(2);
    typeDate(QStringLiteral("20101001"));
    edtBasis(basis);
    QTreeWidgetItem *root = form->chkFieldTv->topLevelItem(0);
    // Checking the root checks all nine children; ChosenItems lists them as "field=caption" in
    // tree order, from GZU009021 to GZU009029.
    root->setCheckState(0, Qt::Checked);
    clickNext();
    QCOMPARE(form->wz_Guid->ActivePageIndex(), 1);
    QCOMPARE(form->ReasonCode(), QStringLiteral("00000_GGSSYS008_018"));
    QCOMPARE(form->ChangeBasis(), changeBasis);
    const TNamedList &items = form->ChosenItems();
    QCOMPARE(items.count(), root->childCount());
    QCOMPARE(items.text(0), QStringLiteral("GZU009021=岗位津贴"));
    QCOMPARE(items.text(8), QStringLiteral("GZU009029=地区附加津贴"));
    // No entry has an empty name: the root itself is never an item.
    QCOMPARE(items.indexOfName(QString()), -1);
}

void tst_BatchSelectRy::basisEditTakesTheDefinedLength_data()
{
    QTest::addColumn<bool>("shorter");
    QTest::newRow("the demo dictionary") << false;
    QTest::newRow("a shorter definition") << true;
}

void tst_BatchSelectRy::basisEditTakesTheDefinedLength()
{
    QFETCH(bool, shorter);
    db::Connection &c = shorter ? *noItems : *demo;
    const QString where = QStringLiteral(" where S003001='GZU009' and S003002='GZU009006'");
    if (shorter)
        c.execute(QStringLiteral("update S003 set S003005=12") + where);
    // trimmed() before toInt() because the stored length may carry blanks; an unreadable value
    // gives 0, which the next check refuses.
    const int length = db::Query(c, QStringLiteral("select S003005 from S003") + where).text(0).trimmed().toInt();
    QVERIFY(length > 0);
    open(c, shorter ? kQuoteUnit : kUnitId);
    form->edtBdYj->setFocus();
    // Five letters more than the limit: with the shorter row, 17 typed and 12 kept.
    QTest::keyClicks(form->edtBdYj, QString(length + 5, QLatin1Char('a')));
    QCOMPARE(form->edtBdYj->text(), QString(length, QLatin1Char('a')));
}

void tst_BatchSelectRy::noItemRefusedAfterValidDate()
{
    open(*demo, kUnitId);
    // The date is typed before the reason is set and no item is ticked, so the date passes,
    // StartDate is kept, and only the item check refuses.
    typeDate(QStringLiteral("20101001"));
    form->cbBdyy->setCurrentIndex(1);
    clickNext();
    QCOMPARE(messages, QStringList{msgNoItem});
    QCOMPARE(form->wz_Guid->ActivePageIndex(), 0);
    QCOMPARE(form->StartDate(), QStringLiteral("2010-10-01"));
    QCOMPARE(form->ReasonCode(), QStringLiteral("00000_GGSSYS008_010"));
    // After the item refusal, focus moves to the item tree.
    QCOMPARE(QApplication::focusWidget(), form->chkFieldTv);
}

void tst_BatchSelectRy::noAllowanceItemOffered_data()
{
    QTest::addColumn<bool>("rootChecked");
    QTest::newRow("nothing checked") << false;
    QTest::newRow("root checked") << true;
}

void tst_BatchSelectRy::noAllowanceItemOffered()
{
    QFETCH(bool, rootChecked);
    open(*noItems, kQuoteUnit);
    QTreeWidgetItem *root = form->chkFieldTv->topLevelItem(0);
    QVERIFY(root);
    QCOMPARE(root->childCount(), 0);
    // A checked root with no children still counts as nothing chosen.
    if (rootChecked)
        root->setCheckState(0, Qt::Checked);
    typeDate(QStringLiteral("20101001"));
    clickNext();
    QCOMPARE(messages, QStringList{msgNoItem});
    QCOMPARE(form->wz_Guid->ActivePageIndex(), 0);
    QVERIFY(form->ChosenItems().isEmpty());
    QCOMPARE(QApplication::focusWidget(), form->chkFieldTv);
    fixture::saveScreenshot(form.get(), QStringLiteral("batchselectry_no_items"));
    // Asked again, the same answer.
    clickNext();
    // Each Next repeats the same refusal; nothing is remembered between attempts.
    QCOMPARE(messages, QStringList({msgNoItem, msgNoItem}));
    QCOMPARE(form->wz_Guid->ActivePageIndex(), 0);
}

void tst_BatchSelectRy::keyboard()
{
    open(*demo, kUnitId);
    // The reason combo ignores keys: only the mouse chooses.
    form->cbBdyy->setFocus();
    QTest::keyClick(form->cbBdyy, Qt::Key_Down);
    QTest::keyClick(form->cbBdyy, Qt::Key_End);
    QCOMPARE(form->cbBdyy->currentIndex(), 0);
    // Enter in the date moves on to the basis.
    typeDate(QStringLiteral("20101001"));
    QTest::keyClick(form->medtGzDate, Qt::Key_Return);
    QCOMPARE(QApplication::focusWidget(), form->edtBdYj);
    // Enter in the basis is Next.
    checkItems({QStringLiteral("岗位津贴")});
    QTest::keyClick(form->edtBdYj, Qt::Key_Return);
    QCOMPARE(form->wz_Guid->ActivePageIndex(), 1);
}

void tst_BatchSelectRy::cancelOnEveryPage_data()
{
    QTest::addColumn<int>("page");
    QTest::newRow("parameters") << 0;
    QTest::newRow("persons") << 1;
    QTest::newRow("values") << 2;
}

void tst_BatchSelectRy::cancelOnEveryPage()
{
    QFETCH(int, page);
    open(*quoted, kQuoteUnit);
    // Pages beyond the first are reached with reason 0 and every quoted person moved.
    if (page > 0)
        toPage2(QStringLiteral("20101001"), 0);
    if (page > 1) {
        click(form->btn_ToRightALL);
        clickNext();
        QCOMPARE(form->wz_Guid->ActivePageIndex(), 2);
    }
    click(form->wz_Guid->CancelButton());
    // Cancel ends the window with mrNo from any page, without the page's checks.
    QCOMPARE(form->result(), int(kit::mrNo));
    QVERIFY(!form->isVisible());
}

void tst_BatchSelectRy::candidatesOfTheDemoUnit_data()
{
    QTest::addColumn<QString>("digits");
    QTest::addColumn<bool>("leftIsCandidate");
    // Demo persons who left in 2010-08 are candidates for a start in July 2010 but not for one in
    // October.
    QTest::newRow("2010-10: left in 2010-08") << "20101001" << false;
    QTest::newRow("2010-07: still in service") << "20100701" << true;
}

void tst_BatchSelectRy::candidatesOfTheDemoUnit()
{
    QFETCH(QString, digits);
    QFETCH(bool, leftIsCandidate);
    open(*demo, kUnitId);
    toPage2(digits);
    SheetGrid *bx = form->advBxGrid;
    // Each demo person's case decides candidacy: retired, no on-post record, entry after the start
    // date and no grade keep him out; every other case is in.
    for (int i = 1; i <= 200; ++i) {
        const DemoCase c = demoCase(i);
        bool expected = true;
        switch (c) {
        case DemoCase::Retired:
        case DemoCase::NoOnPost:
        case DemoCase::EntersLater:
        case DemoCase::NoGrade: expected = false; break;
        case DemoCase::LeftAfterService: expected = leftIsCandidate; break;
        default: break;
        }
        QVERIFY2((rowOf(bx, demoPersonId(i)) > 0) == expected,
                 qPrintable(QStringLiteral("%1 %2").arg(i).arg(demoCaseName(c))));
    }
    // Department order, then display order; names of wage types; hidden columns.
    double lastDept = -1, lastOrder = -1;
    // Rows sort by department order, then by display order within a department; equal orders are
    // allowed.
    for (int r = 1; r < bx->rowCount(); ++r) {
        const double dept = bx->text(r, TfrmBatchSelectRy::colDepartmentOrder).toDouble();
        const double order = bx->text(r, TfrmBatchSelectRy::colOrder).toDouble();
        QVERIFY(dept > lastDept || (dept == lastDept && order >= lastOrder));
        lastDept = dept;
        lastOrder = order;
        QVERIFY(!bx->text(r, TfrmBatchSelectRy::colWageTypeName).isEmpty());
        QVERIFY(bx->text(r, TfrmBatchSelectRy::colWageType).startsWith(QStringLiteral("00000_GGSSYS004_")));
    }
    for (int c : {3, 5, 6, 7})
        QCOMPARE(bx->columnWidth(c), 0);
    QCOMPARE(bx->text(0, 2), QStringLiteral("姓    名"));
    // The empty selected grid still holds its header and one blank row.
    QCOMPARE(form->advYxGrid->rowCount(), 2);
    // The progress bar is hidden again once loading ends.
    QVERIFY(form->ProgressBar1->isHidden());
}

void tst_BatchSelectRy::unitWithoutCandidates()
{
    open(*demo, QStringLiteral("99999"));
    toPage2();
    QCOMPARE(form->advBxGrid->rowCount(), 2);
    QVERIFY(form->advBxGrid->text(1, TfrmBatchSelectRy::colPersonId).isEmpty());
    // Move-all with no candidates shows nothing, so these four actions give three messages: move
    // one, move one back, and Next.
    click(form->btn_ToRight);
    click(form->btn_ToRightALL);
    click(form->btn_ToLeft);
    clickNext();
    QCOMPARE(messages, QStringList({QStringLiteral("请选中一个备选人员！"), QStringLiteral("请选中一个已选人员！"),
                                    QStringLiteral("请选中需要作此业务的人员!")}));
    QCOMPARE(form->advYxGrid->rowCount(), 2);
    QCOMPARE(form->wz_Guid->ActivePageIndex(), 1);
}

void tst_BatchSelectRy::admissionOfOnePerson_data()
{
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("message");
    const QString same = QStringLiteral("所选人员在执行时间【2010-10-01】，已存在同一变动原因且终审已通过的津补贴数据，不允许在该功能模块作该时间的此业务！");
    const QString later = QStringLiteral("所选人员在执行时间【2010-10-01】后，存在终审且通过的津补贴数据，不允许在该功能模块作该时间的此业务！");
    // Each index is a demo person whose case gives the answer; index 8 holds a higher-numbered
    // final record of the same date and is refused as later.
    QTest::newRow("in service") << 14 << QString();
    QTest::newRow("same reason final-approved") << 6 << same;
    QTest::newRow("later final-approved") << 5 << later;
    QTest::newRow("same date, higher number final-approved") << 8 << later;
    QTest::newRow("same reason not approved") << 7 << QString();
    QTest::newRow("single quote in the name") << 13 << QString();
}

void tst_BatchSelectRy::admissionOfOnePerson()
{
    QFETCH(int, index);
    QFETCH(QString, message);
    open(*demo, kUnitId);
    toPage2();
    const QString id = demoPersonId(index);
    selectRow(form->advBxGrid, id);
    // Admitted, the person leaves the candidates (one row fewer) and becomes row 1 of the selected
    // grid; refused, both grids stay and the title shows no count.
    const int candidates = form->advBxGrid->rowCount();
    click(form->btn_ToRight);
    if (message.isEmpty()) {
        QVERIFY(messages.isEmpty());
        QCOMPARE(rowOf(form->advBxGrid, id), -1);
        QCOMPARE(rowOf(form->advYxGrid, id), 1);
        QCOMPARE(form->advBxGrid->rowCount(), candidates - 1);
        QCOMPARE(form->RzGroupBox2->title(), QStringLiteral("已选人员： 共 1 人"));
    } else {
        QCOMPARE(messages, QStringList{message});
        QVERIFY(rowOf(form->advBxGrid, id) > 0);
        QCOMPARE(rowOf(form->advYxGrid, id), -1);
        QCOMPARE(form->RzGroupBox2->title(), QStringLiteral("已选人员："));
    }
}

void tst_BatchSelectRy::searchTerms_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("terms");
    // commaTextTerms splits on ASCII commas and blanks, keeps double-quoted terms whole with a
    // doubled quote as one quote, keeps empty terms between or after commas, and does not split on
    // the full-width comma.
    QTest::newRow("comma") << "王,张" << QStringList{"王", "张"};
    QTest::newRow("blanks separate") << " 王  张 " << QStringList{"王", "张"};
    QTest::newRow("quoted term") << "\"王 芳\",李" << QStringList{"王 芳", "李"};
    QTest::newRow("doubled quote") << "\"a\"\"b\"" << QStringList{"a\"b"};
    QTest::newRow("full-width comma") << "王，张" << QStringList{"王，张"};
    QTest::newRow("trailing comma") << "王," << QStringList{"王", ""};
    QTest::newRow("empty middle term") << "王,,张" << QStringList{"王", "", "张"};
}

void tst_BatchSelectRy::searchTerms()
{
    QFETCH(QString, text);
    QFETCH(QStringList, terms);
    QCOMPARE(commaTextTerms(text), terms);
}

void tst_BatchSelectRy::searchAndMoveAllWithRefusals()
{
    open(*demo, kUnitId);
    toPage2();
    SheetGrid *bx = form->advBxGrid;
    // A full-width comma does not separate: nothing matches, all shown.
    form->edtBxFind->setText(QStringLiteral("王，张"));
    click(form->btnBxFind);
    QCOMPARE(messages, QStringList{QStringLiteral("未找到符合条件的人员！")});
    // A search that finds nothing leaves every row shown.
    QCOMPARE(column(bx, 2, true).size(), column(bx, 2).size());

    form->edtBxFind->setText(QStringLiteral("王,张"));
    // Return in the search edit runs the search as the button does.
    QTest::keyClick(form->edtBxFind, Qt::Key_Return);
    const QStringList shown = column(bx, 2, true);
    QVERIFY(!shown.isEmpty());
    for (const QString &name : shown)
        QVERIFY2(name.contains(QStringLiteral("王")) || name.contains(QStringLiteral("张")), qPrintable(name));
    for (const QString &name : column(bx, 2))
        QVERIFY(shown.contains(name) || !(name.contains(QStringLiteral("王")) || name.contains(QStringLiteral("张"))));
    const int all = int(column(bx, 2).size());

    // Expected refusals: shown persons of the blocking cases, in grid order.
    QStringList expectedLines;
    for (int r = 1; r < bx->rowCount(); ++r) {
        if (!bx->sheet().isRowShown(r))
            continue;
        // Demo ids carry the person's index after two leading characters, so mid(2) gives it back
        // for demoCase.
        const int index = bx->text(r, TfrmBatchSelectRy::colPersonId).mid(2).toInt();
        const DemoCase c = demoCase(index);
        const QString name = bx->text(r, TfrmBatchSelectRy::colName);
        if (c == DemoCase::SameReasonFinal)
            expectedLines << QStringLiteral("人员【%1】,在执行时间【2010-10-01】，已存在同一变动原因且终审已通过的津补贴数据，不允许在该功能模块作该时间的此业务！").arg(name);
        else if (c == DemoCase::LaterFinal || c == DemoCase::SameDateLaterFinal)
            expectedLines << QStringLiteral("人员【%1】,在执行时间【2010-10-01】后，存在终审且通过的津补贴数据，不允许在该功能模块作该时间的此业务！").arg(name);
    }
    QVERIFY2(expectedLines.size() >= 2, "the demo unit should refuse some of these persons");

    QStringList hintLines;
    // The notice is read and closed inside its own modal loop; the move goes on once xImgNo closes
    // it.
    whenHintShown([&](TfrmHint *hint) {
        hintLines = hint->Memo1->toPlainText().split(QLatin1Char('\n'));
        QCOMPARE(hint->clientArea()->size(), QSize(722, 452));
        fixture::saveScreenshot(hint, QStringLiteral("batchselectry_hint"));
        click(hint->xImgNo);
    });
    click(form->btn_ToRightALL);
    // Move-all walks from the last row up and ShowLines reverses what it is given (see
    // hintListsLinesBottomUp), so the notice reads in grid order.
    QCOMPARE(hintLines, expectedLines);
    // Only shown rows move: shown persons less the refused ones are selected, and hidden rows stay
    // candidates.
    QCOMPARE(column(form->advYxGrid, 2).size(), shown.size() - expectedLines.size());
    QCOMPARE(column(bx, 2).size(), all - (shown.size() - expectedLines.size()));
    for (const QString &name : column(form->advYxGrid, 2))
        QVERIFY(name.contains(QStringLiteral("王")) || name.contains(QStringLiteral("张")));
    QCOMPARE(form->RzGroupBox2->title(),
             QStringLiteral("已选人员： 共 %1 人").arg(shown.size() - expectedLines.size()));
    QVERIFY(form->ProgressBar1->isHidden());
    // The selected grid is in candidate order.
    double lastDept = -1;
    for (const QString &d : column(form->advYxGrid, TfrmBatchSelectRy::colDepartmentOrder)) {
        QVERIFY(d.toDouble() >= lastDept);
        lastDept = d.toDouble();
    }
    form->edtBxFind->clear();
    // An empty search shows every candidate again before the screenshot.
    click(form->btnBxFind);
    fixture::saveScreenshot(form.get(), QStringLiteral("batchselectry_page2"));
}

void tst_BatchSelectRy::moveAllOnServerAnswersAsOneByOne_data()
{
    QTest::addColumn<int>("failAt");  // the second check of the n-th person to need one fails; 0: none
    QTest::newRow("clean") << 0;
    // 700 persons needing a second check lies past the first block of 500, so the failure falls in
    // the second block.
    QTest::newRow("a check fails in the second block") << 700;
}

void tst_BatchSelectRy::moveAllOnServerAnswersAsOneByOne()
{
    QFETCH(int, failAt);
    QVERIFY2(!fixture::pgConnInfo().isEmpty(), "the PostgreSQL test server is not running");
    db::Connection server(fixture::createPgDatabase(QStringLiteral("tst_batchselectry")));
    createSchema(server);
    // 1300 demo persons, so the candidates fill more than two blocks of 500.
    fillDemoUnit(server, {1300, 1});

    struct Outcome
    {
        QStringList selected, remaining, hintLines, errors;
        qint64 trips = 0;
    };
    // Runs move-all once on a fresh window and returns what it left, so the outcomes with
    // pipelining off and on can be compared field by field.
    const auto moveAll = [&](bool pipelining) {
        Outcome o;
        server.setPipelining(pipelining);
        form = std::make_unique<TfrmBatchSelectRy>();
        form->Prepare(server, kUnitId, DbKindSqlServer);
        form->show();
        toPage2();
        // The person whose second check fails, in the order of the
        // walk (from the last row up): every read of it fails, his own
        // and a block's holding him.
        QString failing;
        const QStringList ids = column(form->advBxGrid, TfrmBatchSelectRy::colPersonId);
        // Walks the ids from the last row up, as move-all does, counting persons not of
        // SameReasonFinal, those the header comment calls needing a second check; the failAt-th
        // one's quoted id becomes the trigger.
        for (qsizetype i = ids.size() - 1, seconds = 0; i >= 0 && failAt > 0 && failing.isEmpty(); --i)
            if (demoCase(ids.at(i).mid(2).toInt()) != DemoCase::SameReasonFinal && ++seconds == failAt)
                failing = db::quoted(ids.at(i));
        db::Connection::setStatementHook([&](const QString &s) {
            // Any statement with "SSSS009=" that names the failing id throws, whether it reads him
            // alone or a block holding him, so both modes stop at the same person.
            if (!failing.isEmpty() && s.contains(QLatin1StringView("SSSS009=")) && s.contains(failing))
                throw db::DbError(QStringLiteral("injected"));
        });
        // A failed check ends the move before the notice shows.
        if (failAt == 0)
            whenHintShown([&](TfrmHint *hint) {
                o.hintLines = hint->Memo1->toPlainText().split(QLatin1Char('\n'));
                click(hint->xImgNo);
            });
        // Only the trips of the move are counted, not those of loading page 2.
        const qint64 before = server.roundTrips();
        // Called, not clicked: the error reaches the caller.
        try {
            // Called directly so the DbError propagates here; a click would deliver it through the
            // event loop instead.
            form->btn_ToRightALLClick();
        } catch (const db::DbError &e) {
            o.errors << e.text();
        }
        o.trips = server.roundTrips() - before;
        // Cleared before the next run, so the second call starts with its own hook.
        db::Connection::setStatementHook({});
        o.selected = column(form->advYxGrid, TfrmBatchSelectRy::colPersonId);
        o.remaining = column(form->advBxGrid, TfrmBatchSelectRy::colPersonId);
        form.reset();
        return o;
    };
    const Outcome alone = moveAll(false);
    const Outcome ahead = moveAll(true);
    server.setPipelining(true);

    QCOMPARE(ahead.selected, alone.selected);
    QCOMPARE(ahead.remaining, alone.remaining);
    QCOMPARE(ahead.hintLines, alone.hintLines);
    QCOMPARE(ahead.errors, alone.errors);
    if (failAt == 0) {
        const qint64 candidates = alone.selected.size() + alone.remaining.size();
        QVERIFY2(candidates > 1000 && !alone.hintLines.isEmpty(), "the unit should fill three blocks and refuse some");
        // Every person left behind was refused, so each has one notice line.
        QVERIFY(alone.remaining.isEmpty() || alone.hintLines.size() == alone.remaining.size());
        // Blocks of 500 rounded up: for 1100 candidates, (1100 + 499) / 500 = 3 blocks and 6 round
        // trips.
        const qint64 blocks = (candidates + 499) / 500;
        QCOMPARE(ahead.trips, 2 * blocks);
        // Without pipelining every person costs at least one trip, so trips exceed the candidates.
        QVERIFY2(alone.trips > candidates, qPrintable(QString::number(alone.trips)));
    } else {
        QCOMPARE(alone.errors.size(), 1);
        QVERIFY2(alone.errors.front().contains(QLatin1StringView("injected")), qPrintable(alone.errors.front()));
        // The persons decided before the failing one were already moved when the error ended the
        // walk.
        QVERIFY(!alone.selected.isEmpty());
    }
}

void tst_BatchSelectRy::admissionWithSeveralRecordsOfTheStartDate_data()
{
    QTest::addColumn<bool>("server");
    QTest::addColumn<QStringList>("records");  // in the order inserted
    QTest::addColumn<int>("expected");
    const int same = int(TAdmissionCheck::Refusal::SameReasonFinal);
    const int later = int(TAdmissionCheck::Refusal::LaterFinal);
    const int none = int(TAdmissionCheck::Refusal::None);
    // Insertion order varies so the answer cannot depend on which row the engine returns first; a
    // final of another reason refuses only above the highest draft: 2 under draft 3 passes, 4 over
    // draft 3 gives LaterFinal.
    const struct
    {
        const char *name;
        QStringList records;
        int expected;
    } cases[] = {
        {"final 1 inserted before draft 2", {"1 final", "2 draft"}, same},
        {"draft 2 inserted before final 1", {"2 draft", "1 final"}, same},
        {"draft 1 inserted before final 2", {"1 draft", "2 final"}, same},
        {"final 2 inserted before draft 1", {"2 final", "1 draft"}, same},
        {"drafts 1 and 3, final of another reason 2", {"1 draft", "3 draft", "2 final other"}, none},
        {"drafts 3 and 1, final of another reason 2", {"3 draft", "2 final other", "1 draft"}, none},
        {"drafts 3 and 1, final of another reason 4", {"3 draft", "4 final other", "1 draft"}, later},
    };
    // Every case runs on both engines.
    for (const bool server : {false, true})
        for (const auto &c : cases)
            QTest::addRow("%s: %s", server ? "PostgreSQL" : "file", c.name) << server << c.records << c.expected;
}

void tst_BatchSelectRy::admissionWithSeveralRecordsOfTheStartDate()
{
    QFETCH(bool, server);
    QFETCH(QStringList, records);
    QFETCH(int, expected);
    db::Connection &c = admissionDatabase(server);
    // One id serves every row; replaceRecords deletes his records first, so rows do not see each
    // other's records.
    const QString id = QStringLiteral("5299000001");
    QCOMPARE(replaceRecords(c, id, records), records.size());
    // Among persons of every case, so that the block holds others too.
    QStringList persons;
    for (int i = 1; i <= 40; ++i)
        persons << demoPersonId(i);
    // Put at index 17 among 40 demo persons, 41 in all; checkAll walks from 40 down, so his entry
    // is at 41 - 1 - 17 = 23.
    persons.insert(17, id);

    TAdmissionCheck alone(c, kDemoStartDate, kReasonStandard);
    QCOMPARE(int(alone.Check(id)), expected);
    // Block reads must be available on this engine, or checkAll would not take the block path
    // being compared.
    QVERIFY(db::ReadsAhead(c).canReadInBlocks());
    QCOMPARE(checkAll(c, persons).value(persons.size() - 1 - 17), qMakePair(17, expected));
    // Pipelining off forces one read per person; it is turned back on because the connection is
    // cached for later rows.
    c.setPipelining(false);
    const auto oneByOne = checkAll(c, persons);
    c.setPipelining(true);
    QCOMPARE(oneByOne.value(persons.size() - 1 - 17), qMakePair(17, expected));
}

void tst_BatchSelectRy::admissionInBlocksAnswersAsOneByOne_data()
{
    QTest::addColumn<bool>("server");
    QTest::newRow("database file") << false;
    QTest::newRow("PostgreSQL") << true;
}

void tst_BatchSelectRy::admissionInBlocksAnswersAsOneByOne()
{
    QFETCH(bool, server);
    db::Connection &c = admissionDatabase(server);
    const QString twin = QStringLiteral("5299000100");
    // Three ids differing only by trailing blanks: bare with a final of the same reason, one blank
    // with a draft, two blanks with draft 1 and a final of another reason at 2, so the answers are
    // same, none and later.
    QCOMPARE(replaceRecords(c, twin, {QStringLiteral("1 final")}), 1);
    QCOMPARE(replaceRecords(c, twin + QLatin1Char(' '), {QStringLiteral("1 draft")}), 1);
    QCOMPARE(replaceRecords(c, twin + QStringLiteral("  "), {QStringLiteral("1 draft"), QStringLiteral("2 final other")}),
             2);
    QCOMPARE(replaceRecords(c, QStringLiteral("5299000101"), {QStringLiteral("2 draft"), QStringLiteral("1 final")}),
             2);
    QCOMPARE(replaceRecords(c, QStringLiteral("5299000102"),
                            {QStringLiteral("3 draft"), QStringLiteral("2 final other"), QStringLiteral("1 draft")}),
             3);
    QStringList persons;
    // 80 demo persons plus four insertions after 20 and four after 50: 88 in all, among them an
    // empty id, an id without records, and one id named twice.
    for (int i = 1; i <= 80; ++i) {
        persons << demoPersonId(i);
        if (i == 20)
            persons << twin << QString() << twin + QLatin1Char(' ') << QStringLiteral("5299000101");
        if (i == 50)
            persons << twin + QStringLiteral("  ") << QStringLiteral("5299009999") << QStringLiteral("5299000102")
                    << twin + QLatin1Char(' ');  // named twice
    }

    QVERIFY(db::ReadsAhead(c).canReadInBlocks());
    QStringList sent;
    // The hook records every statement sent, so the two modes' statement counts can be compared.
    db::Connection::setStatementHook([&](const QString &s) { sent << s; });
    const auto inBlocks = checkAll(c, persons);
    const QStringList blockStatements = sent;
    c.setPipelining(false);
    sent.clear();
    const auto oneByOne = checkAll(c, persons);
    const qsizetype aloneStatements = sent.size();
    c.setPipelining(true);
    db::Connection::setStatementHook({});

    QCOMPARE(inBlocks, oneByOne);
    // Every row but the empty id is decided, so there is one entry fewer than persons.
    QCOMPARE(inBlocks.size(), persons.size() - 1);
    QHash<QString, int> refusal;
    // Keyed by id, so the person named twice has one entry; both his rows must agree, since
    // inBlocks equals oneByOne.
    for (const auto &[row, r] : oneByOne)
        refusal.insert(persons.at(row), r);
    const int same = int(TAdmissionCheck::Refusal::SameReasonFinal);
    const int later = int(TAdmissionCheck::Refusal::LaterFinal);
    const int none = int(TAdmissionCheck::Refusal::None);
    QCOMPARE(refusal.value(twin), same);
    QCOMPARE(refusal.value(twin + QLatin1Char(' ')), none);
    QCOMPARE(refusal.value(twin + QStringLiteral("  ")), later);
    QCOMPARE(refusal.value(QStringLiteral("5299000101")), same);
    QCOMPARE(refusal.value(QStringLiteral("5299000102")), none);
    QCOMPARE(refusal.value(QStringLiteral("5299009999")), none);
    // The demo cases made for these checks (the others are compared
    // with one by one only).
    const std::map<DemoCase, int> byCase = {{DemoCase::SameReasonFinal, same},  {DemoCase::LaterFinal, later},
                                         {DemoCase::SameDateLaterFinal, later}, {DemoCase::InService, none},
                                         {DemoCase::SameReasonDraft, none},  {DemoCase::NoAllowance, none},
                                         {DemoCase::BackDated, none},        {DemoCase::BackInService, none}};
    for (int i = 1; i <= 80; ++i)
        if (const auto k = byCase.find(demoCase(i)); k != byCase.end())
            QVERIFY2(refusal.value(demoPersonId(i)) == k->second, qPrintable(demoCaseName(k->first)));
    // Two blocks (the second starts at the person named twice), each a
    // read of the first check and one of the second per sequence number
    // compared with; no person read alone.
    QVERIFY2(blockStatements.size() <= 12, qPrintable(blockStatements.join(QLatin1Char('\n'))));
    for (const QString &s : blockStatements)
        QVERIFY2(s.contains(QLatin1StringView(" as BLOCKKEY,")), qPrintable(s));
    // One by one costs at least one statement per person, 88 here.
    QVERIFY2(aloneStatements >= persons.size(), qPrintable(QString::number(aloneStatements)));
}

void tst_BatchSelectRy::lastPersonLeavesOneEmptyRow()
{
    open(*quoted, kQuoteUnit);
    toPage2(QStringLiteral("20101001"), 0);
    SheetGrid *bx = form->advBxGrid;
    SheetGrid *yx = form->advYxGrid;
    // All four quoted persons are candidates in display order, and the department shows with its
    // quote.
    QCOMPARE(column(bx, 2), QStringList({QStringLiteral("欧阳'晓明"), QStringLiteral("王'芳"), QStringLiteral("张'伟"),
                                         QStringLiteral("李'娜")}));
    QCOMPARE(bx->text(1, 1), QStringLiteral("综合'科"));
    click(form->btn_ToRightALL);
    QVERIFY(messages.isEmpty());
    // Emptied, the candidate grid keeps one blank row rather than none.
    QCOMPARE(bx->rowCount(), 2);
    QVERIFY(bx->text(1, TfrmBatchSelectRy::colName).isEmpty());
    QCOMPARE(form->RzGroupBox2->title(), QStringLiteral("已选人员： 共 4 人"));
    selectRow(yx, QStringLiteral("52'0002"));
    click(form->btn_ToLeft);
    // The person moved back is then the only candidate.
    QCOMPARE(column(bx, 2), QStringList{QStringLiteral("王'芳")});
    QCOMPARE(form->RzGroupBox2->title(), QStringLiteral("已选人员： 共 3 人"));
    click(form->btn_ToLeftALL);
    QCOMPARE(yx->rowCount(), 2);
    QVERIFY(yx->text(1, TfrmBatchSelectRy::colPersonId).isEmpty());
    QCOMPARE(form->RzGroupBox2->title(), QStringLiteral("已选人员:"));
    // Moving all back restores the candidates' original order, not the order in which they were
    // moved.
    QCOMPARE(column(bx, TfrmBatchSelectRy::colPersonId),
             QStringList({QStringLiteral("52'0001"), QStringLiteral("52'0002"), QStringLiteral("52'0003"),
                          QStringLiteral("52'0004")}));
    // One person into the empty selected grid fills its single row.
    selectRow(bx, QStringLiteral("52'0003"));
    click(form->btn_ToRight);
    // The blank row is filled instead of a row being added, so the count stays 2.
    QCOMPARE(yx->rowCount(), 2);
    QCOMPARE(yx->text(1, TfrmBatchSelectRy::colName), QStringLiteral("张'伟"));
    QCOMPARE(form->RzGroupBox2->title(), QStringLiteral("已选人员： 共 1 人"));
}

void tst_BatchSelectRy::quotedPersonRefusedForLaterRecord()
{
    // 李'娜 holds a final-approved record of 2009-06-01.
    open(*quoted, kQuoteUnit);
    // A start date before the fourth person's final record of 2009-06-01, so he alone is refused
    // as later and the other three move.
    toPage2(QStringLiteral("20090301"), 1);
    QString lines;
    whenHintShown([&](TfrmHint *hint) {
        lines = hint->Memo1->toPlainText();
        click(hint->xImgNo);
    });
    click(form->btn_ToRightALL);
    QCOMPARE(lines, QStringLiteral("人员【李'娜】,在执行时间【2009-03-01】后，存在终审且通过的津补贴数据，不允许在该功能模块作该时间的此业务！"));
    QCOMPARE(column(form->advBxGrid, 2), QStringList{QStringLiteral("李'娜")});
    QCOMPARE(column(form->advYxGrid, 2).size(), 3);
}

void tst_BatchSelectRy::clickQueuedDuringAStepIsRefused_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<QString>("queued");
    QTest::addColumn<int>("atValue");
    QTest::addColumn<int>("page");
    QTest::addColumn<QStringList>("candidates");
    QTest::addColumn<QStringList>("selected");
    // Expected grids are those after the first step alone: the queued click must change nothing.
    const QStringList all = {QStringLiteral("52'0001"), QStringLiteral("52'0002"), QStringLiteral("52'0003"),
                             QStringLiteral("52'0004")};
    // atValue picks when the second click is posted: at a value of the step's progress, or as soon
    // as the bar shows when it is 0.
    QTest::newRow("next while candidates load") << "load" << "next" << 1 << 1 << all << QStringList();
    QTest::newRow("next while all persons move") << "all right" << "next" << 2 << 1 << QStringList() << all;
    QTest::newRow("all back while all persons move") << "all right" << "all left" << 2 << 1 << QStringList() << all;
    QTest::newRow("all again while all persons move") << "all right" << "all right" << 2 << 1 << QStringList() << all;
    QTest::newRow("next while all persons move back") << "all left" << "next" << 0 << 1 << all << QStringList();
}

void tst_BatchSelectRy::clickQueuedDuringAStepIsRefused()
{
    QFETCH(QString, step);
    QFETCH(QString, queued);
    QFETCH(int, atValue);
    QFETCH(int, page);
    QFETCH(QStringList, candidates);
    QFETCH(QStringList, selected);
    open(*quoted, kQuoteUnit);
    const QHash<QString, QWidget *> buttons = {{QStringLiteral("next"), form->wz_Guid->NextButton()},
                                               {QStringLiteral("all right"), form->btn_ToRightALL},
                                               {QStringLiteral("all left"), form->btn_ToLeftALL}};
    // The load step is the page 1 Next itself; the other steps start from page 2, with every
    // person moved first for "all left".
    if (step != QLatin1StringView("load")) {
        toPage2(QStringLiteral("20101001"), 0);
        if (step == QLatin1StringView("all left"))
            click(form->btn_ToRightALL);
    }
    // Created after the setup clicks, so none of them sets off the queued click.
    QueuedClick second(form->ProgressBar1, buttons.value(queued), atValue);
    if (step == QLatin1StringView("load")) {
        form->cbBdyy->setCurrentIndex(0);
        typeDate(QStringLiteral("20101001"));
        checkItems({QStringLiteral("岗位津贴")});
        clickNext();
    } else {
        click(buttons.value(step));
    }
    QVERIFY(second.arrived);
    // The click must arrive while the bar is visible, so the step really ran with it pending.
    QVERIFY(second.arrivedDuringStep);
    // No message either: the queued click is dropped, not handled as a refused action.
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join(QLatin1Char('\n'))));
    QCOMPARE(column(form->advBxGrid, TfrmBatchSelectRy::colPersonId), candidates);
    QCOMPARE(column(form->advYxGrid, TfrmBatchSelectRy::colPersonId), selected);
    QCOMPARE(form->wz_Guid->ActivePageIndex(), page);
    QVERIFY(form->ProgressBar1->isHidden());
    // Page 2's checks still run on the next click.
    if (selected.isEmpty()) {
        clickNext();
        QCOMPARE(messages, QStringList{QStringLiteral("请选中需要作此业务的人员!")});
        QCOMPARE(form->wz_Guid->ActivePageIndex(), 1);
    } else {
        clickNext();
        QCOMPARE(form->wz_Guid->ActivePageIndex(), 2);
        QCOMPARE(form->advRzGrid->rowCount(), 4);  // the empty grade, 主任科员, 科员
    }
}

void tst_BatchSelectRy::valueGridAndOutputs()
{
    open(*quoted, kQuoteUnit);
    toPage2(QStringLiteral("20101001"), 0,
            {QStringLiteral("岗位津贴"), QStringLiteral("交通补贴"), QStringLiteral("住房补贴")});
    click(form->btn_ToRightALL);
    // Persons hidden by the search still take part.
    form->edtYxFind->setText(QStringLiteral("王"));
    click(form->btnYxFind);
    QCOMPARE(column(form->advYxGrid, 2, true), QStringList{QStringLiteral("王'芳")});
    clickNext();
    QCOMPARE(form->wz_Guid->ActivePageIndex(), 2);
    QCOMPARE(form->lbl9->text(), QStringLiteral("请确定参与批量维护人员相应津补贴职级的调整值\n"));

    // Two persons share 科员: three grades, the empty one first.
    QCOMPARE(form->GradeList(), QStringList({QString(), kGradeZr, kGradeKy}));
    SheetGrid *g = form->advRzGrid;
    QCOMPARE(g->rowCount(), 4);
    // One grade column plus three item columns, and a header row plus three grade rows.
    QCOMPARE(g->columnCount(), 4);
    QCOMPARE(g->text(0, 1), QStringLiteral("岗位津贴"));
    QCOMPARE(g->text(1, 0), QString());
    QCOMPARE(g->text(2, 0), QStringLiteral("主任科员"));
    QCOMPARE(g->text(3, 0), QStringLiteral("科员"));
    QCOMPARE(g->columnWidth(0), 100);
    // Item columns are as wide as their caption in the fixed font plus 20; the grade column is
    // fixed at 100.
    QCOMPARE(g->columnWidth(1), QFontMetrics(g->fixedFont()).horizontalAdvance(QStringLiteral("岗位津贴")) + 20);
    QVERIFY(!g->canEdit(0, 1));
    QVERIFY(!g->canEdit(1, 0));
    // The header row and the grade column are read-only; only value cells edit.
    QVERIFY(g->canEdit(1, 1));

    // Finish with nothing typed stays.
    click(form->wz_Guid->FinishButton());
    QCOMPARE(messages, QStringList{QStringLiteral("请输入“津补贴职级对应指标”的“值”！")});
    QVERIFY(form->isVisible());
    QCOMPARE(form->wz_Guid->ActivePageIndex(), 2);

    // Typed out of order, through the cell editor; letters are refused.
    auto type = [&](int row, int col, const QString &keys) {
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->cellRect(row, col).center());
        // The cell editor opens through the event loop, so QTRY waits for it.
        QTRY_VERIFY(g->cellLineEdit() != nullptr);
        QTest::keyClicks(g->cellLineEdit(), keys);
        QTest::keyClick(g->cellLineEdit(), Qt::Key_Return);
    };
    type(3, 3, QStringLiteral("800"));
    // The editor drops the letter, so the cell holds 450.
    type(2, 1, QStringLiteral("4a50"));
    type(1, 1, QStringLiteral("120"));
    // A cell of blanks counts as empty and gives no output line.
    g->setText(2, 2, QStringLiteral("   "));
    fixture::saveScreenshot(form.get(), QStringLiteral("batchselectry_page3"));
    messages.clear();
    click(form->wz_Guid->FinishButton());
    QVERIFY(messages.isEmpty());
    QCOMPARE(form->result(), int(kit::mrOk));

    TBatchSelection out = form->takeOutputs();
    // Lines read "grade.field=value": the empty grade gives ".GZU009021=120", and lines go row by
    // row, not in typing order.
    QCOMPARE(out.AdjustValues.texts(),
             QStringList({QStringLiteral(".GZU009021=120"), kGradeZr + QStringLiteral(".GZU009021=450"),
                          kGradeKy + QStringLiteral(".GZU009025=800")}));
    QCOMPARE(out.StartDate, QStringLiteral("2010-10-01"));
    // Reason index 0 gives code 029.
    QCOMPARE(out.ReasonCode, QStringLiteral("00000_GGSSYS008_029"));
    QCOMPARE(out.ChosenItems.texts(), QStringList({QStringLiteral("GZU009021=岗位津贴"), QStringLiteral("GZU009023=交通补贴"),
                                                   QStringLiteral("GZU009025=住房补贴")}));
    QCOMPARE(out.SelectedPersons.texts(),
             QStringList({QStringLiteral("52'0001=综合'科"), QStringLiteral("52'0002=综合'科"),
                          QStringLiteral("52'0003=综合'科"), QStringLiteral("52'0004=综合'科")}));
    const tObj *p = out.SelectedPersons.objectAs<tObj>(1);
    QVERIFY(p);
    QCOMPARE(p->Name, QStringLiteral("王'芳"));
    QCOMPARE(p->Grade, kGradeZr);
    QCOMPARE(p->WageType, codeValue(QStringLiteral("GGSSYS004"), QStringLiteral("001")));
    // The fourth person has no grade record value, so his Grade stays empty.
    QVERIFY(out.SelectedPersons.objectAs<tObj>(3)->Grade.isEmpty());
    // The lists left the window with their objects.
    form.reset();
    QCOMPARE(out.SelectedPersons.objectAs<tObj>(0)->PersonId, QStringLiteral("52'0001"));
}

void tst_BatchSelectRy::wholeNumberEditorTakesOnlyWholeNumbers_data()
{
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("cell");
    // The editor drops keys that would not leave a whole number: "1.5" becomes 15, the second
    // leading minus is dropped, and a lone minus leaves the cell empty.
    QTest::newRow("lone minus refused") << "-" << "";
    QTest::newRow("decimal point refused") << "1.5" << "15";
    QTest::newRow("letters refused") << "abc" << "";
    QTest::newRow("second minus refused") << "--3" << "-3";
    QTest::newRow("negative accepted") << "-5" << "-5";
    QTest::newRow("whole accepted") << "300" << "300";
}

void tst_BatchSelectRy::wholeNumberEditorTakesOnlyWholeNumbers()
{
    QFETCH(QString, keys);
    QFETCH(QString, cell);
    toValuePage();
    SheetGrid *g = form->advRzGrid;
    // Row 2, column 1: the 主任科员 row against 岗位津贴.
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->cellRect(2, 1).center());
    QTRY_VERIFY(g->cellLineEdit() != nullptr);
    QTest::keyClicks(g->cellLineEdit(), keys);
    QTest::keyClick(g->cellLineEdit(), Qt::Key_Return);
    QCOMPARE(g->text(2, 1), cell);
}

void tst_BatchSelectRy::finishRefusesValuesThatAreNotWhole_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("accepted");
    // Values set with setText bypass the editor, so Finish itself must refuse decimals, exponents
    // and a plus sign; blanks around a whole number are trimmed.
    QTest::newRow("decimal") << "1.5" << false;
    QTest::newRow("lone minus") << "-" << false;
    QTest::newRow("letters") << "abc" << false;
    QTest::newRow("exponent") << "1e3" << false;
    QTest::newRow("plus sign") << "+5" << false;
    QTest::newRow("negative") << "-5" << true;
    QTest::newRow("whole") << "300" << true;
    QTest::newRow("blanks around a whole number") << " 42 " << true;
}

void tst_BatchSelectRy::finishRefusesValuesThatAreNotWhole()
{
    QFETCH(QString, value);
    QFETCH(bool, accepted);
    toValuePage();
    SheetGrid *g = form->advRzGrid;
    // Row 1 holds a valid value, so only row 2 can be refused.
    g->setText(1, 1, QStringLiteral("120"));
    g->setText(2, 1, value);
    click(form->wz_Guid->FinishButton());
    if (!accepted) {
        QCOMPARE(messages, QStringList{QStringLiteral("“主任科员”对应“岗位津贴”的值“%1”不是整数，请重新输入！").arg(value)});
        QVERIFY(form->isVisible());
        QCOMPARE(form->wz_Guid->ActivePageIndex(), 2);
        // The refused cell becomes current, ready for correction.
        QCOMPARE(g->currentRow(), 2);
        QCOMPARE(g->currentColumn(), 1);
        fixture::saveScreenshot(form.get(), QStringLiteral("batchselectry_not_whole"));
        // Put right, Finish goes on.
        messages.clear();
        g->setText(2, 1, QStringLiteral("450"));
        click(form->wz_Guid->FinishButton());
        value = QStringLiteral("450");
    }
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join(QLatin1Char('\n'))));
    QCOMPARE(form->result(), int(kit::mrOk));
    const TBatchSelection out = form->takeOutputs();
    // The output holds the trimmed value: " 42 " gives "=42".
    QCOMPARE(out.AdjustValues.texts(), QStringList({QStringLiteral(".GZU009021=120"),
                                                    kGradeZr + QStringLiteral(".GZU009021=") + value.trimmed()}));
}

void tst_BatchSelectRy::hintListsLinesBottomUp()
{
    TfrmHint hint;
    // ShowLines reverses the list it is given: c, b, a shows as a, b, c.
    hint.ShowLines({QStringLiteral("c"), QStringLiteral("b"), QStringLiteral("a")});
    QCOMPARE(hint.Memo1->toPlainText(), QStringLiteral("a\nb\nc"));
    // The queued click runs inside exec's loop and closes the notice, so exec returns.
    QTimer::singleShot(0, &hint, [&] { click(hint.xImgNo); });
    hint.exec();
    QVERIFY(!hint.isVisible());
}

// A QApplication is needed because the tests show real windows.
QTEST_MAIN(tst_BatchSelectRy)
#include "tst_batchselectry.moc"
