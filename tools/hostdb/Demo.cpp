/*
 * Builds a reproducible demo unit in the host database: dictionary rows, the unit's departments, a
 * few same-named departments of a neighbouring unit, and for each person index a master row with
 * on-post, grade, allowance, salary, period, study and basis records. Every random draw comes from
 * Random::stream keyed by the seed plus an index, with offsets of 1'000'000, 2'000'000 and
 * 3'000'000 for regions, department details and salary tables. demoCase maps an index to a
 * scenario by index % 40, and PersonMaker::make bends that person's history to fit it. All rows go
 * through one RowWriter inside one transaction, flushed and then committed.
 */
#include "tools/hostdb/Demo.h"

#include "tools/hostdb/Dictionary.h"
#include "tools/hostdb/Random.h"
#include "tools/hostdb/Rows.h"

#include "db/Connection.h"
#include "db/Transaction.h"

#include <QStringList>

#include <algorithm>
#include <cmath>

namespace hostdb {

namespace {

// Months as one number, so that histories can be laid out by arithmetic.
struct Month {
    // Example: Month::of(2006, 7) gives 2006 * 12 + 6 = 24078, so adding months and comparing
    // months are plain integer operations.
    int value = 0;  // year * 12 + month - 1
    static Month of(int year, int month) { return {year * 12 + month - 1}; }
    // Inverse of of(): 24078 / 12 = 2006 and 24078 % 12 + 1 = 7. This only holds for non-negative
    // values, since / and % truncate toward zero.
    int year() const { return value / 12; }
    int month() const { return value % 12 + 1; }
    QString text() const
    {
        // Zero-padded to a fixed width, as in 2006-07, so these texts and the dates built on them
        // order correctly when compared as strings.
        return QStringLiteral("%1-%2").arg(year(), 4, 10, QLatin1Char('0')).arg(month(), 2, 10, QLatin1Char('0'));
    }
    // writePayments compares these yyyy-MM-dd texts with <= against payment dates, which relies on
    // the fixed width.
    QString firstDay() const { return text() + QStringLiteral("-01"); }
    // Negative counts go backwards: Month::of(2006, 7).plus(-7) is 2005-12.
    Month plus(int months) const { return {value + months}; }
    bool operator<(const Month &o) const { return value < o.value; }
    bool operator<=(const Month &o) const { return value <= o.value; }
};

// Persons who started before this month get their first allowance record here rather than at their
// start.
const Month kReform = Month::of(2006, 7);
const Month kLastOrdinary = Month::of(2010, 6);  // ordinary histories end before the demo batch

// Pads to three digits, so 7 becomes 007. Values over 999 are not cut and come out longer.
QString three(int n)
{
    return QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0'));
}

// The words of a text separated by single blanks.
QStringList words(const char *utf8)
{
    // Splits on every blank, so a doubled blank would give an empty word. The literals below use
    // single blanks.
    return QString::fromUtf8(utf8).split(QLatin1Char(' '));
}

// Each character of a text, as a list.
QStringList characters(const char *utf8)
{
    QStringList out;
    // Iterates UTF-16 code units, so each entry is exactly one QChar.
    for (const QChar c : QString::fromUtf8(utf8))
        out << QString(c);
    return out;
}

// The demo's vocabularies: the names, departments, nations and approvers
// the rows are drawn from.
enum class Vocabulary { Surnames, GivenChars, Departments, Nations, Approvers };

// The lists are built once, on the first call, and returned by reference for the life of the
// program. The Nations list repeats its first word four times, which weights anyOf towards it.
const QStringList &vocabulary(Vocabulary which)
{
    // In the order of Vocabulary.
    static const QStringList lists[] = {
        words("王 李 张 刘 陈 杨 黄 赵 吴 周 徐 孙 马 朱 胡 郭 何 高 林 罗 郑 梁 谢 宋 唐 许 韩 冯 邓 曹 彭 曾 肖 田 董 袁 "
            "潘 于 蒋 蔡 余 杜 叶 程 苏 魏 吕 丁 任 沈 姚 卢 姜 崔 钟 谭 陆 汪 范 金 石 廖 贾 夏 韦 付 方 白 邹 孟 熊 秦 "
            "邱 江 尹 薛 闫 段 雷 侯 龙 史 陶 黎 贺 顾 毛 郝 龚 邵 万 钱 严 覃 武 戴 莫 孔 向 汤 欧阳 司马 诸葛 上官"),
        characters("伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂英华玉萍红建文辉力林斌宇浩凯俊帆鹏欣颖婷雪琳晨亮成云峰波海燕梅兰"
            "新志国永春晓德光荣昌贵黔筑遵江山松竹飞龙凤佳慧琴丹蓉倩瑶珊莉旭阳东南西北中和安宁康乐福祥瑞庆喜金银铭智仁义礼"),
        words("办公室 组织人事科 财务审计科 政策法规科 综合规划科 行政审批科 信息中心 后勤服务中心 监察室 档案馆 "
            "发展改革科 安全生产监督科 教育培训中心 宣传教育科 统计科 社会保障科 机关党委 工会 离退休干部科 科技信息科 "
            "市场监管科 农村工作科 城乡建设科 交通运输科 水利工作科 林业工作站 环境保护科 卫生健康科 民政事务科 应急管理科 "
            "法制宣传科 外事侨务科 督查室 接待办 机要室 保密科 文化体育科 招商引资科 扶贫开发科 驻京联络处"),
        words("汉族 汉族 汉族 汉族 苗族 布依族 侗族 土家族 彝族 仡佬族 "
            "水族 回族"),
        words("王晓红 陈建国 杨丽萍"),
    };
    // There is no bounds check: which must be one of the five enumerators.
    return lists[int(which)];
}

// Grade ladders by wage type (GGSSYS004 code), lowest first.
const std::vector<QString> &ladder(int wageType)
{
    // Lowest first, so a 1-based level L reads steps[L - 1], and a ladder's length caps how many
    // promotions are possible.
    static const std::vector<QString> civil = {"001002008", "001002007", "001002006", "001002005",
                                               "001001007", "001001006", "001001005"};
    static const std::vector<QString> management = {"004010", "004009", "004008", "004007", "004006", "004005"};
    static const std::vector<QString> professional = {"002005", "002004", "002003", "002002", "002001"};
    static const std::vector<QString> worker = {"003002", "003006", "003005", "003004", "003003", "003001"};
    // Wage types 1 and 2 share the first ladder. Every value other than 1 to 4 falls to the worker
    // ladder.
    switch (wageType) {
    case 1:
    case 2: return civil;
    case 3: return management;
    case 4: return professional;
    default: return worker;
    }
}

// Cumulative thresholds over 0..99: type 1 gets 35%, type 2 10%, type 3 15%, type 4 30%, type 5
// 6%, and 96..99 give type 6 (4%).
int pickWageType(Random &rng)
{
    const int r = rng.between(0, 99);
    if (r < 35)
        return 1;
    if (r < 45)
        return 2;
    if (r < 60)
        return 3;
    if (r < 90)
        return 4;
    if (r < 96)
        return 5;
    return 6;
}

// Produces 18 characters: a fixed prefix, a two-digit draw from 01 to 30, the birth date as eight
// digits, a three-digit serial, and one check character. Every part is zero-padded decimal, so the
// first 17 characters are all digits, as the checksum loop needs.
QString identityNumber(Random &rng, int birthYear, int birthMonth, int birthDay, bool male)
{
    QString id = QStringLiteral("5201%1%2%3%4")
                     .arg(rng.between(1, 30), 2, 10, QLatin1Char('0'))
                     .arg(birthYear, 4, 10, QLatin1Char('0'))
                     .arg(birthMonth, 2, 10, QLatin1Char('0'))
                     .arg(birthDay, 2, 10, QLatin1Char('0'));
    // The serial's parity follows sex: 0..998 even for women, 1..999 odd for men. Example: a draw
    // of 123 for a man gives 247.
    int serial = rng.between(0, 499) * 2 + (male ? 1 : 0);
    id += three(serial);
    // Each of the 17 digits is multiplied by its weight and summed. The remainder mod 11 (0..10)
    // indexes the 11-character string that supplies the last character.
    static const int weights[] = {7, 9, 10, 5, 8, 4, 2, 1, 6, 3, 7, 9, 10, 5, 8, 4, 2};
    int sum = 0;
    for (int k = 0; k < 17; ++k)
        sum += (id[k].unicode() - '0') * weights[k];
    id += QLatin1Char("10X98765432"[sum % 11]);
    return id;
}

// One department of the demo unit. order is 1-based and also selects the department's name from
// the vocabulary.
struct Department {
    int order;
    QString name;
    QString region;  // GGSSYS047 code
    int regionClass; // 0 = none, 1..6 = hardship classes
};

// One department per 25 persons, clamped between 5 and the number of department names. Example:
// 400 persons give 16, and 60 give 5. Each region comes from its own stream at 1'000'000 + k, so
// department k's region does not depend on how many departments there are.
std::vector<Department> makeDepartments(int persons, std::uint64_t seed)
{
    const int count = std::clamp(persons / 25, 5, int(vocabulary(Vocabulary::Departments).size()));
    static const std::vector<QString> regions = {"001001", "001002", "001007", "002004", "002012", "003002",
                                                 "004005", "005007", "006010", "007006", "008005", "009006"};
    // Hardship class of each region above.
    static const std::vector<int> classes = {0, 0, 1, 2, 3, 3, 4, 5, 4, 6, 5, 6};
    std::vector<Department> out;
    for (int k = 1; k <= count; ++k) {
        Random rng = Random::stream(seed, 1'000'000u + std::uint64_t(k));
        // The same r indexes both regions and classes, so the two lists must keep the same length
        // and order.
        const auto r = std::size_t(rng.between(0, int(regions.size()) - 1));
        out.push_back({k, vocabulary(Vocabulary::Departments)[k - 1], regions[r], classes[r]});
    }
    return out;
}

// Uniform pick. The list must not be empty, or the range becomes 0..-1.
const QString &anyOf(Random &rng, const QStringList &list)
{
    return list[rng.between(0, int(list.size()) - 1)];
}

QString personName(Random &rng)
{
    // The common surnames are the common ones.
    const QStringList &surnames = vocabulary(Vocabulary::Surnames);
    const QStringList &givenChars = vocabulary(Vocabulary::GivenChars);
    // 60% of the time the surname comes from the first twenty entries, otherwise from the whole
    // list, which weights the front of the list.
    const QString surname = rng.percent(60) ? surnames[rng.between(0, 19)] : anyOf(rng, surnames);
    QString given = givenChars[rng.between(0, int(givenChars.size()) - 1)];
    // A given name has one character, or two 70% of the time.
    if (rng.percent(70))
        given += givenChars[rng.between(0, int(givenChars.size()) - 1)];
    return surname + given;
}

// One step of the on-post history. make() always appends in time order, so the last entry is the
// person's current status.
struct OnPost {
    Month month;
    QString status;  // code within GGSSYS003
    QString reason;  // code within GGSSYS008
};

// kind is written as a GGSSYS008 code: 003 or 001 for the first step, 002 for each promotion.
struct GradeStep {
    Month month;
    int level;  // 1-based index into the ladder
    QString kind;
};

// date is yyyy-MM-dd text. lateEntry moves the record's sequence number behind all the others in
// writePayments.
struct Payment {
    QString date;
    QString reason;  // code within GGSSYS008
    QString basis;
    QString state;   // empty: decided by its place in the history
    bool lateEntry = false;
};

// Writes every row of one person per make() call through the shared RowWriter. It holds references
// to the writer and to the department list, so both must outlive it.
class PersonMaker
{
public:
    PersonMaker(RowWriter &out, const std::vector<Department> &departments, std::uint64_t seed)
        : m_out(out), m_departments(departments), m_seed(seed)
    {
    }

