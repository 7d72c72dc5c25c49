/*
 * Reads an allowance batch file in two passes. Read checks only the JSON form and stores every
 * value as written. Resolve then matches those texts against the database and fills the resolved
 * fields: reason code, start date, chosen items, units and grade values. Read parses with
 * QJsonDocument, then rescans the same bytes with DuplicateKeys, because the parser keeps only the
 * last of two equal keys. Every check stops at the first fault by throwing TBatchFileError with a
 * dotted key path and the value as written. Resolve must run after Read, since it works on the
 * texts Read stored, and ValueOf reads what Resolve filled.
 */
#include "cli/allowance-batch/BatchFile.h"

#include "db/Query.h"
#include "db/Quoting.h"
#include "wizard/BatchParameters.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

// The only top-level keys a file may have. Read rejects any other key and requires all of these
// except basis.
const QStringList kKeys = {QStringLiteral("units"),  QStringLiteral("reason"), QStringLiteral("start_date"),
                           QStringLiteral("basis"),  QStringLiteral("items"),  QStringLiteral("values"),
                           QStringLiteral("persons")};
// Compared exactly, with no trimming and no case folding, so "All" or " all" is a fault rather
// than every unit or person.
const QString kAll = QStringLiteral("all");

// A value as the file writes it, for messages.
QString written(const QJsonValue &v)
{
    // Renders a value for a fault message: strings bare, arrays and objects as compact JSON, so
    // the message quotes what the file wrote.
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Array:
        return QString::fromUtf8(QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
        return QString::fromUtf8(QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact));
    case QJsonValue::Double: {
        const double d = v.toDouble();
        // Integral numbers below 1e15 print without a fraction or exponent, so 42.0 prints as 42.
        // Other numbers keep 17 significant digits, which is enough to tell any two doubles apart.
        return d == std::floor(d) && std::fabs(d) < 1e15 ? QString::number(qint64(d)) : QString::number(d, 'g', 17);
    }
    case QJsonValue::Bool:
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Null:
        return QStringLiteral("null");
    default:
        return QString();
    }
}

// Every fault raised about a JSON value comes through here, so its text is always rendered by
// written(). It never returns.
[[noreturn]] void fault(const QString &key, const QJsonValue &value, const QString &message)
{
    throw TBatchFileError(key, written(value), message);
}

// A list of non-empty texts, in order, trimmed unless they are keys as
// stored (person ids: "P1" and "P1 " are two persons).
QStringList texts(const QString &key, const QJsonValue &value, bool mayBeEmpty = false, bool asWritten = false)
{
    if (!value.isArray())
        fault(key, value, QStringLiteral("应为文本的列表"));
    QStringList out;
    const QJsonArray array = value.toArray();
    for (int i = 0; i < array.size(); ++i) {
        const QString at = key + QStringLiteral("[%1]").arg(i);
        // Each element is checked on its own, so the fault names it, e.g. persons[2]. A blank or
        // non-string element fails even when asWritten would keep its spaces.
        if (!array.at(i).isString() || array.at(i).toString().trimmed().isEmpty())
            fault(at, array.at(i), QStringLiteral("应为非空的文本"));
        out << (asWritten ? array.at(i).toString() : array.at(i).toString().trimmed());
    }
    // An empty list passes only with mayBeEmpty. items uses this so that Read can give its own,
    // more specific message.
    if (out.isEmpty() && !mayBeEmpty)
        fault(key, value, QStringLiteral("列表不能为空"));
    return out;
}

// The digits of a whole number that count: sign and leading zeros aside.
qsizetype significantDigits(const QString &number)
{
    // Digits are counted from the first non-zero one on, and signs or points are passed over:
    // "-007" gives 1, "100" gives 3 and "0" gives 0.
    qsizetype digits = 0;
    for (const QChar c : number)
        if (c.isDigit() && (digits > 0 || c != QLatin1Char('0')))
            ++digits;
    return digits;
}

// The digits a number keeps exactly on its way through the sheet and into
// the column.
constexpr qsizetype kExactDigits = 15;

