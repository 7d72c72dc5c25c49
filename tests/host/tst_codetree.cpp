// The drop-down code picker on a database file: the first level read on
// showing, sub-codes read once per node as it opens, the in-use filter on
// sub-codes only, the "无" node, roots under a level-1 node with and without
// the filter, hiding on focus loss, and errors.

#include "db/Connection.h"
#include "db/DbError.h"
#include "host/CodeTree.h"
#include "tools/hostdb/HostDb.h"
#include "ui/KitCommon.h"

#include "tests/fixture/TestFixture.h"

#include <QFrame>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTreeWidget>
#include <QtTest>

namespace {

// Three code types kept apart in one table: one with sub-codes on several levels, one flat, and
// one whose level-1 node opens onto roots.
const QString kTree = QStringLiteral("TSTTREE");
const QString kFlat = QStringLiteral("TSTFLAT");
const QString kRoots = QStringLiteral("TSTROOT");

// Inserts one code row: hasSub goes into flag S005008 and inUse into flag S005012; the level field
// S005006 is set only when a positive level is given, as the level-1 node under a root needs.
void addCode(db::Connection &c, const QString &type, const QString &code, const QString &name, bool hasSub = false,
             bool inUse = true, int level = 0)
{
    hostdb::Row r = hostdb::code(type, code, name);
    r.setFlag(u"S005008", hasSub).setFlag(u"S005012", inUse);
    if (level > 0)
        r.set(u"S005006", level);
    hostdb::insert(c, r);
}

// Texts of the direct children in tree order, so comparisons check both which nodes exist and
// their order.
QStringList texts(const QTreeWidgetItem *parent)
{
    QStringList out;
    for (int i = 0; i < parent->childCount(); ++i)
        out << parent->child(i)->text(0);
    return out;
}

// The invisible root's children are the top-level items, so texts() serves both cases.
QStringList topTexts(const QTreeWidget *tree)
{
    return texts(tree->invisibleRootItem());
}

} // namespace

class tst_CodeTree : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    void init();
    void cleanup();

    void firstLevelAndFirstNodeOpened();
    void subCodesAreReadOnce();
    void flatListStaysClosed();
    void secondShowingShowsOnlyItsType();
    void noneNode();
    void rootsUnderALevelOneNode_data();
    void rootsUnderALevelOneNode();
    void nodePictures();
    void focusLossHidesThePanel();
    void errors();

private:
    // Holds the database file for the whole run; the connection in m_c is opened once and shared
    // by every test, so the tests only read it.
    QTemporaryDir m_dir;
    std::unique_ptr<db::Connection> m_c;
    // Every statement the connection runs, filled by the hook set in init(); tests compare it word
    // for word or by count.
    QStringList m_statements;
    QStringList m_errors;
    // Four 16x16 solid pictures, indices 0 to 3 red, green, blue and yellow; nodePictures() tells
    // them apart by their colour.
    QList<QPixmap> m_images;
};

void tst_CodeTree::initTestCase()
{
    const QString file = m_dir.filePath(QStringLiteral("codes.db"));
    m_c = fixture::openDatabaseFile(file);
    hostdb::createSchema(*m_c);
    // Inserted out of order: the tree orders by code value, then by order.
    addCode(*m_c, kTree, QStringLiteral("002"), QStringLiteral("财务类"), true);
    addCode(*m_c, kTree, QStringLiteral("001"), QStringLiteral("办公类"), true);
    addCode(*m_c, kTree, QStringLiteral("003"), QStringLiteral("停用类"), false, false); // first level: shown anyway
    addCode(*m_c, kTree, QStringLiteral("001001"), QStringLiteral("甲"));
    addCode(*m_c, kTree, QStringLiteral("001002"), QStringLiteral("乙"), false, false); // sub-code out of use
    addCode(*m_c, kTree, QStringLiteral("001003"), QStringLiteral("丙"), true);
    addCode(*m_c, kTree, QStringLiteral("001003001"), QStringLiteral("丁"));
    addCode(*m_c, kTree, QStringLiteral("002001"), QStringLiteral("戊"));
    addCode(*m_c, kFlat, QStringLiteral("001"), QStringLiteral("男"));
    addCode(*m_c, kFlat, QStringLiteral("002"), QStringLiteral("女"));
    // A level-1 code under a root opens onto the roots of its type.
    addCode(*m_c, kRoots, QStringLiteral("001"), QStringLiteral("根一"), true);
    addCode(*m_c, kRoots, QStringLiteral("002"), QStringLiteral("根二"));
    addCode(*m_c, kRoots, QStringLiteral("001001"), QStringLiteral("全部"), true, true, 1);
    addCode(*m_c, kRoots, QStringLiteral("004"), QStringLiteral("停用根"), false, false);

    for (const Qt::GlobalColor colour : {Qt::red, Qt::green, Qt::blue, Qt::yellow}) {
        QPixmap pm(16, 16);
        pm.fill(colour);
        m_images << pm;
    }
}