    void make(int index)
    {
        // All of make()'s draws come from this stream in a fixed order, so adding or removing any
        // draw shifts every later value for this person.
        Random rng = Random::stream(m_seed, std::uint64_t(index));
        const DemoCase c = demoCase(index);
        const QString id = demoPersonId(index);
        // Uniform over departments. The list is never empty, since makeDepartments makes at least
        // five.
        const Department &dept = m_departments[std::size_t(rng.between(0, int(m_departments.size()) - 1))];

        QString name = personName(rng);
        // Index 13, 413 and so on get the first name. Other quoted-name indices, such as 213, get
        // the second.
        if (c == DemoCase::QuotedName)
            name = index % 400 == 13 ? QString::fromUtf8("木合塔尔'艾力") : QString::fromUtf8("欧阳'晓明");
        const bool male = rng.percent(55);
        // Retired and EntersLater overwrite this draw rather than skipping it, so the stream stays
        // aligned with the other cases.
        int birthYear = rng.between(1952, 1986);
        if (c == DemoCase::Retired)
            birthYear = rng.between(1948, 1949);
        if (c == DemoCase::EntersLater)
            birthYear = rng.between(1985, 1988);
        const int birthMonth = rng.between(1, 12);
        const int birthDay = rng.between(1, 28);
        const int wageType = pickWageType(rng);
        const std::vector<QString> &steps = ladder(wageType);

        // Working life.
        Month start = Month::of(std::clamp(birthYear + rng.between(19, 25), 1970, 2008), rng.between(1, 12));
        // Capping the year at 2004 makes these cases start before kReform.
        if (c == DemoCase::BackDated || c == DemoCase::BackInService)
            start = Month::of(std::min(start.year(), 2004), start.month());
        Month last = kLastOrdinary;
        // Retired persons stop the month before their 60th birthday month. Example: born 1948-05
        // gives a last month of 2008-04.
        if (c == DemoCase::Retired)
            last = Month::of(birthYear + 60, birthMonth).plus(-1);
        if (c == DemoCase::BackInService)
            last = Month::of(2007, 12);
        // Start and last coincide, so the loops below add no further on-post entries or grade
        // steps.
        if (c == DemoCase::EntersLater)
            start = last = Month::of(2011, 3);
        // When the scenario's last month comes before the drawn start, the start is moved to 6 to
        // 24 months before last, so start never follows last.
        if (last < start)
            start = last.plus(-rng.between(6, 24));

        // On-post history.
        std::vector<OnPost> onPost;
        // NoOnPost persons get no entries. The master row then leaves the status fields empty, and
        // the first allowance reason falls back to 001.
        if (c != DemoCase::NoOnPost) {
            // The first pair appears twice, so it is drawn two times in five. EntersLater always
            // takes it, without a draw.
            static const std::vector<std::pair<QString, QString>> entries = {
                {"001001", "003"}, {"001001", "003"}, {"001006", "007"}, {"001009", "001"}, {"001007", "021"}};
            const auto &entry = c == DemoCase::EntersLater ? entries[0] : rng.pick(entries);
            onPost.push_back({start, entry.first, entry.second});
            // A second entry at least 12 months after start (70%), then a third at least 6 months
            // after the latest entry (15%). Both are bounded by last.
            if (start.value + 12 < last.value && rng.percent(70))
                onPost.push_back({Month{rng.between(start.value + 12, last.value)}, "001002", "013"});
            if (onPost.back().month.value + 6 < last.value && rng.percent(15))
                onPost.push_back({Month{rng.between(onPost.back().month.value + 6, last.value)}, "001004", "013"});
            // The scenario's closing entries come after last, so they stay at the back and become
            // the current status.
            switch (c) {
            case DemoCase::Retired:
                onPost.push_back({last.plus(1), retiredStatus(index), "017"});
                break;
            case DemoCase::LeftAfterService:
                onPost.push_back({Month::of(2010, 8), "003001", "020"});
                break;
            case DemoCase::BackInService:
                onPost.push_back({Month::of(2008, rng.between(1, 6)), "004001", "028"});
                onPost.push_back({Month::of(2009, rng.between(1, 6)), "001002", "015"});
                break;
            default:
                break;
            }
        }

        // Grade history: a step up every few years, never past the ladder.
        std::vector<GradeStep> grades;
        {
            // Transfer entries start one rung up, but only on ladders of more than two steps.
            int level = (entryIsTransfer(onPost) && steps.size() > 2) ? 2 : 1;
            const QString firstKind = onPost.empty() || onPost.front().status == QLatin1StringView("001001")
                ? QStringLiteral("003")
                : QStringLiteral("001");
            grades.push_back({start, level, firstKind});
            Month m = start;
            // A promotion every 48 to 108 months until the top rung, stopping at the first step
            // that passes last. A step falling exactly on last is kept. Example: from value 24000,
            // a draw of 60 adds a step at 24060.
            while (level < int(steps.size())) {
                m = m.plus(rng.between(48, 108));
                if (last < m)
                    break;
                grades.push_back({m, ++level, QStringLiteral("002")});
            }
        }

        // Drawn here, before the master row, so these three draws keep their place in the stream.
        const int lifeAllowance = rng.percent(30) ? 150 : 0;
        const bool workAllowance = rng.percent(25);
        const int otherAllowance = rng.percent(20) ? 50 : 0;

        // Person master.
        {
            Row p = person(id, name, dept.name, index);
            // The current status is the last on-post entry. SSSS011 takes the first three
            // characters of its code, so 001002 gives 001.
            const OnPost *current = onPost.empty() ? nullptr : &onPost.back();
            const QString status = current ? codeValue(QStringLiteral("GGSSYS003"), current->status) : QString();
            // The arguments of this chain draw from the stream (timeOf, anyOf, identityNumber,
            // percent, between) in written order. Reordering the sets changes the values.
            p.set(u"SSSS009", kStateFinal)
                .set(u"SSSS011", current ? codeValue(QStringLiteral("GGSSYS001"), current->status.left(3)) : QString())
                .set(u"SSSS016", timeOf(start.firstDay(), rng))
                .set(u"GGU002004", codeValue(QStringLiteral("GGSSYS007"), male ? QStringLiteral("001") : QStringLiteral("002")))
                .set(u"GGU002005", anyOf(rng, vocabulary(Vocabulary::Nations)))
                .set(u"GGU002006", identityNumber(rng, birthYear, birthMonth, birthDay, male))
                .set(u"GGU002007", start.firstDay())
                .set(u"GGU002008", start.firstDay())
                .set(u"GGU002009", QString::fromUtf8("贵州省"))
                .set(u"GGU002010", Month::of(birthYear, birthMonth).text() + QStringLiteral("-%1").arg(birthDay, 2, 10, QLatin1Char('0')))
                .set(u"GGU002011", status)
                .set(u"GGU002012", current ? current->month.text() : QString())
                .set(u"GGU002013", codeValue(QStringLiteral("GGSSYS004"), three(wageType)))
                .set(u"GGU002014", wageType >= 5 ? QString::fromUtf8("工人") : QString::fromUtf8("干部"))
                .set(u"GGU002017", rng.percent(60) ? QString::fromUtf8("大学本科") : QString::fromUtf8("大学专科"))
                .set(u"GGU002018", rng.percent(55) ? QString::fromUtf8("中共党员") : QString::fromUtf8("群众"))
                .set(u"GGU002019", QStringLiteral("139%1").arg(rng.between(10000000, 99999999)))
                .set(u"GGU002021", wageType <= 2 ? QString::fromUtf8("行政编制") : QString::fromUtf8("事业编制"))
                .set(u"GGU002023", QStringLiteral("%1").arg(index, 6, 10, QLatin1Char('0')));
            // The quoted-name case also carries a single quote in this text field.
            if (c == DemoCase::QuotedName)
                p.set(u"GGU002022", QString::fromUtf8("姓名中含有'号"));
            m_out.insert(p);
        }

        // On-post records, current flag on the latest.
        for (std::size_t k = 0; k < onPost.size(); ++k) {
            // Numbered from 1 in history order. Only the last row gets SSSS007 = 1.
            Row r = hostdb::onPost(id, int(k) + 1, onPost[k].month.text(),
                                   codeValue(QStringLiteral("GGSSYS003"), onPost[k].status),
                                   codeValue(QStringLiteral("GGSSYS008"), onPost[k].reason));
            r.set(u"SSSS007", k + 1 == onPost.size() ? 1 : 0)
                .set(u"SSSS009", kStateFinal)
                .set(u"SSSS016", timeOf(onPost[k].month.firstDay(), rng))
                .set(u"GGU003004", QString::fromUtf8("人事任〔%1〕%2号").arg(onPost[k].month.year()).arg(rng.between(1, 90)));
            m_out.insert(r);
        }

        // Grade records, unless this person is the one without.
        if (c != DemoCase::NoGrade) {
            for (std::size_t k = 0; k < grades.size(); ++k) {
                // The 1-based level selects the ladder rung.
                const QString code = codeValue(QStringLiteral("GGSSYS009"), steps[std::size_t(grades[k].level - 1)]);
                Row r = grade(id, int(k) + 1, grades[k].month.firstDay(), code);
                r.set(u"SSSS007", k + 1 == grades.size() ? 1 : 0)
                    .set(u"SSSS009", kStateFinal)
                    .set(u"SSSS016", timeOf(grades[k].month.firstDay(), rng))
                    .set(u"GGU004003", QString::fromUtf8("人事任〔%1〕%2号").arg(grades[k].month.year()).arg(rng.between(1, 90)))
                    .set(u"GGU004005", codeValue(QStringLiteral("GGSSYS008"), grades[k].kind))
                    .set(u"GGU004012", codeValue(QStringLiteral("GGSSYS019"), three(std::max(1, 26 - 3 * grades[k].level))));
                m_out.insert(r);
            }
        }

        // Allowance history.
        std::vector<Payment> pays;
        // NoAllowance leaves pays empty, and writePayments then returns without writing.
        if (c != DemoCase::NoAllowance) {
            if (c == DemoCase::EntersLater) {
                // EntersLater gets a single unapproved record at its start month.
                pays.push_back({start.firstDay(), "001", QString(), kStateNew});
            } else {
                // payStart is the later of start and kReform. Only grade steps after it produce
                // their own record.
                const Month payStart = start < kReform ? kReform : start;
                if (start < kReform)
                    pays.push_back({kReform.firstDay(), "029", QString::fromUtf8("黔府发〔2006〕21号"), QString()});
                else
                    pays.push_back({start.firstDay(), onPost.empty() ? QStringLiteral("001") : onPost.front().reason, QString(), QString()});
                for (const GradeStep &g : grades)
                    if (payStart < g.month)
                        pays.push_back({g.month.firstDay(), "002", QString::fromUtf8("任职文件"), QString()});
                // A record is added here only if the person is still in service then and was paid
                // before. BackDated marks it as entered late.
                if (Month::of(2008, 1) <= last && payStart < Month::of(2008, 1))
                    pays.push_back({QStringLiteral("2008-01-01"), "010", QString::fromUtf8("黔人社发〔2008〕3号"), QString(),
                                    c == DemoCase::BackDated});
                // percent is evaluated before the case test, so BackDated persons consume the same
                // draw as everyone else.
                if (Month::of(2009, 7) <= last && payStart < Month::of(2009, 7)
                    && (rng.percent(60) || c == DemoCase::BackDated))
                    pays.push_back({QStringLiteral("2009-07-01"), "010", QString::fromUtf8("黔人社发〔2009〕17号"), QString()});
            }
            // Works on the fixed-width date strings. stable_sort keeps push order for equal dates.
            std::stable_sort(pays.begin(), pays.end(), [](const Payment &a, const Payment &b) { return a.date < b.date; });
            const QString standardBasis = c == DemoCase::QuotedName ? QString::fromUtf8("省人社厅'关于调整津补贴标准'的通知")
                                                                  : QString::fromUtf8("黔人社发〔2010〕28号");
            // These are appended after the sort, so they stay at the back whatever their date and
            // become the latest record in writePayments.
            switch (c) {
            case DemoCase::LaterFinal:
                pays.push_back({QStringLiteral("2011-01-01"), "010", QString::fromUtf8("黔人社发〔2011〕2号"), kStateFinal});
                break;
            case DemoCase::SameReasonFinal:
                pays.push_back({kDemoStartDate, "010", standardBasis, kStateFinal});
                break;
            case DemoCase::SameReasonDraft:
                pays.push_back({kDemoStartDate, "010", standardBasis, kStateNew});
                break;
            // The draft comes first and the final-approved record after it, so on the same date
            // the final one gets the higher sequence number and is the latest.
            case DemoCase::SameDateLaterFinal:
                pays.push_back({kDemoStartDate, "010", standardBasis, kStateNew});
                pays.push_back({kDemoStartDate, "018", QString::fromUtf8("补录"), kStateFinal});
                break;
            default:
                break;
            }
        }
        // Called even when pays is empty. It returns at once in that case.
        writePayments(id, c, pays, grades, steps, wageType, dept, lifeAllowance, workAllowance, otherAllowance, rng);

        // writeSalaryTables draws from its own stream, and the period and study writers draw
        // nothing. The basis row needs the study and period years they return.
        writeSalaryTables(id, index, c);
        const int periodYears = writePeriods(id, index);
        const int studyYears = writeStudies(id, index);
        writeBasisRow(id, index, birthYear, studyYears, periodYears);
    }

private:
    // The class-002 statuses (retired and the like) in turn, one per block
    // of forty persons.
    static QString retiredStatus(int index)
    {
        // Retired persons sit at indices 1, 41, 81 and so on, so (index / 40) % 5 steps them
        // through the five codes in turn: index 1 gets the first code, 41 the second.
        static const char *const codes[] = {"002001", "002002", "002003", "002004", "002005"};
        return QString::fromLatin1(codes[(index / 40) % 5]);
    }

