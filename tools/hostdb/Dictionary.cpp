/*
 * Builds the dictionary rows of the host schema from two static tables, the code lists and the
 * GZU009 field specs, and writes them through a RowWriter. allowanceItems picks the in-use item
 * columns GZU009021..GZU009030 from the field specs, in spec order. allowanceTotalFormula joins
 * those items into one sum, and standardAmount computes one amount from an item's position, a
 * level, an era and a region class. writeCodes emits the code tables, writeDefinitions the field
 * definitions, and writeLists the list and standard tables. writeLists indexes allowanceItems by
 * position, so the order of the specs decides which item each standard row names.
 */
#include "tools/hostdb/Dictionary.h"

#include "tools/hostdb/Schema.h"

#include <QStringList>

#include <cmath>

namespace hostdb {

namespace {

// One code of a code type; codes nest by prefix, three digits per level, and inUse false is
// written as S005012 false.
struct CodeEntry {
    const char *code;
    const char *name;
    bool inUse = true;
};

struct CodeList {
    const char *type;
    std::vector<CodeEntry> entries;
};

// Built once on first call as a function-local static; the returned reference stays valid for the
// program's life.
const std::vector<CodeList> &codeLists()
{
    static const std::vector<CodeList> lists = {
        {"GGSSYS001",
         {{"001", "在职人员库"}, {"002", "离退休人员库"}, {"003", "减员人员库"}, {"004", "临时人员库"},
          {"005", "其他人员库"}}},
        {"GGSSYS002",
         {{"001", "未审核"}, {"002", "初审通过"}, {"003", "审核未通过"}, {"004", "终审通过"},
          {"005", "已上报", false}}},
        {"GGSSYS003",
         {{"001", "在职"},
          {"001001", "新录用"},
          {"001002", "在岗"},
          {"001003", "借调外单位"},
          {"001004", "挂职锻炼"},
          {"001005", "脱产进修"},
          {"001006", "调入"},
          {"001007", "军队转业安置"},
          {"001008", "复员退伍安置"},
          {"001009", "毕业生分配"},
          {"001010", "待岗", false},
          {"002", "离退休"},
          {"002001", "离休"},
          {"002002", "退休"},
          {"002003", "退职"},
          {"002004", "提前退休"},
          {"002005", "内部退养"},
          {"003", "减员"},
          {"003001", "调出"},
          {"003002", "辞职"},
          {"003003", "辞退"},
          {"003004", "开除"},
          {"003005", "死亡"},
          {"003006", "出国定居", false},
          {"004", "其他"},
          {"004001", "长期病休"},
          {"004002", "停薪留职"},
          {"004003", "自费出国留学"}}},
        {"GGSSYS004",
         {{"001", "公务员"}, {"002", "参照公务员法管理人员"}, {"003", "事业单位管理人员"},
          {"004", "事业单位专业技术人员"}, {"005", "事业单位工勤技能人员"}, {"006", "机关工勤人员"},
          {"007", "见习试用期人员", false}}},
        {"GGSSYS005", {{"001", "业务生成"}, {"002", "手工录入"}, {"003", "数据导入"}}},
        {"GGSSYS006",
         {{"001", "职务工资"}, {"002", "级别工资"}, {"003", "绩效工资"}, {"004", "津贴补贴"},
          {"005", "改革性补贴"}, {"006", "奖励性补贴"}}},
        {"GGSSYS007", {{"001", "男"}, {"002", "女"}, {"009", "未说明的性别", false}}},
        {"GGSSYS008",
         {{"001", "新进人员定级"}, {"002", "正常晋升"},     {"003", "新录用人员"},   {"004", "职务变动"},
          {"005", "职称变动"},     {"006", "转正定级"},     {"007", "调入"},         {"008", "年度考核晋档"},
          {"009", "工资套改"},     {"010", "工资调标"},     {"011", "工龄变动"},     {"012", "学历变动"},
          {"013", "岗位变动"},     {"014", "地区变动"},     {"015", "恢复工资"},     {"016", "停发工资"},
          {"017", "退休"},         {"018", "手工添加"},     {"019", "纠错调整"},     {"020", "调出"},
          {"021", "军转安置"},     {"022", "复员安置"},     {"023", "提前退休"},     {"024", "离休"},
          {"025", "死亡"},         {"026", "辞职"},         {"027", "辞退"},         {"028", "其他变动"},
          {"029", "地方津补贴改革"}, {"030", "规范津补贴", false}}},
        {"GGSSYS009",
         {{"001", "公务员职务"},
          {"001001", "领导职务"},
          {"001001001", "省部级正职"},
          {"001001002", "省部级副职"},
          {"001001003", "厅局级正职"},
          {"001001004", "厅局级副职"},
          {"001001005", "县处级正职"},
          {"001001006", "县处级副职"},
          {"001001007", "乡科级正职"},
          {"001001008", "乡科级副职"},
          {"001002", "非领导职务"},
          {"001002001", "巡视员"},
          {"001002002", "副巡视员"},
          {"001002003", "调研员"},
          {"001002004", "副调研员"},
          {"001002005", "主任科员"},
          {"001002006", "副主任科员"},
          {"001002007", "科员"},
          {"001002008", "办事员"},
          {"001002009", "试用期人员"},
          {"001002010", "见习人员", false},
          {"001002011", "未定职人员", false},
          {"001002012", "其他非领导职务"},
          {"002", "专业技术职务"},
          {"002001", "正高级"},
          {"002002", "副高级"},
          {"002003", "中级"},
          {"002004", "助理级"},
          {"002005", "员级"},
          {"002006", "见习期"},
          {"002007", "未聘专业技术职务"},
          {"003", "工勤技能岗位"},
          {"003001", "高级技师"},
          {"003002", "普通工"},
          {"003003", "技师"},
          {"003004", "高级工"},
          {"003005", "中级工"},
          {"003006", "初级工"},
          {"004", "管理岗位"},
          {"004001", "一级职员"},
          {"004002", "二级职员"},
          {"004003", "三级职员"},
          {"004004", "四级职员"},
          {"004005", "五级职员"},
          {"004006", "六级职员"},
          {"004007", "七级职员"},
          {"004008", "八级职员"},
          {"004009", "九级职员"},
          {"004010", "十级职员"},
          {"004011", "试用期管理人员"},
          {"004012", "未定级管理人员"},
          {"005", "法官检察官等级"},
          {"005001", "首席大法官"},
          {"005002", "一级大法官"},
          {"005003", "二级大法官"},
          {"005004", "一级高级法官"},
          {"005005", "二级高级法官"},
          {"005006", "三级高级法官"},
          {"005007", "四级高级法官"},
          {"005008", "一级法官"},
          {"005009", "二级法官"},
          {"005010", "三级法官"},
          {"005011", "四级法官"},
          {"005012", "五级法官"},
          {"005013", "一级检察官"},
          {"005014", "二级检察官"},
          {"005015", "未定等级"},
          {"006", "警员职务"},
          {"006001", "警务专员"},
          {"006002", "一级高级警长"},
          {"006003", "二级高级警长"},
          {"006004", "一级警长"},
          {"006005", "二级警长"},
          {"006006", "警员"},
          {"006007", "见习警员"},
          {"007", "其他"},
          {"007001", "其他人员"},
          {"007002", "未定职级"}}},
        {"GGSSYS010",
         {{"001", "字符型"}, {"002", "整数型"}, {"003", "小数型"}, {"004", "日期型"}, {"005", "代码型"},
          {"006", "树形代码型"}, {"007", "逻辑型"}, {"008", "备注型"}, {"009", "公式型"}, {"010", "图像型"},
          {"011", "数值型"}, {"012", "二进制型"}}},
        {"GGSSYS011",
         {{"001", "无格式"}, {"002", "年月日时分秒"}, {"003", "年月日"}, {"004", "年月"}, {"005", "年"},
          {"006", "时分秒"}, {"007", "时分"}, {"008", "身份证号码"}, {"009", "邮政编码"}, {"010", "电话号码"}}},
        {"GGSSYS018",
         {{"001", "一类区"}, {"002", "二类区"}, {"003", "三类区"}, {"004", "四类区"}, {"005", "五类区"},
          {"006", "六类区"}, {"007", "非艰苦边远地区"}}},
        {"GGSSYS019",
         {{"001", "一级"},     {"002", "二级"},     {"003", "三级"},     {"004", "四级"},     {"005", "五级"},
          {"006", "六级"},     {"007", "七级"},     {"008", "八级"},     {"009", "九级"},     {"010", "十级"},
          {"011", "十一级"},   {"012", "十二级"},   {"013", "十三级"},   {"014", "十四级"},   {"015", "十五级"},
          {"016", "十六级"},   {"017", "十七级"},   {"018", "十八级"},   {"019", "十九级"},   {"020", "二十级"},
          {"021", "二十一级"}, {"022", "二十二级"}, {"023", "二十三级"}, {"024", "二十四级"}, {"025", "二十五级"},
          {"026", "二十六级"}, {"027", "二十七级"}}},
        {"GGSSYS039",
         {{"001", "总警监"}, {"002", "副总警监"}, {"003", "一级警监"}, {"004", "二级警监"}, {"005", "三级警监"},
          {"006", "一级警督"}, {"007", "二级警督"}, {"008", "三级警督"}, {"009", "一级警司"}, {"010", "二级警司"},
          {"011", "三级警司"}, {"012", "一级警员"}, {"013", "二级警员"}}},
        {"GGSSYS047",
         {{"001", "贵阳市"},   {"001001", "南明区"}, {"001002", "云岩区"}, {"001003", "花溪区"},
          {"001004", "乌当区"}, {"001005", "白云区"}, {"001006", "观山湖区"}, {"001007", "开阳县"},
          {"001008", "息烽县"}, {"001009", "修文县"}, {"001010", "清镇市"},
          {"002", "遵义市"},   {"002001", "红花岗区"}, {"002002", "汇川区"}, {"002003", "遵义县", false},
          {"002004", "桐梓县"}, {"002005", "绥阳县"}, {"002006", "正安县"}, {"002007", "道真县"},
          {"002008", "务川县"}, {"002009", "凤冈县"}, {"002010", "湄潭县"}, {"002011", "余庆县"},
          {"002012", "习水县"}, {"002013", "赤水市"}, {"002014", "仁怀市"},
          {"003", "六盘水市"}, {"003001", "钟山区"}, {"003002", "六枝特区"}, {"003003", "水城县"},
          {"003004", "盘县", false},
          {"004", "安顺市"},   {"004001", "西秀区"}, {"004002", "平坝县"}, {"004003", "普定县"},
          {"004004", "镇宁县"}, {"004005", "关岭县"}, {"004006", "紫云县"},
          {"005", "毕节市"},   {"005001", "七星关区"}, {"005002", "大方县"}, {"005003", "黔西县"},
          {"005004", "金沙县"}, {"005005", "织金县"}, {"005006", "纳雍县"}, {"005007", "威宁县"},
          {"005008", "赫章县"},
          {"006", "铜仁市"},   {"006001", "碧江区"}, {"006002", "万山区"}, {"006003", "江口县"},
          {"006004", "玉屏县"}, {"006005", "石阡县"}, {"006006", "思南县"}, {"006007", "印江县"},
          {"006008", "德江县"}, {"006009", "沿河县"}, {"006010", "松桃县"},
          {"007", "黔东南州"}, {"007001", "凯里市"}, {"007002", "黄平县"}, {"007003", "施秉县"},
          {"007004", "镇远县"}, {"007005", "雷山县"}, {"007006", "从江县"},
          {"008", "黔南州"},   {"008001", "都匀市"}, {"008002", "福泉市"}, {"008003", "荔波县"},
          {"008004", "贵定县"}, {"008005", "罗甸县"},
          {"009", "黔西南州"}, {"009001", "兴义市"}, {"009002", "兴仁县"}, {"009003", "普安县"},
          {"009004", "晴隆县"}, {"009005", "册亨县"}, {"009006", "望谟县"}}},
    };
    return lists;
}

// One GZU009 definition, filled positionally, so the member order must match the initialisers.
// inUse goes to S003025, plain to S003014 and notWritten to S003011; flags is written as the GZ
// subsystem column row.
struct DefSpec {
    const char *field;
    const char *caption;
    FieldType type;
    int order;
    const char *codeType = "";
    bool inUse = true;
    bool plain = true;
    bool notWritten = false;
    const char *flags = "1";  // S004004 of subsystem GZ; "0..." hides
    int length = 0;           // 0: the builder's default
    const char *format = "";  // input format code, when not the builder's
};

// GZU009 as the host defines it for the salary subsystem "GZ".
const std::vector<DefSpec> &allowanceDefinitions()
{
    using F = FieldType;
    // The order here is both the order rows are written and the order allowanceItems keeps. Moving
    // an item entry shifts the item positions that standardAmount and writeLists rely on.
    static const std::vector<DefSpec> defs = {
        {"GZU009001", "津贴享受职级", F::Code, 1, "GGSSYS009"},
        {"GZU009002", "工资类型", F::Code, 2, "GGSSYS004"},
        {"GZU009003", "职务级别", F::Code, 3, "GGSSYS019"},
        {"GZU009004", "起薪时间", F::Date, 4},
        {"GZU009005", "变动原因", F::Code, 5, "GGSSYS008"},
        {"GZU009006", "变动依据", F::Text, 6, "", true, true, false, "1", 100},
        {"GZU009021", "岗位津贴", F::Decimal, 10},
        {"GZU009022", "艰苦边远地区津贴", F::Decimal, 11},
        {"GZU009023", "交通补贴", F::Decimal, 12},
        {"GZU009024", "通讯补贴", F::Decimal, 13},
        {"GZU009025", "住房补贴", F::Decimal, 14},
        {"GZU009026", "物业补贴", F::Decimal, 15},
        {"GZU009027", "生活补贴", F::Decimal, 16},
        {"GZU009028", "工作性津贴", F::Decimal, 17},
        {"GZU009029", "地区附加津贴", F::Decimal, 18},
        {"GZU009030", "特殊岗位津贴", F::Decimal, 19, "", false},
        {"GZU009014", "津补贴合计", F::Formula, 20},
        {"GZU009013", "增资额", F::Integer, 21},
        {"GZU009018", "其他补贴", F::Numeric, 22},
        {"GZU009010", "享受艰边津贴", F::YesNo, 23},
        {"GZU009011", "工作地区", F::TreeCode, 24, "GGSSYS047"},
        {"GZU009012", "艰边地区类别", F::Code, 25, "GGSSYS018"},
        {"GZU009007", "批准文号", F::Text, 26},
        {"GZU009008", "批准时间", F::Date, 27},
        {"GZU009009", "执行月份", F::Date, 28, "", true, true, false, "0", 7, "00000_GGSSYS011_004"},
        {"GZU009015", "原津补贴标准", F::Decimal, 29, "", true, true, false, "0"},
        {"GZU009016", "系统校验码", F::Text, 30, "", true, true, true},
        {"GZU009019", "核定人", F::Memo, 31, "", true, false},
        {"GZU009020", "说明", F::Memo, 32},
        {"GZU009017", "旧津贴合计", F::Decimal, 50, "", false},
        {"SSSS022", "备注", F::Memo, 40, "", true, true, false, "1", 200},
        {"SSSS009", "审核状态", F::Code, 41, "GGSSYS002"},
        {"SSSS020", "数据来源", F::Code, 42, "GGSSYS005"},
        {"SSSS021", "审核意见", F::Text, 43},
    };
    return defs;
}

// A non-empty code type always wins over the column type. A Text column, or any column with a code
// type, gets FieldType::Text or FieldType::Code respectively.
FieldType genericType(const Column &column)
{
    if (!column.codeType.isEmpty())
        return FieldType::Code;
    switch (column.type) {
    case ColumnType::Integer: return FieldType::Integer;
    case ColumnType::Number: return FieldType::Decimal;
    case ColumnType::YesNo: return FieldType::YesNo;
    case ColumnType::Text: break;
    }
    return FieldType::Text;
}

} // namespace

// Type names in codeLists order, one per list.
QStringList codeTypes()
{
    QStringList out;
    for (const CodeList &list : codeLists())
        out << QString::fromLatin1(list.type);
    return out;
}

const std::vector<AllowanceItem> &allowanceItems()
{
    // The lambda runs once. It keeps only fields in the string range GZU009021..GZU009030 that are
    // in use, so GZU009030 is dropped and nine items remain. Index 0 is GZU009021 (岗位津贴) and index
    // 8 is GZU009029 (地区附加津贴).
    static const std::vector<AllowanceItem> items = [] {
        std::vector<AllowanceItem> out;
        for (const DefSpec &d : allowanceDefinitions()) {
            const QString field = QString::fromLatin1(d.field);
            // The bounds are plain string comparisons, which work because every GZU009 code has
            // the same length. Codes such as SSSS022 sort after "GZU009030" and fall outside the
            // range.
            if (field >= QLatin1StringView("GZU009021") && field <= QLatin1StringView("GZU009030") && d.inUse)
                out.push_back({field, QString::fromUtf8(d.caption)});
        }
        return out;
    }();
    return items;
}

// Gives "GZU009.GZU009021+GZU009.GZU009022+…+GZU009.GZU009029", nine operands joined by '+'. An
// empty item list would give an empty string.
QString allowanceTotalFormula()
{
    QStringList operands;
    for (const AllowanceItem &item : allowanceItems())
        operands << QStringLiteral("GZU009.") + item.field;
    return operands.join(QLatin1Char('+'));
}

// ISO dates compare correctly as strings. For example, "2009-12-01" is below 2010-10-01 but at
// least 2009-07-01, so it falls in era 2. Anything before 2008-01-01 is era 0.
int payEra(const QString &startDate)
{
    if (startDate >= QLatin1StringView("2010-10-01"))
        return 3;
    if (startDate >= QLatin1StringView("2009-07-01"))
        return 2;
    if (startDate >= QLatin1StringView("2008-01-01"))
        return 1;
    return 0;
}

// item is a position in allowanceItems, era must be 0..3 and regionClass 0..6, because both index
// the arrays below. Items 6 and 7, and any other position, give 0.
int standardAmount(std::size_t item, int level, int era, int regionClass)
{
    static const double eraFactor[] = {1.0, 1.2, 1.3, 1.45};
    static const int regionBase[] = {0, 40, 60, 85, 120, 165, 220};
    const double m = eraFactor[era];
    // Rounds to the nearest ten, with halves away from zero. For example, item 0 at level 1 in era
    // 3 is (180+70)*1.45 = 362.5, and 36.25 rounds to 36, giving 360.
    const auto tens = [](double v) { return int(std::lround(v / 10.0)) * 10; };
    switch (item) {
    case 0: return tens((180 + 70 * level) * m);                                      // 岗位津贴
    // Region class 0 means no hardship allowance. For example, class 1 at level 1 in era 0 gives
    // (40+6)*1.0 = 46, which becomes 50.
    case 1: return regionClass > 0 ? tens((regionBase[regionClass] + 6 * level) * m) : 0;  // 艰苦边远地区津贴
    // Transport pay is not scaled by the era factor. It is 0 before era 1, and 300 at level 1 from
    // era 1 onward.
    case 2: return era >= 1 ? 260 + 40 * level : 0;                                    // 交通补贴
    case 3: return era >= 1 ? 100 + 20 * level : 80 + 15 * level;                      // 通讯补贴
    case 4: return tens((200 + 35 * level) * m);                                       // 住房补贴
    case 5: return era >= 2 ? 60 : 0;                                                  // 物业补贴
    case 8: return era >= 2 ? 50 + 10 * level : 0;                                     // 地区附加津贴
    default: return 0;
    }
}

// Writes one row per entry, list by list, in table order.
void writeCodes(RowWriter &out)
{
    for (const CodeList &list : codeLists()) {
        const QString type = QString::fromLatin1(list.type);
        for (const CodeEntry &e : list.entries) {
            const QString codeText = QString::fromLatin1(e.code);
            // An entry has sub-codes when a longer code in the same list starts with it. For
            // example, "001" in GGSSYS003 has "001001", but "001001" has none; each check scans
            // the whole list.
            bool hasSub = false;
            for (const CodeEntry &other : list.entries) {
                const QString o = QString::fromLatin1(other.code);
                hasSub = hasSub || (o.size() > codeText.size() && o.startsWith(codeText));
            }
            Row r = code(type, codeText, QString::fromUtf8(e.name));
            // S005008 takes the sub-code test and S005012 the entry's in-use mark.
            r.setFlag(u"S005008", hasSub).setFlag(u"S005012", e.inUse);
            out.insert(r);
        }
    }
}

// Writes in two passes. The GZU009 specs come first, and their field names are collected in
// defined. Then every column of every record table gets a generic definition, except the GZU009
// columns already written.
void writeDefinitions(RowWriter &out)
{
    // GZU009 for subsystem GZ: what the main window lays out and the save writes.
    QStringList defined;
    for (const DefSpec &d : allowanceDefinitions()) {
        const QString field = QString::fromLatin1(d.field);
        Row r = definition(QStringLiteral("GZU009"), field, QString::fromUtf8(d.caption), d.type, d.order);
        r.set(u"S003009", QString::fromLatin1(d.codeType))
            .setFlag(u"S003025", d.inUse)
            .setFlag(u"S003014", d.plain)
            .setFlag(u"S003011", d.notWritten);
        // A length of 0 leaves the builder's default length.
        if (d.length > 0)
            r.set(u"S003005", d.length);
        // An empty format string means the format is left to the builder.
        if (*d.format)
            r.set(u"S003007", QString::fromLatin1(d.format));
        // Only GZU009014 is a Formula field; it gets the sum of all in-use items.
        if (d.type == FieldType::Formula)
            r.set(u"S003020", allowanceTotalFormula());
        // This range test does not check inUse, so GZU009030 is still marked as an allowance item
        // kind even though allowanceItems leaves it out.
        if (field >= QLatin1StringView("GZU009021") && field <= QLatin1StringView("GZU009030"))
            r.set(u"S003027", kItemKindAllowance);
        out.insert(r);
        // Each GZU009 definition gets a GZ subsystem row carrying its flags; a flags value
        // starting with '0' hides the field there.
        out.insert(subsystemColumn(QStringLiteral("GZ"), QStringLiteral("GZU009"), field,
                                   QString::fromLatin1(d.flags)));
        defined << field;
    }

    // Every other column of every record table is defined too (the engine's
    // archive copies take their column lists from here), but belongs to no
    // subsystem list of the module.
    for (const Table &t : hostTables()) {
        if (!t.record)
            continue;
        // Numbering restarts for each table, so that table's first generic column gets order 101,
        // after the GZU009 orders (which reach 50).
        int order = 100;
        for (const Column &c : t.columns) {
            // This skips only the GZU009 columns written in the first pass, so a GZU009 column
            // missing from the specs still gets a generic row.
            if (t.code == QLatin1StringView("GZU009") && defined.contains(c.name))
                continue;
            // SSSS* and GUID columns are written as not in use (S003025 false) and flagged in
            // S003029; every other column is written as in use.
            const bool common = c.name.startsWith(QLatin1StringView("SSSS")) || c.name == QLatin1StringView("GUID");
            Row r = definition(t.code, c.name, c.caption, genericType(c), ++order);
            r.set(u"S003009", c.codeType).setFlag(u"S003025", !common).setFlag(u"S003029", common);
            out.insert(r);
        }
    }
}

// Writes the S034 list captions for GZ and GG, the five GZS022 wage categories, and the GZS016
// standards per era for item 0 at level 1. It also writes the GZS017 hardship standards per era
// and region class, and the GZS018 current standards per grade level.
void writeLists(RowWriter &out)
{
    const auto s034 = [&](const char *subsystem, int order, const char *caption) {
        Row r(QStringLiteral("S034"));
        r.set(u"S034001", subsystem).set(u"S034002", order).set(u"S034003", caption);
        out.insert(r);
    };
    s034("GZ", 1, "在职人员工资");
    s034("GZ", 2, "离休人员工资");
    s034("GZ", 3, "退休人员工资");
    s034("GZ", 4, "临时聘用人员工资");
    s034("GG", 1, "人员基本信息");

    const char *gzs022[] = {"基本工资", "津贴补贴", "绩效工资", "改革性补贴", "其他工资"};
    // The category code is the one-based index padded to two digits, so i = 0 gives "01".
    for (int i = 0; i < 5; ++i) {
        Row r(QStringLiteral("GZS022"));
        r.set(u"GZS022001", i + 1)
            .set(u"GZS022002", QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0')))
            .set(u"GZS022003", gzs022[i]);
        out.insert(r);
    }

    // Item 0 (岗位津贴) and item 1 (艰苦边远地区津贴) are taken by position, so both depend on the spec order.
    const auto &items = allowanceItems();
    const char *gzs016[][2] = {{"01", "2006年地方津补贴标准"}, {"02", "2008年津补贴调标标准"},
                               {"03", "2009年津补贴调标标准"}, {"04", "2010年津补贴调标标准"}};
    // These start dates line up with the payEra thresholds; 2006-07-01 falls in era 0.
    const char *eraDates[] = {"2006-07-01", "2008-01-01", "2009-07-01", "2010-10-01"};
    for (int era = 0; era < 4; ++era) {
        Row r(QStringLiteral("GZS016"));
        r.set(u"GZS016001", gzs016[era][0])
            .set(u"GZS016002", gzs016[era][1])
            .set(u"GZS016003", items[0].field)
            .set(u"GZS016004", standardAmount(0, 1, era, 0))
            .set(u"GZS016005", eraDates[era]);
        out.insert(r);
        // Only classes 1..6 are written; class 7 (非艰苦边远地区) gets no row. The class is padded to the
        // three-digit GGSSYS018 code, so 6 becomes "006". In era 3, class 6 at level 1 gives
        // (220+6)*1.45 = 327.7, written as 330.
        for (int regionClass = 1; regionClass <= 6; ++regionClass) {
            Row h(QStringLiteral("GZS017"));
            h.set(u"GZS017001", eraDates[era])
                .set(u"GZS017002", codeValue(QStringLiteral("GGSSYS018"), QStringLiteral("%1").arg(regionClass, 3, 10, QLatin1Char('0'))))
                .set(u"GZS017003", items[1].field)
                .set(u"GZS017004", standardAmount(1, 1, era, regionClass))
                .set(u"GZS017005", "黔人社发〔2006〕21号");
            out.insert(h);
        }
    }
    // The current standard of the standard items per allowance grade level.
    const char *levelGrades[] = {"001002008", "001002007", "001002006", "001002005",
                                 "001001007", "001001006", "001001005"};
    // Level n uses levelGrades[n-1]; level 1 is GGSSYS009 001002008 and level 7 is 001001005.
    for (int level = 1; level <= 7; ++level) {
        for (std::size_t item = 0; item < items.size(); ++item) {
            const int amount = standardAmount(item, level, 3, 0);
            // With era 3 and region class 0, items 1, 6 and 7 are always 0 and are skipped. That
            // leaves six rows per level and 42 in all; for example, level 1 gets 360 for item 0
            // and 120 for item 3.
            if (amount == 0)
                continue;
            Row r(QStringLiteral("GZS018"));
            r.set(u"GZS018001", codeValue(QStringLiteral("GGSSYS009"), QString::fromLatin1(levelGrades[level - 1])))
                .set(u"GZS018002", items[item].field)
                .set(u"GZS018003", amount)
                .set(u"GZS018004", "2010-10-01");
            out.insert(r);
        }
    }
}

} // namespace hostdb