// A whole number as the value grid takes it, from a number or a text.
QString wholeNumber(const QString &key, const QJsonValue &value)
{
    QString number;
    // A JSON number must be integral; a text must pass isWholeNumber after trimming. On any
    // failure number stays empty, which is what raises the fault below.
    if (value.isDouble()) {
        const double d = value.toDouble();
        // Beyond 2^53 a number in the file no longer names one whole number.
        if (d == std::floor(d) && std::fabs(d) <= 9007199254740992.0)
            number = QString::number(qint64(d));
    } else if (value.isString() && isWholeNumber(value.toString().trimmed())) {
        number = value.toString().trimmed();
    }
    if (number.isEmpty())
        fault(key, value, QStringLiteral("不是整数"));
    // Even a well-formed integer is refused above 15 significant digits: "1234567890123456" (16)
    // fails, while "0001" counts as 1.
    if (significantDigits(number) > kExactDigits)
        fault(key, value, QStringLiteral("有效数字超过 %1 位").arg(kExactDigits));
    return number;
}

// Finds a key given twice in one object of the file, of which the JSON
// reader would quietly keep the last. The text is one the reader took, so
// the scan trusts its form.
class DuplicateKeys
{
public:
    // Holds only a reference to the text, so the byte array must outlive check(). Read passes the
    // buffer it has just parsed.
    explicit DuplicateKeys(const QByteArray &text)
        : m_text(text)
    {
    }

    // Throws TBatchFileError naming the second key and its value.
    void check()
    {
        // A leading UTF-8 byte order mark is stepped over, so the scan starts at the first JSON
        // character.
        if (m_text.startsWith("\xEF\xBB\xBF"))
            m_at = 3;
        skipBlanks();
        // The root gets an empty path, so top-level keys are reported bare, e.g. units rather than
        // .units.
        value(QString());
    }

private:
    // Past the end this reads as NUL, which matches no token, so each scanning loop stops at the
    // end of the text.
    char at() const { return m_at < m_text.size() ? m_text.at(m_at) : '\0'; }

    void skipBlanks()
    {
        while (at() == ' ' || at() == '\t' || at() == '\n' || at() == '\r')
            ++m_at;
    }

    // Dispatches on the first character. Scalars are only skipped up to a delimiter or blank,
    // since only object keys matter to this scan.
    void value(const QString &path)
    {
        switch (at()) {
        case '{':
            object(path);
            break;
        case '[':
            array(path);
            break;
        case '"':
            string();
            break;
        default: // a number, true, false or null
            while (m_at < m_text.size() && at() != ',' && at() != ']' && at() != '}' && at() != ' '
                   && at() != '\t' && at() != '\n' && at() != '\r')
                ++m_at;
        }
    }

    void object(const QString &path)
    {
        ++m_at;
        // The set belongs to one object only, so the same key in two sibling objects is allowed.
        // Nested objects are checked through value's recursion.
        QSet<QString> keys;
        for (skipBlanks(); m_at < m_text.size() && at() != '}'; skipBlanks()) {
            const QString key = string();
            skipBlanks();
            // The colon and comma are stepped over without checking, because the parser has
            // already accepted this text.
            ++m_at; // ':'
            skipBlanks();
            // The key b inside the object at path a becomes a.b; this is the path quoted in
            // messages.
            const QString child = path.isEmpty() ? key : path + QLatin1Char('.') + key;
            const qsizetype start = m_at;
            // The value is scanned before the duplicate test, so start and m_at bracket it and the
            // message can quote the second occurrence's value.
            value(child);
            if (keys.contains(key))
                throw TBatchFileError(child, writtenBetween(start, m_at), QStringLiteral("重复的键"));
            keys.insert(key);
            skipBlanks();
            if (at() == ',')
                ++m_at;
        }
        // Steps over the closing brace, leaving m_at just past the object.
        ++m_at;
    }

    void array(const QString &path)
    {
        ++m_at;
        // The comma expression skips blanks before each test, so an empty array ends at once. i
        // numbers the elements for paths like units[0].
        for (int i = 0; (skipBlanks(), m_at < m_text.size() && at() != ']'); ++i) {
            value(path + QStringLiteral("[%1]").arg(i));
            skipBlanks();
            if (at() == ',')
                ++m_at;
        }
        ++m_at;
    }

