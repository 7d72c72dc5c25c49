/*
 * Shared pieces for the grid compiler's tests: a fixed column layout built from field objects and
 * handed to SetUpGridColumns; person selections as TNamedList entries carrying tObj payloads; a
 * sorted text dump of every host table; one GZU009 record read by GUID; and the main window shown
 * on a plug context. The layout's order is the contract the Col enum in the header relies on.
 */
#include "tests/batch/SheetFixture.h"

#include "batch/BatchJobChangesFrm.h"
#include "db/Query.h"
#include "db/Quoting.h"
#include "host/PlugContext.h"
#include "grid/SheetGrid.h"
#include "host/FieldDefinitions.h"
#include "tools/hostdb/HostDb.h"
#include "wizard/tObj.h"

#include <algorithm>

namespace sheetfixture {

namespace {

// Fixed columns pass an empty table. Shown objects get width 0 and hidden ones -1.
std::unique_ptr<TFieldObj> def(const QString &table, const QString &field, const QString &caption, quint8 kind,
                               bool visible, const QString &codeType = {})
{
    return MakeFieldObj({.table = table,
                         .field = field,
                         .caption = caption,
                         .dataKind = kind,
                         .visible = visible,
                         .width = visible ? 0 : -1,
                         .codeType = codeType});
}

} // namespace

void layOut(SheetGrid &grid)
{
    // Table columns are appended in the exact order of the Col enum (FLAG = 0 through RYID = 21,
    // 22 entries). Inserting or moving a line here shifts every column index the tests use.
    const QString t = QStringLiteral("GZU009");
    TFieldList list;
    // The fixed columns are keyed "={FIELD}" and have no table. The table columns below are
    // appended without a key.
    list.append(QStringLiteral("=FLAG"), def({}, QStringLiteral("FLAG"), {}, dkText, true));
    list.append(QStringLiteral("=BMNAME"), def({}, QStringLiteral("BMNAME"), QStringLiteral("部门名称"), dkText, true));
    list.append(QStringLiteral("=ORDER"), def({}, QStringLiteral("ORDER"), QStringLiteral("序号"), dkText, true));
    list.append(QStringLiteral("=NAME"), def({}, QStringLiteral("NAME"), QStringLiteral("姓名"), dkText, true));
    list.append(QStringLiteral("=RECORDFLAG"), def({}, QStringLiteral("RECORDFLAG"), QStringLiteral("记录标志"), dkText, true));
    list.append(def(t, QStringLiteral("GZU009005"), QStringLiteral("变动原因"), dkCode, true, QStringLiteral("GGSSYS008")));
    list.append(def(t, QStringLiteral("GZU009004"), QStringLiteral("起薪时间"), dkDate, true));
    list.append(def(t, QStringLiteral("GZU009021"), QStringLiteral("岗位津贴"), dkDecimal, true));
    list.append(def(t, QStringLiteral("GZU009023"), QStringLiteral("交通补贴"), dkDecimal, true));
    auto total = def(t, QStringLiteral("GZU009014"), QStringLiteral("津补贴合计"), dkFormula, true);
    // The formula names its operands as table.field; it sums the two chosen allowances, e.g. 500 +
    // 80 = 580 for grade A.
    total->Formula = QStringLiteral("GZU009.GZU009021+GZU009.GZU009023");
    list.append(std::move(total));
    list.append(def(t, QStringLiteral("GZU009013"), QStringLiteral("增资额"), dkInteger, true));
    list.append(def(t, QStringLiteral("GZU009020"), QStringLiteral("说明"), dkMemo, true));
    list.append(def(t, QStringLiteral("GZU009006"), QStringLiteral("变动依据"), dkText, true));
    list.append(def(t, QStringLiteral("SSSS022"), QStringLiteral("备注"), dkText, true));
    // Hidden like 通讯补贴 below, so tests can see what happens to columns the sheet does not show.
    list.append(def(t, QStringLiteral("SSSS009"), QStringLiteral("审核状态"), dkCode, false, QStringLiteral("GGSSYS002")));
    list.append(def(t, QStringLiteral("GZU009024"), QStringLiteral("通讯补贴"), dkDecimal, false));
    auto checksum = def(t, QStringLiteral("GZU009016"), QStringLiteral("系统校验码"), dkText, true);
    // Shown on the sheet but flagged NotWritten, so the compiler must not store it.
    checksum->NotWritten = true;
    list.append(std::move(checksum));
    list.append(def(t, QStringLiteral("GZU009001"), QStringLiteral("津贴享受职级"), dkCode, true, QStringLiteral("GGSSYS009")));
    list.append(def(t, QStringLiteral("GZU009008"), QStringLiteral("批准时间"), dkDate, true));
    list.append(def(t, QStringLiteral("GZU009010"), QStringLiteral("享受艰边津贴"), dkYesNo, true));
    // SHORT and RYID come last and hidden, matching the window's own layout where hidden columns
    // follow all shown ones.
    list.append(QStringLiteral("=SHORT"), def({}, QStringLiteral("SHORT"), QStringLiteral("排序列"), dkText, false));
    list.append(QStringLiteral("=RYID"), def({}, QStringLiteral("RYID"), QStringLiteral("人员ID"), dkText, false));
    // The list goes in whole; the grid takes its headers and column objects from it.
    SetUpGridColumns(grid, list, 5, 0, true, false);
}

TNamedList selection(std::initializer_list<Person> persons)
{
    TNamedList list;
    for (const Person &p : persons) {
        // Each person gets its own tObj, which the list owns once it is appended.
        auto o = std::make_unique<tObj>();
        o->PersonId = p.id;
        o->Name = p.name;
        o->Department = p.department;
        // Every person gets the same wage type, the dictionary code 001 of GGSSYS004, so only the
        // grade tells persons apart.
        o->WageType = hostdb::codeValue(QStringLiteral("GGSSYS004"), QStringLiteral("001"));
        o->Grade = p.grade;
        // The entry's name is the person id and its value the department, in the order the
        // initializer list gives.
        list.append(p.id, p.department, std::move(o));
    }
    return list;
}

QStringList dumpTables(db::Connection &connection, const QStringList &leftOut)
{
    QStringList out;
    // Tables follow allTableNames' order. Only the rows within a table are sorted, so engine row
    // order cannot make two equal databases dump differently.
    for (const QString &table : hostdb::allTableNames()) {
        db::Query q(connection, QStringLiteral("select * from ") + table);
        QStringList rows;
        for (q.first(); !q.eof(); q.next()) {
            QStringList cells;
            for (int i = 0; i < q.columnCount(); ++i)
                if (!leftOut.contains(q.columnName(i), Qt::CaseInsensitive))
                    cells << q.value(i).toString();
            // Each row is prefixed with its table name, so rows of different tables never compare
            // equal.
            rows << table + QLatin1Char('|') + cells.join(QLatin1Char('|'));
        }
        std::sort(rows.begin(), rows.end());
        out += rows;
    }
    return out;
}

std::unique_ptr<TfrmBatchJobChanges> shownMainWindow(db::Connection &connection, int dbKind, const QString &userId)
{
    // The context is set before show(), because showing runs the window's set-up on that context
    // (the tests read GridCompiler only after this returns).
    auto window = std::make_unique<TfrmBatchJobChanges>();
    PlugContext context;
    context.Connection = &connection;
    context.DbKind = dbKind;
    context.UnitId = hostdb::kUnitId;
    context.UserId = userId;
    // System GZ and module GZ0038 are fixed; the help and person-info tests expect exactly these
    // codes.
    context.SystemCode = QStringLiteral("GZ");
    context.ModuleCode = QStringLiteral("GZ0038");
    window->setPlugContext(context);
    window->show();
    return window;
}

QHash<QString, QString> record(db::Connection &connection, const QString &guid)
{
    // The GUID goes in through db::quoted rather than plain concatenation.
    db::Query q(connection, QStringLiteral("select * from GZU009 where GUID=") + db::quoted(guid));
    QHash<QString, QString> out;
    // No such record gives an empty hash, which callers can test with isEmpty().
    if (q.isEmpty())
        return out;
    for (int i = 0; i < q.columnCount(); ++i)
        out.insert(q.columnName(i).toUpper(), q.text(i).trimmed());
    return out;
}

} // namespace sheetfixture
