// The review sheet on a sheet that no batch loaded: the kinds of the rows and
// the persons' departments are the ones its owner hands it, whatever the
// sheet's cells hold, and the sums per department follow them. The program
// links the outputs' library alone, so that it cannot build while report/
// needs the batch.

#include "grid/SheetModel.h"
#include "host/FieldDefinitions.h"
#include "report/ReviewSheet.h"

#include <QtTest>

#include <memory>
#include <vector>

namespace {

using Kind = ReviewSheet::RowKind;

// The header row's definitions: the column of collapse marks, the
// department label, number, name, the allowance total and the increase,
// and a hidden column.
std::unique_ptr<TFieldObj> definition(const QString &table, const QString &field, quint8 kind)
{
    auto d = std::make_unique<TFieldObj>();
    d->TableCode = table;
    d->FieldCode = field;
    d->DataKind = kind;
    return d;
}

// Two runs of 办公室 around one of 财务科; the cells of the department
// column name no department of a person, so that only the rows tell them.
struct Sheet
{
    SheetModel model;
    std::vector<ReviewSheet::Row> rows;

    Sheet()
    {
        model.setColumnCount(7);
        model.setRowCount(14);
        model.setFixedColumns(4);
        const QList<std::tuple<QString, QString, quint8, int>> columns{
            {QString(), QStringLiteral("FLAG"), dkText, 20},       {QString(), QStringLiteral("BMNAME"), dkText, 60},
            {QString(), QStringLiteral("ORDER"), dkText, 35},      {QString(), QStringLiteral("NAME"), dkText, 80},
            {QStringLiteral("GZU009"), QStringLiteral("GZU009014"), dkDecimal, 90},
            {QStringLiteral("GZU009"), QStringLiteral("GZU009013"), dkInteger, 70},
            {QString(), QStringLiteral("SHORT"), dkText, 0}};
        for (int c = 0; c < int(columns.size()); ++c) {
            const auto &[table, field, kind, width] = columns[c];
            model.setObject(0, c, definition(table, field, kind));
            model.setText(0, c, field);
            model.setColumnWidth(c, width);
        }
        // row: kind, department handed over, total, increase
        const QList<std::tuple<Kind, QString, QString, QString>> data{
            {Kind::None, {}, {}, {}},
            {Kind::Department, {}, {}, {}},
            {Kind::Before, QStringLiteral("办公室"), QStringLiteral("100"), {}},
            {Kind::After, QStringLiteral("办公室"), QStringLiteral("120.5"), QStringLiteral("20")},
            {Kind::Before, QStringLiteral("办公室"), QStringLiteral("50"), {}},
            {Kind::After, QStringLiteral("办公室"), QStringLiteral("60"), QStringLiteral("10")},
            {Kind::Department, {}, {}, {}},
            {Kind::Before, QStringLiteral("财务科"), QStringLiteral("200"), {}},
            {Kind::After, QStringLiteral("财务科"), QStringLiteral("230"), QStringLiteral("30")},
            {Kind::Department, {}, {}, {}},
            {Kind::Before, QStringLiteral("办公室"), QStringLiteral("10"), {}},
            {Kind::After, QStringLiteral("办公室"), QStringLiteral("15"), QStringLiteral("5")},
        };
        for (int r = 0; r < int(data.size()); ++r) {
            const auto &[kind, department, total, increase] = data[r];
            rows.push_back({kind, department});
            model.setText(r, 1, QStringLiteral("别的部门"));
            model.setText(r, 4, total);
            model.setText(r, 5, increase);
        }
        // The header row handed a kind stays the header; rows 12 and 13 are
        // beyond the rows handed over, though the sheet holds a total there.
        rows[0].kind = Kind::After;
        model.setText(12, 4, QStringLiteral("999"));
        model.setText(13, 4, QStringLiteral("999"));
    }
};

} // namespace

class tst_ReviewSheet : public QObject
{
    Q_OBJECT

private slots:
    void rowsAsHanded_data();
    void rowsAsHanded();
    void sumsFollowTheRows();
    void columnsGoingOut();
};

void tst_ReviewSheet::rowsAsHanded_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("department");
    QTest::newRow("header") << 0 << int(Kind::None) << QString();
    QTest::newRow("department row") << 1 << int(Kind::Department) << QString();
    QTest::newRow("before") << 2 << int(Kind::Before) << QStringLiteral("办公室");
    QTest::newRow("after") << 3 << int(Kind::After) << QStringLiteral("办公室");
    QTest::newRow("other department") << 7 << int(Kind::Before) << QStringLiteral("财务科");
    QTest::newRow("beyond the rows") << 12 << int(Kind::None) << QString();
    QTest::newRow("past the sheet") << 20 << int(Kind::None) << QString();
}

void tst_ReviewSheet::rowsAsHanded()
{
    QFETCH(int, row);
    QFETCH(int, kind);
    QFETCH(QString, department);
    const Sheet s;
    const ReviewSheet sheet(s.model, s.rows);
    QCOMPARE(int(sheet.rowKind(row)), kind);
    QCOMPARE(sheet.personDepartment(row), department);
}

void tst_ReviewSheet::sumsFollowTheRows()
{
    const Sheet s;
    const ReviewSheet sheet(s.model, s.rows);
    QCOMPARE(sheet.dataRows(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}));
    QCOMPARE(sheet.personCount(), 4);

    const std::vector<ReviewSheet::Sums> sums = sheet.departmentSums();
    QCOMPARE(sums.size(), std::size_t(2));
    QCOMPARE(sums[0].department, QStringLiteral("办公室"));
    QCOMPARE(sums[0].persons, 3);
    QCOMPARE(sums[0].before, 160.0);
    QCOMPARE(sums[0].after, 195.5);
    QCOMPARE(sums[0].increase, 35.0);
    QCOMPARE(sums[1].department, QStringLiteral("财务科"));
    QCOMPARE(sums[1].persons, 1);
    QCOMPARE(sums[1].before, 200.0);
    QCOMPARE(sums[1].after, 230.0);
    QCOMPARE(sums[1].increase, 30.0);

    const ReviewSheet::Sums unit = sheet.unitSums();
    QCOMPARE(unit.persons, 4);
    QCOMPARE(unit.before, 360.0);
    QCOMPARE(unit.after, 425.5);
    QCOMPARE(unit.increase, 65.0);
}

// The shown columns go out, without the collapse marks; the fixed ones
// stay in place.
void tst_ReviewSheet::columnsGoingOut()
{
    const Sheet s;
    const ReviewSheet sheet(s.model, s.rows);
    QStringList fields;
    for (const ReviewSheet::Column &c : sheet.columns())
        fields << c.field;
    QCOMPARE(fields, (QStringList{QStringLiteral("BMNAME"), QStringLiteral("ORDER"), QStringLiteral("NAME"),
                                  QStringLiteral("GZU009014"), QStringLiteral("GZU009013")}));
    QCOMPARE(sheet.fixedColumnCount(), 3);
    QCOMPARE(sheet.text(3, sheet.columnOf(QStringLiteral("GZU009014"))), QStringLiteral("120.50"));
}

QTEST_MAIN(tst_ReviewSheet)
#include "tst_reviewsheet.moc"