    // A string at the scan's place, escapes read.
    QString string()
    {
        QString out;
        // Steps over the opening quote. On return, m_at is just past the closing quote.
        ++m_at;
        while (m_at < m_text.size() && at() != '"') {
            if (at() != '\\') {
                // Bytes of a UTF-8 sequence are never a quote or a backslash.
                const qsizetype from = m_at;
                while (m_at < m_text.size() && at() != '"' && at() != '\\')
                    ++m_at;
                // A plain run is decoded as UTF-8 in one piece. Cutting it only at a quote or
                // backslash cannot split a multibyte character.
                out += QString::fromUtf8(m_text.mid(from, m_at - from));
                continue;
            }
            const char escaped = m_text.at(m_at + 1);
            m_at += 2;
            switch (escaped) {
            case 'b': out += QLatin1Char('\b'); break;
            case 'f': out += QLatin1Char('\f'); break;
            case 'n': out += QLatin1Char('\n'); break;
            case 'r': out += QLatin1Char('\r'); break;
            case 't': out += QLatin1Char('\t'); break;
            case 'u':
                // A character beyond the basic plane is written as two
                // such escapes, one UTF-16 unit each.
                out += QChar(char16_t(m_text.mid(m_at, 4).toUShort(nullptr, 16)));
                m_at += 4;
                break;
            default: out += QLatin1Char(escaped); break; // " \ /
            }
        }
        ++m_at;
        return out;
    }

    // A value as the file writes it, for the message: a string as its text.
    QString writtenBetween(qsizetype from, qsizetype to)
    {
        // Rewinds to the value's start so a string is re-read with its escapes resolved, then
        // restores the scan position. Any other value is taken as raw bytes with whitespace
        // simplified, so an object spread over lines becomes one line.
        const qsizetype end = m_at;
        m_at = from;
        const QString text = at() == '"' ? string() : QString::fromUtf8(m_text.mid(from, to - from)).simplified();
        m_at = end;
        return text;
    }

    const QByteArray &m_text;
    qsizetype m_at = 0;
};

// True when the statement yields at least one row. The callers use "top 1", so at most one row is
// fetched.
bool exists(db::Connection &connection, const QString &statement)
{
    db::Query q(connection, statement);
    return !q.isEmpty();
}

QString unitList(const QStringList &units)
{
    // Builds the parenthesised, comma-separated list for an SQL IN clause. Each unit goes through
    // db::quoted rather than being spliced in raw.
    QStringList quoted;
    for (const QString &u : units)
        quoted << db::quoted(u);
    return QLatin1Char('(') + quoted.join(QLatin1Char(',')) + QLatin1Char(')');
}

} // namespace

// The message also becomes what(), so a handler catching std::runtime_error still gets the text.
// Key and value stay separate for structured reports.
TBatchFileError::TBatchFileError(QString key, QString value, QString message)
    : std::runtime_error(message.toStdString())
    , m_key(std::move(key))
    , m_value(std::move(value))
    , m_message(std::move(message))
{
}