void tst_CodeTree::init()
{
    m_statements.clear();
    m_errors.clear();
    // Both hooks are installed per test and reset in cleanup(), so one test's statements and error
    // texts never reach the next test's lists.
    db::Connection::setStatementHook([this](const QString &s) { m_statements << s; });
    kit::setStandardErrorHandler([this](const QString &text) { m_errors << text; });
}

void tst_CodeTree::cleanup()
{
    db::Connection::setStatementHook({});
    kit::setStandardErrorHandler({});
}

void tst_CodeTree::firstLevelAndFirstNodeOpened()
{
    QWidget host;
    host.resize(300, 300);
    tCodeTree tree(*m_c, nullptr);
    // Reparented into a shown window so the panel can become visible; the (5, 7) position is then
    // checked relative to that host.
    tree.Panel()->setParent(&host);
    tree.Panel()->resize(200, 150);
    QVERIFY(tree.Panel()->isHidden());
    host.show();
    tree.ShowPicker(5, 7, kTree, QString());

    QVERIFY(tree.Panel()->isVisible());
    QCOMPARE(tree.Panel()->pos(), QPoint(5, 7));
    QCOMPARE(tree.CodeType, kTree);
    // The stopped code 003 still shows, because the first-level query has no S005012 filter; codes
    // come out ordered 001, 002, 003, not in insertion order.
    QCOMPARE(topTexts(tree.Tree()), (QStringList{"办公类", "财务类", "停用类"}));
    QTreeWidgetItem *first = tree.Tree()->topLevelItem(0);
    QVERIFY(first->isExpanded());
    // 乙 is missing: the sub-code query keeps only S005012 <> 0.
    QCOMPARE(texts(first), (QStringList{"甲", "丙"}));
    QVERIFY(!tree.Tree()->topLevelItem(1)->isExpanded());
    QCOMPARE(tree.Tree()->topLevelItem(1)->childCount(), 0);
    // 财务类 is flagged as having sub-codes but is not read yet: it shows an indicator with no
    // children, whereas 停用类, flagged without sub-codes, shows none.
    QCOMPARE(tree.Tree()->topLevelItem(1)->childIndicatorPolicy(), QTreeWidgetItem::ShowIndicator);
    QCOMPARE(tree.Tree()->topLevelItem(2)->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicator);

    const tNodeObj *office = tCodeTree::NodeObj(first);
    QVERIFY(office);
    QCOMPARE(office->Code, QStringLiteral("00000_TSTTREE_001"));
    QCOMPARE(office->Id, QStringLiteral("001"));
    QCOMPARE(office->Name, QStringLiteral("办公类"));
    // Levels count from 2 for the first level, so 001003 is 3 and 001003001 is 4.
    QCOMPARE(office->Level, 2);
    QVERIFY(office->HasChildren);
    const tNodeObj *c = tCodeTree::NodeObj(first->child(1));
    QCOMPARE(c->Code, QStringLiteral("00000_TSTTREE_001003"));
    QCOMPARE(c->Level, 3);
    QVERIFY(c->HasChildren);
    QVERIFY(!tCodeTree::NodeObj(first->child(0))->HasChildren);

    // The statements as the host's code table is read everywhere.
    QCOMPARE(m_statements,
             (QStringList{"Select * from S005 Where S005001 = 'TSTTREE' and S005006 =2 order by S005013,S005003",
                          "Select * from S005 where S005005 = '001' and S005012 <> 0 and S005001 = 'TSTTREE' Order by "
                          "S005003"}));
}