    // The basis row: age years from the birth year; every fourth person's
    // row carries other years its stored total does not include yet (a stale
    // total), every fourth another person's a consistent total with them.
    void writeBasisRow(const QString &id, int index, int birthYear, int studyYears, int periodYears)
    {
        // Age is counted at 2007. Example: born 1980 with four study years and one period year
        // gives 27 + 4 - 1 = 30.
        const int age = 2007 - birthYear;
        const int total = age + studyYears - periodYears;
        Row b = basis(id);
        b.set(u"SSSS009", kStateFinal)
            .set(u"GZU012002", age)
            .set(u"GZU012003", studyYears)
            .set(u"GZU012023", periodYears)
            .set(u"GZU012001", total);
        if (studyYears > 0)
            b.set(u"GZU012005", QString::fromUtf8("大学本科"));
        // Example: index 7 has no studies or counted periods. If born in 1980, it gets other years
        // 1 and a total of 28 instead of 27.
        if (index % 4 == 2)
            b.set(u"GZU012004", 2);
        if (index % 4 == 3)
            b.set(u"GZU012004", 1).set(u"GZU012001", total + 1);
        m_out.insert(b);
    }

    // Periods around July 2006, by person: six months in 2005 (a year before
    // the cut-off), four months from May 2006 (two of them before it), two
    // months from June 2006 (none counted), and a marked period that counts
    // in the plain sum only. Returns the years before July 2006.
    int writePeriods(const QString &id, int index)
    {
        // The months are written to GGU019003. The marked flag writes a remark into GGU019004.
        struct Period {
            const char *start;
            int months;
            bool marked;
        };
        static const Period kinds[] = {{"2005-01", 6, false}, {"2006-05", 4, false}, {"2006-06", 2, false},
                                       {"2004-03", 3, true}};
        // Only indices 0 to 3 of index % 5 reach kinds, so the array needs no fifth entry.
        if (index % 5 == 4)
            return 0;
        const Period &p = kinds[index % 5];
        Row r = record(QStringLiteral("GGU019"), id, 1);
        r.set(u"SSSS007", 1)
            .set(u"SSSS009", kStateFinal)
            .set(u"GGU019001", QString::fromLatin1(p.start))
            .set(u"GGU019003", p.months)
            .set(u"GGU019004", p.marked ? QString::fromUtf8("不计") : QString());
        m_out.insert(r);
        // Only the first kind returns a counted year, following the description above.
        return index % 5 == 0 ? 1 : 0;
    }