TBatchFile TBatchFile::Read(const QString &path)
{
    TBatchFile file;
    file.Path = path;
    QFile in(path);
    // A file that cannot be opened is reported with an empty key, meaning the file as a whole.
    if (!in.open(QIODevice::ReadOnly))
        throw TBatchFileError(QString(), QString(), QStringLiteral("无法读取批量文件：") + in.errorString());
    QJsonParseError error{};
    const QByteArray text = in.readAll();
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    // A syntax error is reported by byte offset. This check comes before the duplicate scan, which
    // relies on well-formed text.
    if (error.error != QJsonParseError::NoError)
        throw TBatchFileError(QString(), QStringLiteral("位置 %1").arg(error.offset),
                              QStringLiteral("不是有效的 JSON：") + error.errorString());
    DuplicateKeys(text).check();
    if (!document.isObject())
        throw TBatchFileError(QString(), QString(), QStringLiteral("批量文件应为一个 JSON 对象"));
    const QJsonObject root = document.object();
    // Unknown keys are rejected first, then missing ones, so a misspelt key is reported as unknown
    // before its intended key is reported as missing.
    for (auto it = root.begin(); it != root.end(); ++it)
        if (!kKeys.contains(it.key()))
            fault(it.key(), it.value(), QStringLiteral("未知的键"));
    for (const QString &key : kKeys)
        if (key != QLatin1String("basis") && !root.contains(key))
            throw TBatchFileError(key, QString(), QStringLiteral("缺少此键"));

    const QJsonValue units = root.value(QLatin1String("units"));
    // units must be the exact string all or a non-empty list of non-blank texts. Any other string,
    // number or object fails.
    if (units.isString() && units.toString() == kAll)
        file.AllUnits = true;
    else if (units.isArray())
        file.UnitIds = texts(QStringLiteral("units"), units);
    else
        fault(QStringLiteral("units"), units, QStringLiteral("应为 \"all\" 或单位代码的列表"));

    const QJsonValue reason = root.value(QLatin1String("reason"));
    if (!reason.isString() || reason.toString().trimmed().isEmpty())
        fault(QStringLiteral("reason"), reason, QStringLiteral("应为变动原因的代码或名称"));
    file.ReasonText = reason.toString().trimmed();

    const QJsonValue start = root.value(QLatin1String("start_date"));
    if (!start.isString())
        fault(QStringLiteral("start_date"), start, QStringLiteral("应为 YYYY-MM-DD 形式的日期"));
    // Only the type is checked here. The date's form is checked in Resolve by ReadStartDate.
    file.StartDateText = start.toString();

    const QJsonValue basis = root.value(QLatin1String("basis"));
    // An absent basis reads as undefined, whose text is empty, so Basis becomes empty. A null or a
    // number fails.
    if (!basis.isUndefined() && !basis.isString())
        fault(QStringLiteral("basis"), basis, QStringLiteral("应为文本"));
    file.Basis = basis.toString().trimmed();

    const QJsonValue items = root.value(QLatin1String("items"));
    // mayBeEmpty lets an empty list through, so the specific message from TBatchParameters is
    // given instead of the generic one.
    file.ItemTexts = texts(QStringLiteral("items"), items, true);
    if (file.ItemTexts.isEmpty())
        fault(QStringLiteral("items"), items, TBatchParameters::NoItemsMessage());

    const QJsonValue values = root.value(QLatin1String("values"));
    if (!values.isObject())
        fault(QStringLiteral("values"), values, QStringLiteral("应为 职级 -> 项目 -> 整数 的对象"));
    // Grade and item names are only collected here and checked in Resolve. The values are
    // normalised by wholeNumber, so 5 and "5" both become "5".
    const QJsonObject grades = values.toObject();
    for (auto g = grades.begin(); g != grades.end(); ++g) {
        const QString gradeKey = QStringLiteral("values.") + g.key();
        if (!g.value().isObject())
            fault(gradeKey, g.value(), QStringLiteral("应为 项目 -> 整数 的对象"));
        QList<QPair<QString, QString>> itemValues;
        const QJsonObject perItem = g.value().toObject();
        for (auto i = perItem.begin(); i != perItem.end(); ++i)
            itemValues.append({i.key(), wholeNumber(gradeKey + QLatin1Char('.') + i.key(), i.value())});
        file.Values.append({g.key(), itemValues});
    }
    // A grade may map to an empty object, but at least one grade must give some value. An empty
    // values object also fails here.
    if (std::none_of(file.Values.begin(), file.Values.end(), [](const auto &g) { return !g.second.isEmpty(); }))
        fault(QStringLiteral("values"), values, TBatchParameters::NoValuesMessage());

    const QJsonValue persons = root.value(QLatin1String("persons"));
    if (persons.isString() && persons.toString() == kAll) {
        file.Persons = PersonsKind::All;
    } else if (persons.isArray()) {
        file.Persons = PersonsKind::Ids;
        file.PersonIds = texts(QStringLiteral("persons"), persons, false, true);
    } else if (persons.isObject() && persons.toObject().keys() == QStringList{QStringLiteral("departments")}) {
        file.Persons = PersonsKind::Departments;
        file.Departments = texts(QStringLiteral("persons.departments"), persons.toObject().value(QLatin1String("departments")));
    } else {
        fault(QStringLiteral("persons"), persons,
              QStringLiteral("应为 \"all\"、人员代码的列表或 {\"departments\": [部门名称, ...]}"));
    }
    return file;
}