void tst_CodeTree::subCodesAreReadOnce()
{
    tCodeTree tree(*m_c, nullptr);
    tree.ShowPicker(0, 0, kTree, QString());
    // Cleared after showing, so only the statements caused by opening nodes are counted.
    m_statements.clear();
    QTreeWidgetItem *finance = tree.Tree()->topLevelItem(1);
    finance->setExpanded(true);
    QCOMPARE(m_statements.size(), 1);
    QCOMPARE(texts(finance), QStringList{"戊"});
    finance->setExpanded(false);
    finance->setExpanded(true);
    // Collapsing and reopening a node that was already read adds no statement.
    QCOMPARE(m_statements.size(), 1); // the second opening reads nothing
    QCOMPARE(texts(finance), QStringList{"戊"});

    // A third level, read when its node opens.
    QTreeWidgetItem *c = tree.Tree()->topLevelItem(0)->child(1);
    c->setExpanded(true);
    QCOMPARE(m_statements.size(), 2);
    QCOMPARE(m_statements.last(),
             QStringLiteral("Select * from S005 where S005005 = '001003' and S005012 <> 0 and S005001 = 'TSTTREE' "
                            "Order by S005003"));
    QCOMPARE(texts(c), QStringList{"丁"});
    QCOMPARE(tCodeTree::NodeObj(c->child(0))->Level, 4);
    // A leaf never reads.
    c->child(0)->setExpanded(true);
    // Expanding a node that has no sub-codes runs no query.
    QCOMPARE(m_statements.size(), 2);
}

void tst_CodeTree::flatListStaysClosed()
{
    tCodeTree tree(*m_c, nullptr);
    tree.ShowPicker(0, 0, kFlat, QString());
    QCOMPARE(topTexts(tree.Tree()), (QStringList{"男", "女"}));
    for (int i = 0; i < 2; ++i) {
        QVERIFY(!tree.Tree()->topLevelItem(i)->isExpanded());
        QCOMPARE(tree.Tree()->topLevelItem(i)->childIndicatorPolicy(), QTreeWidgetItem::DontShowIndicator);
    }
    // Only the first-level query runs, since neither flat code has sub-codes and the first node is
    // therefore not opened.
    QCOMPARE(m_statements.size(), 1);
}

void tst_CodeTree::secondShowingShowsOnlyItsType()
{
    tCodeTree tree(*m_c, nullptr);
    tree.ShowPicker(0, 0, kTree, QString());
    // The "无" node added here must not survive the next showing, which rebuilds the tree for its
    // own type only.
    tree.AddNoneNode();
    tree.ShowPicker(0, 0, kFlat, QString());
    QCOMPARE(topTexts(tree.Tree()), (QStringList{"男", "女"}));
    QCOMPARE(tree.CodeType, kFlat);
    // A type without codes shows an empty tree.
    tree.ShowPicker(0, 0, QStringLiteral("NOSUCH"), QString());
    QCOMPARE(tree.Tree()->topLevelItemCount(), 0);
}

void tst_CodeTree::noneNode()
{
    tCodeTree tree(*m_c, nullptr);
    tree.ShowPicker(0, 0, kFlat, QString());
    tree.AddNoneNode();
    QCOMPARE(topTexts(tree.Tree()), (QStringList{"男", "女", "无"}));
    const tNodeObj *none = tCodeTree::NodeObj(tree.Tree()->topLevelItem(2));
    QVERIFY(none);
    // The "无" node carries an empty object (no code, id or name, level 0), which marks it apart
    // from every read code.
    QVERIFY(none->Code.isEmpty());
    QVERIFY(none->Id.isEmpty());
    QVERIFY(none->Name.isEmpty());
    QCOMPARE(none->Level, 0);
    QVERIFY(!none->HasChildren);
}

void tst_CodeTree::rootsUnderALevelOneNode_data()
{
    QTest::addColumn<QString>("filter");
    QTest::addColumn<QStringList>("shown");
    QTest::addColumn<QString>("statement");
    // Roots are codes without a parent code, in use and not themselves level 1; 全部 (parent 001,
    // level 1) and the stopped 停用根 are therefore never among them.
    const QString base = QStringLiteral("Select * from S005 where (S005005 = '' or S005005 Is Null ) and S005012 <> 0 "
                                        "and S005001 = 'TSTROOT' and S005006 <> 1");
    QTest::newRow("no filter") << QString() << QStringList{"根一", "根二"}
                               << base + QStringLiteral(" Order by S005003");
    QTest::newRow("filter") << QStringLiteral("002") << QStringList{"根二"}
                            << base + QStringLiteral(" and S005002='002' Order by S005003");
    // The filter is quoted by doubling the apostrophe, so 0'2 stays a literal; no code matches it
    // and the node opens empty.
    QTest::newRow("quoted filter") << QStringLiteral("0'2") << QStringList{}
                                   << base + QStringLiteral(" and S005002='0''2' Order by S005003");
}