    // GGU006 rows for every fourth person: one before the cut-off whose years
    // count into the basis row, and for every eighth one after it that does
    // not. Returns the years counted.
    int writeStudies(const QString &id, int index)
    {
        // Only indices divisible by four have studies, and the first row is always written.
        if (index % 4 != 0)
            return 0;
        m_out.insert(record(QStringLiteral("GGU006"), id, 1)
                        .set(u"SSSS009", kStateFinal)
                        .set(u"GGU006001", QStringLiteral("1999-09"))
                        .set(u"GGU006002", QStringLiteral("2003-07"))
                        .set(u"GGU006005", QStringLiteral("2003-07"))
                        .set(u"GGU006009", 4)
                        .set(u"GGU006013", QString::fromUtf8("大学本科")));
        // The later row's years fall after the cut-off, so the return stays 4 whether or not it is
        // written.
        if (index % 8 == 0) {
            m_out.insert(record(QStringLiteral("GGU006"), id, 2)
                            .set(u"SSSS007", 1)
                            .set(u"SSSS009", kStateFinal)
                            .set(u"GGU006001", QStringLiteral("2005-09"))
                            .set(u"GGU006002", QStringLiteral("2008-07"))
                            .set(u"GGU006005", QStringLiteral("2008-07"))
                            .set(u"GGU006009", 3)
                            .set(u"GGU006013", QString::fromUtf8("硕士研究生")));
        }
        return 4;
    }