void TBatchFile::Resolve(db::Connection &connection)
{
    // The change reason, by code or caption.
    for (const TBdyyObj &r : TBatchParameters::Reasons())
        if (r.Code.compare(ReasonText, Qt::CaseInsensitive) == 0 || r.Caption == ReasonText)
            ReasonCode = r.Code;
    // The loop above matches a code ignoring case, or a caption exactly. When several reasons
    // match, the last one wins.
    if (ReasonCode.isEmpty())
        throw TBatchFileError(QStringLiteral("reason"), ReasonText, QStringLiteral("未知的变动原因"));

    // ReadStartDate both checks StartDateText and writes the normalised date into StartDate. Each
    // kind of fault is turned into its own message.
    if (const auto dateFault = TBatchParameters::ReadStartDate(StartDateText, StartDate);
        dateFault != TBatchParameters::DateFault::None)
        throw TBatchFileError(QStringLiteral("start_date"), StartDateText,
                              TBatchParameters::DateFaultMessage(dateFault));

    // The basis goes into GZU009006 as it is: no longer than the column.
    if (const int length = TBatchParameters::BasisLength(connection); length > 0 && Basis.size() > length)
        throw TBatchFileError(QStringLiteral("basis"), Basis,
                              QStringLiteral("超出变动依据的长度（最多 %1 个字符）").arg(length));

    // The items, by field code or caption, in the order the module offers
    // them: the last one decides the recalculation, as in the wizard.
    const std::vector<TTzFieldObj> offered = TBatchParameters::AllowanceItems(connection);
    // Finds an offered item by field name ignoring case, or by exact caption. The pointer points
    // into offered and is valid only while that vector lives.
    const auto itemOf = [&](const QString &text) -> const TTzFieldObj * {
        for (const TTzFieldObj &item : offered)
            if (item.FieldName.compare(text, Qt::CaseInsensitive) == 0 || item.Caption == text)
                return &item;
        return nullptr;
    };
    // Holds field names, so one item named once by code and once by caption counts as a duplicate.
    QSet<QString> chosen;
    for (int i = 0; i < ItemTexts.size(); ++i) {
        const QString key = QStringLiteral("items[%1]").arg(i);
        const TTzFieldObj *item = itemOf(ItemTexts.at(i));
        if (!item)
            throw TBatchFileError(key, ItemTexts.at(i), QStringLiteral("未知的津补贴项目"));
        if (chosen.contains(item->FieldName))
            throw TBatchFileError(key, ItemTexts.at(i), QStringLiteral("重复的津补贴项目"));
        chosen.insert(item->FieldName);
    }
    for (const TTzFieldObj &item : offered)
        if (chosen.contains(item.FieldName))
            ChosenItems.append(item.FieldName, item.Caption);

    // The grades, by code or name.
    QHash<QString, QString> codeOf; // lower-case code or name -> code
    {
        // Reads the rows of S005 whose S005001 is GGSSYS009. Codes are keyed in lower case and
        // names under a name: prefix, so a name cannot overwrite a code's entry.
        db::Query q(connection, QStringLiteral(" Select S005013,S005004 from S005 where S005001=")
                                    + db::quoted(QStringLiteral("GGSSYS009")));
        for (q.first(); !q.eof(); q.next()) {
            const QString code = q.text(u"S005013").trimmed();
            const QString name = q.text(u"S005004").trimmed();
            codeOf.insert(code.toLower(), code);
            // When several codes share a name, the first row read keeps it.
            if (!name.isEmpty() && !codeOf.contains(QStringLiteral("name:") + name))
                codeOf.insert(QStringLiteral("name:") + name, code);
            GradeNames.insert(code.toLower(), name);
        }
    }
    for (const auto &[gradeText, itemValues] : std::as_const(Values)) {
        const QString key = QStringLiteral("values.") + gradeText;
        // The code is tried first ignoring case, then the exact name. A text that is both a code
        // and another grade's name therefore resolves as the code.
        QString code = codeOf.value(gradeText.trimmed().toLower());
        if (code.isEmpty())
            code = codeOf.value(QStringLiteral("name:") + gradeText.trimmed());
        if (code.isEmpty())
            throw TBatchFileError(key, gradeText, QStringLiteral("未知的津贴享受职级"));
        // Duplicates are caught after resolution, so one grade written once by code and once by
        // name fails.
        if (GradeValues.contains(code.toLower()))
            throw TBatchFileError(key, gradeText, QStringLiteral("重复的津贴享受职级"));
        // operator[] creates the entry, so a grade with no items still appears in GradeValues with
        // an empty map.
        QHash<QString, QString> &perItem = GradeValues[code.toLower()];
        for (const auto &[itemText, value] : itemValues) {
            const QString itemKey = key + QLatin1Char('.') + itemText;
            const TTzFieldObj *item = itemOf(itemText);
            if (!item)
                throw TBatchFileError(itemKey, itemText, QStringLiteral("未知的津补贴项目"));
            // An item must be both known and listed under items. A value for an offered item that
            // was not chosen fails.
            if (!chosen.contains(item->FieldName))
                throw TBatchFileError(itemKey, itemText, QStringLiteral("该项目不在 items 中"));
            if (perItem.contains(item->FieldName))
                throw TBatchFileError(itemKey, itemText, QStringLiteral("重复的津补贴项目"));
            // The dictionary's length counts the decimals the column keeps.
            if (item->Length > 0) {
                // With Length 8 and Decimals 2, six whole digits are allowed, so 1234567 fails.
                // std::max keeps the limit at zero or above when Decimals exceeds Length.
                const qsizetype whole = std::max(item->Length - item->Decimals, 0);
                if (significantDigits(value) > whole)
                    throw TBatchFileError(itemKey, value, QStringLiteral("超出该项目的长度（最多 %1 位整数）").arg(whole));
            }
            perItem.insert(item->FieldName, value);
        }
    }

    // The units: every unit that has persons, or the units named, each known.
    if (AllUnits) {
        // Blank codes are skipped, and codes that become equal after trimming are kept once, in
        // the query's sort order.
        db::Query q(connection, QStringLiteral(" Select distinct SSSS001 from GGU002 order by SSSS001"));
        for (q.first(); !q.eof(); q.next())
            if (const QString unit = q.text(0).trimmed(); !unit.isEmpty() && !Units.contains(unit))
                Units << unit;
    } else {
        for (int i = 0; i < UnitIds.size(); ++i) {
            const QString &unit = UnitIds.at(i);
            const QString where = QStringLiteral(" where SSSS001=") + db::quoted(unit);
            // A named unit is known if it appears in GGU009 or GGU002. Existence is tested before
            // repetition, so an unknown unit given twice is reported as unknown.
            if (!exists(connection, QStringLiteral(" Select top 1 SSSS001 from GGU009") + where)
                && !exists(connection, QStringLiteral(" Select top 1 SSSS001 from GGU002") + where))
                throw TBatchFileError(QStringLiteral("units[%1]").arg(i), unit, QStringLiteral("未知的单位"));
            if (Units.contains(unit))
                throw TBatchFileError(QStringLiteral("units[%1]").arg(i), unit, QStringLiteral("重复的单位"));
            Units << unit;
        }
    }

    // Departments and persons named must belong to one of the units.
    const QString inUnits = Units.isEmpty() ? QString() : QStringLiteral(" and SSSS001 in ") + unitList(Units);
    for (int i = 0; i < Departments.size(); ++i)
        if (Units.isEmpty()
            || !exists(connection, QStringLiteral(" Select top 1 GGU009002 from GGU009 where GGU009002=")
                                       + db::quoted(Departments.at(i)) + inUnits))
            throw TBatchFileError(QStringLiteral("persons.departments[%1]").arg(i), Departments.at(i),
                                  QStringLiteral("所列单位中没有此部门"));
    // Person ids are quoted as written and untrimmed, matching how Read kept them.
    for (int i = 0; i < PersonIds.size(); ++i)
        if (Units.isEmpty()
            || !exists(connection, QStringLiteral(" Select top 1 SSSS002 from GGU002 where SSSS002=")
                                       + db::quoted(PersonIds.at(i)) + inUnits))
            throw TBatchFileError(QStringLiteral("persons[%1]").arg(i), PersonIds.at(i),
                                  QStringLiteral("所列单位中没有此人员"));
}

QString TBatchFile::ValueOf(const QString &gradeCode, const QString &fieldName) const
{
    // The grade is matched in lower case, as Resolve stored it, while field names must match
    // exactly. An empty result means no value for that grade or for that item.
    const auto grade = GradeValues.constFind(gradeCode.toLower());
    return grade == GradeValues.cend() ? QString() : grade->value(fieldName);
}