void tst_CodeTree::rootsUnderALevelOneNode()
{
    QFETCH(QString, filter);
    QFETCH(QStringList, shown);
    QFETCH(QString, statement);
    tCodeTree tree(*m_c, nullptr);
    tree.ShowPicker(0, 0, kRoots, filter);
    QCOMPARE(tree.Filter, filter);
    // 全部 is reachable without expanding anything: 根一 has sub-codes and, as the first node, is
    // opened on showing, even with filter 002, which leaves the first level unfiltered.
    QTreeWidgetItem *all = tree.Tree()->topLevelItem(0)->child(0);
    QCOMPARE(all->text(0), QStringLiteral("全部"));
    QCOMPARE(tCodeTree::NodeObj(all)->Level, 1);
    all->setExpanded(true);
    // The last statement is the roots query, run when the level-1 node opens; the filter adds an
    // S005002 comparison only there.
    QCOMPARE(m_statements.last(), statement);
    QCOMPARE(texts(all), shown);
}

void tst_CodeTree::nodePictures()
{
    tCodeTree tree(*m_c, &m_images);
    tree.LeafImage = 0;
    tree.LeafSelectedImage = 1;
    tree.BranchImage = 2;
    tree.BranchSelectedImage = 3;
    tree.ShowPicker(0, 0, kTree, QString());
    tree.AddNoneNode();
    auto colour = [](const QTreeWidgetItem *item, QIcon::Mode mode) {
        // Reads the centre pixel of the icon rendered in the given mode, which tells which of the
        // four solid pictures the node uses.
        return item->icon(0).pixmap(QSize(16, 16), mode).toImage().pixelColor(8, 8);
    };
    const QTreeWidgetItem *branch = tree.Tree()->topLevelItem(0);
    // Index 2 is 停用类, flagged without sub-codes, so it takes the leaf pictures; index 3 is the "无"
    // node, which takes the leaf picture too.
    const QTreeWidgetItem *leaf = tree.Tree()->topLevelItem(2);
    const QTreeWidgetItem *none = tree.Tree()->topLevelItem(3);
    QCOMPARE(colour(branch, QIcon::Normal), QColor(Qt::blue));
    QCOMPARE(colour(branch, QIcon::Selected), QColor(Qt::yellow));
    QCOMPARE(colour(leaf, QIcon::Normal), QColor(Qt::red));
    QCOMPARE(colour(leaf, QIcon::Selected), QColor(Qt::green));
    QCOMPARE(colour(none, QIcon::Normal), QColor(Qt::red));
}

void tst_CodeTree::focusLossHidesThePanel()
{
    QWidget host;
    host.resize(300, 300);
    auto *other = new QLineEdit(&host);
    tCodeTree tree(*m_c, nullptr);
    tree.Panel()->setParent(&host);
    tree.Panel()->setGeometry(0, 40, 200, 150);
    host.show();
    // Focus is only handed over inside an active window, so the test waits for activation before
    // showing the picker.
    QVERIFY(QTest::qWaitForWindowActive(&host));
    tree.ShowPicker(0, 40, kFlat, QString());
    // Focus changes arrive through the event loop, hence the retrying checks here and after moving
    // focus to the line edit.
    QTRY_VERIFY(tree.Tree()->hasFocus());
    QVERIFY(tree.Panel()->isVisible());
    other->setFocus();
    QTRY_VERIFY(tree.Panel()->isHidden());
    // The nodes stay until the next showing.
    QCOMPARE(tree.Tree()->topLevelItemCount(), 2);
}

void tst_CodeTree::errors()
{
    tCodeTree tree(*m_c, nullptr);
    tree.ShowPicker(0, 0, kTree, QString());
    // From here every statement throws, standing for a lost database connection; m_statements no
    // longer records anything.
    db::Connection::setStatementHook([](const QString &) { throw db::DbError(QStringLiteral("连接中断")); });
    // Opening a node: the standard error box shows the engine's text.
    tree.Tree()->topLevelItem(1)->setExpanded(true);
    QCOMPARE(m_errors, QStringList{"连接中断"});
    QCOMPARE(tree.Tree()->topLevelItem(1)->childCount(), 0);
    // Showing: the caller gets the error.
    QVERIFY_THROWS_EXCEPTION(db::DbError, tree.ShowPicker(0, 0, kFlat, QString()));
    // The tree is emptied before the failing read, so a failed showing leaves no nodes from the
    // previous type.
    QCOMPARE(tree.Tree()->topLevelItemCount(), 0);
    // Once the database answers again, the node reads its sub-codes.
    db::Connection::setStatementHook({});
    tree.ShowPicker(0, 0, kTree, QString());
    tree.Tree()->topLevelItem(1)->setExpanded(true);
    QCOMPARE(texts(tree.Tree()->topLevelItem(1)), QStringList{"戊"});
}

QTEST_MAIN(tst_CodeTree)
#include "tst_codetree.moc"
