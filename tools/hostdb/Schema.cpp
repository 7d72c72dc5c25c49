/*
 * Describes the host database's tables in code, then creates them, detects them or drops them on
 * SQLite or PostgreSQL. buildTables() assembles each Table once, and hostTables() keeps the result
 * for the life of the process. makeTable() gives record tables GUID and SSSS001 to SSSS023 first,
 * then numbers the own columns from 001, filling unnamed numbers with placeholder columns.
 * createSchema() creates each table and, for each record table, an archive copy whose name ends in
 * an underscore, with fewer indexes. hasSchema() and dropSchema() match allTableNames() against
 * the engine's catalogue without regard to case.
 */
#include "tools/hostdb/Schema.h"

#include "db/Connection.h"
#include "db/Query.h"
#include "db/Quoting.h"

#include <QSet>

#include <stdexcept>

namespace hostdb {

namespace {

using T = ColumnType;

// One named own column. Numbers not listed in makeTable's list become placeholder columns of the
// table's default type.
struct Own {
    int number;
    ColumnType type;
    const char *caption;
    // Left empty for columns that take no code values.
    const char *codeType = "";
};

QString ownName(const QString &table, int number)
{
    // Pads the number to three digits: "GZU009" and 14 give "GZU009014".
    return table + QStringLiteral("%1").arg(number, 3, 10, QLatin1Char('0'));
}

// Every record table starts with these columns, in this order, before its own columns.
std::vector<Column> commonColumns()
{
    // Names and code types are read as Latin-1 and captions as UTF-8.
    const auto c = [](const char *name, ColumnType type, const char *caption, const char *codeType = "") {
        return Column{QString::fromLatin1(name), type, QString::fromUtf8(caption), QString::fromLatin1(codeType)};
    };
    return {
        c("GUID", T::Text, "记录标识"),
        c("SSSS001", T::Text, "单位标识"),
        c("SSSS002", T::Text, "人员标识"),
        c("SSSS003", T::Integer, "记录序号"),
        c("SSSS004", T::Integer, "修改次数"),
        c("SSSS005", T::Integer, "上报标志"),
        c("SSSS006", T::Integer, "新增标志"),
        c("SSSS007", T::Integer, "当前记录"),
        c("SSSS008", T::Text, "前一记录"),
        c("SSSS009", T::Text, "审核状态", "GGSSYS002"),
        c("SSSS010", T::Text, "审核人"),
        c("SSSS011", T::Text, "所在库", "GGSSYS001"),
        c("SSSS012", T::Text, "审核时间"),
        c("SSSS013", T::YesNo, "已变动"),
        c("SSSS014", T::YesNo, "已上报"),
        c("SSSS015", T::Text, "操作员"),
        c("SSSS016", T::Text, "操作时间"),
        c("SSSS017", T::Text, "录入人"),
        c("SSSS018", T::Text, "录入时间"),
        c("SSSS019", T::Text, "上报批次"),
        c("SSSS020", T::Text, "数据来源", "GGSSYS005"),
        c("SSSS021", T::Text, "审核意见"),
        c("SSSS022", T::Text, "备注"),
        c("SSSS023", T::Text, "附件"),
    };
}

// A table whose own columns run from 001 to `last`; numbers not listed are
// texts or numbers as `rest` says, with a plain caption.
Table makeTable(const char *code, bool record, int last, std::initializer_list<Own> named,
                ColumnType rest = T::Text, std::vector<QStringList> indexes = {})
{
    Table t;
    t.code = QString::fromLatin1(code);
    t.record = record;
    if (record)
        t.columns = commonColumns();
    // Every number from 1 to last gets a column, in order. A listed Own overrides the
    // placeholder's type, caption and code type, and the inner loop does not stop at the first
    // match. For example, GZU003 with last 10 gets GZU003001 as text and GZU003002 to GZU003010 as
    // numbers captioned 备用项002 to 备用项010.
    for (int n = 1; n <= last; ++n) {
        Column column{ownName(t.code, n), rest, QStringLiteral("备用项%1").arg(n, 3, 10, QLatin1Char('0')), {}};
        for (const Own &o : named) {
            if (o.number == n) {
                column.type = o.type;
                column.caption = QString::fromUtf8(o.caption);
                column.codeType = QString::fromLatin1(o.codeType);
            }
        }
        t.columns.push_back(std::move(column));
    }
    if (record) {
        // Every statement on a record table selects by person, sequence or unit.
        t.indexes.push_back({QStringLiteral("SSSS002"), QStringLiteral("SSSS003")});
        t.indexes.push_back({QStringLiteral("SSSS001")});
    }
    // Indexes the caller passes come after the two standard ones, so on record tables their IX_
    // serial numbers start at 3.
    for (auto &index : indexes)
        t.indexes.push_back(std::move(index));
    return t;
}

QStringList cols(std::initializer_list<const char *> names)
{
    // Index column lists are plain Latin-1 column names.
    QStringList out;
    for (const char *n : names)
        out << QString::fromLatin1(n);
    return out;
}

std::vector<Table> buildTables()
{
    // createSchema(), dropSchema() and allTableNames() process the tables in this order: the
    // system tables first, then the personnel and salary record tables.
    std::vector<Table> t;

    // System tables.
    t.push_back(makeTable("S003", false, 29,
                          {{1, T::Text, "表代码"}, {2, T::Text, "字段代码"}, {3, T::Text, "数据类型"},
                           {4, T::Text, "字段名称"}, {5, T::Integer, "长度"}, {6, T::Integer, "小数位数"},
                           {7, T::Text, "输入格式"}, {8, T::Text, "缺省值"}, {9, T::Text, "代码类别"},
                           {11, T::YesNo, "不写入"}, {13, T::Integer, "显示顺序"}, {14, T::YesNo, "普通指标"},
                           {15, T::Text, "校验规则"}, {16, T::Text, "取值范围"}, {17, T::Text, "提示信息"},
                           {18, T::YesNo, "必填"}, {20, T::Text, "计算公式"}, {23, T::Text, "关联指标"},
                           {25, T::YesNo, "启用"}, {26, T::YesNo, "可查询"}, {27, T::Text, "指标类别", "GGSSYS006"},
                           {28, T::YesNo, "可统计"}, {29, T::YesNo, "系统指标"}},
                          T::Text, {cols({"S003001", "S003002"}), cols({"S003001", "S003027", "S003013"})}));
    t.push_back(makeTable("S004", false, 4,
                          {{1, T::Text, "子系统代码"}, {2, T::Text, "表代码"}, {3, T::Text, "字段代码"},
                           {4, T::Text, "标志串"}},
                          T::Text, {cols({"S004002", "S004003", "S004001"}), cols({"S004001", "S004002"})}));
    t.push_back(makeTable("S005", false, 13,
                          {{1, T::Text, "代码类别"}, {2, T::Text, "代码键"}, {3, T::Integer, "同级顺序"},
                           {4, T::Text, "代码名称"}, {5, T::Text, "上级代码键"}, {6, T::Integer, "代码级次"},
                           {7, T::Text, "简称"}, {8, T::YesNo, "有下级代码"}, {9, T::Text, "拼音码"},
                           {12, T::YesNo, "启用"}, {13, T::Text, "代码值"}},
                          T::Text,
                          {cols({"S005001", "S005013"}), cols({"S005001", "S005005", "S005003"}),
                           cols({"S005001", "S005006", "S005013"})}));
    t.push_back(makeTable("S034", false, 3,
                          {{1, T::Text, "子系统代码"}, {2, T::Integer, "排序号"}, {3, T::Text, "名称"}}, T::Text,
                          {cols({"S034001", "S034002"})}));
    t.push_back(makeTable("GZS016", false, 5,
                          {{1, T::Text, "标准代码"}, {2, T::Text, "标准名称"}, {3, T::Text, "津补贴指标"},
                           {4, T::Number, "标准金额"}, {5, T::Text, "执行时间"}}));
    t.push_back(makeTable("GZS017", false, 5,
                          {{1, T::Text, "执行时间"}, {2, T::Text, "地区类别", "GGSSYS018"}, {3, T::Text, "津补贴指标"},
                           {4, T::Number, "标准金额"}, {5, T::Text, "文件依据"}}));
    t.push_back(makeTable("GZS018", false, 4,
                          {{1, T::Text, "津贴享受职级", "GGSSYS009"}, {2, T::Text, "津补贴指标"},
                           {3, T::Number, "标准金额"}, {4, T::Text, "执行时间"}}));
    t.push_back(makeTable("GZS022", false, 3,
                          {{1, T::Integer, "排序号"}, {2, T::Text, "代码"}, {3, T::Text, "名称"}}));

    // Personnel record tables.
    t.push_back(makeTable("GGU002", true, 26,
                          {{1, T::Integer, "显示序号"}, {2, T::Text, "工作部门"}, {3, T::Text, "姓名"},
                           {4, T::Text, "性别", "GGSSYS007"}, {5, T::Text, "民族"}, {6, T::Text, "身份证号码"},
                           {7, T::Text, "参加工作时间"}, {8, T::Text, "进入本单位时间"}, {9, T::Text, "籍贯"},
                           {10, T::Text, "出生日期"}, {11, T::Text, "在岗情况", "GGSSYS003"},
                           {12, T::Text, "在岗情况时间"}, {13, T::Text, "工资类型", "GGSSYS004"},
                           {14, T::Text, "人员身份"}, {15, T::Text, "现任职务"}, {16, T::Text, "专业技术职称"},
                           {17, T::Text, "学历"}, {18, T::Text, "政治面貌"}, {19, T::Text, "联系电话"},
                           {20, T::Text, "家庭住址"}, {21, T::Text, "编制类型"}, {22, T::Text, "备注"},
                           {23, T::Text, "工号"}, {24, T::Text, "入党时间"}, {25, T::Text, "身份类别"},
                           {26, T::Integer, "累计年限"}},
                          T::Text, {cols({"SSSS001", "GGU002002", "GGU002001"})}));
    t.push_back(makeTable("GGU003", true, 5,
                          {{1, T::Text, "在岗时间"}, {2, T::Text, "在岗情况", "GGSSYS003"},
                           {3, T::Text, "变动原因", "GGSSYS008"}, {4, T::Text, "文件依据"}, {5, T::Text, "说明"}},
                          T::Text, {cols({"SSSS002", "GGU003001", "SSSS003"}), cols({"SSSS002", "GGU003002"})}));
    t.push_back(makeTable("GGU004", true, 12,
                          {{1, T::Text, "任职时间"}, {2, T::Text, "职务名称"}, {3, T::Text, "任职文号"},
                           {4, T::Text, "任职方式"}, {5, T::Text, "变动类别", "GGSSYS008"}, {6, T::Text, "说明"},
                           {7, T::Text, "批准单位"}, {8, T::Text, "免职时间"}, {9, T::Text, "执行时间"},
                           {10, T::Text, "津贴享受职级", "GGSSYS009"}, {11, T::Text, "职务级别", "GGSSYS009"},
                           {12, T::Text, "级别", "GGSSYS019"}},
                          T::Text,
                          {cols({"SSSS002", "GGU004009", "SSSS003"}), cols({"SSSS002", "GGU004001", "SSSS003"})}));
    t.push_back(makeTable("GGU006", true, 13,
                          {{1, T::Text, "入学时间"}, {2, T::Text, "毕业时间"}, {3, T::Text, "毕业学校"},
                           {4, T::Text, "所学专业"}, {5, T::Text, "取得时间"}, {6, T::Text, "学位"},
                           {9, T::Number, "学习年限"}, {13, T::Text, "学历"}},
                          T::Text, {cols({"SSSS002", "GGU006005"})}));
    t.push_back(makeTable("GGU009", true, 5,
                          {{1, T::Integer, "部门序号"}, {2, T::Text, "部门名称"}, {3, T::Text, "部门编码"},
                           {4, T::Text, "负责人"}, {5, T::Text, "联系电话"}},
                          T::Text, {cols({"SSSS001", "GGU009002"}), cols({"SSSS001", "GGU009001"})}));
    t.push_back(makeTable("GGU019", true, 5,
                          {{1, T::Text, "开始时间"}, {2, T::Text, "结束时间"}, {3, T::Integer, "月数"},
                           {4, T::Text, "标记"}, {5, T::Text, "说明"}},
                          T::Text, {cols({"SSSS002", "GGU019001", "SSSS003"})}));

    // Salary record tables.
    t.push_back(makeTable("GZU003", true, 10, {{1, T::Text, "工资月份"}}, T::Number));
    t.push_back(makeTable("GZU007", true, 17,
                          {{1, T::Text, "职务级别", "GGSSYS009"}, {2, T::Text, "工资类型", "GGSSYS004"},
                           {3, T::Text, "级别", "GGSSYS019"}, {4, T::Text, "起薪时间"},
                           {5, T::Text, "变动原因", "GGSSYS008"}, {6, T::Text, "变动依据"},
                           {16, T::Number, "增资额"}, {17, T::Number, "工资合计"}},
                          T::Number, {cols({"SSSS002", "GZU007004", "SSSS003"}), cols({"SSSS002", "SSSS008"})}));
    t.push_back(makeTable("GZU008", true, 12,
                          {{4, T::Text, "起薪时间"}, {5, T::Text, "变动原因", "GGSSYS008"}, {6, T::Text, "变动依据"},
                           {8, T::Number, "原累计额"}, {9, T::Number, "本次金额"}, {11, T::Number, "累计金额"}},
                          T::Number, {cols({"SSSS002", "GZU008004", "SSSS003"}), cols({"SSSS002", "SSSS008"})}));
    // Own columns 021 to 030 hold the allowance item amounts, while 013 and 014 hold the increase
    // and the total.
    t.push_back(makeTable(
        "GZU009", true, 30,
        {{1, T::Text, "津贴享受职级", "GGSSYS009"}, {2, T::Text, "工资类型", "GGSSYS004"},
         {3, T::Text, "职务级别", "GGSSYS019"}, {4, T::Text, "起薪时间"}, {5, T::Text, "变动原因", "GGSSYS008"},
         {6, T::Text, "变动依据"}, {7, T::Text, "批准文号"}, {8, T::Text, "批准时间"}, {9, T::Text, "执行月份"},
         {10, T::YesNo, "享受艰边津贴"}, {11, T::Text, "工作地区", "GGSSYS047"},
         {12, T::Text, "艰边地区类别", "GGSSYS018"}, {13, T::Number, "增资额"}, {14, T::Number, "津补贴合计"},
         {15, T::Number, "原津补贴标准"}, {16, T::Text, "系统校验码"}, {17, T::Number, "旧津贴合计"},
         {18, T::Number, "其他补贴"}, {19, T::Text, "核定人"}, {20, T::Text, "说明"},
         {21, T::Number, "岗位津贴"}, {22, T::Number, "艰苦边远地区津贴"}, {23, T::Number, "交通补贴"},
         {24, T::Number, "通讯补贴"}, {25, T::Number, "住房补贴"}, {26, T::Number, "物业补贴"},
         {27, T::Number, "生活补贴"}, {28, T::Number, "工作性津贴"}, {29, T::Number, "地区附加津贴"},
         {30, T::Number, "特殊岗位津贴"}},
        T::Text,
        {cols({"SSSS002", "GZU009004", "SSSS003"}), cols({"SSSS002", "SSSS008"}), cols({"SSSS002", "SSSS009"})}));
    t.push_back(makeTable("GZU012", true, 23,
                          {{1, T::Number, "合计年限"}, {2, T::Number, "年龄年限"}, {3, T::Number, "学习年限"},
                           {4, T::Number, "其他年限"}, {5, T::Text, "学历"}, {6, T::Text, "职务一", "GGSSYS009"},
                           {7, T::Number, "职务一年限"}, {8, T::Text, "职务二", "GGSSYS009"},
                           {9, T::Number, "职务二年限"}, {10, T::Text, "职务一时间"}, {11, T::Text, "职务二时间"},
                           {23, T::Number, "扣除年限"}},
                          T::Number));
    t.push_back(makeTable("GZU015", true, 15,
                          {{4, T::Text, "起薪时间"}, {5, T::Text, "变动原因", "GGSSYS008"}, {6, T::Text, "变动依据"},
                           {13, T::Number, "增资额"}, {14, T::Number, "金额"}},
                          T::Number, {cols({"SSSS002", "GZU015004", "SSSS003"}), cols({"SSSS002", "SSSS008"})}));
    // GZS015 is built as a record table despite its prefix, so it gets the common columns and an
    // archive copy too.
    t.push_back(makeTable("GZS015", true, 10, {{1, T::Text, "工资月份"}}, T::Number));
    return t;
}

// Yes/No columns are stored as INTEGER, so their true value depends on the connection rather than
// on a boolean type. A type not handled by the switch gives an empty string.
QString typeName(ColumnType type, db::Engine engine)
{
    switch (type) {
    case ColumnType::Text:
        // Byte order on the server, as the host's codes and dates compare.
        return engine == db::Engine::PostgreSql ? QStringLiteral("TEXT COLLATE \"C\"") : QStringLiteral("TEXT");
    case ColumnType::Integer:
    case ColumnType::YesNo:
        return QStringLiteral("INTEGER");
    case ColumnType::Number:
        return QStringLiteral("NUMERIC");
    }
    return {};
}

void createTable(db::Connection &connection, const Table &table, const QString &name, bool archive)
{
    // Columns are created in the Table's order: the common columns first, then the own columns by
    // number.
    QString ddl = QStringLiteral("CREATE TABLE ") + name + QStringLiteral(" (");
    bool first = true;
    for (const Column &c : table.columns) {
        if (!first)
            ddl += QStringLiteral(", ");
        first = false;
        ddl += c.name + QLatin1Char(' ') + typeName(c.type, connection.engine());
    }
    ddl += QLatin1Char(')');
    connection.execute(ddl);

    if (table.record) {
        // Archive copies keep one row per GUID only by the engine's own care.
        connection.execute((archive ? QStringLiteral("CREATE INDEX IX_") : QStringLiteral("CREATE UNIQUE INDEX UQ_"))
                           + name + QStringLiteral("_GUID ON ") + name + QStringLiteral(" (GUID)"));
    }
    // Indexes are numbered 1, 2 and so on into IX_{name}_{n}. An archive gets only the first one,
    // which on record tables is the person and sequence index.
    int serial = 0;
    for (const QStringList &index : table.indexes) {
        // Archives are read by person and sequence only (next sequence number).
        if (archive && serial > 0)
            break;
        connection.execute(QStringLiteral("CREATE INDEX IX_%1_%2 ON %1 (%3)")
                               .arg(name)
                               .arg(++serial)
                               .arg(index.join(QLatin1Char(','))));
    }
}

QSet<QString> existingTables(db::Connection &connection)
{
    // SQLite lists its tables in sqlite_master. PostgreSQL uses information_schema limited to the
    // current schema and stores unquoted names in lower case, hence the upper-casing below.
    const QString sql = connection.engine() == db::Engine::Sqlite
        ? QStringLiteral("select name as TABLENAME from sqlite_master where type='table'")
        : QStringLiteral("select table_name as TABLENAME from information_schema.tables "
                         "where table_schema=current_schema()");
    QSet<QString> names;
    for (db::Query q(connection, sql); !q.eof(); q.next())
        names.insert(q.text(u"TABLENAME").toUpper());
    return names;
}

} // namespace

const std::vector<Table> &hostTables()
{
    // Built on the first call; the language guarantees a function-local static is initialised
    // once, even when first calls run concurrently.
    static const std::vector<Table> tables = buildTables();
    return tables;
}

const Table &hostTable(const QString &code)
{
    // The match ignores case, and an unknown code throws std::out_of_range.
    for (const Table &t : hostTables())
        if (t.code.compare(code, Qt::CaseInsensitive) == 0)
            return t;
    throw std::out_of_range("no host table " + code.toStdString());
}

QStringList allTableNames()
{
    // Each record table contributes two names, its code and its archive copy: GZU009 and GZU009_.
    QStringList names;
    for (const Table &t : hostTables()) {
        names << t.code;
        if (t.record)
            names << t.code + QLatin1Char('_');
    }
    return names;
}

void createSchema(db::Connection &connection)
{
    // WAL must be set before the tables are created here; it applies only to SQLite.
    if (connection.engine() == db::Engine::Sqlite) {
        // Readers (the module) and a writer can then work on the file at once.
        connection.execute(QStringLiteral("PRAGMA journal_mode=WAL"));
    }
    // Each base table is created before its archive copy. CREATE TABLE fails on a name already
    // present, so callers check hasSchema() first.
    for (const Table &t : hostTables()) {
        createTable(connection, t, t.code, false);
        if (t.record)
            createTable(connection, t, t.code + QLatin1Char('_'), true);
    }
}

bool hasSchema(db::Connection &connection)
{
    // Returns true as soon as any one host table exists, so a partly created schema also counts.
    const QSet<QString> existing = existingTables(connection);
    for (const QString &name : allTableNames())
        if (existing.contains(name.toUpper()))
            return true;
    return false;
}

void dropSchema(db::Connection &connection)
{
    // Drops only names found in the catalogue, so a partly created schema can be removed without
    // errors for the missing tables.
    const QSet<QString> existing = existingTables(connection);
    for (const QString &name : allTableNames())
        if (existing.contains(name.toUpper()))
            connection.execute(QStringLiteral("DROP TABLE ") + name);
}

} // namespace hostdb
