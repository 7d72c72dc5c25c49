#include "grid/SheetGrid.h"

#include "TestFixture.h"

#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QSignalSpy>
#include <QToolButton>
#include <QToolTip>
#include <QtTest>

#include "grid/EllipsisEditor.h"

namespace {

const QColor sheetGrey(230, 231, 231);

// Counts live instances, to see who destroys attached objects.
class CountedObject : public CellObject
{
public:
    explicit CountedObject(int id = 0) : id(id) { ++live; }
    ~CountedObject() override { --live; }
    int id;
    static inline int live = 0;
};

int idAt(const SheetGrid &g, int row, int column)
{
    const auto *o = g.sheet().objectAs<CountedObject>(row, column);
    return o ? o->id : -1;
}

// A salary sheet in small: header row, the five fixed columns, three value
// columns and a hidden sort column; per department a node row with its merged
// label, then a before (grey) and an after row per person, number and name
// merged over the pair.
struct SmallSheet
{
    static constexpr int sortColumn = 8;
    std::vector<int> nodeRows;

    void build(SheetGrid &g, const QList<QPair<QString, QStringList>> &departments)
    {
        g.beginUpdate();
        g.setColumnCount(9);
        g.setRowCount(1);
        g.setFixedRows(1);
        g.setFixedColumns(5);
        const QStringList headers{QString(), QStringLiteral("部门名称"), QStringLiteral("序号"),
                                  QStringLiteral("姓名"), QStringLiteral("记录标志"), QStringLiteral("变动原因"),
                                  QStringLiteral("起薪时间"), QStringLiteral("* 岗位津贴"), QStringLiteral("排序列")};
        const int widths[] = {25, 60, 35, 100, 60, 100, 90, 80, 0};
        for (int c = 0; c < 9; ++c) {
            g.setText(0, c, headers[c]);
            g.sheet().setBackground(0, c, Qt::white, sheetGrey);
            g.setColumnWidth(c, widths[c]);
        }
        int person = 0;
        for (const auto &[department, names] : departments) {
            const int node = g.sheet().appendRow();
            nodeRows.push_back(node);
            g.sheet().merge(node, 1, 1, 4);
            g.sheet().merge(node, 5, 1, 3);
            g.setText(node, 1, department + QStringLiteral("     共[%1]人").arg(names.size()));
            for (const QString &name : names) {
                ++person;
                const int before = g.sheet().appendRow();
                const int after = g.sheet().appendRow();
                g.sheet().setRowBackground(before, sheetGrey);
                for (int r : {before, after}) {
                    g.setText(r, 2, QStringLiteral("\r\n%1").arg(person));
                    g.setText(r, 3, QStringLiteral("\r\n") + name);
                    g.setText(r, 5, QStringLiteral("职务变动"));
                    g.setText(r, 6, QStringLiteral("2010-07-01"));
                }
                g.setText(before, 4, QStringLiteral("变动前"));
                g.setText(after, 4, QStringLiteral("变动后"));
                g.setText(before, 7, QString::number(800 + 10 * person));
                g.setText(after, 7, QString::number(900 + 10 * person));
                g.sheet().setBackground(after, 6, sheetGrey);
                for (int c = 0; c < 4; ++c)
                    g.sheet().merge(before, c, 2, 1);
            }
            g.sheet().setNode(node, 1 + 2 * static_cast<int>(names.size()));
        }
        g.endUpdate();
    }
};

QPoint centre(const SheetGrid &g, int row, int column)
{
    return g.cellRect(row, column).center();
}

} // namespace

class TestSheetGrid : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { QCOMPARE(CountedObject::live, 0); }

    void screenshot();
};

void TestSheetGrid::screenshot()
{
    SheetGrid g;
    QFont bold = g.font();
    bold.setBold(true);
    g.setFixedFont(bold);
    g.setFixedColour(Qt::white);
    g.setFixedLineColour(Qt::black);
    g.setCurrentCellBold(true);
    SmallSheet s;
    s.build(g, {{QStringLiteral("办公室"), {QStringLiteral("张三"), QStringLiteral("李四")}},
                {QStringLiteral("财务科"), {QStringLiteral("王五")}},
                {QStringLiteral("后勤保障科"), {QStringLiteral("赵六"), QStringLiteral("钱七")}}});
    g.setColourHook([&](int row, int column, QColor &background, QFont &) {
        if (row > 0 && column == 0)
            background = sheetGrey;
    });
    g.setAlignmentHook([&](int row, int, Qt::Alignment &a) {
        a = (g.sheet().isNode(row) ? Qt::AlignLeft : Qt::AlignHCenter) | Qt::AlignVCenter;
    });
    g.sheet().setCollapsed(s.nodeRows[1], true);
    g.resize(560, 330);
    g.show();
    QVERIFY(QTest::qWaitForWindowExposed(&g));
    g.setCurrentCell(2, 7);
    const QString path = fixture::saveScreenshot(&g, QStringLiteral("sheetgrid"));
    QVERIFY(path.isEmpty() || QFileInfo::exists(path));
}

QTEST_MAIN(TestSheetGrid)
#include "tst_sheetgrid.moc"