    // Monthly wage (GZU003), running amounts (GZU008, a chain of two rows),
    // other pay (GZU015) and a pay-slip line (GZS015) for every third person,
    // retired ones included; every sixth person also has a GZU003 row moved
    // to the archive before. Random draws come from a stream of their own so
    // that the rest of the unit stays as it was.
    void writeSalaryTables(const QString &id, int index, DemoCase c)
    {
        // Example: index 42 is divisible by three but falls in the NoOnPost case, so it gets no
        // salary rows.
        if (index % 3 != 0 || c == DemoCase::NoOnPost)
            return;
        // Offset 3'000'000 keeps this stream apart from the person stream and from the other
        // offset streams.
        Random rng = Random::stream(m_seed, 3'000'000u + std::uint64_t(index));
        // Multiples of 100 from 1800 to 4500.
        const qint64 wage = rng.between(18, 45) * 100;
        m_out.insert(record(QStringLiteral("GZU003"), id, 2)
                        .set(u"SSSS007", 1)
                        .set(u"SSSS009", kStateFinal)
                        .set(u"GZU003001", QStringLiteral("2010-06"))
                        .set(u"GZU003002", wage));
        // The archived row takes sequence 1 with 100 less, so the live row above is sequence 2.
        if (index % 6 == 0) {
            m_out.insert(record(QStringLiteral("GZU003_"), id, 1)
                            .set(u"SSSS009", kStateFinal)
                            .setFlag(u"SSSS013", true)
                            .set(u"GZU003001", QStringLiteral("2009-12"))
                            .set(u"GZU003002", wage - 100));
        }
        // The second GZU008 row chains to the first: previous amount first, change second, result
        // their sum. Example: 150 and 50 give 200. Its SSSS008 is id + "1", the same form
        // writePayments uses for previousGuid.
        const qint64 first = rng.between(1, 5) * 50, second = rng.between(1, 4) * 25;
        m_out.insert(record(QStringLiteral("GZU008"), id, 1)
                        .set(u"SSSS009", kStateFinal)
                        .set(u"GZU008004", QStringLiteral("2006-07-01"))
                        .set(u"GZU008005", kReasonLocalReform)
                        .set(u"GZU008008", 0)
                        .set(u"GZU008009", first)
                        .set(u"GZU008011", first));
        m_out.insert(record(QStringLiteral("GZU008"), id, 2)
                        .set(u"SSSS007", 1)
                        .set(u"SSSS008", id + QStringLiteral("1"))
                        .set(u"SSSS009", kStateFinal)
                        .set(u"GZU008004", QStringLiteral("2008-01-01"))
                        .set(u"GZU008005", kReasonStandard)
                        .set(u"GZU008008", first)
                        .set(u"GZU008009", second)
                        .set(u"GZU008011", first + second));
        m_out.insert(record(QStringLiteral("GZU015"), id, 1)
                        .set(u"SSSS007", 1)
                        .set(u"SSSS009", kStateFinal)
                        .set(u"GZU015004", QStringLiteral("2008-01-01"))
                        .set(u"GZU015005", kReasonStandard)
                        .set(u"GZU015013", 0)
                        .set(u"GZU015014", rng.between(1, 6) * 20));
        // The pay-slip line repeats the live row's month and wage.
        m_out.insert(record(QStringLiteral("GZS015"), id, 1)
                        .set(u"GZS015001", QStringLiteral("2010-06"))
                        .set(u"GZS015002", wage));
    }

