// The person mover of the selection wizard on its own, without the window:
// what its clicks and searches ask for, and a batch fed through its setters
// alone on a small database file whose names and ids hold single quotes.
#include "tests/fixture/TestFixture.h"

#include "db/Connection.h"
#include "grid/SheetGrid.h"
#include "tools/hostdb/HostDb.h"
#include "ui/KitCommon.h"
#include "ui/msgfrm.h"
#include "wizard/PersonMover.h"
#include "wizard/uHintFrm.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace hostdb;

namespace {

const QString kUnit = QStringLiteral("52'01");
const QString kDepartment = QStringLiteral("综合'科");
const QString kGradeKy = codeValue(QStringLiteral("GGSSYS009"), QStringLiteral("001002007")); // 科员

// Three candidates in the order given (李'娜 first), the first current.
void feed(PersonMover &mover)
{
    PersonMover::setupGrid(mover.candidateGrid());
    PersonMover::setupGrid(mover.selectedGrid());
    mover.setCandidates({{"4", kDepartment, QStringLiteral("李'娜"), QStringLiteral("52'0004"), "", "1", "", ""},
                         {"1", kDepartment, QStringLiteral("欧阳'晓明"), QStringLiteral("52'0001"), "", "1", "", kGradeKy},
                         {"3", kDepartment, QStringLiteral("张'伟"), QStringLiteral("52'0003"), "", "1", "", kGradeKy}});
    mover.candidateGrid()->setCurrentCell(1, 1);
}

// The persons' ids of a grid, top down; shownOnly leaves out rows a search hid.
QStringList ids(SheetGrid *grid, bool shownOnly = false)
{
    QStringList out;
    for (int r = 1; r < grid->rowCount(); ++r)
        if (!grid->text(r, PersonMover::colPersonId).isEmpty() && (!shownOnly || grid->sheet().isRowShown(r)))
            out << grid->text(r, PersonMover::colPersonId);
    return out;
}

} // namespace

class tst_PersonMover : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init() { m_messages.clear(); }

    void asksBeforeItRuns_data();
    void asksBeforeItRuns();
    void fedThroughItsSetters();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<db::Connection> m_db;
    QStringList m_messages;
};

void tst_PersonMover::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_db = fixture::openDatabaseFile(m_dir.filePath(QStringLiteral("mover.db")));
    createSchema(*m_db);
    fillDictionary(*m_db);
    // Only 李'娜 holds an allowance record: final-approved, of 2009-06-01.
    insert(*m_db, allowance(QStringLiteral("52'0004"), 2, QStringLiteral("2009-06-01"), kReasonStandard, kStateFinal)
                      .set(u"SSSS001", kUnit));
    kit::setMsgBoxHandler([this](quint8, const QString &text, qint32) {
        m_messages << text;
        return qint32(kit::mrOk);
    });
}

void tst_PersonMover::asksBeforeItRuns_data()
{
    QTest::addColumn<QString>("widget");
    QTest::addColumn<bool>("enter");
    QTest::addColumn<int>("action");
    using A = PersonMover::Action;
    QTest::newRow("find candidates") << "btnBxFind" << false << int(A::FindCandidates);
    QTest::newRow("Enter in the candidates' search") << "edtBxFind" << true << int(A::FindCandidates);
    QTest::newRow("find selected") << "btnYxFind" << false << int(A::FindSelected);
    QTest::newRow("Enter in the selected persons' search") << "edtYxFind" << true << int(A::FindSelected);
    QTest::newRow("one right") << "btn_ToRight" << false << int(A::MoveRight);
    QTest::newRow("one left") << "btn_ToLeft" << false << int(A::MoveLeft);
    QTest::newRow("all right") << "btn_ToRightALL" << false << int(A::MoveAllRight);
    QTest::newRow("all left") << "btn_ToLeftALL" << false << int(A::MoveAllLeft);
}

// Its clicks and an Enter in its searches only ask: the window's step gate
// decides whether they run, so that nothing has moved or been searched when
// the request arrives.
void tst_PersonMover::asksBeforeItRuns()
{
    QFETCH(QString, widget);
    QFETCH(bool, enter);
    QFETCH(int, action);
    PersonMover mover;
    feed(mover);
    mover.candidateSearch()->setText(QStringLiteral("张"));
    mover.resize(800, 430);
    mover.show();
    QVERIFY(QTest::qWaitForWindowExposed(&mover));
    QList<int> asked;
    connect(&mover, &PersonMover::actionRequested, this, [&](PersonMover::Action a) { asked << int(a); });
    auto *target = mover.findChild<QWidget *>(widget);
    QVERIFY(target);
    if (enter)
        QTest::keyClick(target, Qt::Key_Return);
    else
        fixture::click(target);
    QCOMPARE(asked, QList<int>{action});
    QVERIFY2(m_messages.isEmpty(), qPrintable(m_messages.join(QLatin1Char('\n'))));
    QCOMPARE(ids(mover.candidateGrid(), true),
             QStringList({QStringLiteral("52'0004"), QStringLiteral("52'0001"), QStringLiteral("52'0003")}));
    QVERIFY(mover.selectedPersons().empty());
}

// Fed through its setters alone: moving all admits whom the batch's checks
// let in, sorted, refuses 李'娜 (a final-approved record after the start
// date) in one notice over the mover, and the selected persons read back
// with every column; clear() empties both lists.
void tst_PersonMover::fedThroughItsSetters()
{
    PersonMover mover;
    QProgressBar progress;
    mover.setProgressBar(&progress);
    mover.setParameters(*m_db, QStringLiteral("2009-03-01"), kReasonStandard, QStringLiteral("GZU009"));
    feed(mover);
    mover.show();
    QString lines;
    QWidget *over = nullptr;
    fixture::whenShown<TfrmHint>(this, [&](TfrmHint *hint) {
        lines = hint->Memo1->toPlainText();
        over = hint->parentWidget();
        fixture::click(hint->xImgNo);
    });
    mover.run(PersonMover::Action::MoveAllRight);
    QCOMPARE(lines, QStringLiteral("人员【李'娜】,在执行时间【2009-03-01】后，存在终审且通过的津补贴数据，不允许在该功能模块作该时间的此业务！"));
    QCOMPARE(over, &mover);
    QVERIFY(progress.isHidden());
    QCOMPARE(ids(mover.candidateGrid()), QStringList{QStringLiteral("52'0004")});
    const std::vector<TCandidate> selected = mover.selectedPersons();
    QCOMPARE(selected.size(), size_t(2));
    QCOMPARE(selected.at(0).PersonId, QStringLiteral("52'0001"));
    QCOMPARE(selected.at(0).Name, QStringLiteral("欧阳'晓明"));
    QCOMPARE(selected.at(0).Department, kDepartment);
    QCOMPARE(selected.at(0).Order, QStringLiteral("1"));
    QCOMPARE(selected.at(0).Grade, kGradeKy);
    QCOMPARE(selected.at(1).PersonId, QStringLiteral("52'0003"));
    QCOMPARE(mover.selectedBox()->title(), QStringLiteral("已选人员： 共 2 人"));
    QVERIFY(m_messages.isEmpty());

    mover.clear();
    QCOMPARE(mover.candidateGrid()->rowCount(), 2);
    QVERIFY(ids(mover.candidateGrid()).isEmpty());
    QVERIFY(mover.selectedPersons().empty());
    QCOMPARE(mover.selectedBox()->title(), QStringLiteral("已选人员："));
}

QTEST_MAIN(tst_PersonMover)
#include "tst_personmover.moc"