    // True when the first on-post status is 001006 or 001007. An empty history counts as false.
    static bool entryIsTransfer(const std::vector<OnPost> &onPost)
    {
        return !onPost.empty()
            && (onPost.front().status == QLatin1StringView("001006") || onPost.front().status == QLatin1StringView("001007"));
    }

    // Appends a time from 08:00:00 to 17:59:59, which takes three draws.
    static QString timeOf(const QString &date, Random &rng)
    {
        return date + QStringLiteral(" %1:%2:%3")
                          .arg(rng.between(8, 17), 2, 10, QLatin1Char('0'))
                          .arg(rng.between(0, 59), 2, 10, QLatin1Char('0'))
                          .arg(rng.between(0, 59), 2, 10, QLatin1Char('0'));
    }

    void writePayments(const QString &id, DemoCase c, const std::vector<Payment> &pays,
                       const std::vector<GradeStep> &grades, const std::vector<QString> &steps, int wageType,
                       const Department &dept, int lifeAllowance, bool workAllowance, int otherAllowance, Random &rng)
    {
        // The early return also covers the grades.front() read below.
        if (pays.empty())
            return;
        // Sequence numbers follow the order of entry: by date, except a
        // record entered late, which gets the last number.
        std::vector<int> sequence(pays.size());
        {
            // Example: dates A, B (late) and C get sequence numbers 1, 3 and 2.
            int next = 1;
            for (std::size_t k = 0; k < pays.size(); ++k)
                if (!pays[k].lateEntry)
                    sequence[k] = next++;
            for (std::size_t k = 0; k < pays.size(); ++k)
                if (pays[k].lateEntry)
                    sequence[k] = next++;
        }
        // The history's latest record in date order: its state is open.
        const std::size_t latest = pays.size() - 1;
        // One draw per person. A latest record with no preset state is final for rolls 20 to 99
        // (80%), new for 0 to 11 (12%), and approved for 12 to 19 (8%).
        const int latestRoll = rng.between(0, 99);

        const auto &items = allowanceItems();
        QString previousGuid;
        double previousTotal = 0;
        for (std::size_t k = 0; k < pays.size(); ++k) {
            const Payment &p = pays[k];
            // The level in force is that of the last grade step dated on or before the payment,
            // compared as strings. grades always holds at least the start step.
            int level = grades.front().level;
            for (const GradeStep &g : grades)
                if (g.month.firstDay() <= p.date)
                    level = g.level;
            const int era = payEra(p.date);

            QString state = p.state;
            if (state.isEmpty())
                state = k != latest || latestRoll >= 20 ? kStateFinal : latestRoll < 12 ? kStateNew : kStateApproved;
            // Anything other than new counts as approved and receives approver, approval time and
            // opinion.
            const bool approved = state != kStateNew;

            Row r = allowance(id, sequence[k], p.date, codeValue(QStringLiteral("GGSSYS008"), p.reason), state);
            double total = 0;
            for (std::size_t item = 0; item < items.size(); ++item) {
                double amount = standardAmount(item, level, era, dept.regionClass);
                // Two items bypass the standard table. Example: a life allowance of 150 in era 1
                // gives 180; the work allowance in era 0 is 85.5.
                if (items[item].field == QLatin1StringView("GZU009027"))
                    amount = lifeAllowance ? lifeAllowance + 30 * era : 0;
                if (items[item].field == QLatin1StringView("GZU009028"))
                    amount = workAllowance ? 85.5 + 10 * era : 0;
                total += amount;
                // Whole amounts are stored as integers and others as doubles: 180.0 is written as
                // 180, 85.5 stays 85.5.
                if (amount == std::floor(amount))
                    r.set(items[item].field, qint64(amount));
                else
                    r.set(items[item].field, amount);
            }
            // Only a rise counts, never a negative value. The first record counts 0.
            const double increase = k == 0 ? 0 : std::max(0.0, total - previousTotal);
            // Each argument here that draws from rng does so in written order, so reordering these
            // sets changes the data.
            r.set(u"SSSS004", rng.between(0, 2))
                .set(u"SSSS007", k == latest ? 1 : 0)
                .set(u"SSSS008", previousGuid)
                .set(u"SSSS010", approved ? anyOf(rng, vocabulary(Vocabulary::Approvers)) : QString())
                .set(u"SSSS012", approved ? p.date + QStringLiteral(" 15:00:00") : QString())
                .setFlag(u"SSSS014", state == kStateFinal)
                .set(u"SSSS016", timeOf(p.date, rng))
                .set(u"SSSS017", kOperator)
                .set(u"SSSS018", timeOf(p.date, rng))
                .set(u"SSSS020", p.reason == QLatin1StringView("029") || p.reason == QLatin1StringView("010")
                                     ? kSourceDefault
                                     : QStringLiteral("00000_GGSSYS005_002"))
                .set(u"SSSS021", approved ? QString::fromUtf8("同意") : QString())
                .set(u"GZU009001", codeValue(QStringLiteral("GGSSYS009"), steps[std::size_t(level - 1)]))
                .set(u"GZU009002", codeValue(QStringLiteral("GGSSYS004"), three(wageType)))
                .set(u"GZU009003", codeValue(QStringLiteral("GGSSYS019"), three(std::max(1, 26 - 3 * level))))
                .set(u"GZU009006", p.basis)
                .set(u"GZU009007", p.basis)
                .set(u"GZU009008", p.date)
                .set(u"GZU009009", p.date.left(7))
                .setFlag(u"GZU009010", dept.regionClass > 0)
                .set(u"GZU009011", codeValue(QStringLiteral("GGSSYS047"), dept.region))
                .set(u"GZU009012", codeValue(QStringLiteral("GGSSYS018"), three(dept.regionClass > 0 ? dept.regionClass : 7)))
                .set(u"GZU009013", qint64(std::lround(increase)))
                .set(u"GZU009015", qint64(std::lround(previousTotal)))
                .set(u"GZU009016", QStringLiteral("JY%1").arg(rng.next() & 0xFFFFFF, 6, 16, QLatin1Char('0')).toUpper())
                .set(u"GZU009018", otherAllowance)
                .set(u"GZU009019", anyOf(rng, vocabulary(Vocabulary::Approvers)))
                .set(u"GZU009020", p.reason == QLatin1StringView("029") ? QString::fromUtf8("地方津补贴改革套改") : QString());
            if (total == std::floor(total))
                r.set(u"GZU009014", qint64(total));
            else
                r.set(u"GZU009014", total);
            // Example: a total of 1000 in era 0 gives 900.
            if (era == 0)
                r.set(u"GZU009017", qint64(std::lround(total * 0.9)));
            if (c == DemoCase::QuotedName)
                r.set(u"SSSS022", QString::fromUtf8("按'地方津补贴改革'文件执行"));
            m_out.insert(r);
            // Links the next record to this one by id plus sequence number, so the chain follows
            // date order even when a late entry's number is out of that order.
            previousGuid = id + QString::number(sequence[k]);
            previousTotal = total;
        }
    }

    // References only: the writer and department list belong to fillDemoUnit.
    RowWriter &m_out;
    const std::vector<Department> &m_departments;
    std::uint64_t m_seed;
};

// A neighbouring unit with departments of the same names as the first few
// of the demo unit: a department renamed in one unit leaves the other's alone.
void writeNeighbourDepartments(RowWriter &out, const std::vector<Department> &departments)
{
    // At most the first three departments, under the neighbouring unit's id.
    for (std::size_t k = 0; k < departments.size() && k < 3; ++k) {
        Row r = department(departments[k].order, departments[k].name, kNeighbourUnitId);
        r.set(u"SSSS009", kStateFinal);
        out.insert(r);
    }
}

} // namespace

// Example: index 41 is Retired. Index 13 is QuotedName, but 53 is InService because 53 % 200 is
// not 13. Indices with remainder 0 or 14 to 39 are InService.
DemoCase demoCase(int index)
{
    switch (index % 40) {
    case 1: return DemoCase::Retired;
    case 2: return DemoCase::NoOnPost;
    case 3: return DemoCase::LeftAfterService;
    case 4: return DemoCase::EntersLater;
    case 5: return DemoCase::LaterFinal;
    case 6: return DemoCase::SameReasonFinal;
    case 7: return DemoCase::SameReasonDraft;
    case 8: return DemoCase::SameDateLaterFinal;
    case 9: return DemoCase::NoAllowance;
    case 10: return DemoCase::NoGrade;
    case 11: return DemoCase::BackInService;
    case 12: return DemoCase::BackDated;
    case 13: return index % 200 == 13 ? DemoCase::QuotedName : DemoCase::InService;
    default: return DemoCase::InService;
    }
}

// Returns an empty string for a value outside the enumerators.
QString demoCaseName(DemoCase c)
{
    switch (c) {
    case DemoCase::InService: return QStringLiteral("in service");
    case DemoCase::Retired: return QStringLiteral("retired (not in service)");
    case DemoCase::NoOnPost: return QStringLiteral("no on-post record");
    case DemoCase::LeftAfterService: return QStringLiteral("in service until 2010-08, then transferred out");
    case DemoCase::EntersLater: return QStringLiteral("enters in 2011-03");
    case DemoCase::LaterFinal: return QStringLiteral("final-approved record of 2011-01-01 (refused)");
    case DemoCase::SameReasonFinal: return QStringLiteral("final-approved same-reason record at the start date (refused)");
    case DemoCase::SameReasonDraft: return QStringLiteral("unapproved same-reason record at the start date (admitted)");
    case DemoCase::SameDateLaterFinal: return QStringLiteral("final-approved later-numbered record at the start date (refused)");
    case DemoCase::NoAllowance: return QStringLiteral("no allowance record");
    case DemoCase::NoGrade: return QStringLiteral("no grade record (not a candidate)");
    case DemoCase::BackInService: return QStringLiteral("on sick leave 2008, back in service 2009");
    case DemoCase::BackDated: return QStringLiteral("2008 allowance record entered last");
    case DemoCase::QuotedName: return QStringLiteral("single quote in name and texts");
    }
    return {};
}

QString demoPersonId(int index)
{
    // "52" followed by the index padded to eight digits, so 13 gives 5200000013. Longer indices
    // are not cut.
    return QStringLiteral("52%1").arg(index, 8, 10, QLatin1Char('0'));
}

// Writes only the dictionary part. flush comes before commit so that buffered rows land inside the
// transaction.
void fillDictionary(db::Connection &connection)
{
    db::Transaction tx(connection);
    RowWriter out(connection);
    writeCodes(out);
    writeDefinitions(out);
    writeLists(out);
    out.flush();
    tx.commit();
}

DemoCounts fillDemoUnit(db::Connection &connection, const DemoOptions &options)
{
    // Other engines skip this step.
    if (connection.engine() == db::Engine::Sqlite) {
        // One commit at the end; the WAL keeps the file consistent.
        connection.execute(QStringLiteral("PRAGMA synchronous=NORMAL"));
    }
    db::Transaction tx(connection);
    RowWriter out(connection);
    writeCodes(out);
    writeDefinitions(out);
    writeLists(out);

    // The maker holds a reference to this vector, so it must stay alive through the person loop.
    const std::vector<Department> departments = makeDepartments(options.persons, options.seed);
    for (const Department &d : departments) {
        // Each department's contact name and phone come from a stream at 2'000'000 + order.
        Random rng = Random::stream(options.seed, 2'000'000u + std::uint64_t(d.order));
        Row r = department(d.order, d.name);
        r.set(u"SSSS009", kStateFinal)
            .set(u"GGU009004", personName(rng))
            .set(u"GGU009005", QStringLiteral("0851-8%1").arg(rng.between(1000000, 9999999)));
        out.insert(r);
    }
    writeNeighbourDepartments(out, departments);
    PersonMaker maker(out, departments, options.seed);
    // Indices start at 1, so demoCase never sees index 0.
    for (int i = 1; i <= options.persons; ++i)
        maker.make(i);
    // Flushing before commit keeps buffered rows inside the transaction.
    out.flush();
    tx.commit();
    // Fresh statistics, so that the planner uses the indexes.
    connection.execute(QStringLiteral("ANALYZE"));
    // The counts of the rows written by this RowWriter, including the dictionary rows.
    return out.counts();
}

} // namespace hostdb
